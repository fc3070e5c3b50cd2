function cases = level_region_cases(datadir)
  % halfload's 'Level', 'Region' and 'Class' over files from OpenEXR's own
  % writers and tools (DATADIR, made by make_render_fixtures.sh): each
  % level judged by what the library's tiled RGBA interface reads of it,
  % each box by the same box cut from the whole read, each class by the
  % doubles.
  cases = {
    'every level of a mip and a rip map is what the tiled RGBA interface reads', @() every_level(datadir)
    'levels the part lacks are noSuchLevel with its counts; bad levels are badArguments', @() level_errors(datadir)
    'a region is the box cut from the whole read, zero outside the data window', @() regions(datadir)
    'a region of channels sampled along x or y is the crop of the whole read, at every offset', @sampled_regions
    'a region reads only the chunks it meets: a damaged chunk elsewhere does not matter', @damaged_elsewhere
    'bad regions are badArguments before the file is read', @() region_errors(datadir)
    'single is every double as a single; uint32 the uint channels exactly; uint as single is badClass', @() classes(datadir)
  };
end

function every_level(datadir)
  for name = {'mip.exr', 'rip.exr'}
    file = fullfile(datadir, name{1});
    info = halfinfo(file);
    levels = info.Tiles.Levels;
    made = dir([file '.*.rgba']);
    % The library's reference has one file a level it has: as many as
    % halfinfo counts.
    if strcmp(info.Tiles.Mode, 'mipmap')
      want_count = levels(1);
      expect_equal(levels(1), levels(2), [name{1} ' mip levels alike']);
    else
      want_count = prod(levels);
    end
    expect_equal(numel(made), want_count, [name{1} ' levels']);
    for k = 1:numel(made)
      level = sscanf(made(k).name, [name{1} '.%d.%d.rgba'])';
      [want, want_alpha] = read_reference(fullfile(datadir, made(k).name));
      [img, alpha] = halfload(file, 'Level', level);
      what = sprintf('%s level %s', name{1}, mat2str(level));
      expect_same(img, want, what);
      expect_same(alpha, want_alpha, [what ' alpha']);
      if level(1) == level(2)
        expect_same(halfload(file, 'Level', level(1)), want, [what ' as a scalar']);
      end
    end
  end
  % Level 1 is the plain call's image, in a scan-line file too.
  parts = fullfile(datadir, 'render_parts.exr');
  expect_same(halfload(parts, 'Level', 1), halfload(parts), 'level 1 of scan lines');
  expect_same(halfload(fullfile(datadir, 'mip.exr'), 'Level', [1 1]), halfload(fullfile(datadir, 'mip.exr')), ...
              'level [1 1]');
  expect_equal(halfinfo(parts)(3).Tiles.Levels, [1 1], 'one level');
end

function level_errors(datadir)
  mip = fullfile(datadir, 'mip.exr');
  rip = fullfile(datadir, 'rip.exr');
  parts = fullfile(datadir, 'render_parts.exr');
  calls = {
    {mip, 'Level', 7}, 'halfload:noSuchLevel', 'mip-mapped with 6 levels, and level 7 was asked for'
    {mip, 'Level', [2 3]}, 'halfload:noSuchLevel', 'level [2 3]'
    {rip, 'Level', [8 1]}, 'halfload:noSuchLevel', '7 levels along x and 6 along y'
    {rip, 'Level', 7}, 'halfload:noSuchLevel', 'level [7 7]'
    {parts, 'Level', 2}, 'halfload:noSuchLevel', 'one level'
    {parts, 'Part', 3, 'Level', [1 2]}, 'halfload:noSuchLevel', 'part 3 has one level'
    {mip, 'Level', 0}, 'halfload:badArguments', 'option ''Level'' takes a level counted from 1'
    {mip, 'Level', 1.5}, 'halfload:badArguments', 'got 1.5'
    {mip, 'Level', [1 2 3]}, 'halfload:badArguments', 'option ''Level'''
    {mip, 'Level', 'two'}, 'halfload:badArguments', 'option ''Level'''
    {'no such file.exr', 'Level', -1}, 'halfload:badArguments', 'option ''Level'''
  };
  for k = 1:rows(calls)
    expect_error(@() halfload(calls{k, 1}{:}), calls{k, 2}, calls{k, 3});
  end
end

