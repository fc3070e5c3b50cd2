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
    'appends keep a part''s channel list of another name apart from its channels', @appends_keep_channel_lists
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
  % Names of OpenEXR's longest, 255 bytes, that differ in their last byte
  % only (the longer ones are refused in bad_options).
  long = {[repmat('n', 1, 254) 'a'], [repmat('n', 1, 254) 'b'], [repmat(char([195 164]), 1, 127) 'c']};
  exact = reshape(1:12, 2, 2, 3) / 4;
  halfsave(exact, 'long.exr', 'Channels', long, 'Compression', 'zip');
  expect_equal({halfinfo('long.exr').Channels.Name}, long, 'names of 255 bytes');
  expect_same(halfload('long.exr', 'Channels', long), exact, 'planes of the long names');
  header = expect_read_by_others('long.exr');
  for k = 1:numel(long)
    if isempty(strfind(header, [long{k} ', 16-bit floating-point']))
      error('exrheader lacks channel %d: %s', k, header);
    end
  end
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
  % Windows at OpenEXR's limits, which every reader takes.
  limits = {[1073741819 -1073741822 1073741822 -1073741818], [-1073741822 -1073741822 1073741822 1073741822]
            [-1073741822 1073741818 -1073741819 1073741822], [-1073741822 -1073741822 1073741822 1073741822]};
  for k = 1:rows(limits)
    halfsave(img, 'edge.exr', 'DataWindow', limits{k, 1}, 'DisplayWindow', limits{k, 2});
    header = expect_read_by_others('edge.exr');
    want = sprintf('dataWindow (type box2i): (%d %d) - (%d %d)', limits{k, 1});
    if isempty(strfind(header, want))
      error('exrheader lacks "%s": %s', want, header);
    end
    expect_same(halfload('edge.exr'), img, sprintf('pixels of window %s', mat2str(limits{k, 1})));
    expect_same(halfinfo('edge.exr').DisplayWindow, limits{k, 2}, 'display window at the limits');
  end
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
  % Tiles larger than the image, up to 4096 x 4096 pixels, as every reader
  % takes them (larger ones are refused in bad_options).
  small = reshape(1:24, 4, 6) / 8;
  for size = {[4096 4096], [2^22 4], [6 4], [1 2^24]}
    halfsave(small, 'big_tiles.exr', 'Tiles', size{1});
    expect_read_by_others('big_tiles.exr');
    expect_same(halfload('big_tiles.exr'), repmat(small, [1 1 3]), sprintf('tiles of %s', mat2str(size{1})));
  end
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
    {'Channels', struct('Name', {'R', ['G' char(0)], 'B'})}, 'element 2 needs a Name, as text; got text with a NUL character at position 2'
    {'Channels', {'R', ['G' char(0) 'x'], ['B' char(0) 'y']}}, 'element 2 of the cell takes a channel name as text; got text with a NUL character at position 2'
    {'Channels', {'R', 'G', 5}}, 'element 3 of the cell takes a channel name as text; got 5'
    {'Channels', {'R', [repmat('g', 1, 255) 'x'], [repmat('g', 1, 255) 'y']}}, ['name 2, ''' repmat('g', 1, 60) '...'', has 256 bytes; OpenEXR''s names hold at most 255']
    {'Channels', struct('Name', {'R', 'G', [repmat('b', 1, 299) 'z']})}, 'name 3, '''
    {'Channels', {'R', 'G', repmat(char([195 164]), 1, 128)}}, 'has 256 bytes'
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
    {'DataWindow', [1073741818 0 1073741823 3]}, 'option ''DataWindow'' takes [xMin yMin xMax yMax], whole numbers from -1073741822 to 1073741822 (OpenEXR''s limit)'
    {'DataWindow', [-1073741823 0 -1073741818 3]}, 'from -1073741822 to 1073741822 (OpenEXR''s limit)'
    {'DataWindow', [0 1073741820 5 1073741823]}, 'option ''DataWindow'''
    {'DataWindow', [0 -1073741823 5 -1073741820]}, 'option ''DataWindow'''
    {'DisplayWindow', [0 0 1073741823 3]}, 'option ''DisplayWindow'' takes [xMin yMin xMax yMax], whole numbers from -1073741822'
    {'DisplayWindow', [-1073741823 0 5 3]}, 'option ''DisplayWindow'''
    {'DisplayWindow', 'all'}, 'option ''DisplayWindow'''
    {'LineOrder', 'randomY'}, '''randomY'' is for tiled parts'
    {'LineOrder', 'sideways'}, 'option ''LineOrder'' takes ''increasingY'''
    {'PixelAspectRatio', 0}, 'option ''PixelAspectRatio'''
    {'ScreenWindowCenter', [1 2 3]}, 'option ''ScreenWindowCenter'''
    {'ScreenWindowWidth', -1}, 'option ''ScreenWindowWidth'''
    {'Tiles', [0 8]}, 'option ''Tiles'''
    {'Tiles', [536870912 1], 'Channels', {'R', 'G', 'B'}}, 'option ''Tiles'' takes [xSize ySize] of 1 to 536870911 pixels (OpenEXR''s limit)'
    {'Tiles', struct('XSize', 1, 'YSize', 536870912)}, 'option ''Tiles'' takes [xSize ySize] of 1 to 536870911'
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
    {ones(4, 6), 'Tiles', [2^20 64]}, '''Tiles'' of 1048576 x 64 pixels are far larger than the 6 x 4 image (W x H), and OpenEXR''s readers take tiles of more than 4096 x 4096 pixels only where they are no larger than the image'
    {ones(4, 6), 'Tiles', [16384 16384]}, '''Tiles'' of 16384 x 16384 pixels are far larger than the 6 x 4 image'
    {ones(4, 6), 'Tiles', [65536 65536]}, '''Tiles'' of 65536 x 65536 pixels are far larger'
    {{ones(4, 6), ones(2, 3), 1}, 'Tiles', struct('XSize', 4097, 'YSize', 4096, 'Mode', 'mipmap')}, '''Tiles'' of 4097 x 4096 pixels are far larger'
    {ones(1, 1, 33), 'Channels', arrayfun(@(k) sprintf('c%d', k), 1:33, 'UniformOutput', false), 'PixelType', 'float', 'Tiles', [4096 4096]}, 'a tile of 4096 x 4096 pixels of these channels holds more than 2 GB'
    {{ones(4, 6), ones(2, 3), 1}, 'Tiles', tiles, 'Alpha', ones(4, 6)}, 'option ''Alpha'' gives one plane, and img holds 3 levels; name ''A'' among the ''Channels'''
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
  % The time code all parts share: the first part's may be given again.
  timed = struct('timeCode', struct('Hours', 1, 'Frame', 12));
  halfsave(img, 'timed.exr', 'PartName', 'a', 'Attributes', timed);
  halfsave(img, 'timed.exr', 'PartName', 'b', 'Append', true, 'Attributes', timed);
  timed_before = file_bytes('timed.exr');
  % Chunks damaged under sound headers: uncompressed scan lines of a
  % named part, the last one's y, size or end, as a file damaged or
  % rewritten since its headers were read would meet the copy.
  halfsave(reshape(1:60, 4, 5, 3) / 8, 'lines.exr', 'PartName', 'a', 'Compression', 'none');
  lines = file_bytes('lines.exr');
  last = numel(lines) - (8 + 5 * 6) + 1;
  chunks = {'chunk_y.exr', lines, last, int32(77); 'chunk_size.exr', lines, last + 4, int32(1e9)};
  for k = 1:rows(chunks)
    bytes = chunks{k, 2};
    bytes(chunks{k, 3} + (0:3)) = typecast(chunks{k, 4}, 'uint8');
    write_bytes(chunks{k, 1}, bytes);
  end
  write_bytes('chunk_cut.exr', lines(1:end - 10));
  chunk_files = {'chunk_y.exr', 'chunk_size.exr', 'chunk_cut.exr'};
  chunk_bytes = cellfun(@file_bytes, chunk_files, 'UniformOutput', false);
  refusals = {
    'chunk_y.exr', {'PartName', 'x'}, 'cannot append a part to "chunk_y.exr"'
    'chunk_size.exr', {'PartName', 'x'}, 'cannot append a part to "chunk_size.exr"'
    'chunk_cut.exr', {'PartName', 'x'}, 'cannot append a part to "chunk_cut.exr": its chunks are damaged'
    'md.exr', {'PartName', 'deep'}, 'cannot append a part to "md.exr": its part 2 is named ''deep'' already'
    'md.exr', {'PartName', 'x', 'DisplayWindow', [0 0 1 1]}, 'share one display window'
    'md.exr', {'PartName', 'x', 'PixelAspectRatio', 2}, 'share one pixel aspect ratio'
    'md.exr', {'PartName', 'x', 'Attributes', struct('chromaticities', [0.64 0.33 0.3 0.6 0.15 0.06 0.3127 0.329])}, ...
      'share their chromaticities, and its first part has none'
    'md.exr', {'PartName', 'x', 'Attributes', timed}, 'share their timeCode, and its first part has none'
    'timed.exr', {'PartName', 'x', 'Attributes', struct('timeCode', struct('Hours', 1, 'Frame', 13))}, ...
      'share their timeCode, and its first part has another; give the new part its first part''s, or leave it out'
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
  expect_same(file_bytes('timed.exr'), timed_before, 'the file with a time code');
  for k = 1:numel(chunk_files)
    expect_same(file_bytes(chunk_files{k}), chunk_bytes{k}, chunk_files{k});
  end
  if exist('pipe.exr', 'file')
    delete('pipe.exr');
  end
  expect_files_here(sort([chunk_files, {'damaged.exr', 'lines.exr', 'md.exr', 'single.exr', 'text.exr', 'timed.exr'}]), ...
                    'after the refusals');
end

function appends_keep_channel_lists()
  % A chlist attribute under a name of its own (B, G, R float) beside the
  % part's channel (Y): the old parts' headers after each append are what
  % exrheader read before it, and the part reads as written. From 3.3 the
  % library reads such a list into the part's channels, and the append is
  % refused, the file kept.
  extra = uint8([]);
  for c = 'BGR'  % in the order the library keeps channels
    extra = [extra uint8(c) 0 typecast(int32([2 0 1 1]), 'uint8')];
  end
  extra = [extra 0];
  img = reshape(1:12, 3, 4) / 16;
  list = struct('extraChannels', struct('Type', 'chlist', 'Bytes', extra));
  halfsave(img, 'lists.exr', 'Channels', 'Y', 'PartName', 'first', 'Attributes', list);
  if openexr_at_least('3.3')
    before = file_bytes('lists.exr');
    expect_error(@() halfsave(2 * img, 'lists.exr', 'Channels', 'Y', 'PartName', 'second', 'Append', true), ...
                 'halfsave:cannotAppend', 'its part 1 holds a channel list under the name ''extraChannels''');
    expect_same(file_bytes('lists.exr'), before, 'the file refused');
    return;
  end
  halfsave(2 * img, 'lists.exr', 'Channels', 'Y', 'PartName', 'second', 'Attributes', list, 'Append', true);
  info = halfinfo('lists.exr');
  expect_equal({info.Name}, {'first', 'second'}, 'part names');
  expect_equal({info(1).Channels.Name}, {'Y'}, 'the first part''s channels');
  expect_same(info(1).Attributes.extraChannels.Bytes, extra, 'the first part''s own channel list');
  was = header_parts('lists.exr');
  halfsave(3 * img, 'lists.exr', 'Channels', 'Y', 'PartName', 'third', 'Append', true);
  now = header_parts('lists.exr');
  for k = 1:2
    if ~strcmp(strtrim(now{k}), strtrim(was{k}))
      error('part %d''s header changed: %s, was %s', k, now{k}, was{k});
    end
    expect_same(halfload('lists.exr', 'Part', k, 'Channels', 'Y'), k * img, sprintf('part %d', k));
  end
end

function parts = header_parts(name)
  % exrheader's text of each part, without the file's name.
  [~, text] = system(['exrheader ' name]);
  parts = regexp(text, ' part \d+:', 'split');
  parts = parts(2:end);
end
