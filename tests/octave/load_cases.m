function cases = load_cases(datadir)
  % halfload in the host over files from an independent writer (DATADIR),
  % damaged files and bad calls, all in one session.
  cases = {
    'files of every compression, tiling and window', @() foreign_files(datadir)
    'a data window off the origin sizes and places the result', @() offset_window(datadir)
    'alpha has no effect on the result', @() alpha_ignored(datadir)
    'missing R and B come back as the library supplies them', @() partial_channels(datadir)
    'files without colour channels name the channels they have', @() no_colour(datadir)
    'a call without output sets ans', @no_output
    'bad calls and unreadable files raise errors, session goes on', @bad_calls
    'empty, inverted and overflowing data windows are errors', @bad_windows
    'a zeros() of the user''s own is never called', @shadowed_zeros
    'names and messages from a file reach the user escaped', @() escaped_text(datadir)
    'a long UTF-8 name is shortened whole and keeps the system''s reason', @long_utf8_name
    'full-resolution luminance and chroma load as the library converts them', @() full_chroma(datadir)
    'colour is read where it is: R, G, B over Y; X, Y, Z are a vector, read by name', @() colour_where_it_is(datadir)
    'a leading ~ is the home folder', @home_folder
    'flat images, the most compressible, load under every compression', @() flat_images(datadir)
    'channels by name are found among many, in any order of the names'' bytes', @many_channels
  };
end

function many_channels()
  % 20,000 channels whose names sort apart by strcmp and by case, each
  % plane its own; any set of them comes back by name, in the order asked,
  % one missing is named.
  names = [arrayfun(@(k) sprintf('c%05d', k), 1:19990, 'UniformOutput', false), ...
           {'B', 'a', 'b.R', 'Z', '_x', '~', 'A.b', 'a.B', 'AA', 'A'}];
  img = reshape(mod((1:6 * numel(names)) * 0.37, 1), 2, 3, numel(names));
  img = double(single(img));  % stored as float, the planes come back as their singles
  halfsave(img, 'many.exr', 'Channels', names, 'PixelType', 'float');
  asked = {[numel(names) 1 19990 19991 2 numel(names) - 1], numel(names):-1:1};
  for k = 1:numel(asked)
    got = halfload('many.exr', 'Channels', names(asked{k}));
    expect_same(got, img(:, :, asked{k}), sprintf('set %d of channels by name', k));
  end
  expect_error(@() halfload('many.exr', 'Channels', {'c00001', 'c19991'}), 'halfload:noSuchChannel', 'c19991');
  names = arrayfun(@(k) sprintf('c%06d', k), 1:100000, 'UniformOutput', false);
  if openexr_at_least('3.3')
    % From 3.3 the library reads no part of more than 32,767 channels or
    % 2^20 chunks, so a save of more is refused before any file, and one of
    % as many as it reads reads back.
    delete('many.exr');
    expect_error(@() halfsave(zeros(2, 3, 32768), 'many.exr', 'Channels', names(1:32768)), 'halfsave:tooLarge', ...
                 'it has 32768 channels');
    expect_error(@() halfsave(zeros(1024, 1025), 'tiles.exr', 'Tiles', [1 1]), 'halfsave:tooLarge', ...
                 'it takes 1049600 chunks');
    if exist('many.exr', 'file') || exist('tiles.exr', 'file')
      error('a refused save left a file');
    end
    img = reshape(mod((1:6 * 32767) * 0.37, 1), 2, 3, 32767);
    halfsave(img, 'many.exr', 'Channels', names(1:32767), 'PixelType', 'float');
    expect_same(halfload('many.exr', 'Channels', names(32767)), double(single(img(:, :, 32767))), ...
                'the last of 32,767 channels');
  else
    % 100,000 save within a generous guard: one step of the save that went
    % over the names for each name took 10.9 s.
    start = tic();
    halfsave(zeros(2, 3, numel(names)), 'many.exr', 'Channels', names);
    if toc(start) > 5
      error('100,000 channels took %.1f s to save', toc(start));
    end
  end
