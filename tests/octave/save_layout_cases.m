function cases = save_layout_cases(datadir)
  % halfsave's layout options in the host: channels, pixel types, windows,
  % tiles and levels, compression levels, parts and appends. DATADIR holds
  % the fuzz seeds (deep, multi-part and single-part files). Whole files
  % written back are judged by other readers in check_round_trips.py.
  cases = {
    'channels at half, float and uint come back as the values given', @() precision()
    'windows, line order and view reach the header as given', @() header_fields()
    'sampled channels are written one sample a block', @() sampled()
    'tiled levels are checked against the format''s sizes, naming the level', @() levels()
    'compression levels: zlib''s and the DWA attribute', @() compression_levels()
    'threads write the same bytes', @() same_with_threads()
    'the overflow warning counts the half channels'' samples, on threads and in levels too', @() overflows()
    'bad options are errors that leave no file and an old file as it was', @() bad_options()
    'every whole number is one rule: any numeric class, finite, no fraction, within its range', @() whole_numbers()
    'appends copy the file''s parts, deep ones included, and refuse what cannot be appended', @() appends(datadir)
  };
end

function precision()
  img = cat(3, [1e5 -2.5; 1e-30 65504.5], [0 1; 4294967295 2^24 + 1], [0.1 2; 3 65520]);
  halfsave(img, 'p.exr', 'Channels', {'Z', 'id', 'Y'}, 'PixelType', {'float', 'uint', 'half'});
  back = halfload('p.exr', 'Channels', {'Z', 'id', 'Y'});
  expect_same(back(:, :, 1), double(single(img(:, :, 1))), 'float');
  expect_same(back(:, :, 2), img(:, :, 2), 'uint');
  expect_same(back(:, :, 3), [0.0999755859375 2; 3 Inf], 'half, 65520 beyond its range');
  info = halfinfo('p.exr');
  expect_equal({info.Channels.Name}, {'Y', 'Z', 'id'}, 'names in the file''s order');
  expect_equal({info.Channels.Type}, {'half', 'float', 'uint'}, 'types');
  % The struct of halfinfo carries the types; PLinear reaches the file.
  ch = info.Channels;
  ch(1).PLinear = true;
  halfsave(back(:, :, [3 1 2]), 'q.exr', 'Channels', ch);
  [~, text] = system('exrheader q.exr');
  if isempty(regexp(text, 'Y, 16-bit floating-point, sampling 1 1, plinear', 'once'))
    error('no plinear for Y: %s', text);
  end
  again = halfinfo('q.exr');
  expect_equal([again.Channels.PLinear], [true false false], 'PLinear back from halfinfo');
  expect_same(halfload('q.exr', 'Channels', {'Z', 'id', 'Y'}), back, 'struct of types');
end

function header_fields()
  img = reshape(1:60, 5, 4, 3) / 64;
  halfsave(img, 'w.exr', 'DataWindow', [-3 10 0 14], 'DisplayWindow', [-10 -10 20 30], 'LineOrder', 'decreasingY', ...
           'PixelAspectRatio', 1.25, 'ScreenWindowCenter', [0.5 -2], 'ScreenWindowWidth', 3, 'PartName', 'crop');
  [~, text] = system('exrheader w.exr');
  wanted = {'dataWindow (type box2i): (-3 10) - (0 14)', 'displayWindow (type box2i): (-10 -10) - (20 30)', ...
            'lineOrder (type lineOrder): decreasing y', 'pixelAspectRatio (type float): 1.25', ...
            'screenWindowCenter (type v2f): (0.5 -2)', 'screenWindowWidth (type float): 3', ...
            'name (type string): "crop"'};
  for k = 1:numel(wanted)
    if isempty(strfind(text, wanted{k}))
      error('exrheader lacks "%s": %s', wanted{k}, text);
    end
  end
  expect_same(halfload('w.exr'), img, 'pixels of a decreasing, off-origin part');
  % Without 'DisplayWindow' it is the data window.
  halfsave(img, 'd.exr', 'DataWindow', [7 8 10 12]);
  info = halfinfo('d.exr');
  expect_same(info.DisplayWindow, [7 8 10 12], 'default display window');
end

