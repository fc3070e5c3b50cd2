function cases = image_format_cases(datadir)
  % imread, imwrite and imfinfo on .exr through halfexr_register from the
  % build folder: the registry before, during and after, and each host
  % function against the plug-in it stands for. DATADIR holds the render
  % fixtures (make_render_fixtures.sh); OpenImageIO's files
  % (make_foreign_files.py) lie in foreign/ beside it.
  cases = {
    'halfexr_register adds exr once, removes it, and brings back what was there', @registry
    'halfexr_register remembers what it replaced when cleared and when its file is read again', @remembers
    'imread is halfload: image, alpha third, options passed on', @() reads(datadir)
    'imwrite is halfsave: the same bytes, Alpha as for PNG, options passed on', @writes
    'imfinfo: the fields every imfinfo has, then halfinfo''s, one element a part', @() infos(datadir)
    'imfinfo takes a name with wildcard characters as written, beside the files it would match', @wildcard_names
    'bad calls through the host functions are the plug-ins'' errors', @bad_calls
    'imread picks parts by a number, Index or Frames; several stack along the fourth dimension', @() by_index(datadir)
    'imread''s PixelRegion is halfload''s Region: rows and columns from 1, with steps', @() pixel_regions(datadir)
    'gray stays gray: imwrite writes Y, imread of Y alone gives H x W, imfinfo says grayscale', @() gray_images(datadir)
    'imwrite of uint8, uint16, int16 and logical images and alphas writes what im2double gives', @integer_classes
    'imwrite''s WriteMode append adds a named part; every part imwrite writes has a name', @appends
    'bad calls of the host''s conventions are refused before any file is touched', @bad_conventions
  };
end

function registry()
  expect_equal(numfields(imformats('exr')), 0, 'exr before registering');
  before = imformats();
  before_path = path();
  halfexr_register();
  halfexr_register();   % twice is once
  cleanup = onCleanup(@() halfexr_register('remove'));
  expect_equal(numel(imformats()), numel(before) + 1, 'formats after registering twice');
  format = imformats('exr');
  expect_equal(format.ext, {'exr'}, 'extension');
  expect_equal(format.alpha, true, 'alpha');
  expect_equal(format.isa(fullfile(pwd(), 'none.exr')), false, 'isa of a missing file');
  halfsave(ones(2, 2), 'a.exr');
  imwrite(uint8(ones(2, 2, 3)), 'a.png');
  expect_equal([format.isa('a.exr'), format.isa('a.png')], [true false], 'isa of an EXR and a PNG file');
  halfexr_register('remove');
  expect_equal(numfields(imformats('exr')), 0, 'exr after removing');
  expect_equal(imformats(), before, 'the other formats after removing');

  % A format registered for exr before ours comes back as it was.
  earlier = imformats('png');
  earlier.ext = {'exr'};
  earlier.description = 'an earlier reader';
  imformats('add', earlier);
  halfexr_register();
  expect_equal(imformats('exr').description(1:7), 'OpenEXR', 'exr while registered over another');
  expect_equal(numel(imformats()), numel(before) + 1, 'formats while registered over another');
  halfexr_register('remove');
  expect_equal(imformats('exr'), earlier, 'the earlier format after removing');
  imformats('remove', 'exr');
  % An earlier format that the user removed while ours was registered
  % stays removed.
  imformats('add', earlier);
  halfexr_register();
  imformats('remove', 'exr');
  halfexr_register();
  halfexr_register('remove');
  expect_equal(numfields(imformats('exr')), 0, 'exr after the earlier format was removed by hand');
  expect_equal(path(), before_path, 'the path after every removal');
  expect_error(@() halfexr_register('away'), 'halfexr_register:badArguments', 'remove');
  expect_error(@() halfexr_register(3), 'halfexr_register:badArguments', 'got a double');
  expect_error(@() halfexr_register({'add'}), 'halfexr_register:badArguments', 'got a cell');
end

