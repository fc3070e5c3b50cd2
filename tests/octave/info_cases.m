function cases = info_cases(datadir)
  % halfinfo in the host: what halfsave writes comes back as written, names
  % become field names by the documented rule, halfinfo and halfload agree
  % on parts, layers and sizes, and bad calls are errors. DATADIR holds
  % the render fixtures (make_render_fixtures.sh).
  cases = {
    'what halfsave writes, halfinfo describes exactly', @round_trip
    'attribute names become field names; the originals stay', @() field_names(datadir)
    'parts, layers and sizes are what halfload reads', @() agrees_with_halfload(datadir)
    'a preview and the deep and tiled parts', @() special_values(datadir)
    'an attribute of a type OpenEXR does not define comes as its type and bytes', @unknown_type
    'names and texts with control bytes or invalid UTF-8 come as stored, and go back to the same bytes', @stored_bytes
    'each type of the linked release has its value; deepImageState the same on every release', @() every_type(datadir)
    'bad calls and unreadable files are errors, session goes on', @bad_calls
  };
end

function stored_bytes()
  % A tab, a terminal's escape and bell, and a byte that is not UTF-8 in
  % channel, layer, part and attribute names and texts; a NUL, which no
  % host text holds, in a string given as its bytes.
  odd = {['a' char(9) 'b'], ['Z' char(27) '[2J' char(27) ']0;owned' char(7)], ['Z' char([195 40])], ...
         ['l' char(1) '.R'], ['l' char(1) '.G']};
  img = reshape(1:60, 3, 4, 5) / 8;
  texts = {['x' char(27) 'y'], ['bad' char(255)]};
  attributes = struct('owner', texts{2}, 'f1', texts{1}, 'f2', {texts}, ...
                      'f3', struct('Type', 'string', 'Bytes', uint8([97 0 98])), ...
                      'f4', struct('Type', 'stringvector', 'Bytes', uint8([1 0 0 0 0 2 0 0 0 99 100])));
  names = {'owner', ['tab' char(9) 'name'], ['esc' char(27)], 'nul', 'multiView'};
  halfsave(img, 'odd.exr', 'Channels', odd, 'PartName', ['part' char(8)], 'Attributes', attributes, ...
           'AttributeNames', names, 'Compression', 'none');
  info = halfinfo('odd.exr');
  expect_equal(sort({info.Channels.Name}), sort(odd), 'channel names as stored');
  expect_equal(info.Layers, {['l' char(1)]}, 'layers as stored');
  expect_equal(info.Name, ['part' char(8)], 'part name as stored');
  expect_equal(info.AttributeNames, sort(names), 'attribute names as stored');
  expect_equal(info.Attributes.owner, texts{2}, 'a string as stored');
  expect_equal(info.Attributes.tab_name, texts{1}, 'a string under an odd name');
  expect_equal(info.Attributes.esc_, texts, 'a string vector as stored');
  expect_equal(info.Attributes.nul, struct('Type', 'string', 'Bytes', uint8([97 0 98])), 'a string with a NUL');
  expect_equal(info.Attributes.multiView, attributes.f4, 'a standard string vector with a NUL');
  % halfload takes the names back: the channels in their order, a layer.
  expect_same(halfload('odd.exr', 'Channels', odd), img, 'channels by their stored names');
  expect_same(halfload('odd.exr', 'Channels', {info.Channels.Name}), ...
              img(:, :, cellfun(@(n) find(strcmp(odd, n)), {info.Channels.Name})), 'channels in halfinfo''s order');
  colour = halfload('odd.exr', 'Part', info.Name, 'Layer', info.Layers{1});
  expect_same(colour(:, :, 1:2), img(:, :, 4:5), 'the odd layer''s colour');
  % halfsave writes what halfinfo gives back to the same header.
  halfsave(halfload('odd.exr', 'Channels', {info.Channels.Name}), 'back.exr', 'Channels', info.Channels, ...
           'PartName', info.Name, 'Attributes', info.Attributes, 'AttributeNames', info.AttributeNames, ...
           'Compression', 'none');
  expect_same(file_bytes('back.exr'), file_bytes('odd.exr'), 'written back');
  % Messages show the names escaped.
  err = expect_error(@() halfload('odd.exr', 'Channels', 'missing'), 'halfload:noSuchChannel', 'a\x09b');
  expect_safe_text(err.message);
