function cases = made_levels_cases(datadir)
  % halfsave's levels made from one array, judged by OpenEXR's own
  % exrmaketiled (Debian's openexr package) on the same full resolution:
  % every level of each mode and rounding, each channel type, read back
  % with halfload(f, 'Level', ...), every sample within one step of the
  % channel's type of exrmaketiled's.
  cases = {
    'mip and rip levels of one array are exrmaketiled''s, each rounding, odd and thin shapes', @shapes_and_modes
    'half, float and uint channels and alpha are each filtered at their own precision', @channel_types
    'one array saves the full resolution as given; a cell of levels is written as given', @as_given
    'a full resolution that does not fit is refused naming img, and leaves no file', @refusals
  };
end

function name = tool(mode, rounding, tiles, in, out)
  % exrmaketiled's levels of IN in OUT: MODE 'mipmap' or 'ripmap', ROUNDING
  % 'down' or 'up', tiles [x y].
  flags = struct('mipmap', '-m', 'ripmap', '-r', 'down', '-d', 'up', '-u');
  command = sprintf('exrmaketiled %s %s -t %d %d %s %s', flags.(mode), flags.(rounding), tiles(1), tiles(2), in, out);
  [status, text] = system(command);
  if status ~= 0
    error('%s failed: %s', command, text);
  end
  name = out;
end

function steps = apart(got, want, type)
  % How many steps of TYPE ('half', 'float' or 'uint') GOT lies from WANT,
  % sample by sample; NaN where both are NaN counts as 0, Inf as 0 where
  % both are the same Inf.
  d = abs(got - want);
  d(got == want | (isnan(got) & isnan(want))) = 0;
  switch type
    case 'half'
      step = 2 .^ (max(floor(log2(abs(want))), -14) - 10);
    case 'float'
      step = 2 .^ (max(floor(log2(abs(want))), -126) - 23);
    otherwise
      step = ones(size(want));
  end
  step(~isfinite(step) | step == 0) = 2^-24;
  steps = d ./ step;
end

function compare_levels(ours, reference, channels, types, what)
  % Every level of OURS and REFERENCE, channels by name at their own
  % precision and colour as the library's tiled interface reads it.
  a = halfinfo(ours);
  b = halfinfo(reference);
  expect_equal(a.Tiles.Levels, b.Tiles.Levels, [what ': level counts']);
  rip = strcmp(b.Tiles.Mode, 'ripmap');
  for kx = 1:b.Tiles.Levels(1)
    for ky = 1:b.Tiles.Levels(2)
      if ~rip && kx ~= ky
        continue;
      end
      level = sprintf('%s, level [%d %d]', what, kx, ky);
      for c = 1:numel(channels)
        got = halfload(ours, 'Channels', channels{c}, 'Level', [kx ky]);
        want = halfload(reference, 'Channels', channels{c}, 'Level', [kx ky]);
        expect_equal(size(got), size(want), [level ' ' channels{c} ': size']);
        worst = max([0; reshape(apart(got, want, types{c}), [], 1)]);
        if worst > 1
          error('%s %s: a sample lies %g steps of %s from exrmaketiled''s', level, channels{c}, worst, types{c});
        end
      end
    end
  end
end

function shapes_and_modes()
  rand('seed', 7);
  % height x width: odd, square powers of two, thin both ways, a pixel
  shapes = {[37 53], [64 64], [1 9], [40 3], [1 1]};
  for s = 1:numel(shapes)
    img = rand([shapes{s} 3]) * 4 - 1;
    halfsave(img, 'full.exr');
    for mode = {'mipmap', 'ripmap'}
      for rounding = {'down', 'up'}
        tiles = [16 8];
        what = sprintf('%s %s of %s', mode{1}, rounding{1}, mat2str(shapes{s}));
        reference = tool(mode{1}, rounding{1}, tiles, 'full.exr', 'reference.exr');
        halfsave(img, 'ours.exr', 'Tiles', struct('XSize', tiles(1), 'YSize', tiles(2), 'Mode', mode{1}, ...
                                                  'Rounding', rounding{1}));
        compare_levels('ours.exr', reference, {'R', 'G', 'B'}, {'half', 'half', 'half'}, what);
        % The tiled colour read of every level, as the RGBA interface reads them.
        info = halfinfo(reference);
        for k = 1:min(info.Tiles.Levels)
          expect_same(halfload('ours.exr', 'Level', k), halfload(reference, 'Level', k), sprintf('%s colour %d', what, k));
        end
      end
    end
  end
end

function channel_types()
  rand('seed', 8);
  height = 29;
  width = 45;
  names = {'A', 'B', 'G', 'R', 'Z', 'id'};
  types = {'half', 'half', 'half', 'half', 'float', 'uint'};
  planes = cat(3, rand(height, width), rand(height, width, 3) * 8, 1e5 * rand(height, width) + 1e-3, ...
               floor(rand(height, width) * 2^32));
  planes(3, 4, 5) = 1e-42;                % a float subnormal
  planes(5, 6, 4) = 7e4;                  % beyond half: Inf in the file, and in the levels around it
  planes(1:2, 1:3, 6) = 4294967295;       % uint at its largest
  lastwarn('', '');
  halfsave(planes, 'full.exr', 'Channels', names, 'PixelType', types);
  for mode = {'mipmap', 'ripmap'}
    for rounding = {'down', 'up'}
      what = sprintf('%s %s', mode{1}, rounding{1});
      reference = tool(mode{1}, rounding{1}, [8 8], 'full.exr', 'reference.exr');
      tiles = struct('XSize', 8, 'YSize', 8, 'Mode', mode{1}, 'Rounding', rounding{1});
      halfsave(planes, 'ours.exr', 'Channels', names, 'PixelType', types, 'Tiles', tiles);
      compare_levels('ours.exr', reference, names, types, what);
      % Singles give the same file; alpha by 'Alpha' the same levels of A.
      halfsave(single(planes(:, :, 1:5)), 'singles.exr', 'Channels', names(1:5), 'PixelType', types(1:5), ...
               'Tiles', tiles);
      compare_levels('singles.exr', reference, names(1:5), types(1:5), [what ' from singles']);
      halfsave(planes(:, :, [4 3 2]), 'alpha.exr', 'Alpha', planes(:, :, 1), 'Tiles', tiles);
      compare_levels('alpha.exr', reference, names(1:4), types(1:4), [what ' with Alpha']);
    end
  end
  % A gray image is R = G = B at every level.
  halfsave(planes(:, :, 2), 'gray.exr', 'Tiles', struct('XSize', 8, 'YSize', 8, 'Mode', 'ripmap'));
  halfsave(repmat(planes(:, :, 2), [1 1 3]), 'colour.exr', 'Tiles', struct('XSize', 8, 'YSize', 8, 'Mode', 'ripmap'));
  compare_levels('gray.exr', 'colour.exr', {'R', 'G', 'B'}, {'half', 'half', 'half'}, 'gray');
end

function as_given()
  img = reshape(0:(12 * 20 * 3 - 1), 12, 20, 3) / 64;
  tiles = struct('XSize', 4, 'YSize', 4, 'Mode', 'mipmap');
  halfsave(img, 'made.exr', 'Tiles', tiles);
  expect_same(halfload('made.exr', 'Level', 1), img, 'the full resolution');
  % A cell holds every level as it is, filtered by no one.
  levels = {img, 7 * ones(6, 10, 3), ones(3, 5, 3), 2 * ones(1, 2, 3), 3 * ones(1, 1, 3)};
  halfsave(levels, 'given.exr', 'Tiles', tiles);
  for k = 1:numel(levels)
    expect_same(halfload('given.exr', 'Level', k), levels{k}, sprintf('given level %d', k));
  end
  % halfinfo's Tiles of a mip-mapped part, Levels included, saves it back
  % in one call.
  info = halfinfo('made.exr');
  halfsave(halfload('made.exr'), 'again.exr', 'Tiles', info.Tiles);
  expect_same(file_bytes('again.exr'), file_bytes('made.exr'), 'one call from halfinfo''s Tiles');
end

function refusals()
  tiles = struct('XSize', 4, 'YSize', 4, 'Mode', 'ripmap', 'Levels', [3 3]);
  wrong = setfield(tiles, 'Levels', [3 2]);
  calls = {
    {ones(4, 6) * 0.5, 'Channels', 'id', 'PixelType', 'uint', 'Tiles', tiles}, 'its sample at row 1, column 1 of img is 0.5'
    {ones(4, 6), 'Channels', 'Y', 'Tiles', wrong}, '''Tiles'' gives Levels [3 2], and Mode ''ripmap'' on 6 x 4 pixels (W x H) has [3 3]'
    {ones(4, 6), 'Channels', 'Y', 'Tiles', tiles, 'DataWindow', [0 0 6 3]}, '''DataWindow'' [0 0 6 3] is 4 x 7 pixels'
  };
  % and one array of a mip map is fine where a cell would be refused
  halfsave(ones(4, 6), 'fine.exr', 'Channels', 'Y', 'Tiles', tiles);
  delete('fine.exr');
  expect_refused(@(name, img, varargin) halfsave(img, name, varargin{:}), calls, 'full resolutions that do not fit');
end