function remembers()
  % A copy of the format's files, so that its halfexr_register.m can be
  % made newer than its first reading.
  from = fileparts(which('halfexr_register'));
  mkdir('copy');
  for part = {'halfexr_register.m', 'private', '+halfexr', 'matlab_functions'}
    copyfile(fullfile(from, part{1}), fullfile('copy', part{1}));
  end
  copy = fullfile(pwd(), 'copy');
  addpath(copy);
  unpath = onCleanup(@() rmpath(copy));
  earlier = imformats('png');
  earlier.ext = {'exr'};
  imformats('add', earlier);
  unformat = onCleanup(@() imformats('remove', 'exr'));
  halfexr_register();
  expect_equal(which('exrread'), fullfile(copy, 'matlab_functions', 'exrread.m'), 'exrread from the copy');
  clear('halfexr_register');
  pause(1.1);
  [status, text] = system(sprintf('touch ''%s''', fullfile(copy, 'halfexr_register.m')));
  expect_equal(status, 0, ['touch: ' text]);
  rmpath(copy);
  addpath(copy);
  halfexr_register('remove');
  expect_equal(imformats('exr'), earlier, 'the earlier format after removing');
  expect_equal(exist('exrread'), 0, 'exrread after removing');
end

function reads(datadir)
  cleanup = registered();
  name = fullfile(datadir, 'render_parts.exr');
  expect_same(imread(name), halfload(name), 'the plain read');
  [img, map, alpha] = imread(name, 'Part', 'rgba_left', 'Layer', 'diffuse');
  [want, want_alpha] = halfload(name, 'Part', 'rgba_left', 'Layer', 'diffuse');
  expect_same(img, want, 'a part''s layer');
  expect_same(alpha, want_alpha, 'its alpha');
  expect_equal(map, [], 'the map');
  [depth, map, alpha] = imread(name, 'Part', 2, 'Channels', {'Z'});
  expect_same(depth, halfload(name, 'Part', 2, 'Channels', {'Z'}), 'channels by name');
  expect_equal({map, alpha}, {[], []}, 'map and alpha of channels by name');
  % Any file name, with the format named.
  copyfile(name, 'render.data');
  expect_same(imread('render.data', 'exr', 'Part', 4), halfload(name, 'Part', 4), 'the format named');
  % An unfinished frame: its last scan lines cut off.
  halfsave(reshape(1:60, 6, 10) / 64, 'whole.exr', 'Compression', 'none');
  bytes = file_bytes('whole.exr');
  write_bytes('cut.exr', bytes(1:end - 30));
  expect_error(@() imread('cut.exr'), 'halfload:incomplete', "'Missing'");
  warning('off', 'halfload:incomplete', 'local');
  expect_same(imread('cut.exr', 'Missing', -1), halfload('cut.exr', 'Missing', -1), 'Missing passed on');
end

function writes()
  cleanup = registered();
  img = reshape(0:59, 4, 5, 3) / 8;
  alpha = reshape(0:19, 4, 5) / 32;
  imwrite(img, 'by_imwrite.exr', 'Alpha', alpha, 'Compression', 'zip', 'Attributes', struct('owner', 'me'));
  % imwrite names every part it writes (the appends case says why).
  halfsave(img, 'by_halfsave.exr', 'Alpha', alpha, 'Compression', 'zip', 'Attributes', struct('owner', 'me'), ...
           'PartName', 'part1');
  expect_same(file_bytes('by_imwrite.exr'), file_bytes('by_halfsave.exr'), 'file written by imwrite');
  [back, ~, back_alpha] = imread('by_imwrite.exr');
  expect_same(back, img, 'image back');
  expect_same(back_alpha, alpha, 'alpha back');
  % As MATLAB calls it: the (empty) map second; and the format named.
  format = imformats('exr');
  format.write(img, [], 'matlab.exr', 'Alpha', alpha, 'Compression', 'zip', 'Attributes', struct('owner', 'me'));
  expect_same(file_bytes('matlab.exr'), file_bytes('by_halfsave.exr'), 'file written as MATLAB calls it');
  imwrite(img, 'named', 'exr');
  halfsave(img, 'plain.exr', 'PartName', 'part1');
  expect_same(file_bytes('named'), file_bytes('plain.exr'), 'file written with the format named');
end