function sampled()
  % Luminance-chroma as halfload gives it: chroma repeated over 2 x 2.
  y = reshape(0:47, 6, 8) / 64;
  chroma = kron(reshape(1:12, 3, 4) / 16, ones(2));
  ch = struct('Name', {'BY', 'RY', 'Y'}, 'Type', 'half', 'XSampling', {2, 2, 1}, 'YSampling', {2, 2, 1}, 'PLinear', false);
  for order = {'increasingY', 'decreasingY'}
    halfsave(cat(3, chroma, -chroma, y), 'lc.exr', 'Channels', ch, 'DataWindow', [4 -2 11 3], 'LineOrder', order{1});
    back = halfload('lc.exr', 'Channels', {'BY', 'RY', 'Y'});
    expect_same(back, cat(3, chroma, -chroma, y), ['luminance-chroma, ' order{1}]);
  end
  [~, text] = system('exrheader lc.exr');
  if isempty(strfind(text, 'RY, 16-bit floating-point, sampling 2 2'))
    error('RY not sampled 2 2: %s', text);
  end
  % One sample a block: the block's first.
  ch(1).XSampling = 4;
  ch(1).YSampling = 3;
  ch(2).XSampling = 1;
  ch(2).YSampling = 1;
  blocks = reshape(1:48, 6, 8);
  halfsave(cat(3, blocks, -chroma, y), 'b.exr', 'Channels', ch, 'DataWindow', [4 -3 11 2]);
  back = halfload('b.exr', 'Channels', {'BY'});
  expect_same(back, kron(blocks(1:3:end, 1:4:end), ones(3, 4)), 'first sample of each block');
end

function levels()
  tiles = struct('XSize', 8, 'YSize', 4, 'Mode', 'mipmap', 'Rounding', 'up');
  mip = {rand(13, 21), rand(7, 11), rand(4, 6), rand(2, 3), rand(1, 2), rand(1, 1)};
  halfsave(mip, 'm.exr', 'Tiles', tiles, 'Channels', 'Y');
  info = halfinfo('m.exr');
  expect_equal(info.Tiles.Mode, 'mipmap', 'mode');
  halfsave(mip{1}, 'full.exr');
  rounded = halfload('full.exr');
  expect_same(halfload('m.exr', 'Channels', 'Y'), rounded(:, :, 1), 'the full level');
  % Every level as given, in either line order, as OpenImageIO reads it.
  for k = 1:numel(mip)
    f = fopen(sprintf('given.%d.raw', k - 1), 'w', 'ieee-le');
    fwrite(f, mip{k}, 'double');
    fclose(f);
  end
  checker = fullfile(fileparts(mfilename('fullpath')), '..', 'tools', 'mip_levels_match.py');
  for order = {'increasingY', 'decreasingY'}
    halfsave(mip, 'o.exr', 'Tiles', tiles, 'Channels', 'Y', 'LineOrder', order{1}, 'Compression', 'zip');
    [status, text] = system(sprintf('/usr/bin/python3 %s o.exr given %d', checker, numel(mip)));
    if status ~= 0 || ~strcmp(strtrim(text), 'same')
      error('%s: levels %s differ from those given', order{1}, text);
    end
  end
  delete('given.*.raw', 'o.exr');
  % A level of the wrong size is named; a count given is checked.
  bad = mip;
  bad{3} = rand(4, 5);
  expect_error(@() halfsave(bad, 'x.exr', 'Tiles', tiles, 'Channels', 'Y'), 'halfsave:badArguments', ...
               'img{3} must be 4 x 6 (H x W)');
  expect_error(@() halfsave(mip(1:5), 'x.exr', 'Tiles', tiles, 'Channels', 'Y'), 'halfsave:badArguments', ...
               'has 6 levels; img must be a 1 x 6 cell');
  tiles.Levels = [5 5];
  expect_error(@() halfsave(mip, 'x.exr', 'Tiles', tiles, 'Channels', 'Y'), 'halfsave:badArguments', ...
               'gives Levels [5 5], and Mode ''mipmap'' on 21 x 13 pixels (W x H) has [6 6]');
  tiles.Levels = [6 6];
  halfsave(mip, 'x.exr', 'Tiles', tiles, 'Channels', 'Y');
  % A rip map: img{ky, kx}, rounded down.
  rip = cell(3, 4);
  for ky = 1:3
    for kx = 1:4
      rip{ky, kx} = round(rand(max(1, floor(5 / 2^(ky - 1))), max(1, floor(9 / 2^(kx - 1))), 2) * 64) / 64;
    end
  end
  rtiles = struct('XSize', 4, 'YSize', 4, 'Mode', 'ripmap', 'Rounding', 'down');
  halfsave(rip, 'r.exr', 'Tiles', rtiles, 'Channels', {'u', 'v'}, 'LineOrder', 'randomY');
  % Each level back through halfload's 'Level' (samples exact in half).
  for ky = 1:3
    for kx = 1:4
      expect_same(halfload('r.exr', 'Channels', {'u', 'v'}, 'Level', [kx ky]), rip{ky, kx}, ...
                  sprintf('rip level [%d %d]', kx, ky));
    end
  end
  expect_equal(halfinfo('r.exr').Tiles.Levels, [4 3], 'Levels [nx ny]');
  expect_error(@() halfsave(rip(:, 1:3), 'x.exr', 'Tiles', rtiles, 'Channels', {'u', 'v'}), ...
               'halfsave:badArguments', 'img must be a 3 x 4 cell');
  rip{2, 3} = rip{3, 2};
  expect_error(@() halfsave(rip, 'x.exr', 'Tiles', rtiles, 'Channels', {'u', 'v'}), 'halfsave:badArguments', ...
               'img{2, 3} must be 2 x 2 (H x W)');
  rip{2, 3} = rand(2, 2, 3);
  expect_error(@() halfsave(rip, 'x.exr', 'Tiles', rtiles, 'Channels', {'u', 'v'}), 'halfsave:badArguments', ...
               'img{2, 3} has 3 planes and img{1} 2');
