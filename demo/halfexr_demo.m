function halfexr_demo(folder)
  % Makes an HDR test scene, saves it with halfsave, loads it back with
  % halfload and reports what came back.
  if nargin < 1
    folder = pwd();
  end
  img = hdr_scene(540, 960);
  name = fullfile(folder, 'halfexr_demo.exr');
  halfsave(img, name);
  back = halfload(name);

  fprintf('saved and loaded %s\n', name);
  fprintf('  image size:   %d x %d x %d (%s)\n', size(back), class(back));
  fprintf('  sample range: %.6g to %.6g\n', min(img(:)), max(img(:)));
  [status, header] = system(sprintf('exrheader "%s"', name));
  if status == 0
    fprintf('  header:\n');
    lines = strsplit(strtrim(header), char(10));
    fprintf('    %s\n', lines{3:end});
  end
  % Half keeps an 11-bit significand: a normal sample may move by at most
  % half a unit in the last place, 2^-11 of its magnitude.
  difference = abs(back - img);
  relative = difference ./ max(abs(img), 2^-14);
  fprintf('  largest difference from half rounding: %.3g absolute, %.3g relative (bound 2^-11 = %.3g)\n', ...
         max(difference(:)), max(relative(:)), 2^-11);
  if max(relative(:)) > 2^-11
    error('halfexr_demo:mismatch', 'the loaded image differs by more than half rounding');
  end
  multi_part(folder, name, img);
  preview = fullfile(folder, 'halfexr_demo.png');
  imwrite(tone_map(back(1:2:end, 1:2:end, :)), preview);
  fprintf('  preview (tone-mapped, half size): %s\n', preview);
end

function multi_part(folder, name, img)
  % Renderers write several images into one file. OpenEXR's exrmultipart
  % puts the scene and a half-size copy into the parts 'beauty' and
  % 'small'; halfload reads either by name or by number, with its alpha.
  small = fullfile(folder, 'halfexr_demo_small.exr');
  parts = fullfile(folder, 'halfexr_demo_parts.exr');
  halfsave(img(1:2:end, 1:2:end, :), small);
  % The parts share one display window: -override 1 gives the second the
  % first's.
  command = sprintf('exrmultipart -combine -override 1 -i "%s::beauty" "%s::small" -o "%s"', name, small, parts);
  [status, output] = system(command);
  if status ~= 0
    fprintf('  multi-part file: skipped, exrmultipart failed: %s\n', strtrim(output));
    return;
  end
  info = halfinfo(parts);
  fprintf('  halfinfo: %d parts named %s, sizes %s\n', numel(info), strjoin({info.Name}, ' and '), ...
          mat2str(cat(1, info.Size)));
  [second, alpha] = halfload(parts, 'Part', 'small');
  first = halfload(parts, 'Part', 1);
  fprintf('  multi-part file %s:\n', parts);
  fprintf('    part 1 (beauty): %d x %d x %d, the same as the file of its own: %d\n', size(first), ...
          isequal(first, halfload(name)));
  fprintf('    part ''small'': %d x %d x %d, alpha %d x %d, all ones: %d\n', size(second), size(alpha), ...
          all(alpha(:) == 1));
end

function rgb = tone_map(img)
  % Reinhard's x / (1 + x) squeezes the sun and the floor into one picture;
  % then the display's gamma.
  rgb = uint8(255 * (img ./ (1 + img)) .^ (1 / 2.2));
end

function img = hdr_scene(height, width)
  % Sky with a sun far brighter than white, a row of colour patches in the
  % usual display range, and a dim floor: about twelve stops of range.
  [x, y] = meshgrid(linspace(0, 1, width), linspace(0, 1, height));
  sky = cat(3, 0.35 + 0.3 * y, 0.55 + 0.25 * y, 1.1 - 0.2 * y) .* (1.5 - y);
  sun = 20000 * exp(-((x - 0.75) .^ 2 + (y - 0.2) .^ 2) / 0.0004);
  img = sky + sun .* reshape([1 0.9 0.7], 1, 1, 3);
  colours = [0.45 0.32 0.26; 0.76 0.58 0.50; 0.36 0.48 0.61; 0.35 0.42 0.25; 0.51 0.50 0.69; 0.38 0.74 0.66];
  for k = 1:size(colours, 1)
    r = round(height * 0.55):round(height * 0.7);
    c = round(width * (k - 0.9) / 6.2):round(width * (k - 0.1) / 6.2);
    img(r, c, :) = repmat(reshape(colours(k, :), 1, 1, 3), numel(r), numel(c));
  end
  dim = y > 0.8;
  img = img .* ~dim + 0.002 * (1 + x) .* dim;
end
