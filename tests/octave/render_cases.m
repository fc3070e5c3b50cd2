function cases = render_cases(datadir)
  % halfload's parts, layers, alpha and deep images over files from
  % OpenEXR's own writers (DATADIR, made by make_render_fixtures.sh), judged
  % by what the library's RGBA interface reads from each part alone.
  cases = {
    'each part and layer is what the RGBA interface reads from it alone', @() parts_and_layers(datadir)
    'deep scan-line images load as the library composites them', @() deep_images(datadir)
    'deep samples out of depth order are composited in the order stored', @() deep_out_of_order(datadir)
    'alpha is the A channel, or ones where there is none', @() alpha_output(datadir)
    'the first part''s default layer is what the plain call reads', @() plain_call(datadir)
    'option names in any case, parts by number or name', @() option_forms(datadir)
    'bad options and missing parts or layers are errors, session goes on', @() option_errors(datadir)
    'a file cut short says so, whatever its kind and wherever it was cut', @() cut_short(datadir)
    'a subsampled channel fills its sampling block', @() subsampled_channel(datadir)
    'deep colour and alpha by name are the composite at float precision', @() deep_channels(datadir)
    'deep samples, composited over in stored order, are what the library composites', @() deep_samples_composite(datadir)
    'bad deep sample calls are errors, session goes on', @() deep_sample_errors(datadir)
    'halfinfo, halfload''s samples and halfsave write each deep part back with its samples and header', @() deep_round_trip(datadir)
    'deep structs that do not fit are refused before any file', @() deep_save_errors(datadir)
    'deep rows of more samples than a read buffers read back as written, on one thread and on several', @deep_large_rows
    'bad channel lists are errors before anything is decoded, session goes on', @() channel_errors(datadir)
  };
end

function parts_and_layers(datadir)
  file = fullfile(datadir, 'render_parts.exr');
  % part (number or name), layer, the single-part reading to match
  reads = {
    1, '', 'part.1.exr.default'
    'rgba_right', '', 'part.1.exr.default'
    3, '', 'part.3.exr.default'
    'rgba_left', 'diffuse', 'part.3.exr.diffuse'
    3, 'specular', 'part.3.exr.specular'
    4, '', 'part.4.exr.default'
    'luma', '', 'part.4.exr.default'
    5, '', 'part.5.exr.default'
  };
  for k = 1:rows(reads)
    what = sprintf('part %s, layer ''%s''', num2str(reads{k, 1}), reads{k, 2});
    [img, alpha] = halfload(file, 'Part', reads{k, 1}, 'Layer', reads{k, 2});
    [want, want_alpha] = read_reference(fullfile(datadir, [reads{k, 3} '.rgba']));
    expect_same(img, want, what);
    expect_same(alpha, want_alpha, [what ', alpha']);
    expect_same(halfload(file, 'Part', reads{k, 1}, 'Layer', reads{k, 2}), want, [what ', one output']);
  end
  views = fullfile(datadir, 'views.exr');
  for layer = {'', 'right', 'left'}
    [img, alpha] = halfload(views, 'Layer', layer{1});
    [want, want_alpha] = read_reference(fullfile(datadir, sprintf('views.exr.%s.rgba', default_name(layer{1}))));
    expect_same(img, want, ['view ' layer{1}]);
    expect_same(alpha, want_alpha, ['view ' layer{1} ', alpha']);
  end
end

function deep_images(datadir)
  [img, alpha] = halfload(fullfile(datadir, 'deep.exr'));
  [want, want_alpha] = read_reference(fullfile(datadir, 'deep.exr.default.rgba'));
  expect_same(img, want, 'deep');
  expect_same(alpha, want_alpha, 'deep alpha');
  % Pixels of 0 to 3 samples: some empty, some composited from several.
  if ~any(alpha(:) == 0) || ~any(alpha(:) > 0.5) || ~any(img(:) > 0)
    error('the composite lacks empty or layered pixels');
  end
  expect_same(halfload(fullfile(datadir, 'render_parts.exr'), 'Part', 'deep'), ...
              read_reference(fullfile(datadir, 'part.5.exr.default.rgba')), 'deep part');