end

function round_trip()
  img = rand(6, 9, 3);
  attributes = struct('owner', 'me', 'comments', 'line one', 'utcOffset', -3600, 'expTime', 0.25, ...
                      'chromaticities', struct('Red', [0.5 0.25], 'Green', [0.25 0.5], 'Blue', [0.125 0.0625], ...
                                               'White', [0.3125 0.3125]), ...
                      'framesPerSecond', [24000 1001], 'multiView', {{'left', 'right'}}, ...
                      'worldToCamera', reshape(1:16, 4, 4)', 'originalDataWindow', [-1 -2 10 20], ...
                      'envmap', 'cube', 'deepImageState', 'tidy', ...
                      'keyCode', struct('FilmMfcCode', 1, 'FilmType', 2, 'Prefix', 3, 'Count', 4, 'PerfOffset', 5, ...
                                        'PerfsPerFrame', 6, 'PerfsPerCount', 70), ...
                      'timeCode', struct('Hours', 23, 'Minutes', 59, 'Seconds', 58, 'Frame', 29, 'DropFrame', 1, ...
                                         'ColorFrame', 0, 'FieldPhase', 1, 'Bgf0', 0, 'Bgf1', 1, 'Bgf2', 0, ...
                                         'UserData', 12345), ...
                      'custom', pi, 'count', int32(-7), 'scale', single(0.5), 'offset', [1.5 -2.5], ...
                      'axis', single([0 0 1]), 'cell', int32([3 4 5]), 'rotation', magic(3), ...
                      'projection', single(magic(4)), 'tags', {{'a', 'bb', ''}});
  halfsave(img, 'a.exr', 'Compression', 'dwab', 'Alpha', img(:, :, 1), 'Attributes', attributes);
  info = halfinfo('a.exr');
  expect_equal(info.Name, '', 'name');
  expect_equal(info.Type, 'scanlineimage', 'type');
  expect_same(info.DataWindow, [0 0 8 5], 'data window');
  expect_same(info.DisplayWindow, [0 0 8 5], 'display window');
  expect_same(info.Size, [6 9], 'size');
  expect_equal({info.Channels.Name}, {'A', 'B', 'G', 'R'}, 'channels');
  expect_equal({info.Channels.Type}, {'half', 'half', 'half', 'half'}, 'channel types');
  % The unprefixed channels are the default view, listed by its name.
  expect_equal(info.Layers, {'left'}, 'layers');
  expect_equal(info.Compression, 'dwab', 'compression');
  expect_equal(info.LineOrder, 'increasingY', 'line order');
  expect_same(info.PixelAspectRatio, 1, 'aspect');
  expect_same(info.ScreenWindowCenter, [0 0], 'screen window centre');
  expect_equal(info.Tiles, [], 'tiles');
  expect_equal(info.MultiPart, false, 'multi-part');
  got = info.Attributes;
  % Numbers come back in their attribute's precision: float types as
  % single, int types as int32, doubles as double; so they save back as
  % the same types.
  want = attributes;
  want.framesPerSecond = struct('Numerator', 24000, 'Denominator', 1001);
  want.utcOffset = single(-3600);
  want.expTime = single(0.25);
  want.worldToCamera = single(attributes.worldToCamera);
  want.originalDataWindow = int32([-1 -2 10 20]);
  for name = fieldnames(want)'
    if ~isfield(got, name{1})
      error('no attribute %s', name{1});
    end
    if ~isequal(got.(name{1}), want.(name{1})) || ~strcmp(class(got.(name{1})), class(want.(name{1})))
      error('attribute %s: got %s, want %s', name{1}, disp_text(got.(name{1})), disp_text(want.(name{1})));
    end
  end
  % The two-argument call's file has no attributes but the library's own.
  halfsave(img, 'plain.exr');
  plain = halfinfo('plain.exr');
  expect_equal(plain.AttributeNames, cell(1, 0), 'no attributes');
  expect_equal(plain.Compression, 'piz', 'default compression');
  info_file = dir('plain.exr');
  expect_same(plain.FileSize, info_file.bytes, 'file size');
