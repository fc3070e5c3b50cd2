function channel_count(mexdir, folder, counts, rounds)
  % The calls on a 2 x 3 image of many half channels against the count:
  % halfsave with 'Channels', halfinfo, halfload of every channel by name,
  % one channel by name (the last), and exrheader on the same file, which
  % reads the header through OpenEXR's C++ library alone. Medians of
  % ROUNDS for each count in COUNTS, seconds.
  addpath(mexdir);
  file = fullfile(folder, 'channel_count.exr');
  printf('%9s %9s %9s %9s %9s %9s\n', 'channels', 'save', 'halfinfo', 'load all', 'load one', 'exrheader');
  for n = counts
    names = arrayfun(@(k) sprintf('c%06d', k), 1:n, 'UniformOutput', false);
    img = reshape(mod((1:6 * n) * 0.37, 1), 2, 3, n);
    t = zeros(rounds, 5);
    for r = 1:rounds
      tic(); halfsave(img, file, 'Channels', names); t(r, 1) = toc();
      tic(); info = halfinfo(file); t(r, 2) = toc(); clear info;
      tic(); x = halfload(file, 'Channels', names); t(r, 3) = toc(); clear x;
      tic(); x = halfload(file, 'Channels', names{end}); t(r, 4) = toc(); clear x;
      tic(); [status, output] = system(sprintf('exrheader "%s" > /dev/null', file)); t(r, 5) = toc();
      if status ~= 0
        error('exrheader failed: %s', output);
      end
    end
    printf('%9d %9.3f %9.3f %9.3f %9.3f %9.3f\n', n, median(t, 1));
  end
  delete(file);
end
