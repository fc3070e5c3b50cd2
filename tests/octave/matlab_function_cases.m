function cases = matlab_function_cases(datadir)
  % exrread, exrwrite, exrinfo and isexr, which halfexr_register puts on
  % the path where the host has none: where they come from, each against
  % the plug-in it is built on (and exrheader for what exrwrite writes),
  % and MathWorks' documented examples on files made here. DATADIR holds
  % the render fixtures (make_render_fixtures.sh); OpenImageIO's files
  % (make_foreign_files.py) lie in foreign/ beside it.
  cases = {
    'halfexr_register adds exrread, exrwrite, exrinfo and isexr only where the host has no exrread', @path_rules
    'exrread reads each kind of part''s colour as single, and alpha', @() reads(datadir)
    'exrread''s PartIdentifier and Channels are halfload''s Part and Channels', @() read_options(datadir)
    'exrwrite without options: half, one named part of scan lines, ZIP, by exrheader', @default_write
    'exrwrite''s options write what halfsave''s write, byte for byte', @write_options
    'exrwrite''s AppendToFile adds a named part, or writes a new file', @appends
    'exrinfo is halfinfo under MATLAB''s names, one element a part', @() infos(datadir)
    'exrinfo''s AttributeInfo goes back through exrwrite''s Attributes', @() attributes_back(datadir)
    'isexr is true for OpenEXR files only', @() is_exr_files(datadir)
    'MathWorks'' documented examples run, adapted to files made here', @documented_examples
    'the example of each help text runs', @help_examples
    'bad calls are refused, saying what to do, and leave the file as it was', @() bad_calls(datadir)
  };
end

function path_rules()
  functions = {'exrread', 'exrwrite', 'exrinfo', 'isexr'};
  expect_equal(cellfun(@exist, functions), [0 0 0 0], 'the functions before registering');
  before = path();
  folder = fullfile(fileparts(which('halfexr_register')), 'matlab_functions');
  halfexr_register();
  halfexr_register();   % twice is once
  cleanup = onCleanup(@() halfexr_register('remove'));
  for k = 1:numel(functions)
    expect_equal(which(functions{k}), fullfile(folder, [functions{k} '.m']), functions{k});
    text = evalc(['help ' functions{k}]);
    expect_equal(isempty(strfind(text, upper(functions{k}))), false, ['help ' functions{k}]);
  end
  expect_equal(sum(strcmp(strsplit(path(), pathsep()), folder)), 1, 'the folder on the path once');
  halfexr_register('remove');
  expect_equal(cellfun(@exist, functions), [0 0 0 0], 'the functions after removing');
  expect_equal(path(), before, 'the path after removing');
  % A host with an exrread of its own (MATLAB R2022b and later) keeps it:
  % none of ours comes in.
  mkdir('theirs');
  write_bytes(fullfile('theirs', 'exrread.m'), sprintf('function I = exrread(f)\n  I = ''theirs'';\nend\n'));
  addpath(fullfile(pwd(), 'theirs'));
  theirs = onCleanup(@() rmpath(fullfile(pwd(), 'theirs')));
  halfexr_register();
  expect_equal(exrread('x.exr'), 'theirs', 'the host''s own exrread');
  expect_equal(cellfun(@exist, functions(2:end)), [0 0 0], 'ours beside the host''s exrread');
  halfexr_register('remove');
  expect_equal(exrread('x.exr'), 'theirs', 'the host''s own exrread after removing');
end