end

function foreign_files(datadir)
  names = {'zip', 'piz', 'pxr24', 'b44', 'dwaa', 'none', 'tiled', 'window', 'negative_window', ...
           'tiled_window', 'one_pixel', 'alpha', 'luminance', 'float_extremes', 'float_uncompressed', 'rgb_and_y'};
  for k = 1:numel(names)
    got = halfload(fullfile(datadir, [names{k} '.exr']));
    f = fopen(fullfile(datadir, [names{k} '.expected']), 'r', 'ieee-le');
    want = fread(f, Inf, 'double');
    fclose(f);
    if numel(got) != numel(want)
      error('%s: %d samples, want %d', names{k}, numel(got), numel(want));
    end
    expect_same(got, reshape(want, size(got)), names{k});
  end
  % Floats beyond the largest half (1e6, -1e6, 65519, 65520) are what the
  % library makes of them, as float_extremes.expected has them: their own
  % sign, 65504 or beyond.
  extremes = halfload(fullfile(datadir, 'float_extremes.exr'));
  beyond = squeeze(extremes(1, 1:2, 1:2));
  if ~isequal(sign(beyond), [1 -1; 1 1]) || any(abs(beyond(:)) < 65504)
    error('float overflow: %s', mat2str(beyond));
  end
end

function offset_window(datadir)
  img = halfload(fullfile(datadir, 'window.exr'));    % data window (10, 20)-(14, 22)
  if ! isequal(size(img), [3 5 3])
    error('size %s, want [3 5 3]', mat2str(size(img)));
  end
  if ! isequal(size(halfload(fullfile(datadir, 'one_pixel.exr'))), [1 1 3])
    error('one-pixel file is not 1 x 1 x 3');
  end
end

function alpha_ignored(datadir)
  expect_same(halfload(fullfile(datadir, 'alpha.exr')), halfload(fullfile(datadir, 'no_alpha.exr')), 'alpha');
end

function partial_channels(datadir)
  img = halfload(fullfile(datadir, 'green_only.exr'));
  expect_same(img(:, :, [1 3]), zeros(4, 4, 2), 'missing R and B');
  if ! any(img(:, :, 2)(:))
    error('green plane is empty');
  end
end

function no_colour(datadir)
  expect_error(@() halfload(fullfile(datadir, 'depth_only.exr')), 'halfload:noColorChannels', 'its channels: Z)');
  expect_error(@() halfload(fullfile(datadir, 'layered_only.exr')), 'halfload:noColorChannels', ...
               'diffuse.B, diffuse.G, diffuse.R');
  expect_error(@() halfload(fullfile(datadir, 'layered_only.exr')), 'halfload:noColorChannels', ...
               'its layers: ''diffuse''; read one with halfload(name, ''Layer'', ''diffuse'')');
end

function no_output()
  halfsave(ones(2, 3), 'a.exr');
  halfload('a.exr');
  expect_same(ans, ones(2, 3, 3), 'ans');
end

