function bytes = file_bytes(name)
  % The whole content of a file as a uint8 column.
  f = fopen(name, 'r');
  if f < 0
    error('cannot open %s', name);
  end
  bytes = fread(f, Inf, 'uint8=>uint8');
  fclose(f);
end