end

function deep_out_of_order(datadir)
  % make_render_files: pixel 0 stores a far sample (Z 10, A 0.5, 0.5) before
  % a near one (Z 1, A 0.5, 0.25), pixel 1 an opaque far one (A 1, 1)
  % before the same near one, pixel 2 the samples of pixel 0 in depth
  % order. Over, front to back in the order stored, stopping at alpha 1,
  % gives 0.5 + 0.5 * 0.25, then 1, then 0.25 + 0.5 * 0.5; sorting by Z
  % first would give 0.5, 0.75, 0.5.
  name = fullfile(datadir, 'deep_unsorted.exr');
  [img, alpha] = halfload(name);
  expect_same(img, repmat([0.625 1 0.5], [1 1 3]), 'composite');
  expect_same(alpha, [0.75 1 0.75], 'alpha');
  [want, want_alpha] = read_reference([name '.default.rgba']);
  expect_same(img, want, 'as the RGBA interface reads it');
  expect_same(alpha, want_alpha, 'alpha as the RGBA interface reads it');
end

function alpha_output(datadir)
  [img, alpha] = halfload(fullfile(datadir, 'views.exr'));          % R, G, B without A
  expect_same(alpha, ones(8, 12), 'alpha without A');
  [img, alpha] = halfload(fullfile(datadir, 'views.exr'), 'Layer', 'right');
  if all(alpha(:) == 1)
    error('right.A was not read');
  end
  % The same array whatever is asked alongside.
  halfsave(reshape(1:24, 2, 4, 3) / 8, 'plain.exr');
  [img, alpha] = halfload('plain.exr');
  expect_same(img, reshape(1:24, 2, 4, 3) / 8, 'image beside alpha');
  expect_same(alpha, ones(2, 4), 'alpha of a saved image');
end

function plain_call(datadir)
  file = fullfile(datadir, 'render_parts.exr');
  expect_same(halfload(file), halfload(file, 'Part', 1, 'Layer', ''), 'first part');
  expect_same(halfload(fullfile(datadir, 'views.exr')), ...
              read_reference(fullfile(datadir, 'views.exr.default.rgba')), 'views');
end

function option_forms(datadir)
  file = fullfile(datadir, 'render_parts.exr');
  want = halfload(file, 'Part', 3, 'Layer', 'diffuse');
  expect_same(halfload(file, 'part', 3, 'LAYER', 'diffuse'), want, 'names in any case');
  expect_same(halfload(file, 'Layer', 'diffuse', 'Part', int8(3)), want, 'any order, integer class');
  expect_same(halfload(file, 'Part', single(3), 'Layer', "diffuse"), want, 'double-quoted text');
end

