function ten_parts(single_file, many_file)
  % Puts SINGLE_FILE ten times into the multi-part MANY_FILE, parts p1 to
  % p10, with OpenEXR's exrmultipart.
  inputs = '';
  for k = 1:10
    inputs = [inputs sprintf(' "%s::p%d"', single_file, k)];
  end
  [status, output] = system(sprintf('exrmultipart -combine -i%s -o "%s"', inputs, many_file));
  if status ~= 0
    error('exrmultipart failed: %s', output);
  end
end