end

function compression_levels()
  img = repmat(reshape(mod(0:299, 17), 20, 15) / 16, [1 1 3]);
  halfsave(img, 'z1.exr', 'Compression', 'zip', 'CompressionLevel', 1);
  halfsave(img, 'z9.exr', 'Compression', 'zip', 'CompressionLevel', 9);
  expect_same(halfload('z1.exr'), halfload('z9.exr'), 'the same pixels at both levels');
  if isequal(file_bytes('z1.exr'), file_bytes('z9.exr'))
    error('zlib levels 1 and 9 wrote the same bytes');
  end
  halfsave(img, 'd.exr', 'Compression', 'dwab', 'CompressionLevel', 120.5);
  [~, text] = system('exrheader d.exr');
  if isempty(strfind(text, 'dwaCompressionLevel (type float): 120.5'))
    error('no dwaCompressionLevel: %s', text);
  end
end

function same_with_threads()
  img = rand(300, 70, 4);
  args = {'Channels', {'R', 'G', 'B', 'Z'}, 'PixelType', {'half', 'half', 'half', 'float'}, 'Compression', 'zip'};
  halfsave(img, 'one.exr', args{:});
  halfsave(img, 'many.exr', args{:}, 'Threads', 4);
  expect_same(file_bytes('many.exr'), file_bytes('one.exr'), 'scan lines');
  halfsave(img, 'one.exr', args{:}, 'Tiles', [16 16]);
  halfsave(img, 'many.exr', args{:}, 'Tiles', [16 16], 'Threads', 4);
  expect_same(file_bytes('many.exr'), file_bytes('one.exr'), 'tiles');
end

function overflows()
  state = warning('on', 'halfsave:overflow');
  restore = onCleanup(@() warning(state));
  % 18 columns: the vector copy's blocks of 8 and the loop after them.
  img = ones(5, 18, 3);
  img(1, 1, 1) = 7e4;
  img(2, 17, 1) = -1e300;   % beyond, in double; single(img) has -Inf there
  img(3, 3, 1) = Inf;       % infinite, not beyond
  img(4, 4, 1) = 65504;     % half's largest
  img(:, :, 2) = 1e5;       % a float channel holds it
  args = {'Channels', {'R', 'Z', 'id'}, 'PixelType', {'half', 'float', 'uint'}};
  for input = {img, '2'; single(img), '1'}'
    lastwarn('');
    evalc('halfsave(input{1}, ''o.exr'', args{:})');
    expect_equal(regexp(lastwarn(), '(\d+) samples? written to "o\.exr"', 'tokens', 'once'), input(2), ...
                 sprintf('count for %s', class(input{1})));
  end
  back = halfload('o.exr', 'Channels', {'R', 'Z'});
  expect_same(back(1:4, 1:4, 1), [Inf 1 1 1; 1 1 1 1; 1 1 Inf 1; 1 1 1 65504], 'half samples');
  expect_same(back(:, :, 2), 1e5 * ones(5, 18), 'float samples');
  % On worker threads, and in every level of a mip map.
  tall = ones(300, 40);
  tall(1:7:end) = -1e5;
  lastwarn('');
  evalc('halfsave(tall, ''t.exr'', ''Channels'', ''Y'', ''Threads'', 4)');
  expect_equal(regexp(lastwarn(), '(\d+) samples written', 'tokens', 'once'), {sprintf('%d', nnz(tall == -1e5))}, ...
               'count on threads');
  mip = {ones(4, 4), 7e4 * ones(2, 2), ones(1, 1)};
  lastwarn('');
  evalc('halfsave(mip, ''m.exr'', ''Channels'', ''Y'', ''Tiles'', struct(''XSize'', 2, ''YSize'', 2, ''Mode'', ''mipmap''))');
  expect_equal(regexp(lastwarn(), '(\d+) samples written', 'tokens', 'once'), {'4'}, 'count in levels');
  lastwarn('');
  halfsave(img(:, :, 2), 'f.exr', 'Channels', 'Z', 'PixelType', 'float');
  expect_equal(lastwarn(), '', 'warning for a float channel');