function option_errors(datadir)
  file = fullfile(datadir, 'render_parts.exr');
  calls = {
    {'Part', 0}, 'halfload:badArguments', 'option ''Part'' takes a part number counted from 1'
    {'Part', -1}, 'halfload:badArguments', 'got -1'
    {'Part', 1.5}, 'halfload:badArguments', 'got 1.5'
    {'Part', NaN}, 'halfload:badArguments', 'option ''Part'''
    {'Part', [1 2]}, 'halfload:badArguments', 'got a 1x2 double'
    {'Part', {1}}, 'halfload:badArguments', 'got a 1x1 cell'
    {'Part', ''}, 'halfload:badArguments', 'option ''Part'''
    {'Part', true}, 'halfload:badArguments', 'option ''Part'''
    {'Part', 1 + 2i}, 'halfload:badArguments', 'complex'
    {'Layer', 3}, 'halfload:badArguments', 'option ''Layer'' takes a layer name'
    {'Layer', ['ab'; 'cd']}, 'halfload:badArguments', 'option ''Layer'''
    {'Part'}, 'halfload:badArguments', 'option ''Part'' has no value'
    {'Part', 1, 'Part', 'rgba_left'}, 'halfload:badArguments', 'option ''Part'' is given more than once'
    {'Layer', 'diffuse', 'Part', 3, 'LAYER', ''}, 'halfload:badArguments', 'option ''Layer'' is given more than once'
    {'Parts', 1}, 'halfload:badArguments', 'unknown option ''Parts''; the options are ''Part'', ''Layer'', ''Channels'', ''Threads'', ''Level'', ''Region'', ''Class'', ''Deep'', ''Missing'' and ''Progress'''
    {5, 1}, 'halfload:badArguments', 'argument 2 must be an option name'
    {'Part', 7}, 'halfload:noSuchPart', 'it has 6 parts, and part 7 was asked for'
    {'Part', 'nope'}, 'halfload:noSuchPart', 'its parts are named ''rgba_right'', ''depth_left'''
    {'Layer', 'nope'}, 'halfload:noSuchLayer', 'it has no layer ''nope'''
    {'Part', 3, 'Layer', 'mask'}, 'halfload:noSuchLayer', 'its layers are '''', ''diffuse'', ''specular'''
    {'Part', 2}, 'halfload:noColorChannels', 'its channels: Z); of its 6 parts, 1 ''rgba_right'', 3 ''rgba_left'''
    {'Part', 'depth_left'}, 'halfload:noColorChannels', 'read one with halfload(name, ''Part'', 1)'
    {'Part', 2}, 'halfload:noColorChannels', 'read its channels with halfload(name, ''Part'', 2, ''Channels'', ''Z'')'
    {'Layer', 'diffuse'}, 'halfload:noSuchLayer', ...
        'its part 3 ''rgba_left'' has it; read it with halfload(name, ''Part'', 3, ''Layer'', ''diffuse'')'
  };
  for k = 1:rows(calls)
    expect_error(@() halfload(file, calls{k, 1}{:}), calls{k, 2}, calls{k, 3});
  end
  % Bad options are refused before any file is looked at.
  expect_error(@() halfload('missing.exr', 'Part', 0), 'halfload:badArguments', 'option ''Part''');
  expect_error(@() halfload(fullfile(datadir, 'views.exr'), 'Layer', 'Z'), 'halfload:noSuchLayer', ...
               'its layers are ''left'', ''right''');
  % A layered file without colour at its top names its layers.
  expect_error(@() halfload(fullfile(datadir, 'part.3.exr'), 'Layer', 'x'), 'halfload:noSuchLayer', '''diffuse''');
  expect_same(halfload(file, 'Part', 1), read_reference(fullfile(datadir, 'part.1.exr.default.rgba')), 'after errors');
end

function subsampled_channel(datadir)
  % The writer's sample of channel c at (x, y) is mod(7x + 13y + 5c, 23) / 4
  % - 1.5 (exact in half); RY, the third channel of part 'luma', holds it
  % at even x and y only, every 2 x 2 pixels.
  planes = halfload(fullfile(datadir, 'render_parts.exr'), 'Part', 'luma', 'Channels', {'RY', 'Y'});
  [x, y] = meshgrid(0:31, 0:23);
  want = mod(7 * (2 * floor(x / 2)) + 13 * (2 * floor(y / 2)) + 5 * 2, 23) / 4 - 1.5;
  expect_same(planes(:, :, 1), want, 'RY');
  expect_same(planes(:, :, 2), mod(7 * x + 13 * y + 5 * 3, 23) / 4 - 1.5, 'Y');
end

function deep_channels(datadir)
  file = fullfile(datadir, 'render_parts.exr');
  planes = halfload(file, 'Part', 'deep', 'Channels', {'A', 'R'});
  [img, alpha] = halfload(file, 'Part', 'deep');
  % The RGBA interface composites into halves; by name into floats, which
  % round to the same halves.
  halfsave(planes(:, :, 2), 'r.exr', 'Alpha', planes(:, :, 1));
  [red, rounded_alpha] = halfload('r.exr');
  expect_same(red(:, :, 1), img(:, :, 1), 'R');
  expect_same(rounded_alpha, alpha, 'A');