function regions(datadir)
  parts = fullfile(datadir, 'render_parts.exr');
  info = halfinfo(parts);
  rip = fullfile(datadir, 'rip.exr');
  channels = fullfile(datadir, 'channels.exr');
  % file, options of the whole read, its data window, the box
  window = info(1).DataWindow;  % [3 5 42 34]
  reads = {
    parts, {}, window, [10 12 20 15]
    parts, {}, window, [7 9 7 9]
    parts, {}, window, [0 -3 5 6]
    parts, {}, window, [40 30 50 36]
    parts, {}, window, [100 100 101 102]
    parts, {}, window, info(1).DisplayWindow
    parts, {'Part', 3}, info(3).DataWindow, [-6 0 13 9]
    parts, {'Part', 'rgba_left', 'Layer', 'diffuse'}, info(3).DataWindow, [20 11 36 30]
    parts, {'Part', 'luma'}, info(4).DataWindow, [3 4 17 22]
    parts, {'Part', 'luma'}, info(4).DataWindow, [0 23 31 23]
    parts, {'Part', 'deep'}, info(5).DataWindow, [2 2 30 9]
    channels, {'Channels', {'depth', 'half', 'id'}}, [2 3 9 8], [1 4 5 10]
    channels, {'Part', 2, 'Channels', 'forward.v'}, [0 0 5 3], [2 1 3 3]
    rip, {'Level', [2 3]}, [3 5 22 12], [10 6 30 7]
  };
  for k = 1:rows(reads)
    [file, options, data, box] = reads{k, :};
    what = sprintf('%s %s region %s', file, disp_options(options), mat2str(box));
    with_channels = any(strcmpi(options(1:2:end), 'Channels'));
    if with_channels
      whole = halfload(file, options{:});
      got = halfload(file, options{:}, 'Region', box);
      expect_same(got, crop(whole, data, box), what);
    else
      [whole, whole_alpha] = halfload(file, options{:});
      [got, alpha] = halfload(file, options{:}, 'Region', box);
      expect_same(got, crop(whole, data, box), what);
      expect_same(alpha, crop(whole_alpha, data, box), [what ' alpha']);
    end
  end
  % The display window of a crop render is the full frame, the render in
  % its place.
  frame = halfload(parts, 'Region', info(1).DisplayWindow);
  expect_equal(size(frame), [40 50 3], 'full frame');
  expect_same(frame(6:35, 4:43, :), halfload(parts), 'render in its place');
  % A box of the first tile, and reaching left of the window.
  expect_same(halfload(rip, 'Region', [0 0 7 15]), crop(halfload(rip), [3 5 42 34], [0 0 7 15]), 'first tile');
end

function sampled_regions()
  % A full channel beside one sampled every xs x ys pixels, in chunks of 1,
  % 16 and 32 scan lines; every box from each first to each last row (and
  % column), inside the window and reaching out of it. A sampled channel's
  % value of a row is the sample of the sampled row above, which lies in
  % another chunk than the box's first row when the box starts between.
  % A window below row 0 and one from it: OpenEXR 3.3.0 to 3.4.13 put a
  % sampled channel's rows in the wrong place when a read starts at a row
  % that the channel does not sample, which C's division hides below 0.
  samplings = [1 2; 2 1; 2 2; 1 3; 3 1; 3 2; 3 4; 4 3];
  plane = reshape(mod((1:144) * 37, 101), 12, 12);
  for windows = {[12 -12 23 -1], [12 0 23 11]}
    window = windows{1};
    for c = {'none', 'zip', 'piz'}
      for k = 1:rows(samplings)
        s = samplings(k, :);
        channels = struct('Name', {'Y', 'S'}, 'XSampling', {1, s(1)}, 'YSampling', {1, s(2)});
        halfsave(cat(3, plane, -plane), 's.exr', 'Channels', channels, 'DataWindow', window, 'Compression', c{1});
        whole = halfload('s.exr', 'Channels', {'S', 'Y'});
        what = sprintf('%s, window %s, sampling %d x %d', c{1}, mat2str(window), s(1), s(2));
        for a = window(2) - 1:window(4) + 1
          for b = a:window(4) + 1
            for box = {[window(1) a window(3) b], [a - window(2) + window(1), window(2), b - window(2) + window(1), window(4)]}
              expect_same(halfload('s.exr', 'Channels', {'S', 'Y'}, 'Region', box{1}), crop(whole, window, box{1}), ...
                          sprintf('%s, region %s', what, mat2str(box{1})));
            end
          end
        end
        % Each channel alone too: its own rows decoded, not the other's.
        box = [window(1) + 1, window(2) + 1, window(3) - 1, window(4) - 2];
        expect_same(halfload('s.exr', 'Channels', 'S', 'Region', box), crop(whole(:, :, 1), window, box), [what ' alone']);
      end
    end
  end
  window = [12 -12 23 -1];
  % Luminance and chroma, the chroma at 2 x 2 read by name.
  lc = struct('Name', {'Y', 'RY', 'BY'}, 'XSampling', {1, 2, 2}, 'YSampling', {1, 2, 2});
  halfsave(cat(3, plane, plane / 2, -plane), 'lc.exr', 'Channels', lc, 'DataWindow', window, 'Compression', 'none');
  whole = halfload('lc.exr', 'Channels', {'RY', 'BY'});
  for a = window(2):window(4)
    box = [window(1) + mod(a, 3), a, window(3), window(4)];
    expect_same(halfload('lc.exr', 'Channels', {'RY', 'BY'}, 'Region', box), crop(whole, window, box), ...
                sprintf('chroma region %s', mat2str(box)));
  end