function infos(datadir)
  cleanup = registered();
  name = fullfile(datadir, 'render_parts.exr');
  info = imfinfo(name);
  parts = halfinfo(name);
  listed = dir(name);
  expect_equal(size(info), size(parts), 'one element a part');
  common = {'Filename', 'FileModDate', 'FileSize', 'Format', 'FormatVersion', 'Width', 'Height', 'BitDepth', ...
            'ColorType'};
  expect_equal(fieldnames(info)', [common, setdiff(fieldnames(parts)', common, 'stable')], 'field names');
  for k = 1:numel(parts)
    expect_equal({info(k).Filename, info(k).FileModDate, info(k).FileSize, info(k).Format, ...
                  info(k).FormatVersion, [info(k).Height, info(k).Width]}, ...
                 {name, listed.date, listed.bytes, 'EXR', 2, parts(k).Size}, sprintf('common fields of part %d', k));
    for f = fieldnames(parts)'
      expect_equal(info(k).(f{1}), parts(k).(f{1}), sprintf('%s of part %d', f{1}, k));
    end
  end
  % rgba_right is RGBA half, depth_left a float Z, luma Y with chroma.
  expect_equal({info.ColorType}, {'truecolor', 'unknown', 'truecolor', 'truecolor', 'truecolor', 'truecolor'}, ...
               'colour types');
  expect_equal([info.BitDepth], [16 32 16 16 32 32], 'bit depths');
  % Y alone, written by OpenImageIO: grayscale (the gray case reads it).
  gray = fullfile(fileparts(datadir), 'foreign', 'luminance.exr');
  expect_equal(imfinfo(gray).ColorType, 'grayscale', 'colour type of Y alone');
end

function wildcard_names()
  cleanup = registered();
  % Each name would match the others as a pattern; each file has its own
  % size and time.
  names = {'take1.exr', 'take?.exr', 'take*.exr', 'take[1].exr'};
  for k = 1:numel(names)
    halfsave(ones(k, k + 1), names{k});
    system(sprintf('touch -d ''2001-02-0%d 04:05:06'' ''%s''', k, names{k}));
  end
  for k = 1:numel(names)
    info = imfinfo(names{k});
    expect_equal({info.FileModDate, info.FileSize, info.Height, info.Width}, ...
                 {sprintf('0%d-Feb-2001 04:05:06', k), numel(file_bytes(names{k})), k, k + 1}, names{k});
  end
end

function bad_calls()
  cleanup = registered();
  halfsave(ones(2, 3), 'a.exr');
  expect_error(@() imread('a.exr', 'Part', 3), 'halfload:noSuchPart');
  expect_error(@() imwrite(ones(2, 3), 'b.exr', 'Compresion', 'zip'), 'halfsave:badArguments', 'Compresion');
  expect_error(@() imwrite(ones(2, 3), gray(4), 'c.exr'), 'halfexr:colormap', 'ind2rgb');
  bytes = file_bytes('a.exr');
  write_bytes('short.exr', bytes(1:40));
  expect_error(@() imfinfo('short.exr'), 'halfinfo:damaged');
  expect_equal([exist('b.exr', 'file'), exist('c.exr', 'file')], [0 0], 'files made by failed calls');
end

function by_index(datadir)
  % Each part of the render by a number, 'Index' or 'Frames', against
  % halfload's 'Part'; several of one size stacked as the host stacks a
  % TIFF file's pages (H x W x C x N, alpha H x W x 1 x N).
  cleanup = registered();
  name = fullfile(datadir, 'render_parts.exr');
  [want, want_alpha] = halfload(name, 'Part', 4);
  [img, ~, alpha] = imread(name, 4);
  expect_same(img, want, 'imread(name, 4)');
  expect_same(alpha, want_alpha, 'its alpha');
  expect_same(imread(name, 'Index', 3), halfload(name, 'Part', 3), 'Index');
  expect_same(imread(name, 'frames', 5), halfload(name, 'Part', 5), 'Frames, in any case');
  expect_same(imread(name, 1, 'Index', 3), halfload(name, 'Part', 3), 'Index over a number, as the host has it');
  expect_same(imread(name, 3, 'Layer', 'diffuse', 'Class', 'single'), ...
              halfload(name, 'Part', 3, 'Layer', 'diffuse', 'Class', 'single'), 'options passed on with a number');

  parts = {rand(6, 7, 3), rand(6, 7, 3), rand(6, 7, 3)};
  alphas = {rand(6, 7), rand(6, 7), rand(6, 7)};
  for k = 1:3
    halfsave(parts{k}, 'three.exr', 'Alpha', alphas{k}, 'PartName', sprintf('p%d', k), 'Append', k > 1);
  end
  read = @(k) halfload('three.exr', 'Part', k);
  [img, ~, alpha] = imread('three.exr', 'Index', 'all');
  expect_same(img, cat(4, read(1), read(2), read(3)), 'all parts');
  [~, a1] = halfload('three.exr', 'Part', 1);
  [~, a3] = halfload('three.exr', 'Part', 3);
  expect_same(alpha(:, :, :, [1 3]), cat(4, a1, a3), 'their alphas');
  expect_same(imread('three.exr', [3 1]), cat(4, read(3), read(1)), 'parts 3 and 1 by a vector');
  imwrite(uint8(rand(6, 7, 3) * 255), 'pages.tif');
  imwrite(uint8(rand(6, 7, 3) * 255), 'pages.tif', 'WriteMode', 'append');
  [pages, ~, tif_alpha] = imread('pages.tif', 'Index', [1 2]);
  expect_equal(size(imread('three.exr', 'Index', [1 2])), size(pages), 'stacked as the host stacks TIFF pages');
  expect_equal(size(alpha), [6 7 1 3], 'alphas stacked along the fourth dimension');
  expect_equal(tif_alpha, [], 'a TIFF without alpha (the host''s own reader is used)');