end

% The library composites a deep pixel's samples in stored order, "over",
% in single precision, up to the first with alpha 1; the samples, so
% composited, must give its floats bit for bit, and the composite of deep
% tiles the same.
function deep_samples_composite(datadir)
  for file = {{'deep.exr'}, {'deep_unsorted.exr'}, {'render_parts.exr', 'Part', 'deep'}, ...
              {'render_parts.exr', 'Part', 'deep_tiles'}}
    name = fullfile(datadir, file{1}{1});
    s = halfload(name, file{1}{2:end}, 'Deep', 'samples', 'Class', 'single');
    want = halfload(name, file{1}{2:end}, 'Channels', {'R', 'G', 'B', 'A'}, 'Class', 'single');
    [~, order] = ismember({'R', 'G', 'B', 'A'}, s.Names);
    got = zeros(size(want), 'single');
    first = [0; cumsum(double(s.Counts(:)))];
    for p = 1:numel(s.Counts)
      [y, x] = ind2sub(size(s.Counts), p);
      out = zeros(1, 4, 'single');
      for k = first(p) + 1:first(p + 1)
        alpha = out(4);
        if alpha >= 1
          break;
        end
        for c = 1:4
          out(c) = out(c) + (1 - alpha) * s.Samples{order(c)}(k);
        end
      end
      got(y, x, :) = out;
    end
    expect_same(got, want, [strjoin(file{1}(1:end), ' ') ' composited from its samples']);
  end
end

function deep_sample_errors(datadir)
  file = fullfile(datadir, 'render_parts.exr');
  calls = {
    {'Deep', 'sample'}, 'halfload:badArguments', 'option ''Deep'' takes ''composite'''
    {'Deep', 'samples'}, 'halfload:unsupported', 'its part 1 is flat, not deep'
    {'Deep', 'samples', 'Layer', 'diffuse'}, 'halfload:badArguments', 'name the layer''s channels'
    {'Deep', 'samples', 'Part', 5, 'Channels', 'nope'}, 'halfload:noSuchChannel', 'no channel ''nope'''
    {'Deep', 'samples', 'Part', 5, 'Class', 'uint32'}, 'halfload:badClass', '''Z'' (float)'
    {'Deep', 'samples', 'Part', 6, 'Level', 2}, 'halfload:noSuchLevel', 'has one level'
    {'Deep', 'samples', 'Part', 5, 'Region', [3 3 1 1]}, 'halfload:badArguments', 'option ''Region'''
    {'Deep', 'samples', 'Part', 5, 'Region', [-2^31 0 2^31-1 0]}, 'halfload:badArguments', 'at most 2147483647 pixels wide'
  };
  for k = 1:rows(calls)
    expect_error(@() halfload(file, calls{k, 1}{:}), calls{k, 2}, calls{k, 3});
  end
  expect_error(@() two_outputs_of_samples(file), 'halfload:badArguments', 'returns one output, a struct');
  s = halfload(file, 'Deep', 'samples', 'Part', 'deep', 'Region', [100 100 101 102]);
  expect_same(s.Counts, zeros(3, 2, 'uint32'), 'counts outside the window');
  expect_same(s.Samples{1}, zeros(0, 1), 'samples outside the window');
end

