function version = exr_version(name)
  % The file format version (the low byte of the word after the magic
  % number, 2 for every OpenEXR 2 and 3 file), or [] when name cannot be
  % read or is not an OpenEXR file.
  version = [];
  [file, ~] = fopen(name, 'r');
  if file < 0
    return;
  end
  head = fread(file, 5, 'uint8=>double')';
  fclose(file);
  if numel(head) == 5 && isequal(head(1:4), [118 47 49 1])
    version = head(5);
  end
end
