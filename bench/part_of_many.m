function part_of_many(mexdir, folder, height, width, rounds)
  % halfload of one part of a 10-part file against the same part from a
  % file of its own: the benchmark scene ten times (parts p1 to p10, put
  % together by OpenEXR's exrmultipart), part 7 read by number and by
  % name, alternating with the single-part file; medians and spreads.
  addpath(mexdir);
  img = render_scene(height, width);
  single_file = fullfile(folder, 'single.exr');
  many_file = fullfile(folder, 'ten_parts.exr');
  halfsave(img, single_file);
  ten_parts(single_file, many_file);
  want = halfload(single_file);
  if ~isequal(halfload(many_file, 'Part', 7), want) || ~isequal(halfload(many_file, 'Part', 'p7'), want)
    error('part 7 differs from the single-part file');
  end
  t = struct('single', [], 'number', [], 'name', []);
  for r = 1:rounds
    tic(); x = halfload(single_file); t.single(end + 1) = toc(); clear x;
    tic(); x = halfload(many_file, 'Part', 7); t.number(end + 1) = toc(); clear x;
    tic(); x = halfload(many_file, 'Part', 'p7'); t.name(end + 1) = toc(); clear x;
  end
  info = dir(many_file);
  printf('%d x %d, 10 parts (%.0f MB), %d rounds; median [min max] in seconds\n', height, width, ...
         info.bytes / 1e6, rounds);
  labels = {'single', 'single-part file'; 'number', 'part 7 of 10, by number'; 'name', 'part ''p7'' of 10, by name'};
  for k = 1:size(labels, 1)
    s = t.(labels{k, 1});
    printf('  %-28s %.4f [%.4f %.4f]\n', labels{k, 2}, median(s), min(s), max(s));
  end
  printf('  ratio part of 10 / single: %.3f by number, %.3f by name (goal <= 1.10)\n', ...
         median(t.number) / median(t.single), median(t.name) / median(t.single));
end
