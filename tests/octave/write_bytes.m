function write_bytes(name, bytes)
  % Writes BYTES (uint8 or char) as the whole content of the file NAME.
  f = fopen(name, 'w');
  if f < 0
    error('cannot write %s', name);
  end
  fwrite(f, bytes, 'uint8');
  fclose(f);
end