end

function bad_options()
  img = ones(4, 6, 3);
  tiles = struct('XSize', 4, 'YSize', 4, 'Mode', 'mipmap', 'Rounding', 'down');
  lc = struct('Name', {'BY', 'Y'}, 'Type', 'half', 'XSampling', {2, 1}, 'YSampling', {2, 1});
  img(1, 1, 1) = 0.5;
  calls = {
    {'Channels', {'R', 'G', 'R'}}, '''R'' is given twice (names 1 and 3)'
    {'Channels', {'R', '', 'B'}}, 'name 2 is empty'
    {'Channels', {'R', 'G'}}, 'names 2 channels and img has 3 planes'
    {'Channels', 5}, 'option ''Channels'' takes a cell array of channel names'
    {'Channels', struct('Type', 'half')}, 'element 1 needs a Name'
    {'Channels', struct('Name', {'R', 'G', 'B'}, 'Type', 'double')}, 'has Type ''double'''
    {'Channels', struct('Name', {'R', 'G', 'B'}, 'XSampling', 0)}, 'has XSampling 0'
    {'Channels', struct('Name', {'R', 'G', 'B'}), 'PixelType', 'half'}, 'cannot go with a ''Channels'' struct'
    {'PixelType', 'double'}, 'option ''PixelType'' takes ''half'', ''float'' or ''uint'''
    {'PixelType', {'half', 'float'}}, 'gives 2 types for 3 channels'
    {'PixelType', {'uint', 'half', 'half'}}, 'channel ''R'' is uint and takes whole numbers from 0 to 4294967295'
    {'DataWindow', [0 0 5 4]}, '''DataWindow'' [0 0 5 4] is 5 x 6 pixels (H x W), and img is 4 x 6'
    {'DataWindow', [0 0 -1 3]}, 'option ''DataWindow'' takes [xMin yMin xMax yMax]'
    {'DataWindow', [0 0.5 5 3]}, 'option ''DataWindow'''
    {'DataWindow', [0 0 5]}, 'option ''DataWindow'''
    {'DisplayWindow', 'all'}, 'option ''DisplayWindow'''
    {'LineOrder', 'randomY'}, '''randomY'' is for tiled parts'
    {'LineOrder', 'sideways'}, 'option ''LineOrder'' takes ''increasingY'''
    {'PixelAspectRatio', 0}, 'option ''PixelAspectRatio'''
    {'ScreenWindowCenter', [1 2 3]}, 'option ''ScreenWindowCenter'''
    {'ScreenWindowWidth', -1}, 'option ''ScreenWindowWidth'''
    {'Tiles', [0 8]}, 'option ''Tiles'''
    {'Tiles', struct('XSize', 4, 'YSize', 4, 'Mode', 'pyramid')}, 'option ''Tiles'''
    {'Tiles', struct('XSize', 4, 'YSize', 4, 'Colour', 1)}, 'option ''Tiles'''
    {'Tiles', setfield(tiles, 'Levels', [2 2])}, '''Tiles'' gives Levels [2 2], and Mode ''mipmap'' on 6 x 4 pixels (W x H) has [3 3]'
    {'CompressionLevel', 10, 'Compression', 'zip'}, 'takes a whole number from 1 to 9 for zip'
    {'CompressionLevel', 4}, 'applies to zip, zips, dwaa and dwab only'
    {'CompressionLevel', 'high', 'Compression', 'zip'}, 'option ''CompressionLevel'''
    {'CompressionLevel', 50, 'Compression', 'dwaa', 'Attributes', struct('dwaCompressionLevel', 60)}, 'give one of them'
    {'PartName', 5}, 'option ''PartName'''
    {'Append', true}, 'give the new part one with ''PartName'''
    {'Append', 'yes', 'PartName', 'p'}, 'option ''Append'' takes true or false'
    {'Channels', {'R', 'G', 'B'}, 'Alpha', ones(4, 6)}, '''Alpha'' cannot go with ''Channels'''
  };
  expect_refused(@(name, varargin) halfsave(img, name, varargin{:}), calls, 'bad options');
  % Faults of the image against the layout.
  images = {
    {{ones(4, 6)}, 'PartName', 'p'}, 'img is a cell, which holds levels'
    {cat(3, ones(4, 6), 2 * ones(4, 6)), 'Channels', lc, 'DataWindow', [1 0 6 3]}, 'must be multiples of 2'
    {cat(3, ones(4, 6), ones(4, 6)), 'Channels', lc, 'Tiles', [4 4]}, 'tiled parts take only channels of sampling 1'
    {ones(4, 6) * 0.5, 'Channels', 'id', 'PixelType', 'uint'}, 'its sample at row 1, column 1 of img is 0.5'
    {[1 2; 3 -1], 'Channels', 'id', 'PixelType', 'uint'}, 'at row 2, column 2 of img is -1'
    {[1 2; 3 2^32], 'Channels', 'id', 'PixelType', 'uint'}, 'at row 2, column 2 of img is 4294967296'
    {[1 NaN; 3 4], 'Channels', 'id', 'PixelType', 'uint'}, 'at row 1, column 2 of img is NaN'
    {single([1 2; 3 4294967295]), 'Channels', 'id', 'PixelType', 'uint'}, 'at row 2, column 2 of img is 4294967296'
  };
  expect_refused(@(name, image, varargin) halfsave(image, name, varargin{:}), images, 'bad images');