function reads(datadir)
  % Each file's expected image: the colour read where it holds every
  % sample exactly (half channels), channels by name at their own
  % precision where not.
  cleanup = registered();
  render = fullfile(datadir, 'render_parts.exr');
  foreign = @(f) fullfile(fileparts(datadir), 'foreign', f);
  colour = @(f, k) single(halfload(f, 'Part', k));
  rgb = @(f, k) halfload(f, 'Part', k, 'Channels', {'R', 'G', 'B'}, 'Class', 'single');
  by_name = @(f, k, c) halfload(f, 'Part', k, 'Channels', c, 'Class', 'single');
  none = @(f, k) [];
  green = halfload(foreign('green_only.exr'), 'Channels', 'G', 'Class', 'single');
  files = {
    render, 1, colour, @(f, k) by_name(f, k, 'A'), 'half RGBA'
    render, 3, colour, none, 'tiled, layers beside'
    render, 4, colour, @(f, k) by_name(f, k, 'A'), 'luminance and 2 x 2 chroma'
    render, 5, rgb, @(f, k) by_name(f, k, 'A'), 'deep, composited'
    foreign('luminance.exr'), 1, @(f, k) by_name(f, k, 'Y'), none, 'Y alone'
    foreign('yc_full.exr'), 1, colour, none, 'full-resolution chroma'
    foreign('green_only.exr'), 1, @(f, k) cat(3, zeros(size(green), 'single'), green, zeros(size(green), 'single')), ...
        none, 'G alone'
    foreign('float_extremes.exr'), 1, rgb, none, 'float beyond half'
    foreign('negative_window.exr'), 1, colour, none, 'a window off the origin'
    foreign('alpha.exr'), 1, colour, @(f, k) by_name(f, k, 'A'), 'alpha'
    fullfile(datadir, 'mip.exr'), 1, colour, @(f, k) by_name(f, k, 'A'), 'a mip map''s full level'
  };
  for k = 1:size(files, 1)
    [f, part, image, alpha, what] = files{k, :};
    [I, A] = exrread(f, 'PartIdentifier', part);
    expect_same(I, image(f, part), what);
    expect_same(A, alpha(f, part), [what ': alpha']);
    expect_same(exrread(f, 'PartIdentifier', part), I, [what ': one output']);
  end
  [I, A] = exrread(foreign('float_extremes.exr'));
  expect_equal(max(abs(I(isfinite(I)))) > 65504, true, 'float samples beyond half kept');
  expect_equal(isempty(A), true, 'no alpha');
end

function read_options(datadir)
  cleanup = registered();
  render = fullfile(datadir, 'render_parts.exr');
  expect_same(exrread(render, 'PartIdentifier', 'rgba_left'), exrread(render, 'partidentifier', 3), 'by name and number');
  expect_same(exrread(render, 'PartIdentifier', int8(3)), exrread(render, 'PartIdentifier', 3), 'an integer class');
  depth = exrread(render, 'PartIdentifier', 'depth_left', 'Channels', 'Z');
  expect_same(depth, halfload(render, 'Part', 2, 'Channels', 'Z', 'Class', 'single'), 'a float depth');
  expect_equal(max(depth(:)) >= 1e5, true, 'depth beyond half kept');
  [planes, alpha] = exrread(render, 'PartIdentifier', 3, 'Channels', {'diffuse.R', 'R', 'mask.A'});
  expect_same(planes, halfload(render, 'Part', 3, 'Channels', {'diffuse.R', 'R', 'mask.A'}, 'Class', 'single'), ...
              'channels in the order named');
  expect_equal(alpha, [], 'alpha of a part without A');
  [planes, alpha] = exrread(render, 'Channels', {'A', 'G'});
  expect_same(alpha, halfload(render, 'Channels', 'A', 'Class', 'single'), 'alpha beside channels naming A');
  [~, alpha] = exrread(render, 'Channels', {'G'});
  expect_same(alpha, halfload(render, 'Channels', 'A', 'Class', 'single'), 'alpha beside channels');
  % uint channels come as uint32 when every channel named is uint.
  values = fullfile(datadir, 'channels.exr');
  id = exrread(values, 'Channels', 'id');
  expect_same(id, halfload(values, 'Channels', 'id', 'Class', 'uint32'), 'uint channel');
  % Beside others they come single, as MATLAB's exrread gives them, which
  % halfload refuses to make of uint itself.
  expect_same(exrread(values, 'Channels', {'id', 'half'}), single(halfload(values, 'Channels', {'id', 'half'})), ...
              'uint beside half');