end

function text = disp_text(value)
  text = strtrim(disp(value));
end

function field_names(datadir)
  info = halfinfo(fullfile(datadir, 'views.exr'));
  names = fieldnames(info.Attributes)';
  want = {'multiView', 'com_vendor_take', 'x2d', 'a_b', 'a_b_2', repmat('n', 1, 63), 'preview'};
  originals = {'multiView', 'com.vendor.take', '2d', 'a b', 'a_b', repmat('n', 1, 70), 'preview'};
  % In the file's order, which is by name.
  [~, order] = sort(originals);
  expect_equal(names, want(order), 'field names');
  expect_equal(info.AttributeNames, originals(order), 'original names');
  expect_equal(info.Attributes.com_vendor_take, '12', 'a string');
  expect_equal(info.Attributes.a_b, single(0.5), 'the first of two colliding names');
  expect_same(info.Attributes.a_b_2, single(1.5), 'the second');
end

function agrees_with_halfload(datadir)
  file = fullfile(datadir, 'render_parts.exr');
  info = halfinfo(file);
  expect_equal({info.Name}, {'rgba_right', 'depth_left', 'rgba_left', 'luma', 'deep', 'deep_tiles'}, 'part names');
  expect_equal({info.Type}, {'scanlineimage', 'scanlineimage', 'tiledimage', 'scanlineimage', 'deepscanline', ...
                            'deeptile'}, 'part types');
  expect_equal(info(2).Layers, cell(1, 0), 'a part without colour has no layers');
  expect_equal(info(3).Layers, {'', 'diffuse', 'specular'}, 'layers');
  for k = [1 3 4 5]
    for layer = info(k).Layers
      img = halfload(file, 'Part', k, 'Layer', layer{1});
      expect_same(size(img), [info(k).Size 3], sprintf('part %d layer %s', k, layer{1}));
    end
  end
  views = halfinfo(fullfile(datadir, 'views.exr'));
  expect_equal(views.Layers, {'left', 'right'}, 'views');
  for layer = views.Layers
    expect_same(size(halfload(fullfile(datadir, 'views.exr'), 'Layer', layer{1})), [views.Size 3], ['view ' layer{1}]);
  end
  expect_equal(views.Attributes.multiView, {'left', 'right'}, 'multiView');
end