function bad_calls()
  halfsave(ones(2, 3), 'good.exr');
  bytes = file_bytes('good.exr');
  write_bytes('text.exr', uint8('this is not an image'));
  write_bytes('empty.exr', uint8([]));
  write_bytes('cut.exr', bytes(1:end - 20));
  imwrite(uint8(magic(8)), 'photo.jpg');
  calls = {
    @() halfload(), 'halfload:badArguments', 'a file name'
    @() halfload('good.exr', 'good.exr'), 'halfload:badArguments', "unknown option 'good.exr'"
    @() three_outputs(), 'halfload:badArguments', 'at most two outputs'
    @() halfload(5), 'halfload:badName', 'got double'
    @() halfload(''), 'halfload:badName', 'non-empty'
    @() halfload(['good.exr'; 'good.exr']), 'halfload:badName', 'row vector'
    @() halfload(['good.exr', char(0), 'x']), 'halfload:badName', 'NUL'
    @() halfload('missing.exr'), 'halfload:readFailed', '"missing.exr"'
    @() halfload('text.exr'), 'halfload:damaged', '"text.exr"'
    @() halfload('text.exr'), 'halfload:damaged', 'cannot read "text.exr": it is not an OpenEXR file: it starts with the bytes 74 68 69 73,'
    @() halfload('photo.jpg'), 'halfload:damaged', 'cannot read "photo.jpg": it is not an OpenEXR file: it starts with the bytes ff d8 ff e0, where every OpenEXR file starts with 76 2f 31 01'
    @() halfload('empty.exr'), 'halfload:damaged', '"empty.exr"'
    @() halfload('cut.exr'), 'halfload:incomplete', '"cut.exr"'
    @() halfload('.'), 'halfload:readFailed', 'folder'
    @() halfload('/dev/null'), 'halfload:readFailed', 'not a regular file'
  };
  for k = 1:rows(calls)
    clear result;
    try
      result = calls{k, 1}();
    catch
    end
    if exist('result', 'var')
      error('call %d returned a result', k);
    end
    expect_error(calls{k, 1}, calls{k, 2}, calls{k, 3});
  end
  expect_same(halfload('good.exr'), ones(2, 3, 3), 'after bad calls');
end

function three_outputs()
  [a, b, c] = halfload('good.exr');
end

function bad_windows()
  halfsave(ones(2, 3), 'good.exr');
  bytes = file_bytes('good.exr');
  windows = {
    int32([5 0 1 1]), 'inverted'
    int32([0 3 2 1]), 'inverted'
    int32([-2147483648 0 2147483647 1]), 'too large'
    int32([0 -2147483648 2 2147483647]), 'too large'
  };
  for k = 1:rows(windows)
    write_bytes('bad.exr', with_data_window(bytes, windows{k, 1}));
    expect_error(@() halfload('bad.exr'), 'halfload:damaged', '"bad.exr"');
  end
end