end

function pixel_regions(datadir)
  % Crops of a data window off the origin against the same crop of the
  % whole read, alpha included; boxes without steps against halfload's
  % 'Region' too.
  cleanup = registered();
  img = reshape(1:12 * 17 * 3, 12, 17, 3) / 64;
  alpha = reshape(1:12 * 17, 12, 17) / 256;
  window = [-3 5 13 16];
  halfsave(img, 'w.exr', 'Alpha', alpha, 'DataWindow', window, 'DisplayWindow', [-10 0 20 20], 'PartName', 'colour');
  [whole, ~, whole_alpha] = imread('w.exr');
  regions = {
    {[1 12], [1 17]}
    {[2 5], [3 9]}
    {[5 5], [17 17]}
    {[1 12], [1 1]}
    {[1 2 12], [4 3 17]}
    {[3 5 4], [2 16 17]}
  };
  for k = 1:numel(regions)
    r = regions{k};
    rows = r{1}(1):r{1}(end);
    cols = r{2}(1):r{2}(end);
    if numel(r{1}) == 3
      rows = r{1}(1):r{1}(2):r{1}(3);
    end
    if numel(r{2}) == 3
      cols = r{2}(1):r{2}(2):r{2}(3);
    end
    what = sprintf('PixelRegion {%s, %s}', mat2str(r{1}), mat2str(r{2}));
    [got, ~, got_alpha] = imread('w.exr', 'PixelRegion', r);
    expect_same(got, whole(rows, cols, :), what);
    expect_same(got_alpha, whole_alpha(rows, cols), [what ' alpha']);
    if numel(r{1}) == 2 && numel(r{2}) == 2
      box = [window(1) + r{2}(1) - 1, window(2) + r{1}(1) - 1, window(1) + r{2}(2) - 1, window(2) + r{1}(2) - 1];
      expect_same(got, halfload('w.exr', 'Region', box), [what ' against Region']);
    end
  end
  % The part's own window, also through a number and an index vector;
  % gray stays gray when cropped.
  halfsave(rand(5, 9), 'w.exr', 'DataWindow', [0 0 8 4], 'DisplayWindow', [-10 0 20 20], 'Channels', 'Y', ...
           'PartName', 'gray', 'Append', true);
  expect_same(imread('w.exr', 2, 'PixelRegion', {[2 4], [1 2 9]}), ...
              imread('w.exr', 2)(2:4, 1:2:9), 'a crop of part 2');
  name = fullfile(datadir, 'render_parts.exr');
  full = imread(name, 'Part', 'rgba_left');
  expect_same(imread(name, 'Part', 'rgba_left', 'PixelRegion', {[10 29], [2 2 41]}), full(10:29, 2:2:41, :), ...
              'a crop of a tiled part by name');
end