function deep_round_trip(datadir)
  for file = {'deep.exr', 'deep_unsorted.exr', 'render_parts.exr'}
    name = fullfile(datadir, file{1});
    info = halfinfo(name);
    for k = find(strncmp({info.Type}, 'deep', 4))
      I = info(k);
      s = halfload(name, 'Part', k, 'Deep', 'samples');
      halfsave(s, 'back.exr', 'PixelType', {I.Channels.Type}, 'DataWindow', I.DataWindow, ...
               'DisplayWindow', I.DisplayWindow, 'Compression', I.Compression, 'Tiles', I.Tiles, ...
               'LineOrder', I.LineOrder, 'PartName', I.Name, 'PixelAspectRatio', I.PixelAspectRatio, ...
               'ScreenWindowCenter', I.ScreenWindowCenter, 'ScreenWindowWidth', I.ScreenWindowWidth, ...
               'Attributes', I.Attributes, 'AttributeNames', I.AttributeNames);
      what = sprintf('%s part %d', file{1}, k);
      if ~isequaln(halfload('back.exr', 'Deep', 'samples'), s)
        error('%s: the samples written back differ', what);
      end
      if ~isequaln(rmfield(halfinfo('back.exr'), {'FileSize', 'MultiPart'}), rmfield(I, {'FileSize', 'MultiPart'}))
        error('%s: the header written back differs', what);
      end
      delete('back.exr');
    end
  end
end