end

function whole_numbers()
  % Each option or field that takes whole numbers, as a function of them:
  % the header written from a good value of each numeric class is the one
  % written from its double, and the values beside it are refused with
  % the words given.
  img = ones(4, 6);
  tiles = struct('XSize', 2, 'YSize', 2, 'Mode', 'one', 'Rounding', 'down');
  fractions = {[2 3 7.5 6], [2 NaN 7 6], [2 3 Inf 6], [2 3 -Inf 6]};
  table = {
    @(x) {'DataWindow', x}, [2 3 7 6], [fractions, {[2 7; 3 6], [2^30 3 2^30 + 5 6]}], 'option ''DataWindow'''
    @(x) {'DisplayWindow', x}, [0 0 9 9], [fractions, {[-2^30 - 1 0 9 9]}], 'option ''DisplayWindow'''
    @(x) {'Tiles', x}, [2 3], {[2 2.5], [NaN 2], [2 Inf], [0 2], [2 2^31]}, 'option ''Tiles'''
    @(x) {'Tiles', setfield(tiles, 'XSize', x)}, 2, {2.5, NaN, Inf, 0, 2^31}, 'option ''Tiles'''
    @(x) {'Tiles', setfield(tiles, 'Levels', x)}, [1 1], {[1 1.5], [NaN 1], [1 Inf], [0 1], [1 65]}, 'option ''Tiles'''
    @(x) {'Channels', struct('Name', 'Y', 'XSampling', x)}, 2, {2.5, NaN, Inf, 0, 2^30 + 1}, 'has XSampling'
    @(x) {'Threads', x}, 2, {2.5, NaN, Inf, -1, 1025}, 'option ''Threads'''
    @(x) {'Attributes', struct('timeCode', struct('Hours', x))}, 5, {5.5, NaN, Inf, 24}, ...
    'field Hours takes a whole number from 0 to 23'
    @(x) {'Attributes', struct('originalDataWindow', x)}, [1 2 3 4], fractions, ...
    'attribute ''originalDataWindow'' takes 4 whole numbers'
  };
  classes = {@single, @int32, @uint8, @int64, @uint16};
  for r = 1:size(table, 1)
    [options, good, bad, words] = table{r, :};
    args = options(good);
    what = sprintf('%s (%s)', args{1}, words);
    halfsave(img, 'double.exr', args{:});
    want = halfinfo('double.exr');
    for c = 1:numel(classes)
      args = options(classes{c}(good));
      halfsave(img, 'class.exr', args{:});
      expect_equal(halfinfo('class.exr'), want, sprintf('%s as %s', what, func2str(classes{c})));
    end
    delete('double.exr');
    delete('class.exr');
    for b = 1:numel(bad)
      args = options(bad{b});
      expect_error(@() halfsave(img, 'x.exr', args{:}), 'halfsave:badArguments', words);
      expect_files_here({}, sprintf('%s, refused value %d', what, b));
    end
  end