function gray_images(datadir)
  % H x W through imwrite is one Y channel (exrheader says so) and comes
  % back H x W; the plug-ins keep their own rules.
  cleanup = registered();
  g = reshape(0:34, 5, 7) / 16;
  a = reshape(34:-1:0, 5, 7) / 64;
  imwrite(g, 'g.exr');
  halfsave(g, 'y.exr', 'Channels', 'Y', 'PartName', 'part1');
  expect_same(file_bytes('g.exr'), file_bytes('y.exr'), 'imwrite of H x W is halfsave''s Y');
  [status, header] = system('exrheader g.exr');
  expect_equal(status, 0, 'exrheader status');
  expect_equal(regexp(header, '\n +(\w+), 16-bit floating-point', 'tokens'), {{'Y'}}, 'the channels by exrheader');
  expect_same(imread('g.exr'), g, 'H x W back');
  imwrite(g, 'ga.exr', 'Alpha', a);
  parts = halfinfo('ga.exr');
  expect_equal({parts.Channels.Name}, {'A', 'Y'}, 'channels of gray with alpha');
  [back, ~, back_alpha] = imread('ga.exr');
  expect_same(back, g, 'gray with alpha back');
  expect_same(back_alpha, a, 'its alpha');
  expect_equal(imfinfo('g.exr').ColorType, 'grayscale', 'imfinfo of imwrite''s gray');
  % Y alone from other writers and in a layer; Y with chroma is colour.
  gray_file = fullfile(fileparts(datadir), 'foreign', 'luminance.exr');
  want = halfload(gray_file);
  expect_same(imread(gray_file), want(:, :, 1), 'Y alone from OpenImageIO');
  name = fullfile(datadir, 'render_parts.exr');
  want = halfload(name, 'Part', 3, 'Layer', 'specular');
  expect_same(imread(name, 'Part', 3, 'Layer', 'specular'), want(:, :, 1), 'a layer with Y alone');
  expect_same(imread(name, 'Part', 'luma'), halfload(name, 'Part', 'luma'), 'Y with chroma stays colour');
  expect_same(imread(gray_file, 'Channels', {'Y'}), halfload(gray_file, 'Channels', 'Y'), 'Y by name');
  % halfsave and halfload keep theirs: gray written as R = G = B, Y read as
  % three planes.
  halfsave(g, 'rgb.exr');
  parts = halfinfo('rgb.exr');
  expect_equal({parts.Channels.Name}, {'B', 'G', 'R'}, 'halfsave''s gray');
  expect_equal(size(halfload('g.exr')), [5 7 3], 'halfload of Y');
end

