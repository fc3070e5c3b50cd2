function cases = save_option_cases(datadir)
  % halfsave's options in the host. DATADIR holds files that the
  % two-argument call wrote before the options existed.
  cases = {
    'the two-argument call writes the same bytes as before', @() same_bytes(datadir)
    'alpha comes back through halfload, in either class', @alpha_round_trip
    'each compression writes a file that loads, the lossless ones exactly', @compressions
    'a compression the linked release lacks is unsupported, in the same words for each plug-in', @compressions_lacked
    'attributes reach the header with their standard or chosen types', @attributes
    'AttributeNames writes each attribute under its own name, as exrheader reads it', @attribute_names
    'bad options are errors that leave no file and an old file as it was', @bad_options
    'rows too wide for a compression''s chunks are tooLarge before any file', @widest_rows
    'an attribute of 2^31 bytes or more is tooLarge before anything is copied or written', @largest_attributes
    'an attribute''s Type and Bytes are written only as OpenEXR''s readers read them', @stored_bytes
  };
end

function same_bytes(datadir)
  [colour, gray] = default_images();
  halfsave(colour, 'colour.exr');
  halfsave(gray, 'gray.exr');
  halfsave(colour, 'colour_piz.exr', 'compression', 'PIZ');
  expect_same(file_bytes('colour.exr'), file_bytes(fullfile(datadir, 'default_colour.exr')), 'colour');
  expect_same(file_bytes('gray.exr'), file_bytes(fullfile(datadir, 'default_gray.exr')), 'gray');
  expect_same(file_bytes('colour_piz.exr'), file_bytes('colour.exr'), '''Compression'', ''PIZ''');
end

function alpha_round_trip()
  img = reshape(1:60, 4, 5, 3) / 8;
  alpha = reshape(0:19, 4, 5) / 16;         % exact in half
  halfsave(img, 'a.exr', 'Alpha', alpha);
  [back, back_alpha] = halfload('a.exr');
  expect_same(back, img, 'colour beside alpha');
  expect_same(back_alpha, alpha, 'alpha');
  % A gray image, and alpha rounded as the colour samples are.
  rough = rand(6, 7);
  halfsave(rough, 'g.exr', 'Alpha', rough);
  [back, back_alpha] = halfload('g.exr');
  expect_same(back_alpha, back(:, :, 1), 'alpha rounded as colour');
  % Alpha of the other class gives the same file.
  halfsave(rough, 'd.exr', 'Alpha', single(rough));
  halfsave(single(rough), 's.exr', 'Alpha', rough);
  expect_same(file_bytes('d.exr'), file_bytes('g.exr'), 'single alpha, double img');
  halfsave(single(rough), 's2.exr', 'Alpha', single(rough));
  expect_same(file_bytes('s.exr'), file_bytes('s2.exr'), 'double alpha, single img');
  % Without the option there is still no A: alpha comes back as ones.
  halfsave(img, 'n.exr');
  [~, none] = halfload('n.exr');
  expect_same(none, ones(4, 5), 'no alpha');
end

function compressions()
  % Noise for the lossless ones, which must keep it exactly; the lossy
  % ones keep a smooth image close.
  img = rand(70, 90, 3) * 4;
  alpha = rand(70, 90);
  smooth = reshape(linspace(0.1, 4, 70 * 90 * 3), 70, 90, 3);
  smooth_alpha = repmat(linspace(0, 1, 90), 70, 1);
  halfsave(img, 'ref.exr', 'Compression', 'none', 'Alpha', alpha);
  [want, want_alpha] = halfload('ref.exr');
  names = {'none', 'rle', 'zips', 'zip', 'piz', 'pxr24', 'b44', 'b44a', 'dwaa', 'dwab'};
  lossless = {'none', 'rle', 'zips', 'zip', 'piz', 'pxr24'};
  if openexr_at_least('3.4')
    names = [names {'htj2k256', 'htj2k32'}];
    lossless = [lossless {'htj2k256', 'htj2k32'}];
  end
  for k = 1:numel(names)
    if any(strcmp(names{k}, lossless))
      halfsave(img, 'c.exr', 'Compression', upper(names{k}), 'Alpha', alpha);
      [got, got_alpha] = halfload('c.exr');
      expect_same(got, want, names{k});
      expect_same(got_alpha, want_alpha, [names{k} ' alpha']);
    else
      halfsave(smooth, 'c.exr', 'Compression', upper(names{k}), 'Alpha', smooth_alpha);
      [got, got_alpha] = halfload('c.exr');
      if max(abs(got(:) - smooth(:))) > 0.05 || max(abs(got_alpha(:) - smooth_alpha(:))) > 0.05
        error('%s: differs by %g', names{k}, max(abs(got(:) - smooth(:))));
      end
    end
  end
