function incomplete_speed(mexdir, folder, height, width, rounds)
  % halfload of a render interrupted halfway, with 'Missing', against what
  % it costs to read the same chunks of the whole file (the rows it holds,
  % by 'Region') plus making the whole result and filling the rest; the
  % benchmark scene as ZIP scan lines and as 64 x 64 ZIP tiles. Copies by
  % tests/tools/make_incomplete_files.py. Medians of ROUNDS [min max], in
  % seconds, the calls alternating.
  addpath(mexdir);
  img = render_scene(height, width);
  lines = fullfile(folder, 'frame_lines.exr');
  tiles = fullfile(folder, 'frame_tiles.exr');
  halfsave(img, lines, 'Compression', 'zip');
  halfsave(img, tiles, 'Compression', 'zip', 'Tiles', [64 64]);
  clear img;
  generator = fullfile(fileparts(fileparts(mfilename('fullpath'))), 'tests', 'tools', 'make_incomplete_files.py');
  copies = fullfile(folder, 'copies');
  if system(sprintf('/usr/bin/python3 "%s" --fraction 0.5 "%s" "%s" "%s"', generator, copies, lines, tiles)) ~= 0
    error('make_incomplete_files.py failed');
  end
  warning('off', 'halfload:incomplete');
  printf('%d x %d (%.1f Mpx), interrupted halfway; medians of %d rounds [min max], seconds\n', height, width, ...
         height * width / 1e6, rounds);
  printf('| file | the copy, ''Missing'', NaN | the same chunks of the whole file | and the fill | ratio |\n');
  printf('|---|---|---|---|---|\n');
  for whole = {lines, tiles}
    [~, stem] = fileparts(whole{1});
    copy = fullfile(copies, [stem '.interrupted.exr']);
    x = halfload(copy, 'Missing', NaN);
    held = find(~isnan(x(:, 1, 1)));
    clear x;
    if ~isequal(held', 1:numel(held))
      error('%s holds other rows than its first', copy);
    end
    box = [0, 0, width - 1, numel(held) - 1];
    t = struct('copy', [], 'chunks', [], 'fill', []);
    for r = 1:rounds
      tic(); x = halfload(copy, 'Missing', NaN); t.copy(end + 1) = toc(); clear x;
      tic(); x = halfload(whole{1}, 'Region', box); t.chunks(end + 1) = toc(); clear x;
      tic(); x = zeros(height, width, 3); x(numel(held) + 1:end, :, :) = NaN; t.fill(end + 1) = toc(); clear x;
    end
    printf('| %s | %s | %s | %s | %.2f |\n', stem, spread(t.copy), spread(t.chunks), spread(t.fill), ...
           median(t.copy) / (median(t.chunks) + median(t.fill)));
  end
  printf('ratio: the copy / (the same chunks + the fill); goal <= 1.10\n');
end

function text = spread(times)
  text = sprintf('%.3f [%.3f %.3f]', median(times), min(times), max(times));
end
