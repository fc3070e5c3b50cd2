function thread_speed(mexdir, folder, height, width, rounds)
  % halfsave and halfload of the benchmark scene with 'Threads' 1, 2, 4, 8
  % and 'auto'; medians of ROUNDS [min max], seconds. Also the host's own
  % floor for a load: making the result with zeros().
  addpath(mexdir);
  img = render_scene(height, width);
  name = fullfile(folder, 'threads.exr');
  printf('%d x %d (%.1f Mpx), medians of %d rounds [min max], seconds\n', height, width, height * width / 1e6, ...
         rounds);
  printf('| threads | halfsave | halfload |\n|---|---|---|\n');
  for n = {1, 2, 4, 8, 'auto'}
    save_s = zeros(1, rounds);
    load_s = zeros(1, rounds);
    for r = 1:rounds
      tic(); halfsave(img, name, 'Threads', n{1}); save_s(r) = toc();
      tic(); back = halfload(name, 'Threads', n{1}); load_s(r) = toc();
      clear back;
    end
    printf('| %s | %.3f [%.3f %.3f] | %.3f [%.3f %.3f] |\n', num2str(n{1}), median(save_s), min(save_s), ...
           max(save_s), median(load_s), min(load_s), max(load_s));
  end
  floor_s = zeros(1, rounds);
  for r = 1:rounds
    tic(); x = zeros(height, width, 3); floor_s(r) = toc();
    clear x;
  end
  printf('  the host''s zeros(%d, %d, 3) alone: %.3f [%.3f %.3f]\n', height, width, median(floor_s), ...
         min(floor_s), max(floor_s));
end
