function layout_speed(mexdir, folder, height, width, rounds)
  % The layout options' writes of the benchmark scene beside the
  % two-argument save of the same pixels: R, G, B named (the same file's
  % pixels through the channel writer), a float depth beside them, tiles,
  % and appending a part to a 10-part file beside copying that file.
  % Medians of ROUNDS [min max], seconds.
  addpath(mexdir);
  img = render_scene(height, width);
  name = fullfile(folder, 'layout.exr');
  depth = cat(3, img, img(:, :, 1) * 1e3);
  calls = {
    'two-argument save (half R, G, B)', {img}
    '''Channels'' R, G, B', {img, 'Channels', {'R', 'G', 'B'}}
    '+ float Z', {depth, 'Channels', {'R', 'G', 'B', 'Z'}, 'PixelType', {'half', 'half', 'half', 'float'}}
    '''Tiles'' [64 64]', {img, 'Tiles', [64 64]}
    '''Channels'' R, G, B, ''Threads'' 4', {img, 'Channels', {'R', 'G', 'B'}, 'Threads', 4}
    'two-argument save, ''Threads'' 4', {img, 'Threads', 4}
  };
  printf('%d x %d (%.1f Mpx), medians of %d rounds [min max], seconds\n', height, width, height * width / 1e6, ...
         rounds);
  t = zeros(rows(calls), rounds);
  for r = 1:rounds
    for k = 1:rows(calls)
      args = calls{k, 2};
      tic(); halfsave(args{1}, name, args{2:end}); t(k, r) = toc();
    end
  end
  for k = 1:rows(calls)
    printf('  %-40s %.3f [%.3f %.3f]\n', calls{k, 1}, median(t(k, :)), min(t(k, :)), max(t(k, :)));
  end
  % Appending copies the file's chunks as they are: next to a plain copy.
  single_file = fullfile(folder, 'single.exr');
  many_file = fullfile(folder, 'ten_parts.exr');
  halfsave(img, single_file);
  ten_parts(single_file, many_file);
  small = img(1:64, 1:64, :);
  a = zeros(1, rounds);
  c = zeros(1, rounds);
  for r = 1:rounds
    copyfile(many_file, name);
    tic(); halfsave(small, name, 'PartName', 'extra', 'Append', true); a(r) = toc();
    tic(); copyfile(many_file, name); c(r) = toc();
  end
  info = dir(many_file);
  printf('  append a 64 x 64 part to 10 parts (%.0f MB)  %.3f [%.3f %.3f]\n', info.bytes / 1e6, median(a), min(a), ...
         max(a));
  printf('  copyfile of the same file                %.3f [%.3f %.3f]\n', median(c), min(c), max(c));
end
