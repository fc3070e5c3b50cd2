function name = new_part_name(file, appending)
  % The name of a part that imwrite or exrwrite writes without a name
  % given: 'partK', K its place in the file (1 for a new file), or the
  % first K after that whose name no part of the file has. Every part of a
  % file of several needs a name, so the first part written gets one too:
  % that is what lets a later append to the file succeed.
  taken = {};
  if appending && exist(file, 'file') == 2
    parts = halfinfo(file);
    taken = {parts.Name};
  end
  k = numel(taken) + 1;
  while any(strcmp(taken, sprintf('part%d', k)))
    k = k + 1;
  end
  name = sprintf('part%d', k);
end