end

function damaged_elsewhere()
  % Uncompressed scan lines, one line a chunk of its y, its size and 6
  % bytes a pixel, after a table of 8-byte offsets. Line 5's size is set
  % beyond the file. (The last chunk's, which a copy cut short would leave
  % running past the end, is damage of the whole part: incomplete_cases.)
  img = reshape(1:(10 * 7 * 3), 10, 7, 3) / 64;
  halfsave(img, 'lines.exr', 'Compression', 'none');
  bytes = file_bytes('lines.exr');
  line5 = numel(bytes) - 5 * (8 + 7 * 6) + 1;
  bytes(line5 + 4 + (0:3)) = typecast(int32(1e9), 'uint8');
  write_bytes('broken.exr', bytes);
  expect_error(@() halfload('broken.exr'), 'halfload:damaged', 'its chunk at row 5 has a damaged table entry or leader');
  expect_error(@() halfload('broken.exr', 'Region', [0 4 6 5]), 'halfload:damaged', 'at row 5 has a damaged');
  expect_same(halfload('broken.exr', 'Region', [0 0 6 4]), halfload('lines.exr', 'Region', [0 0 6 4]), ...
              'the lines above the damaged one');
  expect_same(halfload('broken.exr', 'Region', [0 6 6 9]), halfload('lines.exr', 'Region', [0 6 6 9]), ...
              'the lines below it');
  expect_same(halfload('broken.exr', 'Region', [2 1 4 3]), img(2:4, 3:5, :), 'a box above it');
  % A box from row 3 of a channel sampled every 2 rows reads row 2, whose
  % chunk is checked as the box's own are: the damage is found before the
  % library reads it. Rows 0 to 3 hold 6 + 6 + 6 + 6 pixels of Y and 6 +
  % 6 of S at rows 0 and 2.
  plane = reshape(1:24, 4, 6);
  halfsave(cat(3, plane, -plane), 'sampled.exr', 'Channels', struct('Name', {'Y', 'S'}, 'YSampling', {1, 2}), ...
           'Compression', 'none');
  bytes = file_bytes('sampled.exr');
  row2 = numel(bytes) - (8 + 12) - (8 + 24) + 1;
  bytes(row2 + 4 + (0:3)) = typecast(int32(1e9), 'uint8');
  write_bytes('broken.exr', bytes);
  expect_error(@() halfload('broken.exr', 'Channels', {'S', 'Y'}, 'Region', [0 3 5 3]), 'halfload:damaged', ...
               'scanline 2 (chunk 2), found corrupt leader');
  expect_same(halfload('broken.exr', 'Channels', {'S', 'Y'}, 'Region', [0 0 5 1]), ...
              cat(3, [-plane(1, :); -plane(1, :)], plane(1:2, :)), 'the rows above it');
end

