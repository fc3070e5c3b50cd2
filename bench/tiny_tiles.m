function tiny_tiles(mexdir, folder, n, rounds, threads)
  % The save of an n x n image in 1 x 1 tiles against its load: the
  % library hands the output stream a tile's coordinates, size and data
  % as separate pieces of a few bytes each, which the stream must gather
  % before they reach the system. Uncompressed, and ZIP, where zlib's own
  % start for each tile's chunk comes on top. Both calls with 'Threads'
  % THREADS (1, none of the library's, when not given). Medians of ROUNDS
  % [min max], seconds.
  if nargin < 5
    threads = 1;
  end
  addpath(mexdir);
  img = rand(n, n, 3);
  name = fullfile(folder, 'tiny_tiles.exr');
  printf('%d x %d in 1 x 1 tiles (%.1f million tiles), ''Threads'' %d, medians of %d rounds [min max], seconds\n', ...
         n, n, n * n / 1e6, threads, rounds);
  for compression = {'none', 'zip'}
    s = zeros(1, rounds);
    l = zeros(1, rounds);
    for r = 1:rounds
      tic(); halfsave(img, name, 'Tiles', [1 1], 'Channels', {'R', 'G', 'B'}, 'Compression', compression{1}, ...
               'Threads', threads); s(r) = toc();
      tic(); halfload(name, 'Threads', threads); l(r) = toc();
    end
    info = dir(name);
    printf('  %-5s (%3.0f MB) save %.3f [%.3f %.3f]  load %.3f [%.3f %.3f]  save / load %.2f\n', compression{1}, ...
           info.bytes / 1e6, median(s), min(s), max(s), median(l), min(l), max(l), median(s) / median(l));
  end
  delete(name);
end