function integer_classes()
  % Every value of each class, gray and colour, image and alpha, against
  % halfsave of the host's own im2double.
  cleanup = registered();
  images = {
    reshape(uint8(0:255), 16, 16)
    reshape(uint16(0:65535), 256, 256)
    reshape(int16(-32768:32767), 256, 256)
    rand(16, 16) > 0.5
  };
  for k = 1:numel(images)
    x = images{k};
    what = class(x);
    imwrite(x, 'by_imwrite.exr');
    halfsave(im2double(x), 'by_halfsave.exr', 'Channels', 'Y', 'PartName', 'part1');
    expect_same(file_bytes('by_imwrite.exr'), file_bytes('by_halfsave.exr'), [what ' gray']);
    colour = cat(3, x, flipud(x), fliplr(x));
    imwrite(colour, 'by_imwrite.exr', 'Alpha', x');
    halfsave(im2double(colour), 'by_halfsave.exr', 'Alpha', im2double(x'), 'PartName', 'part1');
    expect_same(file_bytes('by_imwrite.exr'), file_bytes('by_halfsave.exr'), [what ' colour with alpha']);
    imwrite(x, 'by_imwrite.exr', 'Alpha', x);
    halfsave(im2double(cat(3, x, x)), 'by_halfsave.exr', 'Channels', {'Y', 'A'}, 'PartName', 'part1');
    expect_same(file_bytes('by_imwrite.exr'), file_bytes('by_halfsave.exr'), [what ' gray with alpha']);
  end
end

function appends()
  % Parts added by WriteMode append, named partK or by PartName, each
  % read back as written to a file of its own.
  cleanup = registered();
  imgs = {rand(4, 6, 3), rand(4, 6), rand(4, 6, 3) * 100};
  imwrite(imgs{1}, 'parts.exr');
  imwrite(imgs{2}, 'parts.exr', 'WriteMode', 'append');
  imwrite(imgs{3}, 'parts.exr', 'writemode', 'Append', 'PartName', 'hdr', 'Compression', 'zip');
  parts = halfinfo('parts.exr');
  expect_equal({parts.Name}, {'part1', 'part2', 'hdr'}, 'part names');
  for k = 1:3
    imwrite(imgs{k}, sprintf('alone%d.exr', k));
    expect_same(imread('parts.exr', k), imread(sprintf('alone%d.exr', k)), sprintf('part %d', k));
  end
  imwrite(imgs{1}, 'parts.exr', 'WriteMode', 'overwrite');
  expect_equal(numel(halfinfo('parts.exr')), 1, 'parts after overwrite');
  imwrite(imgs{1}, 'new.exr', 'WriteMode', 'append');
  expect_equal({halfinfo('new.exr').Name}, {'part1'}, 'append to a file not there yet');
  % A generated name skips those the file has.
  halfsave(imgs{1}, 'taken.exr', 'PartName', 'part2');
  imwrite(imgs{2}, 'taken.exr', 'WriteMode', 'append');
  expect_equal({halfinfo('taken.exr').Name}, {'part2', 'part3'}, 'names after part2');
  % halfsave's own Append goes as given.
  imwrite(imgs{2}, 'taken.exr', 'Append', true, 'PartName', 'z');
  expect_equal({halfinfo('taken.exr').Name}, {'part2', 'part3', 'z'}, 'names after halfsave''s Append');
  % A file whose part has no name (halfsave's default) cannot take another.
  halfsave(imgs{1}, 'unnamed.exr');
  bytes = file_bytes('unnamed.exr');
  expect_error(@() imwrite(imgs{2}, 'unnamed.exr', 'WriteMode', 'append'), 'halfsave:cannotAppend', 'no name');
  expect_same(file_bytes('unnamed.exr'), bytes, 'the unnamed file after the refused append');
end

function bad_conventions()
  cleanup = registered();
  halfsave(ones(3, 4, 3), 'a.exr', 'PartName', 'a');
  halfsave(ones(2, 4, 3), 'a.exr', 'PartName', 'b', 'Append', true);
  bytes = file_bytes('a.exr');
  cases = {
    {'a.exr', 'Index', 1, 'Frames', 1}, 'give one of them'
    {'a.exr', 2, 'Part', 1}, 'both an index and ''Part'''
    {'a.exr', 0}, 'whole numbers from 1, or ''all''; got 0'
    {'a.exr', 1.5}, 'got 1.5'
    {'a.exr', {1}}, 'got a [1 1] cell'
    {'a.exr', 'Index', 'some'}, 'got ''some'''
    {'a.exr', 'Index'}, 'option ''Index'' has no value'
    {'a.exr', 'Index', [1 2]}, 'differ in size ([3 4 3] and [2 4 3])'
    {'a.exr', 'PixelRegion', [1 2]}, 'takes {rows, cols}'
    {'a.exr', 'PixelRegion', {[0 2], [1 2]}}, 'rows must be [first last] or [first step last]'
    {'a.exr', 'PixelRegion', {[1 4], [1 2]}}, '1 <= first <= last <= 3 (the rows of "'
    {'a.exr', 'PixelRegion', {[1 2], [1 5]}}, '1 <= first <= last <= 4 (the columns'
    {'a.exr', 'PixelRegion', {[3 2], [1 2]}}, 'got [3 2]'
    {'a.exr', 'PixelRegion', {[1 0 3], [1 2]}}, 'got [1 0 3]'
    {'a.exr', 'PixelRegion', {[1 2], [1.5 2]}}, 'columns must be'
    {'a.exr', 'PixelRegion', {[1 2], [1 2]}, 'Region', [0 0 1 1]}, '''PixelRegion'' does not go with ''Region'''
    {'a.exr', 'PixelRegion', {[1 2], [1 2]}, 'Level', 1}, 'does not go with ''Level'''
    {'a.exr', 'Part', 'c', 'PixelRegion', {[1 2], [1 2]}}, 'has no part ''c'' to take a ''PixelRegion'' of'
    {'a.exr', 3, 'PixelRegion', {[1 2], [1 2]}}, 'has no part 3'
  };
  for k = 1:size(cases, 1)
    expect_error(@() imread(cases{k, 1}{:}), 'halfexr:badArguments', cases{k, 2});
  end
  writes = {
    {'WriteMode', 'add'}, 'halfexr:badArguments', '''WriteMode'' takes ''overwrite'' (the default) or ''append'''
    {'WriteMode', 'append', 'Append', true}, 'halfexr:badArguments', 'give one'
    {'PartName', 'x', 'partname', 'y'}, 'halfexr:badArguments', 'option ''PartName'' is given twice'
    {'Alpha', ones(3, 3)}, 'halfsave:badArguments', 'Alpha'
  };
  for k = 1:size(writes, 1)
    expect_error(@() imwrite(ones(3, 4), 'b.exr', writes{k, 1}{:}), writes{k, 2}, writes{k, 3});
    expect_error(@() imwrite(ones(3, 4), 'a.exr', writes{k, 1}{:}), writes{k, 2}, writes{k, 3});
  end
  expect_equal(exist('b.exr', 'file'), 0, 'a file made by a refused imwrite');
  expect_same(file_bytes('a.exr'), bytes, 'the file after refused calls');
end

function cleanup = registered()
  halfexr_register();
  cleanup = onCleanup(@() halfexr_register('remove'));
end