end

function appends(datadir)
  % A tiled part after a file's flat, deep scan-line and deep tiled parts:
  % each old part's chunks as they were, the new part as written alone.
  copyfile(fullfile(datadir, 'multipart_deep.exr'), 'md.exr');
  old = halfinfo('md.exr');
  img = reshape(1:6, 2, 3) / 8;
  halfsave(img, 'md.exr', 'Channels', 'Y', 'Tiles', [2 2], 'PartName', 'added', 'Append', true, 'Threads', 2);
  info = halfinfo('md.exr');
  expect_equal({info.Name}, {'flat', 'deep', 'deep_tiles', 'added'}, 'part names');
  expect_equal({info.Type}, {'scanlineimage', 'deepscanline', 'deeptile', 'tiledimage'}, 'part types');
  expect_same(info(4).DisplayWindow, old(1).DisplayWindow, 'the file''s display window');
  expect_same(halfload('md.exr', 'Part', 'added', 'Channels', 'Y'), img, 'the new part');
  original = halfload(fullfile(datadir, 'multipart_deep.exr'), 'Part', 2);
  expect_same(halfload('md.exr', 'Part', 2), original, 'the deep part');
  was = header_parts(fullfile(datadir, 'multipart_deep.exr'));
  now = header_parts('md.exr');
  expect_same(numel(now), 4, 'exrheader''s parts');
  for k = 1:3
    if ~strcmp(strtrim(now{k}), strtrim(was{k}))
      error('part %d''s header changed: %s, was %s', k, now{k}, was{k});
    end
  end
  % What cannot be appended leaves the file byte for byte.
  before = file_bytes('md.exr');
  copyfile(fullfile(datadir, 'deep.exr'), 'single.exr');
  single_before = file_bytes('single.exr');
  write_bytes('text.exr', uint8('not an image'));
  % A header the strict parse refuses: the compression's size says 2 bytes
  % for its one.
  damaged = before;
  at = strfind(char(damaged'), ['compression' char(0) 'compression' char(0)]);
  damaged(at(1) + 24) = 2;
  write_bytes('damaged.exr', damaged);
  refusals = {
    'md.exr', {'PartName', 'deep'}, 'cannot append a part to "md.exr": its part 2 is named ''deep'' already'
    'md.exr', {'PartName', 'x', 'DisplayWindow', [0 0 1 1]}, 'share one display window'
    'md.exr', {'PartName', 'x', 'PixelAspectRatio', 2}, 'share one pixel aspect ratio'
    'md.exr', {'PartName', 'x', 'Attributes', struct('chromaticities', [0.64 0.33 0.3 0.6 0.15 0.06 0.3127 0.329])}, ...
      'share their chromaticities, and its first part has none'
    'single.exr', {'PartName', 'x'}, '"single.exr": its part 1 has no name'
    'text.exr', {'PartName', 'x'}, '"text.exr": it is not an OpenEXR file'
    'none.exr', {'PartName', 'x'}, '"none.exr": there is no such file'
    'damaged.exr', {'PartName', 'x'}, '"damaged.exr": its headers are damaged'
  };
  % Opening a pipe for reading waits for a writer: without one, for good.
  if ~ispc() && system('mkfifo pipe.exr') == 0
    refusals(end + 1, :) = {'pipe.exr', {'PartName', 'x'}, '"pipe.exr": it cannot be read (it is not a regular file)'};
  end
  for k = 1:rows(refusals)
    expect_error(@() halfsave(img, refusals{k, 1}, 'Append', true, refusals{k, 2}{:}), 'halfsave:cannotAppend', ...
                 refusals{k, 3});
  end
  expect_same(file_bytes('md.exr'), before, 'the multi-part file');
  expect_same(file_bytes('single.exr'), single_before, 'the single-part file');
  expect_same(file_bytes('damaged.exr'), damaged, 'the damaged file');
  if exist('pipe.exr', 'file')
    delete('pipe.exr');
  end
  expect_files_here({'damaged.exr', 'md.exr', 'single.exr', 'text.exr'}, 'after the refusals');
end

function parts = header_parts(name)
  % exrheader's text of each part, without the file's name.
  [~, text] = system(['exrheader ' name]);
  parts = regexp(text, ' part \d+:', 'split');
  parts = parts(2:end);
end