end

function default_write()
  I = reshape(0:104, 5, 7, 3) / 8;
  cleanup = registered();
  exrwrite(I, 'd.exr');
  header = exrheader('d.exr');
  for want = {'compression \(type compression\): zip', 'name \(type string\): "part1"', ...
              'lineOrder \(type lineOrder\): increasing y', 'dataWindow \(type box2i\): \(0 0\) - \(6 4\)', ...
              'displayWindow \(type box2i\): \(0 0\) - \(6 4\)', 'type \(type string\): "scanlineimage"'}
    expect_equal(isempty(regexp(header, want{1}, 'once')), false, want{1});
  end
  expect_equal(regexp(header, '\n +(\w+), 16-bit floating-point', 'tokens'), {{'B'}, {'G'}, {'R'}}, 'channels');
  expect_equal(isempty(strfind(header, 'tiles')), true, 'no tiles');
  expect_equal(isempty(strfind(header, 'part 1:')), true, 'one part');
  expect_same(exrread('d.exr'), single(I), 'the image back');
  % single, double and uint32 holding the same numbers make the same file.
  exrwrite(single(I), 's.exr');
  expect_same(file_bytes('s.exr'), file_bytes('d.exr'), 'single');
  exrwrite(uint32(I * 8), 'u.exr');
  exrwrite(I * 8, 'v.exr');
  expect_same(file_bytes('u.exr'), file_bytes('v.exr'), 'uint32');
  exrwrite(I(:, :, 2), 'y.exr');
  expect_equal(regexp(exrheader('y.exr'), '\n +(\w+), 16-bit floating-point', 'tokens'), {{'Y'}}, 'H x W as Y');
end

function write_options()
  % Each row: exrwrite's options, and halfsave's that write the same file.
  I = reshape(0:104, 5, 7, 3);   % whole numbers, for uint too
  a = reshape(34:-1:0, 5, 7) / 64;
  m = single(magic(4));
  rows = {
    {}, {}
    {'Compression', 'PIZ'}, {'Compression', 'piz'}
    {'compression', 'none'}, {'Compression', 'none'}
    {'OutputType', 'single'}, {'PixelType', 'float'}
    {'OutputType', 'uint32'}, {'PixelType', 'uint'}
    {'TileDimensions', [4 2]}, {'Tiles', [4 2]}
    {'TileDimensions', [4 2], 'LineOrder', 'RandomY'}, {'Tiles', [4 2], 'LineOrder', 'randomY'}
    {'LineOrder', 'DecreasingY'}, {'LineOrder', 'decreasingY'}
    {'DataWindow', [2 3 8 7], 'DisplayWindow', [0 0 15 15]}, {'DataWindow', [2 3 8 7], 'DisplayWindow', [0 0 15 15]}
    {'Alpha', a}, {'Alpha', a}
    {'Alpha', single(a), 'OutputType', 'single'}, {'Alpha', a, 'PixelType', 'float'}
    {'Channels', {'X', 'Y', 'Z'}}, {'Channels', {'X', 'Y', 'Z'}}
    {'Channels', 'diffuse.R', 'Alpha', a}, {'Channels', {'diffuse.R', 'A'}}
    {'PartName', 'beauty'}, {'PartName', 'beauty'}
    {'Attributes', struct('Owner', 'Lab 3', 'Comments', 'take 12', 'FramesPerSecond', [24000 1001], ...
                          'WorldToCamera', m, 'view', 'left', 'Chromaticities', [])}, ...
        {'Attributes', struct('owner', 'Lab 3', 'comments', 'take 12', 'framesPerSecond', [24000 1001], ...
                              'worldToCamera', m, 'view', 'left')}
  };
  cleanup = registered();
  for k = 1:size(rows, 1)
    [ours, theirs] = rows{k, :};
    img = I;
    if any(strcmp(ours, 'Channels')) && ischar(ours{find(strcmp(ours, 'Channels')) + 1})
      img = I(:, :, 1);
    end
    exrwrite(img, 'by_exrwrite.exr', ours{:});
    planes = img;
    if any(strcmp(ours, 'Channels')) && any(strcmp(ours, 'Alpha'))
      planes = cat(3, img, a);
    end
    defaults = {'Compression', 'zip', 'PartName', 'part1'};
    given = ismember(defaults(1:2:end), theirs(1:2:end));
    defaults(sort([find(given) * 2 - 1, find(given) * 2])) = [];
    halfsave(planes, 'by_halfsave.exr', defaults{:}, theirs{:});
    expect_same(file_bytes('by_exrwrite.exr'), file_bytes('by_halfsave.exr'), ...
                sprintf('exrwrite(I, name, %s)', strtrim(disp(ours))));
  end
