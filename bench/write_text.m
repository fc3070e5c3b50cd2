function write_text(name, text)
  % Writes TEXT to the file NAME as it is: the benchmarks' function files.
  fid = fopen(name, 'w');
  fwrite(fid, text);
  fclose(fid);
end