end

function compressions_lacked()
  % A file's stored compression set to HTJ2K (10, 11; OpenEXR reads them
  % from 3.4 on) and to numbers that no release defines. Before 3.4 halfload
  % and halfinfo refuse the first two as unsupported, naming the
  % compression, 3.4 and the release in use, and halfsave refuses to write
  % them in those words; from 3.4 halfinfo names them.
  linked = getenv('HALFEXR_OPENEXR_VERSION');
  img = reshape(mod((1:60) * 0.37, 1), 4, 5, 3);
  halfsave(img, 'zip.exr', 'Compression', 'zip');
  zip = file_bytes('zip.exr');
  value_at = strfind(char(zip(:)'), ['compression' char(0) 'compression' char(0)]) + 28;
  htj2k = {'htj2k256', 'htj2k32'};
  for value = [10 11 12 255]
    bytes = zip;
    bytes(value_at) = value;
    write_bytes('c.exr', bytes);
    if value <= 11
      words = {htj2k{value - 9}, 'which OpenEXR reads from 3.4 on', ['uses OpenEXR ' linked]};
      if openexr_at_least('3.4')
        expect_equal(halfinfo('c.exr').Compression, htj2k{value - 9}, 'the compression''s name');
        continue;
      end
    else
      words = {sprintf('compression %d, which no OpenEXR release up to 3.4 defines', value), ['uses OpenEXR ' linked]};
    end
    load_message = expect_error(@() halfload('c.exr'), 'halfload:unsupported', 'its part 1 uses').message;
    info_message = expect_error(@() halfinfo('c.exr'), 'halfinfo:unsupported', 'its part 1 uses').message;
    expect_equal(strrep(load_message, 'halfload', 'halfinfo'), info_message, 'halfinfo''s words');
    for w = words
      if isempty(strfind(load_message, w{1}))
        error('compression %d: the message lacks "%s": %s', value, w{1}, load_message);
      end
    end
    if value <= 11
      saved = expect_error(@() halfsave(img, 'h.exr', 'Compression', htj2k{value - 9}), 'halfsave:unsupported', ...
                           'option ''Compression'': ').message;
      said = regexprep(load_message, '.*its part 1 uses ', '');
      if isempty(strfind(saved, said))
        error('halfsave says "%s", halfload "%s"', saved, said);
      end
      expect_files_here({'c.exr', 'zip.exr'}, 'after the refusal');
    end
  end
end

function attributes()
  % The standard attributes in their standard types, and other names typed
  % by their values, as exrheader prints them.
  s = struct('owner', 'me', 'comments', "two words", 'capDate', '2026:12:22 10:00:00', 'utcOffset', -3600, ...
             'chromaticities', struct('Red', [0.64 0.33], 'Green', [0.3 0.6], 'Blue', [0.15 0.06], ...
                                      'White', [0.3127 0.329]), ...
             'whiteLuminance', 100, 'framesPerSecond', [24000 1001], 'multiView', {{'left', 'right'}}, ...
             'worldToCamera', eye(4), 'originalDataWindow', [0 0 99 49], 'envmap', 'CUBE', ...
             'keyCode', struct('Count', 7, 'PerfsPerFrame', 3), ...
             'timeCode', struct('Hours', 1, 'Minutes', 2, 'Seconds', 3, 'Frame', 4, 'DropFrame', true), ...
             'isoSpeed', single(400), 'custom', pi, 'count', int32(-5), 'scale', single(0.5), ...
             'offset', [1 2], 'axis', single([0 0 1]), 'cell', int32([3 4]), 'rotation', eye(3), ...
             'projection', single(magic(4)), 'label', 'text', 'tags', {{'a', 'b', 'c'}});
  halfsave(ones(2, 3), 'at.exr', 'Attributes', s);
  [status, text] = system('exrheader at.exr');
  if status ~= 0
    error('exrheader failed: %s', text);
  end
  want = {
    'owner (type string): "me"', 'comments (type string): "two words"', ...
    'capDate (type string): "2026:12:22 10:00:00"', 'utcOffset (type float): -3600', ...
    'red   (0.64 0.33)', 'white (0.3127 0.329)', 'whiteLuminance (type float): 100', ...
    'framesPerSecond (type rational): 24000/1001', 'multiView (type stringvector)', ...
    'worldToCamera (type m44f)', 'originalDataWindow (type box2i): (0 0) - (99 49)', ...
    'envmap (type envmap): cube-face map', 'count 7', 'perfs per frame 3', 'time 01:02:03:04', ...
    'drop frame 1', 'isoSpeed (type float): 400', 'custom (type double): 3.14159', 'count (type int): -5', ...
    'scale (type float): 0.5', 'offset (type v2d)', 'axis (type v3f): (0 0 1)', 'cell (type v2i): (3 4)', ...
    'rotation (type m33d)', 'projection (type m44f)', 'label (type string): "text"', 'tags (type stringvector)'};
  for k = 1:numel(want)
    if isempty(strfind(text, want{k}))
      error('the header lacks %s:\n%s', want{k}, text);
    end
  end
  % A scalar frame rate is made a fraction.
  halfsave(ones(2, 3), 'fps.exr', 'Attributes', struct('framesPerSecond', 25));
  [~, text] = system('exrheader fps.exr');
  if isempty(strfind(text, 'framesPerSecond (type rational): 25/1'))
    error('a scalar frame rate: %s', text);
  end
  % Video rates typed as decimals are the 1000/1001 family.
  rates = {23.976, '24000/1001'; 29.97, '30000/1001'; 59.94, '60000/1001'; 24000 / 1001, '24000/1001'};
  for k = 1:size(rates, 1)
    halfsave(ones(2, 3), 'fps.exr', 'Attributes', struct('framesPerSecond', rates{k, 1}));
    [~, text] = system('exrheader fps.exr');
    if isempty(strfind(text, ['framesPerSecond (type rational): ' rates{k, 2}]))
      error('frame rate %g: %s', rates{k, 1}, text);
    end
  end
  % A standard name in another case is written as given, with a hint.
  names = {'Owner', 'owner'; 'Chromaticities', 'chromaticities'; 'DataWindow', 'dataWindow'};
  for k = 1:size(names, 1)
    lastwarn('');
    halfsave(ones(2, 3), 'case.exr', 'Attributes', struct(names{k, 1}, 'x'));
    [message, id] = lastwarn();
    if ~strcmp(id, 'halfsave:attributeName') || isempty(strfind(message, ['standard ''' names{k, 2} '''']))
      error('no hint for %s: [%s] %s', names{k, 1}, id, message);
    end
    [~, text] = system('exrheader case.exr');
    if isempty(strfind(text, [names{k, 1} ' (type string): "x"']))
      error('%s is not written as given: %s', names{k, 1}, text);
    end
  end
  lastwarn('');
  halfsave(ones(2, 3), 'case.exr', 'Attributes', struct('owner', 'x', 'ownerName', 'y'));
  if ~isempty(lastwarn())
    error('a hint without cause: %s', lastwarn());
  end
end

function attribute_names()
  % Names no field can have, one clash once mended ('a b' and 'a_b'), one
  % longer than a field name, and standard names under other fields: each
  % is written as named, a standard one in its standard type (expTime a
  % float, where a field's double would be a double).
  names = {'2d', 'a b', 'a_b', repmat('long', 1, 25), 'expTime', 'x.y'};
  s = struct('f1', int32(2), 'f2', single(0.5), 'f3', single(1.5), 'f4', int32(100), 'f5', 2, 'a_b', 'text');
  halfsave(ones(2, 3), 'names.exr', 'Attributes', s, 'AttributeNames', names);
  text = exrheader_text('names.exr');
  want = {'2d (type int): 2', 'a b (type float): 0.5', 'a_b (type float): 1.5', ...
          [repmat('long', 1, 25) ' (type int): 100'], 'expTime (type float): 2', 'x.y (type string): "text"'};
  for k = 1:numel(want)
    if isempty(strfind(text, want{k}))
      error('the header lacks %s:\n%s', want{k}, text);
    end
  end
  % halfinfo's Attributes and AttributeNames write the same header back.
  info = halfinfo('names.exr');
  halfsave(ones(2, 3), 'back.exr', 'Attributes', info.Attributes, 'AttributeNames', info.AttributeNames);
  expect_equal(strrep(exrheader_text('back.exr'), 'back.exr', ''), strrep(text, 'names.exr', ''), 'written back');
  % Without the names the same struct writes its fields' names.
  halfsave(ones(2, 3), 'fields.exr', 'Attributes', info.Attributes);
  expect_equal(isempty(strfind(exrheader_text('fields.exr'), 'a b (type')), true, 'field names without the option');
end

function text = exrheader_text(name)
  [status, text] = system(['exrheader ' name]);
  if status ~= 0
    error('exrheader failed on %s: %s', name, text);
  end
end

function bad_options()
  img = ones(4, 5);
  calls = {
    {'Compression'}, 'option ''Compression'' has no value; it takes one of ''none'''
    {'Compression', 'lzw'}, 'option ''Compression'' takes one of ''none'', ''rle'''
    {'Compression', 3}, 'got 3'
    {'Compression', 'zip', 'compression', 'zip'}, 'option ''Compression'' is given more than once'
    {'Threads', 2, 'Alpha', ones(4, 5), 'THREADS', 2}, 'option ''Threads'' is given more than once'
    {'Level', 3}, 'unknown option ''Level''; the options are ''Compression'', ''Alpha'', ''Attributes'', ''AttributeNames'', ''Threads'', ''Channels'''
    {'Alpha', ones(4, 6)}, 'option ''Alpha'' takes an H x W real, full double or single array'
    {'Alpha', ones(4, 5, 2)}, 'got a 4x5x2 double'
    {'Alpha', ones(8, 9, 1, 2)}, 'got a 8x9x1x2 double'
    {'Compression', ['zip' char(0)]}, 'got text with a NUL character at position 4'
    {'Compression', [repmat('a', 1, 59) char([195 169]) 'b']}, ['got ''' repmat('a', 1, 59) '...''']
    {'Compresion', 'zip'}, 'unknown option ''Compresion'''
    {'Attributes', struct('x', sparse(1))}, 'got a 1x1 sparse double'
    {'Alpha', uint8(ones(4, 5))}, 'uint8'
    {'Alpha', ones(4, 5) + 1i}, 'complex'
    {'Alpha', sparse(ones(4, 5))}, 'option ''Alpha'''
    {'Alpha', true(4, 5)}, 'logical'
    {'Attributes', 5}, 'option ''Attributes'' takes a scalar struct'
    {'Attributes', struct('a', {1, 2})}, 'got a 1x2 struct'
    {'Attributes', struct('owner', 5)}, 'attribute ''owner'' takes text (a string attribute); got 5'
    {'Attributes', struct('expTime', 'fast')}, 'attribute ''expTime'' takes a real scalar'
    {'Attributes', struct('chromaticities', [1 2 3])}, 'attribute ''chromaticities'' takes 1 x 8 finite reals'
    {'Attributes', struct('framesPerSecond', [24 0])}, 'attribute ''framesPerSecond'' takes [numerator denominator]'
    {'Attributes', struct('multiView', {{'a', 5}})}, 'attribute ''multiView'' takes a cell array of text'
    {'Attributes', struct('envmap', 'sphere')}, 'attribute ''envmap'' takes ''latlong'' or ''cube'''
    {'Attributes', struct('timeCode', struct('Hours', 30))}, 'attribute ''timeCode'': field Hours takes a whole number from 0 to 23; got 30'
    {'Attributes', struct('keyCode', struct('Colour', 1))}, 'attribute ''keyCode'' takes a struct'
    {'Attributes', struct('custom', ones(2, 5))}, 'attribute ''custom'' takes text, a cell array of text'
    {'Attributes', struct('custom', true)}, 'got a 1x1 logical'
    {'Attributes', struct('compression', 'zip')}, 'attribute ''compression'' belongs to the file''s layout; use the ''Compression'' option'
    {'Attributes', struct('channels', 'RGBA')}, 'the ''Channels'' option'
    {'Attributes', struct('dataWindow', [0 0 1 1])}, 'use the ''DataWindow'' option'
    {'Attributes', struct('lineOrder', 1)}, 'belongs to the file''s layout'
    {'Attributes', struct('chromaticities', reshape(1:8, 2, 4) / 10)}, 'takes 1 x 8 finite reals'
    {'Attributes', struct('chromaticities', (1:8)' / 10)}, 'takes 1 x 8 finite reals'
    {'Attributes', struct('chromaticities', [NaN 1:7] / 10)}, 'takes 1 x 8 finite reals'
    {'Attributes', struct('chromaticities', [Inf 1:7] / 10)}, 'takes 1 x 8 finite reals'
    {'Attributes', struct('chromaticities', struct('Red', [Inf 0], 'Green', [0 1], 'Blue', [0 0], 'White', [1 1]))}, 'takes 1 x 8 finite reals'
    {'Attributes', struct('framesPerSecond', 3e9)}, 'attribute ''framesPerSecond'': a real scalar that is a fraction of a 32-bit numerator and denominator; got 3000000000'
    {'Attributes', struct('framesPerSecond', 1e-10)}, 'that is a fraction of a 32-bit numerator and denominator; got 1e-10'
    {'Attributes', struct('framesPerSecond', 1e300)}, 'got 1.0000000000000001e+300'
    {'Attributes', struct('framesPerSecond', struct('Numerator', 1, 'Denominator', 0))}, 'attribute ''framesPerSecond'' takes [numerator denominator]'
    {'Attributes', struct('keyCode', struct('PerfsPerCount', 500))}, 'attribute ''keyCode'': field PerfsPerCount takes a whole number from 20 to 120; got 500'
    {'Attributes', struct('timeCode', struct('Frame', 30))}, 'field Frame takes a whole number from 0 to 29; got 30'
    {'Attributes', struct('timeCode', struct('UserData', -1))}, 'field UserData takes a whole number from 0 to 4294967295; got -1'
    {'Attributes', setfield(struct(), char(0), 1)}, 'field 1 has an empty name (or one that starts with a NUL)'
    {'Attributes', setfield(setfield(struct('b', 1), ['a' char(0) 'x'], 1), ['a' char(0) 'y'], 2)}, 'fields 2 and 3 both name attribute ''a'' (a name ends at its first NUL)'
    {'Attributes', struct(repmat('n', 1, 256), 1)}, ['attribute ''' repmat('n', 1, 60) '...'' has a name of 256 bytes; OpenEXR''s names hold at most 255']
    {'Attributes', struct('note', struct('Type', 'vendor', 'Bytes', 'abc'))}, 'attribute ''note'' takes text, a cell array of text'
    {'AttributeNames', {'a b'}}, 'option ''AttributeNames'' names the fields of ''Attributes'', which is not given'
    {'Attributes', struct('a', 1, 'b', 2), 'AttributeNames', {'a b'}}, 'option ''AttributeNames'' takes a cell of 2 texts, one a field of ''Attributes'' in their order'
    {'Attributes', struct('a', 1), 'AttributeNames', 'a b'}, 'takes a cell of 1 text, one a field of ''Attributes'' in their order, as halfinfo''s AttributeNames; got ''a b'''
    {'Attributes', struct('a', 1, 'b', 2), 'AttributeNames', {'x', 5}}, 'option ''AttributeNames'': element 2 takes text, the name of field ''b'' of ''Attributes''; got 5'
    {'Attributes', struct('a', 1), 'AttributeNames', {['a' char(0) 'b']}}, 'element 1 takes text, the name of field ''a'' of ''Attributes''; got text with a NUL character at position 2'
    {'Attributes', struct('a', 1, 'b', 2), 'AttributeNames', {'x', ''}}, 'option ''AttributeNames'': element 2 is empty; an attribute needs a name'
    {'Attributes', struct('a', 1, 'b', 2, 'c', 3), 'AttributeNames', {'a b', 'a_b', 'a b'}}, 'option ''AttributeNames'': elements 1 and 3 both name attribute ''a b''; give each attribute its own name'
    {'Attributes', struct('a', 1), 'AttributeNames', {repmat('n', 1, 256)}}, ['option ''AttributeNames'': attribute ''' repmat('n', 1, 60) '...'' has a name of 256 bytes; OpenEXR''s names hold at most 255']
    {'Attributes', struct('a', 1), 'AttributeNames', {'compression'}}, 'attribute ''compression'' belongs to the file''s layout; use the ''Compression'' option'
    {'Attributes', struct('owner', 'me'), 'AttributeNames', {'expTime'}}, 'attribute ''expTime'' takes a real scalar'
    {'Attributes', struct('level', 45), 'AttributeNames', {'dwaCompressionLevel'}, 'Compression', 'dwaa', 'CompressionLevel', 45}, 'the attribute dwaCompressionLevel both set the DWA level'
  };
  expect_refused(@(name, varargin) halfsave(img, name, varargin{:}), calls, 'bad options');
  halfsave(img, 'x.exr', 'Compression', 'zip', 'Alpha', img, 'Attributes', struct('owner', 'me'));
  expect_same(halfload('x.exr'), cat(3, img, img, img), 'after bad options');
end

function widest_rows()
  % A chunk of scan lines must stay below 2 GB: 6 bytes a pixel, 8 with A.
  limits = {'piz', false, 32 * 6; 'dwab', false, 256 * 6; 'dwab', true, 256 * 8; 'zip', true, 16 * 8};
  for k = 1:rows(limits)
    widest = floor((2^31 - 1) / limits{k, 3});
    img = ones(1, widest + 1, 'single');
    options = {'Compression', limits{k, 1}};
    if limits{k, 2}
      options = [options, {'Alpha', img}];
    end
    expect_error(@() halfsave(img, 'w.exr', options{:}), 'halfsave:tooLarge', sprintf('at most %d pixels', widest));
    expect_files_here({}, sprintf('%s too wide', limits{k, 1}));
  end
end

function largest_attributes()
  % OpenEXR stores an attribute's size in 32 bits. A list of 2048 texts of
  % 1 MB (one text, shared by the host) takes 2048 * (4 + 2^20) bytes; the
  % 2 GB text is refused with 2 GB of address space to spare, less than a
  % copy of it needs.
  text = repmat('a', 1, 2^20);
  list = repmat({text}, 1, 2048);
  for name = {'multiView', 'takes'}
    expect_error(@() halfsave(ones(2), 'l.exr', 'Attributes', struct(name{1}, {list})), 'halfsave:tooLarge', ...
                 sprintf('attribute ''%s'' takes 2147491840 bytes; OpenEXR stores at most 2147483647', name{1}));
  end
  clear list;
  whole = repmat('a', 1, 2^31);
  for name = {'comments', 'note'}
    expect_error(@() with_2gb_more(@() halfsave(ones(2), 'c.exr', 'Attributes', struct(name{1}, whole))), ...
                 'halfsave:tooLarge', sprintf('attribute ''%s'' takes 2147483648 bytes', name{1}));
  end
  % The part's name is a string attribute too.
  expect_error(@() with_2gb_more(@() halfsave(ones(2), 'c.exr', 'PartName', whole)), 'halfsave:badArguments', ...
               'option ''PartName'' takes a part name as text of less than 2 GB');
  expect_files_here({}, 'attributes too large');
end

function stored_bytes()
  % struct('Type', t, 'Bytes', b) under a name of no standard attribute:
  % bytes of the type's form (true) are written as given and read by
  % halfload, halfinfo, exrheader and OpenImageIO; others (false: a size
  % not the type's, a value beyond its range, a list without its end) are
  % refused, naming the attribute and its type, by the library's reader of
  % the type or by what OpenEXR's readers make of a file that holds them.
  i32 = @(x) typecast(int32(x), 'uint8');
  u32 = @(x) typecast(uint32(x), 'uint8');
  f32 = @(x) typecast(single(x), 'uint8');
  f64 = @(x) typecast(double(x), 'uint8');
  channel = [uint8('A') 0 i32(1) uint8([0 0 0 0]) i32([1 1])];  % half, sampling 1 x 1
  table = {
    'box2i', i32([1 2 3 4]), true
    'box2i', uint8(1:3), false
    'box2i', i32(1:5), false
    'box2f', uint8(1:15), false
    'int', i32(-7), true
    'int', uint8([1 2]), false
    'float', uint8([]), false
    'double', f32(1), false
    'v2i', uint8(1:4), false
    'v2f', f32([1 2]), true
    'v2d', f64(1), false
    'v3i', i32([1 2]), false
    'v3f', f32(1:4), false
    'v3d', f64([1 2]), false
    'compression', uint8(3), true
    'compression', uint8(200), false
    'compression', uint8([1 1]), false
    'lineOrder', uint8(7), false
    'envmap', uint8(9), false
    'tiledesc', [i32([8 8]) uint8(0)], true
    'tiledesc', uint8(1:5), false
    'tiledesc', [i32([8 8]) uint8(7)], false
    'chlist', [channel 0], true
    'chlist', uint8([65 0 1]), false
    'chlist', channel, false
    'chlist', [channel(1:2) i32(9) channel(7:end) 0], false
    'chlist', [channel(1:14) i32(0) 0], false
    'chromaticities', f32(1:4), false
    'rational', [i32(24) u32(1)], true
    'rational', i32(24), false
    'keycode', i32([1 2 3 4 5 6 20]), true
    'keycode', i32(1:6), false
    'keycode', i32([100 2 3 4 5 6 20]), false
    'timecode', u32(1), false
    'm33f', f32(1:8), false
    'm44d', f64(1:15), false
    'preview', [u32([1 1]) uint8(1:4)], true
    'preview', [u32([2 2]) uint8(1:4)], false
    'preview', u32([0 0]), false
    'floatvector', f32(1:3), true
    'floatvector', uint8(1:6), false
    'string', uint8([0 1 2 255]), true
    'stringvector', [i32(3) uint8('abc') i32(1) uint8('x')], true
    'stringvector', [i32(10) uint8('abc')], false
    'stringvector', [i32(-1) uint8('abc')], false
    'deepImageState', uint8([1 1]), false
    'vendor', uint8(1:7), true
  };
  for k = 1:rows(table)
    [type, bytes, good] = table{k, :};
    value = struct('x', struct('Type', type, 'Bytes', bytes));
    what = sprintf('%s %s', type, mat2str(bytes));
    if good
      halfsave(ones(2), 'b.exr', 'Attributes', value);
      header = expect_read_by_others('b.exr');
      if isempty(strfind(header, ['x (type ' type ')']))
        error('%s: exrheader lacks the attribute: %s', what, header);
      end
      expect_same(halfload('b.exr'), ones(2, 2, 3), what);
      halfinfo('b.exr');
      delete('b.exr');
    else
      err = expect_error(@() halfsave(ones(2), 'b.exr', 'Attributes', value), 'halfsave:badArguments', ...
                         'option ''Attributes'': attribute ''x'':');
      if isempty(strfind(err.message, type))
        error('%s: the refusal does not name the type: %s', what, err.message);
      end
      expect_files_here({}, what);
    end
  end
end