end

function appends()
  cleanup = registered();
  I = {rand(4, 6, 3), rand(4, 6), rand(4, 6, 3) * 100};
  exrwrite(I{1}, 'parts.exr', 'PartName', 'Part1');
  exrwrite(I{2}, 'parts.exr', 'PartName', 'Part2', 'AppendToFile', true);
  exrwrite(I{3}, 'parts.exr', 'AppendToFile', 1);
  info = exrinfo('parts.exr');
  expect_equal({info.PartName}, {'Part1', 'Part2', 'part3'}, 'part names');
  for k = 1:3
    exrwrite(I{k}, 'alone.exr');
    expect_same(exrread('parts.exr', 'PartIdentifier', k), exrread('alone.exr'), sprintf('part %d', k));
  end
  exrwrite(I{1}, 'parts.exr', 'AppendToFile', false);
  expect_equal(numel(exrinfo('parts.exr')), 1, 'parts after AppendToFile false');
  exrwrite(I{1}, 'new.exr', 'AppendToFile', true);
  expect_equal({exrinfo('new.exr').PartName}, {'part1'}, 'AppendToFile to a file not there yet');
end

function infos(datadir)
  % Every field against halfinfo's, over parts of every type, tiles,
  % levels, windows and attributes of every type.
  cleanup = registered();
  top = {'Filename', 'FileModDate', 'FileSize', 'Format', 'FormatVersion', 'PartName', 'PartType', 'Width', ...
         'Height', 'DataWindow', 'DisplayWindow', 'Compression', 'LineOrder', 'PixelAspectRatio', ...
         'ScreenWindowCenter', 'ScreenWindowWidth', 'IsTiled', 'TileDimensions', 'LevelMode', 'NumLevels', ...
         'ChannelInfo', 'AttributeInfo'};
  compressions = {'none', 'None'; 'rle', 'RLE'; 'zips', 'ZIPS'; 'zip', 'ZIP'; 'piz', 'PIZ'; 'pxr24', 'PXR24'; ...
                  'b44', 'B44'; 'b44a', 'B44A'; 'dwaa', 'DWAA'; 'dwab', 'DWAB'};
  standard = {'Owner', 'Comments', 'CapDate', 'UtcOffset', 'Longitude', 'Latitude', 'Altitude', 'Focus', ...
              'ExpTime', 'Aperture', 'IsoSpeed', 'Chromaticities', 'WhiteLuminance', 'AdoptedNeutral', ...
              'RenderingTransform', 'LookModTransform', 'XDensity', 'Envmap', 'Wrapmodes', 'KeyCode', 'TimeCode', ...
              'FramesPerSecond', 'MultiView', 'WorldToCamera', 'WorldToNDC', 'DeepImageState', ...
              'OriginalDataWindow', 'DwaCompressionLevel', 'Preview'};
  files = {'render_parts.exr', 'attributes.exr', 'mip.exr', 'rip.exr', 'views.exr'};
  for f = files
    name = fullfile(datadir, f{1});
    info = exrinfo(name);
    parts = halfinfo(name);
    listed = dir(name);
    expect_equal(fieldnames(info)', top, 'field names');
    expect_equal(size(info), size(parts), [f{1} ': one element a part']);
    for k = 1:numel(parts)
      p = parts(k);
      e = info(k);
      what = sprintf('%s part %d', f{1}, k);
      expect_equal({e.Filename, e.FileModDate, e.FileSize, e.Format, e.FormatVersion}, ...
                   {name, listed.date, listed.bytes, 'EXR', 2}, [what ': the file']);
      expect_equal({e.PartName, e.PartType, [e.Height e.Width], e.DataWindow, e.DisplayWindow}, ...
                   {p.Name, p.Type, p.Size, p.DataWindow, p.DisplayWindow}, [what ': the part']);
      expect_equal(e.Compression, compressions{strcmp(compressions(:, 1), p.Compression), 2}, [what ': compression']);
      expect_equal(lower(e.LineOrder), lower(p.LineOrder), [what ': line order']);
      expect_equal(upper(e.LineOrder(1)), e.LineOrder(1), [what ': line order''s capital']);
      expect_equal({e.PixelAspectRatio, e.ScreenWindowCenter, e.ScreenWindowWidth}, ...
                   {p.PixelAspectRatio, p.ScreenWindowCenter, p.ScreenWindowWidth}, [what ': the screen']);
      if isempty(p.Tiles)
        expect_equal({e.IsTiled, e.TileDimensions, e.LevelMode, e.NumLevels}, {false, [], '', [1 1]}, what);
      else
        expect_equal({e.IsTiled, e.TileDimensions, e.LevelMode, e.NumLevels}, ...
                     {true, [p.Tiles.XSize p.Tiles.YSize], p.Tiles.Mode, p.Tiles.Levels}, [what ': tiles']);
      end
      c = e.ChannelInfo;
      types = strrep(strrep({p.Channels.Type}, 'float', 'single'), 'uint', 'uint32');
      expect_equal({c.Properties.RowNames, c.PixelType, c.XSampling, c.YSampling, c.PLinear}, ...
                   {{p.Channels.Name}', types', [p.Channels.XSampling]', [p.Channels.YSampling]', ...
                    [p.Channels.PLinear]'}, [what ': channels']);
      a = e.AttributeInfo;
      names = fieldnames(a)';
      expect_equal(names(1:numel(standard)), standard, [what ': the standard attributes first']);
      in_file = cellfun(@(s) [lower(s(1)) s(2:end)], standard, 'UniformOutput', false);
      fields = fieldnames(p.Attributes);
      for j = 1:numel(p.AttributeNames)
        at = find(strcmp(in_file, p.AttributeNames{j}));
        field = fields{j};
        if ~isempty(at)
          field = standard{at};
        end
        expect_equal(a.(field), p.Attributes.(fields{j}), sprintf('%s: attribute %s', what, p.AttributeNames{j}));
      end
      there = ismember(in_file, p.AttributeNames);
      expect_equal(cellfun(@(s) isempty(a.(s)), standard(~there)), true(1, sum(~there)), [what ': absent ones']);
      expect_equal(numel(names), numel(standard) + sum(~ismember(p.AttributeNames, in_file)), [what ': no others']);
    end
  end
end

function attributes_back(datadir)
  % Every attribute type (attributes.exr) through exrinfo and exrwrite.
  cleanup = registered();
  name = fullfile(datadir, 'attributes.exr');
  info = exrinfo(name);
  exrwrite(exrread(name), 'back.exr', 'Attributes', info.AttributeInfo);
  want = halfinfo(name);
  got = halfinfo('back.exr');
  expect_equal(got.Attributes, want.Attributes, 'attributes back');
  expect_equal(got.AttributeNames, want.AttributeNames, 'their names');
end

function is_exr_files(datadir)
  cleanup = registered();
  write_bytes('magic.exr', uint8([118 47 49 1 2 0 0 0]));
  write_bytes('three.exr', uint8([118 47 49]));
  write_bytes('empty.exr', uint8([]));
  imwrite(uint8(ones(2, 2, 3)), 'a.png');
  mkdir('folder.exr');
  files = {
    fullfile(datadir, 'render_parts.exr'), true
    fullfile(datadir, 'deep.exr'), true
    fullfile(fileparts(datadir), 'foreign', 'zip.exr'), true
    'magic.exr', true      % the magic number alone: exrinfo tells a whole file
    'three.exr', false
    'empty.exr', false
    'a.png', false
    'folder.exr', false
    'missing.exr', false
  };
  for k = 1:size(files, 1)
    expect_equal(isexr(files{k, 1}), files{k, 2}, files{k, 1});
  end
end

function documented_examples()
  % The examples of MathWorks' pages for the four functions, with the
  % files they read made here and Octave's name-value pairs for
  % MATLAB's Name=Value (and no tonemap in Octave: a Reinhard curve).
  cleanup = registered();
  exrwrite(rand(60, 80, 3, 'single') * 20, 'office.exr', 'Alpha', ones(60, 80));
  % Read and display an HDR image.
  I = exrread('office.exr');
  rgb = I ./ (1 + I);
  expect_equal({class(rgb), size(rgb)}, {'single', [60 80 3]}, 'exrread''s example');
  % Read the alpha channel too, and see what a file holds.
  [I, alpha] = exrread('office.exr');
  info = exrinfo('office.exr');
  expect_equal(info.ChannelInfo.Properties.RowNames', {'A', 'B', 'G', 'R'}, 'exrinfo''s ChannelInfo');
  expect_equal(info.ChannelInfo.PixelType', {'half', 'half', 'half', 'half'}, 'exrinfo''s PixelType');
  % Write an image, then a multi-part file with a part of each colour.
  exrwrite(I, 'myimage.exr');
  fname = 'multipart.exr';
  exrwrite(I(:, :, 1), fname, 'PartName', 'RedPart');
  exrwrite(I(:, :, 2), fname, 'PartName', 'GreenPart', 'AppendToFile', true);
  info = exrinfo(fname);
  expect_equal({info.PartName}, {'RedPart', 'GreenPart'}, 'exrwrite''s multi-part example');
  green = exrread(fname, 'PartIdentifier', 'GreenPart');
  expect_same(green, I(:, :, 2), 'the green part back');
  % Tiles and compression; full-precision samples; channels by name.
  exrwrite(I, 'tiled.exr', 'TileDimensions', [32 32], 'Compression', 'PIZ', 'OutputType', 'single');
  info = exrinfo('tiled.exr');
  expect_equal({info.TileDimensions, info.Compression, info.ChannelInfo.PixelType{1}}, {[32 32], 'PIZ', 'single'}, ...
               'tiles, compression and output type');
  rg = exrread('tiled.exr', 'Channels', {'R', 'G'});
  expect_same(rg, I(:, :, 1:2), 'channels R and G');
  expect_equal([isexr('myimage.exr'), isexr('office.png')], [true false], 'isexr''s example');
  expect_same(alpha, ones(60, 80, 'single'), 'the alpha written');
end

function help_examples()
  % The lines between a help text's Example: and See also, run as written.
  cleanup = registered();
  for f = {'exrwrite', 'exrread', 'exrinfo', 'isexr'}
    text = evalc(['help ' f{1}]);
    example = regexp(text, 'Example:\n(.*?)\n *See also', 'tokens', 'once');
    expect_equal(numel(example), 1, [f{1} ': an example']);
    evalc(example{1});
  end
end

function bad_calls(datadir)
  cleanup = registered();
  I = rand(3, 4, 3);
  exrwrite(I, 'f.exr', 'PartName', 'a');
  exrwrite(I, 'f.exr', 'PartName', 'b', 'AppendToFile', true);
  bytes = file_bytes('f.exr');
  depth = fullfile(fileparts(datadir), 'foreign', 'depth_only.exr');
  calls = {
    @() exrread('f.exr', 'Part', 2), 'exrread:badArguments', ...
        'unknown option ''Part''; the options are ''PartIdentifier'', ''Channels'''
    @() exrread('f.exr', 3), 'exrread:badArguments', 'unknown option a double where an option''s name goes'
    @() exrread('f.exr', 'PartIdentifier'), 'exrread:badArguments', 'option ''PartIdentifier'' has no value'
    @() exrread('f.exr', 'PartIdentifier', 1, 'partidentifier', 2), 'exrread:badArguments', 'given twice'
    @() exrread('f.exr', 'PartIdentifier', 9), 'exrread:noSuchPart', ...
        '"f.exr" has no part 9; its parts are 1 to 2, named ''a'', ''b'''
    @() exrread('f.exr', 'PartIdentifier', 'c'), 'exrread:noSuchPart', 'no part named ''c'''
    @() exrread('f.exr', 'PartIdentifier', {1}), 'exrread:badArguments', 'got a [1 1] cell'
    @() exrread('f.exr', 'Channels', 3), 'exrread:badArguments', 'got a double'
    @() exrread('f.exr', 'Channels', {'Q'}), 'halfload:noSuchChannel', 'Q'
    @() exrread(depth), 'exrread:noColorChannels', 'its channels are ''Z'''
    @() exrread('missing.exr'), 'halfinfo:readFailed', 'missing.exr'
    @() exrinfo('missing.exr'), 'halfinfo:readFailed', 'missing.exr'
    @() isexr(3), 'isexr:badArguments', 'got a double'
    @() exrwrite(I), 'exrwrite:badArguments', 'needs an image and a file name'
    @() exrwrite(I, 'f.exr', 'Quality', 5), 'exrwrite:badArguments', 'unknown option ''Quality'''
    @() exrwrite(uint8(I), 'f.exr'), 'exrwrite:badClass', 'got uint8'
    @() exrwrite(I, 'f.exr', 'Alpha', int16(I(:, :, 1))), 'exrwrite:badClass', 'alpha must be'
    @() exrwrite(rand(2, 2, 4), 'f.exr'), 'exrwrite:badArguments', 'I has 4 planes'
    @() exrwrite(I, 'f.exr', 'OutputType', 'double'), 'exrwrite:badArguments', '''half'', ''single'', ''uint32'''
    @() exrwrite(I, 'f.exr', 'AppendToFile', 'yes'), 'exrwrite:badArguments', 'takes true or false'
    @() exrwrite(I, 'f.exr', 'Alpha', ones(3)), 'exrwrite:badArguments', 'must be 3 x 4'
    @() exrwrite(I, 'f.exr', 'Alpha', ones(3, 4), 'Channels', {'R', 'G', 'A'}), 'exrwrite:badArguments', ...
        'names already'
    @() exrwrite(I, 'f.exr', 'Channels', 5), 'exrwrite:badArguments', 'got a double'
    @() exrwrite(I, 'f.exr', 'Attributes', 5), 'exrwrite:badArguments', 'scalar struct'
    @() exrwrite(I, 'f.exr', 'Attributes', struct('Owner', 'a', 'owner', 'b')), 'exrwrite:badArguments', ...
        'gives owner twice'
    @() exrwrite(I, 'f.exr', 'Compression', 'jpeg'), 'halfsave:badArguments', 'jpeg'
    @() exrwrite(I, 'f.exr', 'OutputType', 'uint32'), 'halfsave:badArguments', 'uint'
    @() exrwrite(I, 'f.exr', 'PartName', 'a', 'AppendToFile', true), 'halfsave:cannotAppend', 'a'
  };
  for k = 1:size(calls, 1)
    expect_error(calls{k, :});
  end
  expect_same(file_bytes('f.exr'), bytes, 'the file after the refused calls');
end

function header = exrheader(name)
  [status, header] = system(['exrheader ' name]);
  if status ~= 0
    error('exrheader %s failed: %s', name, header);
  end
end

function cleanup = registered()
  halfexr_register();
  cleanup = onCleanup(@() halfexr_register('remove'));
end
