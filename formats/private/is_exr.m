function yes = is_exr(name)
  % True when the file starts as every OpenEXR file does: the magic number
  % 20000630 (bytes 76 2f 31 01).
  yes = ~isempty(halfexr.exr_version(name));
end
