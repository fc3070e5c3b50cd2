function info_speed(mexdir, folder, height, width, rounds)
  % halfinfo against halfload on the benchmark scene and on the scene ten
  % times in one multi-part file: medians of ROUNDS loads and of 100 times
  % as many infos, one thread.
  addpath(mexdir);
  single_file = fullfile(folder, 'info_single.exr');
  many_file = fullfile(folder, 'info_ten_parts.exr');
  halfsave(render_scene(height, width), single_file);
  ten_parts(single_file, many_file);
  printf('%d x %d, medians; halfload of %d rounds, halfinfo of %d\n', height, width, rounds, 100 * rounds);
  files = {single_file, 'single part'; many_file, '10 parts, part 10 loaded'};
  for k = 1:size(files, 1)
    load_s = zeros(1, rounds);
    info_s = zeros(1, 100 * rounds);
    for r = 1:rounds
      tic(); x = halfload(files{k, 1}, 'Part', numel(halfinfo(files{k, 1}))); load_s(r) = toc(); clear x;
    end
    for r = 1:numel(info_s)
      tic(); info = halfinfo(files{k, 1}); info_s(r) = toc();
    end
    printf('  %-26s halfload %.4f s, halfinfo %.6f s: %.3f%% of a load\n', files{k, 2}, median(load_s), ...
           median(info_s), 100 * median(info_s) / median(load_s));
  end
end