function deep_save_errors(datadir)
  s = halfload(fullfile(datadir, 'deep.exr'), 'Deep', 'samples');
  short = s;
  short.Samples{2} = short.Samples{2}(2:end);
  twice = s;
  twice.Names{3} = twice.Names{1};
  fewer = s;
  fewer.Samples = fewer.Samples(1:end - 1);
  wrong = s;
  wrong.Counts = double(wrong.Counts);
  flat = s;
  flat.Samples{1} = int16(flat.Samples{1});
  % Channel names keep the rules of every save's: OpenEXR's library would
  % cut a name of over 255 bytes short in the file.
  long = s;
  long.Names{2} = repmat('z', 1, 256);
  empty = s;
  empty.Names{2} = '';
  complex_column = s;
  complex_column.Samples{2} = complex(complex_column.Samples{2}, 1);
  % One pixel of 2^25 samples of 16 float channels: 2 GB in its chunk.
  column = zeros(2^25, 1, 'single');
  huge = struct('Counts', uint32(2^25), 'Names', {arrayfun(@(k) sprintf('c%d', k), 1:16, 'UniformOutput', false)}, ...
                'Samples', {repmat({column}, 1, 16)});
  calls = {
    {rmfield(s, 'Samples')}, 'it has no Samples'
    {[s s]}, 'a deep image is a scalar struct'
    {wrong}, 'Counts is a non-empty H x W uint32 array'
    {short}, sprintf('Samples{2} (''%s'') holds sum(Counts(:)) = %d', s.Names{2}, sum(s.Counts(:)))
    {flat}, 'real double, single or uint32 samples; got'
    {complex_column}, sprintf('real double, single or uint32 samples; got a %dx1 complex double', sum(s.Counts(:)))
    {long}, 'name 2, ''zzzz'
    {long}, 'has 256 bytes; OpenEXR''s names hold at most 255'
    {empty}, 'Names: name 2 is empty'
    {fewer}, 'Samples is a cell of one column a name, 5 of them; got 4'
    {twice}, sprintf('''%s'' is given twice (names 1 and 3)', s.Names{1})
    {huge, 'Compression', 'zips'}, 'more than the 2 GB a chunk holds'
    {s, 'Compression', 'piz'}, 'OpenEXR compresses deep data only as ''none'', ''rle'' or ''zips'''
    {s, 'Compression', 'zip'}, 'OpenEXR compresses deep data only as ''none'', ''rle'' or ''zips'''
    {s, 'Tiles', struct('XSize', 4, 'YSize', 4, 'Mode', 'mipmap', 'Rounding', 'down')}, 'deep parts have one level'
    {s, 'Alpha', ones(size(s.Counts))}, 'do not go with a deep image'
    {s, 'DataWindow', [0 0 3 3]}, 'and Counts is 14 x 20'
    {s, 'PixelType', {'half', 'float'}}, 'gives 2 types for 5 channels'
    {s, 'PixelType', 'uint'}, 'is uint and takes whole numbers'
  };
  expect_refused(@(name, varargin) halfsave(varargin{1}, name, varargin{2:end}), calls, 'deep struct');
end

function two_outputs_of_samples(file)
  [a, b] = halfload(file, 'Deep', 'samples', 'Part', 5);
end

function channel_errors(datadir)
  file = fullfile(datadir, 'render_parts.exr');
  calls = {
    {'Channels', {}}, 'halfload:badArguments', 'option ''Channels'' takes a channel''s full name'
    {'Channels', ''}, 'halfload:badArguments', 'option ''Channels'' takes'
    {'Channels', 5}, 'halfload:badArguments', 'got 5'
    {'Channels', {'R', 5}}, 'halfload:badArguments', 'element 2 is 5'
    {'Channels', {'R', 'G', 'R'}}, 'halfload:badArguments', 'names ''R'' twice'
    {'Channels', 'R', 'Layer', 'diffuse'}, 'halfload:badArguments', 'channel names are full names'
    {'Channels', 'nope'}, 'halfload:noSuchChannel', 'its part 1 has no channel ''nope'' (its channels: A, B, G, R)'
    {'Channels', 'r'}, 'halfload:noSuchChannel', 'no channel ''r'''
    {'Part', 3, 'Channels', {'R', 'diffuse'}}, 'halfload:noSuchChannel', 'diffuse.A, diffuse.B'
    {'Part', 5, 'Channels', 'Z'}, 'halfload:unsupported', 'its channel ''Z'' with ''Deep'', ''samples'''
    {'Part', 6, 'Channels', 'Z'}, 'halfload:unsupported', 'its channel ''Z'' with ''Deep'', ''samples'''
    {'Part', 9, 'Channels', 'R'}, 'halfload:noSuchPart', 'it has 6 parts'
  };
  for k = 1:rows(calls)
    expect_error(@() halfload(file, calls{k, 1}{:}), calls{k, 2}, calls{k, 3});
  end
  expect_error(@() alpha_with_channels(file), 'halfload:badArguments', 'alpha is a channel like any other');
  expect_error(@() halfload('missing.exr', 'Channels', {}), 'halfload:badArguments', 'option ''Channels''');
  expect_same(halfload(file, 'Part', 2, 'Channels', 'Z')(1, 1:3), [1e5 1e5 + 1 1e5 + 2], 'after errors');
end

function alpha_with_channels(file)
  [a, b] = halfload(file, 'Channels', {'R', 'A'});
end

function name = default_name(layer)
  name = layer;
  if isempty(layer)
    name = 'default';
  end
end

function cut_short(datadir)
  % Cut inside the chunk tables, early in the pixel data and inside the
  % last chunk: each part that has a chunk past the end says so (the parts
  % before the cut still read), as damaged where its table is cut, as
  % incomplete, naming the call that reads the rest, where chunks are.
  for file = {'part.1.exr', 'part.3.exr', 'deep.exr', 'views.exr', 'render_parts.exr'}
    bytes = file_bytes(fullfile(datadir, file{1}));
    info = halfinfo(fullfile(datadir, file{1}));
    parts = 1:numel(info);
    data = headers_end(bytes);
    cuts = [data + 4, data + round((numel(bytes) - data) * 0.2)];
    if isscalar(info)
      cuts(end + 1) = numel(bytes) - 1;
    end
    for keep = cuts
      write_bytes('cut.exr', bytes(1:keep));
      refused = 0;
      for p = parts
        try
          halfload('cut.exr', 'Part', p, 'Channels', info(p).Channels(1).Name);
        catch err
          refused += 1;
          if keep == cuts(1)
            said = strcmp(err.identifier, 'halfload:damaged') && ! isempty(strfind(err.message, 'cut short'));
          else
            said = strcmp(err.identifier, 'halfload:incomplete') && ! isempty(strfind(err.message, '''Missing'''));
          end
          if ! said
            error('%s cut at %d bytes, part %d: %s (%s)', file{1}, keep, p, err.message, err.identifier);
          end
        end
      end
      if refused == 0
        error('%s cut at %d bytes: every part was read', file{1}, keep);
      end
    end
  end
end

function n = headers_end(bytes)
  % The fewest leading bytes whose headers halfinfo reads.
  low = 0;
  n = numel(bytes);
  while n - low > 1
    middle = floor((low + n) / 2);
    write_bytes('head.exr', bytes(1:middle));
    try
      halfinfo('head.exr');
      n = middle;
    catch
      low = middle;
    end
  end
end


% Rows of more samples than the few MB a read buffers (one row of 40 x 11000
% samples of 3 channels), beside small ones, in scan lines and tiles: every
% class and thread count reads back the struct written, bit for bit, its
% values exact in each channel's type.
function deep_large_rows()
  counts = uint32(mod(reshape(0:(4 * 40 - 1), 4, 40), 3));
  counts(2, :) = 11000;
  n = double(sum(counts(:)));
  s = struct('Counts', counts, 'Names', {{'A', 'Z', 'id'}}, ...
             'Samples', {{mod((0:n - 1)', 1024) / 1024, (0:n - 1)' * 0.5, uint32(0:n - 1)'}});
  s.Samples{1}(1:3) = [NaN; -0; -Inf];
  % Signaling NaNs come back by their bits, as every load moves them: one
  % that half holds (0xFD01) and one that float holds (0x7FA00001), in a
  % row of 11000 samples a pixel and in the first pixel of the next column,
  % a row of few.
  nan_bits = {uint32([0 hex2dec('FFF40400')]), uint32([hex2dec('20000000') hex2dec('7FF40000')])};
  single_bits = {uint32(hex2dec('FFA02000')), uint32(hex2dec('7FA00001'))};
  nan_at = [4, sum(counts(:, 1)) + 1];
  s.Samples{1}(nan_at) = typecast(nan_bits{1}, 'double');
  s.Samples{2}(nan_at) = typecast(nan_bits{2}, 'double');
  halfsave(s, 'large_rows.exr', 'PixelType', {'half', 'float', 'uint'});
  halfsave(s, 'large_tiles.exr', 'PixelType', {'half', 'float', 'uint'}, 'Tiles', [40 2]);
  for name = {'large_rows.exr', 'large_tiles.exr'}
    for threads = {0, 3}
      back = halfload(name{1}, 'Deep', 'samples', 'Threads', threads{1});
      what = sprintf('%s with %d threads', name{1}, threads{1});
      expect_same(back.Counts, s.Counts, [what ': Counts']);
      expect_same(back.Samples{1}, s.Samples{1}, [what ': A']);
      expect_same(back.Samples{2}, s.Samples{2}, [what ': Z']);
      expect_same(back.Samples{3}, double(s.Samples{3}), [what ': id']);
      single_back = halfload(name{1}, 'Deep', 'samples', 'Threads', threads{1}, 'Channels', {'A', 'Z'}, ...
                             'Class', 'single');
      expect_same(single_back.Samples{1}, single(s.Samples{1}), [what ': A as single']);
      expect_same(single_back.Samples{2}, single(s.Samples{2}), [what ': Z as single']);
      for c = 1:2
        for at = nan_at
          expect_equal(typecast(back.Samples{c}(at), 'uint32'), nan_bits{c}, [what ': a signaling NaN']);
          expect_equal(typecast(single_back.Samples{c}(at), 'uint32'), single_bits{c}, ...
                       [what ': a signaling NaN as single']);
        end
      end
      ids = halfload(name{1}, 'Deep', 'samples', 'Threads', threads{1}, 'Channels', 'id', 'Class', 'uint32');
      expect_same(ids.Samples{1}, s.Samples{3}, [what ': id as uint32']);
    end
  end
end
