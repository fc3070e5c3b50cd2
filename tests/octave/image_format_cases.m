function cases = image_format_cases(datadir)
  % imread, imwrite and imfinfo on .exr through halfexr_register from the
  % build folder: the registry before, during and after, and each host
  % function against the plug-in it stands for. DATADIR holds the render
  % fixtures (make_render_fixtures.sh); OpenImageIO's files
  % (make_foreign_files.py) lie in foreign/ beside it.
  cases = {
    'halfexr_register adds exr once, removes it, and brings back what was there', @registry
    'imread is halfload: image, alpha third, options passed on', @() reads(datadir)
    'imwrite is halfsave: the same bytes, Alpha as for PNG, options passed on', @writes
    'imfinfo: the fields every imfinfo has, then halfinfo''s, one element a part', @() infos(datadir)
    'bad calls through the host functions are the plug-ins'' errors', @bad_calls
  };
end

function registry()
  expect_equal(numfields(imformats('exr')), 0, 'exr before registering');
  before = imformats();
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
  expect_error(@() halfexr_register('away'), 'halfexr_register:badArguments', 'remove');
  expect_error(@() halfexr_register(3), 'halfexr_register:badArguments', 'got a double');
  expect_error(@() halfexr_register({'add'}), 'halfexr_register:badArguments', 'got a cell');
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
  halfsave(img, 'by_halfsave.exr', 'Alpha', alpha, 'Compression', 'zip', 'Attributes', struct('owner', 'me'));
  expect_same(file_bytes('by_imwrite.exr'), file_bytes('by_halfsave.exr'), 'file written by imwrite');
  [back, ~, back_alpha] = imread('by_imwrite.exr');
  expect_same(back, img, 'image back');
  expect_same(back_alpha, alpha, 'alpha back');
  % As MATLAB calls it: the (empty) map second; and the format named.
  format = imformats('exr');
  format.write(img, [], 'matlab.exr', 'Alpha', alpha, 'Compression', 'zip', 'Attributes', struct('owner', 'me'));
  expect_same(file_bytes('matlab.exr'), file_bytes('by_halfsave.exr'), 'file written as MATLAB calls it');
  imwrite(img, 'named', 'exr');
  halfsave(img, 'plain.exr');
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
  % Y alone, written by OpenImageIO: grayscale, read as R = G = B = Y.
  gray = fullfile(fileparts(datadir), 'foreign', 'luminance.exr');
  expect_equal(imfinfo(gray).ColorType, 'grayscale', 'colour type of Y alone');
  expect_same(imread(gray), halfload(gray), 'Y alone');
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

function cleanup = registered()
  halfexr_register();
  cleanup = onCleanup(@() halfexr_register('remove'));
end
