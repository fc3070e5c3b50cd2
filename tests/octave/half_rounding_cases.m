function cases = half_rounding_cases(datadir)
  % What the colour read rounds to half, and what it must not: float and
  % uint colour read as OpenEXR's RGBA interface reads it, with one warning
  % a call that counts the samples rounding changed (counted here by a
  % rounding of its own); every half bit pattern, signaling NaNs included,
  % loaded as the library converts it and saved back bit for bit. DATADIR
  % holds the render fixtures (make_render_fixtures.sh): wide.exr, a part
  % of each colour route in float or uint, and all_halves.exr.
  cases = {
    'float and uint colour is the RGBA interface''s, with one warning counting what rounding changed', ...
        @() wide_colour(datadir)
    'a region counts its own samples; the call the warning gives reads them exactly', @() region_and_call(datadir)
    'half parts and channels by name warn of nothing', @() no_warning(datadir)
    'chunks the file lacks are not counted', @() missing_chunks(datadir)
    'the warning can be silenced or made an error; imread passes it on', @() warning_states(datadir)
    'every half loads as the library converts it, as single and double, NaN payloads included', ...
        @() every_half_loads(datadir)
    'every half saves back to itself from doubles and singles, by name and as colour', @() every_half_saves(datadir)
  };
end

function h = half_round(x)
  % X rounded to half as the linked OpenEXR's RGBA interface rounds a
  % float: to nearest even at 11 significant bits (subnormals in steps of
  % 2^-24), and beyond the largest half to +-Inf, which 3.1 and 3.2 make of
  % every float beyond 65504 and 3.3 on of those that round beyond it (from
  % 65520); NaN and +-Inf stay. (A deep composite is rounded to the nearest
  % on every release, which differs from 3.1's only between 65504 and
  % 65520, where the deep fixtures have no sample.)
  h = x;
  a = abs(x);
  k = isfinite(x) & a > 0;
  [~, e] = log2(a(k));  % a = f * 2^e, 0.5 <= f < 1
  step = 2 .^ (max(e - 1, -14) - 10);
  r = a(k) ./ step;
  f = floor(r);
  d = r - f;
  v = (f + (d > 0.5 | (d == 0.5 & mod(f, 2) == 1))) .* step;
  if openexr_at_least('3.3')
    v(v > 65504) = Inf;
  else
    v(a(k) > 65504) = Inf;
  end
  h(k) = sign(x(k)) .* v;
end

function n = changed(x)
  % How many samples of X rounding to half changes; a NaN stays a NaN.
  n = nnz(x ~= half_round(x) & ~isnan(x));
end

function [img, alpha, id, msg] = load_noting(varargin)
  % halfload's outputs and the warning it gave, if any (a warning that is
  % off leaves lastwarn alone, so it is left on).
  lastwarn('', '');
  [img, alpha] = halfload(varargin{:});
  [msg, id] = lastwarn();
end

function count = warned_count(msg)
  count = sscanf(msg, 'halfload: %d sample');
end

