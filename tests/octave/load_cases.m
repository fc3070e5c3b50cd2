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
    'a zeros() of the user''s own does not change the result', @shadowed_zeros
    'flat images, the most compressible, load under every compression', @() flat_images(datadir)
  };
end

function foreign_files(datadir)
  names = {'zip', 'piz', 'pxr24', 'b44', 'dwaa', 'none', 'tiled', 'window', 'negative_window', ...
           'tiled_window', 'one_pixel', 'alpha', 'luminance', 'float_extremes', 'float_uncompressed'};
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
  extremes = halfload(fullfile(datadir, 'float_extremes.exr'));
  expect_same(squeeze(extremes(1, 1:2, 1:2)), [Inf -Inf; Inf Inf], 'float overflow');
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
  calls = {
    @() halfload(), 'halfload:badArguments', 'one input'
    @() halfload('good.exr', 'good.exr'), 'halfload:badArguments', 'one input'
    @() two_outputs(), 'halfload:badArguments', 'one output'
    @() halfload(5), 'halfload:badName', 'got double'
    @() halfload(''), 'halfload:badName', 'non-empty'
    @() halfload(['good.exr'; 'good.exr']), 'halfload:badName', 'row vector'
    @() halfload(['good.exr', char(0), 'x']), 'halfload:badName', 'NUL'
    @() halfload('missing.exr'), 'halfload:readFailed', '"missing.exr"'
    @() halfload('text.exr'), 'halfload:damaged', '"text.exr"'
    @() halfload('empty.exr'), 'halfload:damaged', '"empty.exr"'
    @() halfload('cut.exr'), 'halfload:damaged', '"cut.exr"'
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

function two_outputs()
  [a, b] = halfload('good.exr');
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
  % The result array is made by the host's zeros(); one on the user's path
  % that returns something else must not reach the result.
  img = reshape(0:29, 2, 5, 3) / 8;
  halfsave(img, 'z.exr');
  mkdir('shadow');
  f = fopen('shadow/zeros.m', 'w');
  fprintf(f, 'function z = zeros(varargin)\n  z = single(7);\nend\n');
  fclose(f);
  addpath(fullfile(pwd(), 'shadow'));
  restore = onCleanup(@() rmpath(fullfile(pwd(), 'shadow')));
  back = halfload('z.exr');
  if ! strcmp(class(back), 'double') || ! isequal(back, img)
    error('the result changed with a zeros() of the user''s own: %s %s', class(back), mat2str(size(back)));
  end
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