function bytes = with_data_window(bytes, box)
  % The file with its dataWindow attribute (box2i, 16 bytes) set to BOX.
  at = strfind(char(bytes(:)'), ["dataWindow" char(0) "box2i" char(0)]);
  start = at + numel("dataWindow") + numel("box2i") + 2 + 4;
  bytes(start:start + 15) = typecast(box, 'uint8');
end

function shadowed_zeros()
  % The result array is made by the host's built-in zeros(). One on the
  % user's path that hands out a cached array (a plausible speed-up) must
  % not receive the image: the cache would change behind the user's back.
  img = reshape(0:29, 2, 5, 3) / 8;
  halfsave(img, 'z.exr');
  mkdir('shadow');
  f = fopen('shadow/zeros.m', 'w');
  fprintf(f, ['function z = zeros(varargin)\n  global HALFEXR_ZEROS_CACHE\n' ...
              '  if isempty(HALFEXR_ZEROS_CACHE)\n    HALFEXR_ZEROS_CACHE = builtin(''zeros'', varargin{:});\n' ...
              '  end\n  z = HALFEXR_ZEROS_CACHE;\nend\n']);
  fclose(f);
  addpath(fullfile(pwd(), 'shadow'));
  restore = onCleanup(@() rmpath(fullfile(pwd(), 'shadow')));
  global HALFEXR_ZEROS_CACHE
  HALFEXR_ZEROS_CACHE = [];
  back = halfload('z.exr');
  if ! isequal(back, img)
    error('the result changed with a zeros() of the user''s own: %s %s', class(back), mat2str(size(back)));
  end
  if ! isempty(HALFEXR_ZEROS_CACHE)
    error('the user''s zeros() was called; its cache holds %s', mat2str(HALFEXR_ZEROS_CACHE(1:3)));
  end
end

function escaped_text(datadir)
  % Channels named "Z ESC[2J ESC]0;owned BEL" and "Z" 0xC3 "(" (not UTF-8).
  err = expect_error(@() halfload(fullfile(datadir, 'hostile_names.exr')), 'halfload:noColorChannels', ...
                     'Z\x1b[2J\x1b]0;owned\x07, Z\xc3(');
  expect_safe_text(err.message);
end

function long_utf8_name()
  % 1000 two-byte characters: longer than any file system allows.
  name = [repmat('ä', 1, 1000) '.exr'];
  for call = {@() halfload(name), @() halfsave(ones(2), name)}
    try
      call{1}();
      error('a name of %d bytes worked', numel(name));
    catch err
    end
    if isempty(strfind(err.message, 'File name too long'))
      error('the reason is lost: %s', err.message);
    end
    expect_safe_text(err.message);
    if isempty(strfind(err.message, 'ää...ää')) || isempty(strfind(err.message, 'ää.exr"'))
      error('the name is not shortened in the middle: %s', err.message);
    end
  end
end

function full_chroma(datadir)
  got = halfload(fullfile(datadir, 'yc_full.exr'));
  f = fopen(fullfile(datadir, 'yc_full.expected'), 'r', 'ieee-le');
  want = reshape(fread(f, Inf, 'double'), size(got));
  fclose(f);
  % The library's luminance weights are its own float arithmetic: one step
  % of half at most.
  if any(abs(got(:) - want(:)) > 2^-10 * max(abs(want(:)), 2^-14))
    error('full-resolution chroma differs from the conversion by %g', max(abs(got(:) - want(:))));
  end
  expect_same(got(1, 1, :), repmat(got(1, 1, 2), 1, 1, 3), 'a pixel without chroma is gray');
end

function home_folder()
  old = getenv('HOME');
  restore = onCleanup(@() setenv('HOME', old));
  setenv('HOME', pwd());
  halfsave(ones(2, 3) / 2, '~/home.exr');
  expect_files_here({'home.exr'}, 'saved into HOME');
  expect_same(halfload('~/home.exr'), ones(2, 3, 3) / 2, 'loaded from HOME');
end

function flat_images(datadir)
  for c = {'zip', 'piz', 'rle', 'dwaa', 'dwab', 'b44'}
    img = halfload(fullfile(datadir, ['flat_' c{1} '.exr']));
    % DWAA, DWAB and B44 are lossy: close is enough
    if ! isequal(size(img), [512 8192 3]) || any(abs(img(:) - 0.25) > 0.01)
      error('flat %s image came back changed', c{1});
    end
  end
end

function colour_where_it_is(datadir)
  % OpenImageIO's files: R, G, B beside a Y of their own are the colour
  % (the reading of foreign_files); normals and positions are no layer.
  both = fullfile(datadir, 'rgb_and_y.exr');
  rgb = halfload(both);
  y = halfload(both, 'Channels', 'Y');
  if isequal(rgb(:, :, 1), y) || isequal(rgb(:, :, 2), rgb(:, :, 1))
    error('R, G, B beside Y came back gray');
  end
  expect_same(rgb, halfload(both, 'Channels', {'R', 'G', 'B'}), 'R, G, B beside Y');
  normals = fullfile(datadir, 'normals.exr');
  expect_equal(halfinfo(normals).Layers, {''}, 'normals are no layer');
  expect_error(@() halfload(normals, 'Layer', 'ViewLayer.Normal'), 'halfload:noSuchLayer', ...
               ['its layer ''ViewLayer.Normal'' holds X, Y and Z, a vector rather than colour; read it with ' ...
                'halfload(name, ''Channels'', {''ViewLayer.Normal.X'', ''ViewLayer.Normal.Y'', ''ViewLayer.Normal.Z''})']);
  position = fullfile(datadir, 'position.exr');
  expect_equal(halfinfo(position).Layers, cell(1, 0), 'a position is no layer');
  expect_error(@() halfload(position), 'halfload:noColorChannels', ...
               'its X, Y and Z are a vector, not colour');
  expect_error(@() halfload(position), 'halfload:noColorChannels', ...
               'read its channels with halfload(name, ''Channels'', {''X'', ''Y'', ''Z''})');
  expect_error(@() halfload(fullfile(datadir, 'depth_only.exr')), 'halfload:noColorChannels', ...
               'read its channels with halfload(name, ''Channels'', ''Z'')');
end