function wide_colour(datadir)
  file = fullfile(datadir, 'wide.exr');
  % part, the channels it rounds (as the warning names them), whether they
  % are sampled every 2 x 2 pixels (RY, BY)
  parts = {
    1, {'R', 'G', 'B', 'A'}, [0 0 0 0]
    2, {'R', 'B'}, [0 0]
    3, {'R', 'G', 'B'}, [0 0 0]
    4, {'Y'}, 0
    5, {'Y', 'RY', 'BY'}, [0 0 0]
    6, {'Y', 'RY', 'BY', 'A'}, [0 1 1 0]
    7, {'R', 'G', 'B', 'A'}, [0 0 0 0]
    8, {'R', 'G', 'B', 'A'}, [0 0 0 0]
  };
  for k = 1:size(parts, 1)
    p = parts{k, 1};
    what = sprintf('part %d', p);
    [img, alpha, id, msg] = load_noting(file, 'Part', p);
    reference = sprintf('%s.%d.exr.default.rgba', fullfile(datadir, 'wide'), p);
    if exist(reference, 'file')
      [want, want_alpha] = read_reference(reference);
      expect_same(img, want, what);
      expect_same(alpha, want_alpha, [what ', alpha']);
    else
      % Chroma at full resolution and deep tiles, which the interface
      % refuses: the same part stored in half, as its rounding makes it
      % (the deep composite at float precision, by name).
      exact = halfload(file, 'Part', p, 'Channels', parts{k, 2});
      halfsave(half_round(exact), 'halves.exr', 'Channels', parts{k, 2});
      expect_same(img, halfload('halves.exr'), what);
    end
    expect_equal(id, 'halfload:rounded', [what ': warning']);
    exact = halfload(file, 'Part', p, 'Channels', parts{k, 2});
    want_count = 0;
    for c = 1:numel(parts{k, 2})
      plane = exact(:, :, c);
      if parts{k, 3}(c)
        plane = plane(1:2:end, 1:2:end);  % one sample a 2 x 2 block
      end
      want_count = want_count + changed(plane);
    end
    expect_equal(warned_count(msg), want_count, [what ': samples counted']);
    if want_count == 0
      error('%s: the fixture has nothing that rounding changes', what);
    end
    names = sprintf('''%s'', ', parts{k, 2}{:});
    if isempty(strfind(msg, names(1:end - 2)))
      error('%s: the warning does not name %s: %s', what, names(1:end - 2), msg);
    end
  end
end

function region_and_call(datadir)
  file = fullfile(datadir, 'wide.exr');
  % Part 1's window is [1 2 12 9]; a box of part of it and beyond it, of
  % a tiled part and of the 2 x 2 chroma (whose odd rows hold no chroma).
  boxes = {1, [3 4 7 12], {'R', 'G', 'B', 'A'}, [0 0 0 0]
           2, [-1 1 9 5], {'R', 'B'}, [0 0]
           6, [3 2 10 9], {'Y', 'RY', 'BY', 'A'}, [0 1 1 0]};
  for k = 1:size(boxes, 1)
    [p, box, names, sampled] = boxes{k, :};
    what = sprintf('part %d, region %s', p, mat2str(box));
    [img, ~, id, msg] = load_noting(file, 'Part', p, 'Region', box);
    expect_equal(id, 'halfload:rounded', what);
    exact = halfload(file, 'Part', p, 'Channels', names, 'Region', box);
    info = halfinfo(file);
    window = info(p).DataWindow;
    % Only the box's pixels inside the data window are the file's.
    inside = false(size(exact, 1), size(exact, 2));
    rows = (box(2):box(4)) >= window(2) & (box(2):box(4)) <= window(4);
    columns = (box(1):box(3)) >= window(1) & (box(1):box(3)) <= window(3);
    inside(rows, columns) = true;
    want_count = 0;
    for c = 1:numel(names)
      plane = exact(:, :, c);
      keep = inside;
      if sampled(c)
        % A sample a 2 x 2 block, on the even rows and columns.
        keep = keep & mod((box(2):box(4))', 2) == 0 & mod(box(1):box(3), 2) == 0;
      end
      want_count = want_count + changed(plane(keep));
    end
    expect_equal(warned_count(msg), want_count, [what ': samples counted']);
  end
  % The call the warning gives reads every sample exactly, and warns of
  % nothing.
  [~, ~, ~, msg] = load_noting(file, 'Part', 1);
  call = regexp(msg, 'exactly with (halfload\(name, .*\)) \(warning', 'tokens', 'once');
  name = file;
  lastwarn('', '');
  exact = eval(call{1});
  [~, id] = lastwarn();
  expect_equal(id, '', 'the call of the warning');
  expect_equal(size(exact, 3), 4, 'the channels of the call');
  if ~any(isinf(halfload(file, 'Part', 1)(:)) & isfinite(reshape(exact(:, :, 1:3), [], 1)))
    error('the colour read lost no finite sample to Inf');
  end
end

function no_warning(datadir)
  lastwarn('', '');
  halfload(fullfile(datadir, 'render_parts.exr'));
  halfload(fullfile(datadir, 'render_parts.exr'), 'Part', 'luma');
  halfload(fullfile(datadir, 'all_halves.exr'));
  halfload(fullfile(datadir, 'deep.exr'));
  halfload(fullfile(datadir, 'wide.exr'), 'Part', 1, 'Channels', {'R', 'G', 'B', 'A'});
  halfload(fullfile(datadir, 'wide.exr'), 'Part', 3, 'Channels', 'R', 'Class', 'uint32');
  % Part 2's G is half: alone in the colour read's way, nothing to say.
  [~, id] = lastwarn();
  expect_equal(id, '', 'warnings of half parts and channels by name');
  % Alpha rounded but not returned: no word of it.
  halfsave(ones(3, 4, 4) / 3, 'alpha.exr', 'Channels', {'R', 'G', 'B', 'A'}, ...
           'PixelType', {'half', 'half', 'half', 'float'});
  lastwarn('', '');
  img = halfload('alpha.exr');
  [~, id] = lastwarn();
  expect_equal(id, '', 'a float alpha not asked for');
  [~, ~, id, msg] = load_noting('alpha.exr');
  expect_equal(id, 'halfload:rounded', 'a float alpha asked for');
  expect_equal(warned_count(msg), 12, 'the float alpha''s samples');
end

function warning_states(datadir)
  file = fullfile(datadir, 'wide.exr');
  state = warning();
  restore = onCleanup(@() warning(state));
  warning('off', 'halfload:rounded');
  lastwarn('', '');
  halfload(file);
  [~, id] = lastwarn();
  expect_equal(id, '', 'a silenced warning');
  warning('error', 'halfload:rounded');
  expect_error(@() halfload(file), 'halfload:rounded', 'changed as the colour read rounded');
  warning('on', 'halfload:rounded');
  % imread's reader is halfload, whose warning reaches the caller.
  halfexr_register();
  registered = onCleanup(@() halfexr_register('remove'));
  lastwarn('', '');
  img = imread(file);
  [~, id] = lastwarn();
  expect_equal(id, 'halfload:rounded', 'imread''s warning');
  expect_same(img, halfload(file), 'imread');
  lastwarn('', '');
  [img, ~, alpha] = imread(file);
  [~, id] = lastwarn();
  expect_equal(id, 'halfload:rounded', 'imread''s warning with alpha');
end

function [single_bits, double_bits] = library_conversion(patterns)
  % Each half bit pattern as Imath's table converts it to single, and that
  % single widened to double, built from the bits: the sign, the exponent
  % rebiased, the payload of a NaN in place, whether it signals or not.
  patterns = uint32(patterns(:));
  s = bitshift(patterns, -15);
  e = bitand(bitshift(patterns, -10), 31);
  m = bitand(patterns, 1023);
  value = double(m) * 2^-24;                          % zeros and subnormals
  normal = e > 0 & e < 31;
  value(normal) = (1024 + double(m(normal))) .* 2 .^ (double(e(normal)) - 25);
  value(s == 1) = -value(s == 1);
  single_bits = typecast(single(value), 'uint32');
  double_bits = typecast(value, 'uint64');
  special = e == 31;
  single_bits(special) = bitor(bitor(bitshift(s(special), 31), uint32(hex2dec('7F800000'))), bitshift(m(special), 13));
  double_bits(special) = bitor(bitor(bitshift(uint64(s(special)), 63), uint64(hex2dec('7FF0000000000000'))), ...
                               bitshift(uint64(m(special)), 42));
  zero = e == 0 & m == 0 & s == 1;
  single_bits(zero) = uint32(hex2dec('80000000'));
  double_bits(zero) = bitshift(uint64(1), 63);
end

function patterns = file_patterns(shift)
  % The bit patterns of all_halves.exr's channel shifted by SHIFT, as the
  % 256 x 256 array halfload gives: row y holds 256 y to 256 y + 255.
  patterns = mod(reshape(0:65535, 256, 256)' + shift, 65536);
end

function every_half_loads(datadir)
  file = fullfile(datadir, 'all_halves.exr');
  [want_single, want_double] = library_conversion(file_patterns(0));
  if nnz(bitand(want_single, uint32(hex2dec('7FC00000'))) == uint32(hex2dec('7F800000')) & ...
         bitand(want_single, uint32(hex2dec('3FFFFF'))) ~= 0) ~= 2 * 511
    error('the expected singles lack the 1022 signaling NaNs');
  end
  singles = halfload(file, 'Channels', 'H', 'Class', 'single');
  doubles = halfload(file, 'Channels', 'H');
  expect_equal(typecast(singles(:), 'uint32'), want_single, 'by name as single');
  expect_equal(typecast(doubles(:), 'uint64'), want_double, 'by name as double');
  for c = {'double', 'single'}
    img = halfload(file, 'Class', c{1});
    shifts = [0 1 257];
    for k = 1:3
      [want_single, want_double] = library_conversion(file_patterns(shifts(k)));
      plane = img(:, :, k);
      if strcmp(c{1}, 'single')
        expect_equal(typecast(plane(:), 'uint32'), want_single, sprintf('colour plane %d as single', k));
      else
        expect_equal(typecast(plane(:), 'uint64'), want_double, sprintf('colour plane %d as double', k));
      end
    end
  end
  % With threads and in pieces of a region: the same bits.
  part = halfload(file, 'Channels', 'H', 'Class', 'single', 'Region', [5 3 200 250], 'Threads', 4);
  expect_equal(typecast(reshape(part, [], 1), 'uint32'), ...
               typecast(reshape(singles(4:251, 6:201), [], 1), 'uint32'), 'a region with threads');
  colour = halfload(file, 'Region', [5 3 200 250], 'Threads', 4);
  whole = halfload(file);
  expect_equal(typecast(colour(:), 'uint64'), typecast(reshape(whole(4:251, 6:201, :), [], 1), 'uint64'), ...
               'a colour region with threads');
end

function every_half_saves(datadir)
  file = fullfile(datadir, 'all_halves.exr');
  want = library_conversion(file_patterns(0));
  colour = [library_conversion(file_patterns(0)); library_conversion(file_patterns(1)); ...
            library_conversion(file_patterns(257))];
  for c = {'double', 'single'}
    plane = halfload(file, 'Channels', 'H', 'Class', c{1});
    halfsave(plane, 'by_name.exr', 'Channels', {'H'});
    back = halfload('by_name.exr', 'Channels', 'H', 'Class', 'single');
    expect_equal(typecast(back(:), 'uint32'), want, ['by name from ' c{1}]);
    halfsave(plane, 'tiled.exr', 'Channels', {'H'}, 'Tiles', [64 32], 'Threads', 4);
    back = halfload('tiled.exr', 'Channels', 'H', 'Class', 'single');
    expect_equal(typecast(back(:), 'uint32'), want, ['tiled from ' c{1}]);
    img = halfload(file, 'Class', c{1});
    halfsave(img, 'colour.exr');
    back = halfload('colour.exr', 'Class', 'single');
    expect_equal(typecast(back(:), 'uint32'), colour, ['colour from ' c{1}]);
    % The plane as alpha, and each colour plane alone, as gray.
    halfsave(img, 'alpha.exr', 'Alpha', plane);
    [~, alpha] = halfload('alpha.exr', 'Class', 'single');
    expect_equal(typecast(alpha(:), 'uint32'), want, ['alpha from ' c{1}]);
    halfsave(plane, 'gray.exr');
    back = halfload('gray.exr', 'Class', 'single');
    expect_equal(typecast(reshape(back(:, :, 2), [], 1), 'uint32'), want, ['gray from ' c{1}]);
  end
  % An alpha of the other class than the image converts bit for bit too.
  halfsave(halfload(file, 'Class', 'single'), 'mixed.exr', 'Alpha', halfload(file, 'Channels', 'H'));
  [~, alpha] = halfload('mixed.exr', 'Class', 'single');
  expect_equal(typecast(alpha(:), 'uint32'), want, 'a double alpha beside a single image');
end

function missing_chunks(datadir)
  % wide.exr's float parts of scan lines and of tiles, each with every
  % third chunk gone (make_incomplete_files.py): the colour read counts
  % only what the copy holds, which its channels read by name give, the
  % chunks it lacks as NaN, which rounding leaves.
  tool = fullfile(fileparts(fileparts(mfilename('fullpath'))), 'tools', 'make_incomplete_files.py');
  parts = {1, {'R', 'G', 'B', 'A'}; 2, {'R', 'B'}};
  for k = 1:size(parts, 1)
    [p, names] = parts{k, :};
    source = sprintf('wide_%d.exr', p);
    exact = halfload(fullfile(datadir, 'wide.exr'), 'Part', p, 'Channels', names);
    info = halfinfo(fullfile(datadir, 'wide.exr'));
    tiles = info(p).Tiles;
    if isempty(tiles)
      halfsave(exact, source, 'Channels', names, 'PixelType', 'float', 'Compression', 'none');
    else
      halfsave(exact, source, 'Channels', names, 'PixelType', 'float', 'Tiles', [tiles.XSize tiles.YSize]);
    end
    [status, out] = system(sprintf('/usr/bin/python3 "%s" copies "%s"', tool, source));
    if status ~= 0
      error('make_incomplete_files.py: %s', out);
    end
    copy = fullfile('copies', strrep(source, '.exr', '.holed.exr'));
    state = warning('off', 'halfload:incomplete');
    restore = onCleanup(@() warning(state));
    [~, ~, id, msg] = load_noting(copy, 'Missing', NaN);
    expect_equal(id, 'halfload:rounded', sprintf('part %d with chunks missing', p));
    held = halfload(copy, 'Channels', names, 'Missing', NaN);
    if ~any(isnan(held(:)) & ~isnan(exact(:)))
      error('part %d: the copy lacks no chunk', p);
    end
    expect_equal(warned_count(msg), changed(held), sprintf('part %d: samples counted with chunks missing', p));
  end
end