function special_values(datadir)
  views = halfinfo(fullfile(datadir, 'views.exr'));
  preview = views.Attributes.preview;
  expect_same([preview.Width preview.Height], [2 1], 'preview size');
  expect_same(squeeze(preview.Pixels(1, 2, :))', uint8([40 50 60 128]), 'preview pixel');
  parts = halfinfo(fullfile(datadir, 'render_parts.exr'));
  expect_equal(parts(3).Tiles, struct('XSize', 16, 'YSize', 8, 'Mode', 'one', 'Rounding', 'down', 'Levels', [1 1]), 'tiles');
  expect_equal(parts(6).Tiles.XSize, 8, 'deep tiles');
  expect_same(parts(5).Attributes.version, int32(1), 'a deep part''s version');
  expect_equal(parts(1).LineOrder, 'decreasingY', 'line order');
  expect_equal({parts(4).Channels.XSampling}, {1, 2, 2, 1}, 'chroma sampling');
  expect_equal({parts(2).Channels.Type}, {'float'}, 'float channel');
end

function unknown_type()
  % A string attribute whose type name is changed to one of the same
  % length that no reader knows.
  halfsave(ones(2, 3), 'u.exr', 'Attributes', struct('note', 'abc'));
  bytes = file_bytes('u.exr');
  at = strfind(char(bytes(:)'), ["note" char(0) "string" char(0)]);
  bytes(at + 5:at + 10) = uint8('vendor');
  write_bytes('u.exr', bytes);
  info = halfinfo('u.exr');
  expect_equal(info.Attributes.note, struct('Type', 'vendor', 'Bytes', uint8('abc')), 'unknown type');
end

function every_type(datadir)
  % attributes.exr of make_render_files holds an attribute of every type
  % the linked release defines. From 3.3 the core parses deepImageState,
  % from 3.4 bytes, each a type of its own.
  got = halfinfo(fullfile(datadir, 'attributes.exr')).Attributes;
  expect_equal(got.deepImageState, 'tidy', 'the standard deepImageState');
  expect_equal(got.proxyState, struct('Type', 'deepImageState', 'Bytes', uint8(2)), 'a deepImageState of another name');
  expect_equal(got.vendorData, struct('Type', 'vendorThing', 'Bytes', uint8([1 0 255 'vendor'])), 'a type no release defines');
  if openexr_at_least('3.4')
    hint = 'application/x-test';
    expect_equal(got.blob, struct('Type', 'bytes', 'Bytes', uint8([numel(hint) 0 0 0 hint 0 1 2 255 0 'x'])), 'bytes');
    expect_equal(got.blobUnhinted, struct('Type', 'bytes', 'Bytes', uint8([0 0 0 0 255 0 'x'])), 'bytes without a hint');
  else
    expect_equal(isfield(got, 'blob'), false, 'bytes, which releases before 3.4 lack');
  end
  states = {'messy', 'sorted', 'nonOverlapping', 'tidy'};
  for k = 1:numel(states)
    halfsave(ones(2), 'state.exr', 'Attributes', struct('deepImageState', states{k}));
    expect_equal(halfinfo('state.exr').Attributes.deepImageState, states{k}, 'each state');
  end
end

function bad_calls()
  halfsave(ones(2, 3), 'good.exr');
  bytes = file_bytes('good.exr');
  write_bytes('cut.exr', bytes(1:40));
  write_bytes('text.exr', uint8('not an image at all'));
  imwrite(uint8(magic(8)), 'photo.jpg');
  calls = {
    @() halfinfo(), 'halfinfo:badArguments', 'takes a file name'
    @() halfinfo('good.exr', 'good.exr'), 'halfinfo:badArguments', 'unknown option ''good.exr''; halfinfo takes none'
    @() halfinfo('good.exr', 'Threads', 2), 'halfinfo:badArguments', 'unknown option ''Threads''; halfinfo takes none: info = halfinfo(name)'
    @() halfinfo('good.exr', 'threads', 'auto'), 'halfinfo:badArguments', 'unknown option ''threads'''
    @() halfinfo('good.exr', 'Threads'), 'halfinfo:badArguments', 'unknown option ''Threads'''
    @() halfinfo('good.exr', 5), 'halfinfo:badArguments', 'argument 2 must be an option name, and halfinfo takes none: info = halfinfo(name); got 5'
    @() two_outputs(), 'halfinfo:badArguments', 'one output'
    @() halfinfo(5), 'halfinfo:badName', 'got double'
    @() halfinfo(''), 'halfinfo:badName', 'non-empty'
    @() halfinfo(['good.exr', char(0)]), 'halfinfo:badName', 'NUL'
    @() halfinfo('missing.exr'), 'halfinfo:readFailed', '"missing.exr"'
    @() halfinfo('.'), 'halfinfo:readFailed', 'folder'
    @() halfinfo('cut.exr'), 'halfinfo:damaged', '"cut.exr"'
    @() halfinfo('text.exr'), 'halfinfo:damaged', '"text.exr"'
    @() halfinfo('photo.jpg'), 'halfinfo:damaged', 'cannot read "photo.jpg": it is not an OpenEXR file: it starts with the bytes ff d8 ff e0,'
  };
  for k = 1:rows(calls)
    expect_error(calls{k, 1}, calls{k, 2}, calls{k, 3});
  end
  expect_same(halfinfo('good.exr').Size, [2 3], 'after bad calls');
end

function two_outputs()
  [a, b] = halfinfo('good.exr');
end