function region_errors(datadir)
  file = fullfile(datadir, 'render_parts.exr');
  bad = {[5 0 4 9], [0 5 9 4], [0 0 1.5 3], [0 0 3], [0 0 NaN 3], 'all', [0 0 2^31 3], {0, 0, 3, 3}};
  for k = 1:numel(bad)
    expect_error(@() halfload(file, 'Region', bad{k}), 'halfload:badArguments', 'option ''Region'' takes a box');
  end
  % An inverted box is shown as given, so that the user sees which sides
  % are swapped.
  shown = {[5 0 4 9], 'got a 1x4 double [5 0 4 9]'; int16([0 5 9 4]'), 'got a 4x1 int16 [0 5 9 4]'; ...
           [0 0 1.5 3], 'got a 1x4 double [0 0 1.5 3]'; [0 0 2^31 3], 'got a 1x4 double [0 0 2147483648 3]'};
  for k = 1:size(shown, 1)
    expect_error(@() halfload(file, 'Region', shown{k, 1}), 'halfload:badArguments', shown{k, 2});
  end
  expect_error(@() halfload('no such file.exr', 'Region', [1 1 0 0]), 'halfload:badArguments', 'Region');
end

function classes(datadir)
  parts = fullfile(datadir, 'render_parts.exr');
  for options = {{}, {'Part', 3, 'Layer', 'diffuse'}, {'Part', 'luma'}, {'Part', 'deep'}, ...
                 {'Part', 3, 'Region', [-10 0 3 4]}, {'Part', 'luma', 'Threads', 4}}
    [img, alpha] = halfload(parts, options{1}{:});
    [s, s_alpha] = halfload(parts, options{1}{:}, 'Class', 'single');
    expect_same(s, single(img), ['single ' disp_options(options{1})]);
    expect_same(s_alpha, single(alpha), ['single alpha ' disp_options(options{1})]);
    expect_same(halfload(parts, options{1}{:}, 'Class', 'double'), img, ['double ' disp_options(options{1})]);
  end
  channels = fullfile(datadir, 'channels.exr');
  named = {'half', 'float', 'id', 'depth'};
  doubles = halfload(channels, 'Channels', named);
  expect_same(halfload(channels, 'Channels', {'half', 'float', 'depth'}, 'Class', 'SINGLE'), ...
              single(doubles(:, :, [1 2 4])), 'single channels');
  % A uint channel as single is refused by its type, whatever its values:
  % single would merge the IDs above 2^24.
  for asked = {{'id'}, {'half', 'id', 'depth'}}
    expect_error(@() halfload(channels, 'Channels', asked{1}, 'Class', 'single'), 'halfload:badClass', ...
                 'cannot hold the uint channel ''id'': single keeps whole numbers exactly only up to 2^24');
    expect_error(@() halfload(channels, 'Channels', asked{1}, 'Class', 'single'), 'halfload:badClass', ...
                 'read it with ''Class'', ''uint32'' or ''double''');
  end
  ids = halfload(channels, 'Channels', 'id', 'Class', 'uint32');
  expect_same(ids, uint32(doubles(:, :, 3)), 'uint32 ids');
  if ~any(ids(:) > 2^24)
    error('the uint fixture lacks values that a single cannot hold');
  end
  expect_same(halfload(channels, 'Channels', 'id', 'Class', 'uint32', 'Region', [8 7 10 9]), ...
              crop(ids, [2 3 9 8], [8 7 10 9]), 'uint32 region');
  expect_error(@() halfload(channels, 'Channels', {'id', 'depth', 'half'}, 'Class', 'uint32'), 'halfload:badClass', ...
               '''id'' (uint), ''depth'' (float), ''half'' (half)');
  expect_error(@() halfload(channels, 'Class', 'uint32'), 'halfload:badArguments', 'name them with ''Channels''');
  expect_error(@() halfload(channels, 'Class', 'int8'), 'halfload:badArguments', ...
               'option ''Class'' takes ''double'', ''single'' or ''uint32''');
end

function out = crop(img, data, box)
  % The box [xMin yMin xMax yMax] of an image whose data window is DATA,
  % zero outside the window, in the image's class.
  out = zeros(box(4) - box(2) + 1, box(3) - box(1) + 1, size(img, 3), class(img));
  x0 = max(box(1), data(1)); x1 = min(box(3), data(3));
  y0 = max(box(2), data(2)); y1 = min(box(4), data(4));
  if x0 <= x1 && y0 <= y1
    out(y0 - box(2) + 1:y1 - box(2) + 1, x0 - box(1) + 1:x1 - box(1) + 1, :) = ...
        img(y0 - data(2) + 1:y1 - data(2) + 1, x0 - data(1) + 1:x1 - data(1) + 1, :);
  end
end

function text = disp_options(options)
  text = '';
  for k = 1:numel(options)
    if ischar(options{k})
      text = [text ' ' options{k}];
    elseif iscell(options{k})
      text = [text ' {' strjoin(options{k}, ', ') '}'];
    else
      text = [text ' ' mat2str(options{k})];
    end
  end
end
