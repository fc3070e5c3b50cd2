function read_options(mexdir, folder, height, width, rounds)
  % What 'Class', 'Region' and 'Level' cost against the whole load of the
  % benchmark scene, side by side in one session: medians of ROUNDS [min
  % max], seconds, and each as a ratio of the load it replaces. The scene
  % as scan lines (halfsave's PIZ) and as 64 x 64 tiles with mip levels
  % (exrmaketiled of the same file).
  addpath(mexdir);
  img = render_scene(height, width);
  lines = fullfile(folder, 'options.exr');
  tiles = fullfile(folder, 'options_tiled.exr');
  halfsave(img, lines);
  clear img;
  if system(sprintf('exrmaketiled -m -t 64 64 -z piz "%s" "%s" > /dev/null', lines, tiles)) ~= 0
    error('exrmaketiled failed');
  end
  quarter = [floor(width * 3 / 8), floor(height * 3 / 8), floor(width * 3 / 8) + floor(width / 4) - 1, ...
             floor(height * 3 / 8) + floor(height / 4) - 1];
  printf('%d x %d (%.1f Mpx), medians of %d rounds [min max], seconds; ratio to the row''s baseline\n', ...
         height, width, height * width / 1e6, rounds);
  printf('| read | seconds | ratio |\n|---|---|---|\n');
  calls = {
    'scan lines, double (baseline)', @() halfload(lines)
    'scan lines, single', @() halfload(lines, 'Class', 'single')
    'scan lines, a quarter of rows and columns', @() halfload(lines, 'Region', quarter)
    'scan lines, auto threads, double (baseline)', @() halfload(lines, 'Threads', 'auto')
    'scan lines, auto threads, single', @() halfload(lines, 'Threads', 'auto', 'Class', 'single')
    'tiles, double (baseline)', @() halfload(tiles)
    'tiles, a quarter of rows and columns', @() halfload(tiles, 'Region', quarter)
    'tiles, level 2 (a quarter of the pixels)', @() halfload(tiles, 'Level', 2)
  };
  base = NaN;
  for k = 1:rows(calls)
    times = zeros(1, rounds);
    for r = 1:rounds
      tic(); x = calls{k, 2}(); times(r) = toc();
      clear x;
    end
    if ~isempty(strfind(calls{k, 1}, 'baseline'))
      base = median(times);
    end
    printf('| %s | %.3f [%.3f %.3f] | %.2f |\n', calls{k, 1}, median(times), min(times), max(times), ...
           median(times) / base);
  end
end
