function names = files_here()
  % Names of the entries of the current folder, without . and ..
  listed = dir('.');
  names = setdiff({listed.name}, {'.', '..'});
end
