function cases = incomplete_cases(datadir)
  % Files that a writer left unfinished or a copy cut short, made by
  % tests/tools/make_incomplete_files.py from the renders in DATADIR and from
  % files halfsave writes here, each judged against the whole file's read:
  % with 'Missing' every chunk the copy holds reads as from the whole file
  % and every pixel of a chunk it lacks (as the generator works them out
  % from the headers) holds the fill; without it the copy is refused as
  % incomplete; halfinfo counts the chunks it lacks.
  cases = {
    'each copy reads what it holds as the whole file, the fill elsewhere, at every part and level', @() each_copy(datadir)
    'Missing goes with Layer, Channels, Region, Class and Threads, and takes a value a channel', @() with_options(datadir)
    'a chunk cut short whose leader names another line or claims more bytes is damage', @() lying_leaders(datadir)
    'a part that lacks every chunk reads as the fill alone', @unstarted
    'channels sampled every 2 rows resume after a chunk the file lacks at a row that holds their samples', @() sampled(datadir)
    'Missing takes a real scalar or a row of one value a channel, whole numbers for uint32', @bad_values
    'deep samples with Missing: what the copy holds as the whole file, no samples where it lacks chunks', @() deep_samples(datadir)
  };
end

function out = generator()
  out = fullfile(fileparts(fileparts(mfilename('fullpath'))), 'tools', 'make_incomplete_files.py');
end

% The whole files: renders of every layout, and scan lines of every
% compression as halfsave writes them, 70 rows tall, so that each has
% several chunks.
function sources = whole_files(datadir)
  sources = {};
  for name = {'render_parts', 'part.2', 'part.3', 'part.4', 'mip', 'rip', 'deep'}
    sources{end + 1} = fullfile(datadir, [name{1} '.exr']);
  end
  img = reshape(mod((1:(70 * 37 * 3)) * 0.0137, 3), 70, 37, 3);
  alpha = reshape(mod((1:(70 * 37)) * 0.011, 1), 70, 37);
  for c = {'none', 'rle', 'zips', 'zip', 'piz', 'pxr24', 'b44', 'b44a', 'dwaa', 'dwab'}
    sources{end + 1} = sprintf('lines_%s.exr', c{1});
    halfsave(img, sources{end}, 'Compression', c{1}, 'Alpha', alpha);
  end
end

function make_copies(sources)
  command = sprintf('/usr/bin/python3 "%s" copies', generator());
  for k = 1:numel(sources)
    command = [command ' "' sources{k} '"'];
  end
  [status, out] = system(command);
  if status ~= 0
    error('make_incomplete_files.py: %s', out);
  end
end

% The lines of FILE.missing: part, level x, level y, then the box.
function boxes = missing_boxes(copy)
  boxes = zeros(0, 7);
  text = strtrim(fileread([copy '.missing']));
  if ~isempty(text)
    boxes = reshape(sscanf(text, '%d'), 7, [])';
  end
end

% Every level of a part as halfload's 'Level' takes it, with its numbers
% along x and y; a scan-line part has the one.
function levels = levels_of(part)
  levels = {[1 1]};
  if isempty(part.Tiles)
    return;
  end
  n = part.Tiles.Levels;
  if strcmp(part.Tiles.Mode, 'mipmap')
    levels = arrayfun(@(k) [k k], 1:n(1), 'UniformOutput', false);
  elseif strcmp(part.Tiles.Mode, 'ripmap')
    [kx, ky] = ndgrid(1:n(1), 1:n(2));
    levels = arrayfun(@(x, y) [x y], kx(:)', ky(:)', 'UniformOutput', false);
  end
end

function option = level_option(part, level)
  option = {};
  if ~isempty(part.Tiles) && strcmp(part.Tiles.Mode, 'mipmap')
    option = {'Level', level(1)};
  elseif ~isempty(part.Tiles) && strcmp(part.Tiles.Mode, 'ripmap')
    option = {'Level', level};
  end
end

% The whole file's read with the fill in the boxes the copy lacks, of an
% image whose pixel (1, 1) lies at origin [x y]; fill one value a plane.
function want = expected(whole, boxes, origin, fill)
  want = whole;
  for b = 1:rows(boxes)
    x = max(1, boxes(b, 4) - origin(1) + 1):min(size(whole, 2), boxes(b, 6) - origin(1) + 1);
    y = max(1, boxes(b, 5) - origin(2) + 1):min(size(whole, 1), boxes(b, 7) - origin(2) + 1);
    for p = 1:size(whole, 3)
      want(y, x, p) = fill(p);
    end
  end
end

% GOT against WANT where EXACT holds; elsewhere no fill.
function check_read(got, want, exact, what)
  if ~isequal(size(got), size(want)) || ~strcmp(class(got), class(want))
    error('%s: got %s %s, want %s %s', what, class(got), mat2str(size(got)), class(want), mat2str(size(want)));
  end
  for p = 1:size(want, 3)
    g = got(:, :, p);
    w = want(:, :, p);
    expect_same(g(exact), w(exact), what);
    if any(isnan(g(~exact)))
      error('%s: a row next to a missing chunk holds the fill', what);
    end
  end
end

% Where the read must equal the whole file's: everywhere but the rows of
% 2 x 2 chroma within reach of a missing row (the library's filter of 27
% rows and the desaturation's row either side), which take their chroma
% from what is missing; those are held only to hold no fill.
function exact = chroma_reach(part, boxes, origin, height, width)
  exact = true(height, width);
  if ~any(strcmp({part.Channels.Name}, 'RY')) || part.Channels(strcmp({part.Channels.Name}, 'RY')).YSampling ~= 2
    return;
  end
  missing = false(height, 1);
  for b = 1:rows(boxes)
    y = max(1, boxes(b, 5) - origin(2) + 1 - 14):min(height, boxes(b, 7) - origin(2) + 1 + 14);
    exact(y, :) = false;
    missing(max(1, boxes(b, 5) - origin(2) + 1):min(height, boxes(b, 7) - origin(2) + 1)) = true;
  end
  exact(missing, :) = true;
end

% With NaN: what the copy holds equals the whole file's read, the rest is
% NaN, one warning a call where the part lacks chunks, none where it is
% whole; without: refused as incomplete, naming the count; halfinfo's
% count alike. The unstarted copy lacks every chunk: its lines count them.
function each_copy(datadir)
  sources = whole_files(datadir);
  make_copies(sources);
  checked = 0;
  for s = 1:numel(sources)
    [~, stem] = fileparts(sources{s});
    info = halfinfo(sources{s});
    every = missing_boxes(fullfile('copies', [stem '.unstarted.exr']));
    for kind = {'interrupted', 'unstarted', 'cut', 'holed'}
      copy = fullfile('copies', sprintf('%s.%s.exr', stem, kind{1}));
      boxes = missing_boxes(copy);
      copy_info = halfinfo(copy);
      for p = find(~strcmp({info.Type}, 'deeptile'))
        lacks = sum(boxes(:, 1) == p);
        expect_equal(copy_info(p).MissingChunks, lacks, sprintf('%s part %d: MissingChunks', copy, p));
        options = {'Part', p};
        if ~any(ismember({'R', 'G', 'B', 'Y'}, {info(p).Channels.Name}))
          options = [options, {'Channels', {info(p).Channels.Name}}];
        end
        if lacks > 0
          expect_error(@() halfload(copy, options{:}), 'halfload:incomplete', ...
                       sprintf('lacks %d of the %d chunks', lacks, sum(every(:, 1) == p)));
        else
          quiet_read(copy, options);
        end
        for level = levels_of(info(p))
          read = [options, level_option(info(p), level{1})];
          here = boxes(boxes(:, 1) == p & boxes(:, 2) == level{1}(1) & boxes(:, 3) == level{1}(2), :);
          what = sprintf('%s part %d level %s', copy, p, mat2str(level{1}));
          got = quiet_read(copy, [read, {'Missing', NaN}], lacks, what);
          judge(got, read_planes(sources{s}, read), here, info(p), info(p).DataWindow(1:2), NaN, what);
          checked += 1;
        end
      end
    end
  end
  printf('      %d reads of %d copies judged\n', checked, 4 * numel(sources));
end

% The planes a read gives: colour and alpha, or the channels named.
function planes = read_planes(name, options)
  if any(strcmp(options, 'Channels'))
    planes = halfload(name, options{:});
  else
    [img, alpha] = halfload(name, options{:});
    planes = cat(3, img, alpha);
  end
end

% A read whose warning is caught rather than shown: halfload:incomplete
% with the count where the part lacks LACKS chunks, none where it lacks
% none.
function planes = quiet_read(name, options, lacks, what)
  if nargin < 3
    lacks = 0;
    what = name;
  end
  lastwarn('');
  evalc('planes = read_planes(name, options);');
  [message, id] = lastwarn();
  if lacks > 0 && (~strcmp(id, 'halfload:incomplete') || isempty(strfind(message, sprintf('lacks %d of', lacks))))
    error('%s: warning %s "%s"', what, id, message);
  elseif lacks == 0 && ~isempty(id)
    error('%s: a whole part warns %s "%s"', what, id, message);
  end
end

% GOT against the whole read WHOLE (pixel (1, 1) at ORIGIN) with FILL (one
% value, or one a plane) in the boxes the copy lacks.
function judge(got, whole, boxes, part, origin, fill, what)
  if isscalar(fill)
    fill = repmat(fill, 1, size(whole, 3));
  end
  want = expected(whole, boxes, origin, fill);
  exact = chroma_reach(part, boxes, origin, size(whole, 1), size(whole, 2));
  check_read(got, want, exact, what);
end

% Missing with the other options, on the copies of the renders: each read
% against the same read of the whole file.
function with_options(datadir)
  make_copies({fullfile(datadir, 'render_parts.exr'), fullfile(datadir, 'part.3.exr'), fullfile(datadir, 'rip.exr')});
  parts = halfinfo(fullfile(datadir, 'render_parts.exr'));
  reads = {
    % copy, options, fill, the fill each plane gets
    'render_parts.unstarted', {'Part', 3, 'Layer', 'diffuse'}, NaN, NaN
    'render_parts.unstarted', {'Part', 'rgba_left', 'Channels', {'specular.Y', 'mask.A'}, 'Class', 'single'}, [-1 7], [-1 7]
    'render_parts.cut', {'Part', 4, 'Region', [-3 1 40 9]}, 0, 0
    'render_parts.cut', {'Part', 'luma', 'Threads', 4}, [1 2 3], [1 2 3 0]
    'render_parts.cut', {'Part', 'deep', 'Region', [2 2 9 30]}, [1 2 3 4], [1 2 3 4]
    'render_parts.interrupted', {'Part', 'deep', 'Channels', {'A', 'R'}, 'Threads', 3}, 1e6, 1e6
    'render_parts.interrupted', {'Part', 2, 'Channels', 'Z', 'Class', 'single'}, -Inf, -Inf
    'part.3.cut', {'Layer', 'specular', 'Region', [0 0 20 30]}, NaN, NaN
    'part.3.cut', {'Channels', {'B', 'diffuse.A'}, 'Threads', 'auto'}, [5 6], [5 6]
    'rip.cut', {'Level', [2 1], 'Region', [3 5 14 12], 'Class', 'single'}, NaN, NaN
    'rip.interrupted', {'Level', [1 3], 'Threads', 2}, [0.5 0.25 0.125 1], [0.5 0.25 0.125 1]
  };
  for k = 1:rows(reads)
    copy = fullfile('copies', [reads{k, 1} '.exr']);
    stem = strtok(reads{k, 1}, '.');
    if strcmp(stem, 'part')
      stem = 'part.3';
    end
    source = fullfile(datadir, [stem '.exr']);
    options = reads{k, 2};
    info = halfinfo(source);
    [p, level] = part_and_level(info, options);
    boxes = missing_boxes(copy);
    lacks = sum(boxes(:, 1) == p);
    here = boxes(boxes(:, 1) == p & boxes(:, 2) == level(1) & boxes(:, 3) == level(2), :);
    origin = info(p).DataWindow(1:2);
    at = find(strcmp(options, 'Region'));
    if ~isempty(at)
      origin = options{at + 1}(1:2);
    end
    what = sprintf('%s with %s', copy, strtrim(evalc('disp(options)')));
    got = quiet_read(copy, [options, {'Missing', reads{k, 3}}], lacks, what);
    judge(got, read_planes(source, options), here, info(p), origin, cast(reads{k, 4}, class(got)), what);
  end
end

% The part (counted from 1) and level ([kx ky]) that options read.
function [p, level] = part_and_level(info, options)
  p = 1;
  level = [1 1];
  at = find(strcmp(options, 'Part'));
  if ~isempty(at)
    p = options{at + 1};
    if ischar(p)
      p = find(strcmp({info.Name}, p));
    end
  end
  at = find(strcmp(options, 'Level'));
  if ~isempty(at)
    level = options{at + 1} .* [1 1];
  end
end

% The cut copies with the leader of the chunk cut short changed: refused
% as damaged whether Missing is given or not.
function lying_leaders(datadir)
  make_copies({fullfile(datadir, 'part.4.exr'), fullfile(datadir, 'mip.exr'), fullfile(datadir, 'deep.exr'), ...
               fullfile(datadir, 'part.2.exr')});
  for stem = {'part.4', 'mip', 'deep', 'part.2'}
    options = {};
    if strcmp(stem{1}, 'part.2')
      options = {'Channels', 'Z'};
    end
    for change = {'line', 'size'}
      copy = fullfile('copies', sprintf('%s.cut-lying-%s.exr', stem{1}, change{1}));
      what = {'names another', 'claims'};
      text = what{strcmp(change{1}, {'line', 'size'})};
      expect_error(@() halfload(copy, options{:}), 'halfload:damaged', text);
      expect_error(@() halfload(copy, options{:}, 'Missing', NaN), 'halfload:damaged', text);
    end
  end
end

% A frame of which no chunk was written: nothing is given to the library,
% and a box reads its fill and zeros outside the window.
function unstarted()
  halfsave(ones(40, 9), 'whole.exr', 'Compression', 'zip', 'DataWindow', [100 -20 108 19]);
  make_copies({'whole.exr'});
  copy = fullfile('copies', 'whole.unstarted.exr');
  expect_error(@() halfload(copy), 'halfload:incomplete', 'lacks 3 of the 3 chunks');
  [img, alpha] = quiet_read_pair(copy, {'Missing', [1 2 3 4]});
  expect_same(img, repmat(reshape([1 2 3], 1, 1, 3), 40, 9), 'the colour fill');
  expect_same(alpha, repmat(4, 40, 9), 'the alpha fill');
  expect_same(quiet_read(copy, {'Missing', 2, 'Region', [99 -21 100 -20]}, 3, 'a box'), ...
              cat(3, [0 0; 0 2], [0 0; 0 2], [0 0; 0 2], [0 0; 0 2]), 'a box over the window''s corner');
  info = halfinfo(copy);
  expect_equal(info.MissingChunks, 3, 'MissingChunks');
end

% The luminance-chroma render, RY and BY sampled every 2 rows, one row a
% chunk, every third row left out: by name, an odd row after a missing even
% one takes its chroma from it, so it holds the fill too; as colour, the
% rows that the file holds read (chroma_reach, each_copy).
function sampled(datadir)
  source = fullfile(datadir, 'part.4.exr');
  make_copies({source});
  copy = fullfile('copies', 'part.4.holed.exr');
  boxes = missing_boxes(copy);
  info = halfinfo(source);
  resumed = boxes;
  resumed(:, 7) = boxes(:, 7) + (mod(boxes(:, 7), 2) == 0);   % through the odd row after an even one
  options = {'Channels', {'Y', 'RY', 'A'}};
  got = quiet_read(copy, [options, {'Missing', NaN}], rows(boxes), copy);
  want = expected(halfload(source, options{:}), resumed, info.DataWindow(1:2), NaN(1, 3));
  check_read(got, want, true(size(want, 1), size(want, 2)), [copy ' by name']);
  if ~any(mod(boxes(:, 7), 2) == 0)
    error('no even row is missing: the case tests nothing');
  end
end

% The file lacks its 3 chunks.
function [img, alpha] = quiet_read_pair(name, options)
  planes = quiet_read(name, options, 3, name);
  img = planes(:, :, 1:3);
  alpha = planes(:, :, 4);
end

function bad_values()
  halfsave(ones(2, 3), 'a.exr', 'Channels', {'id'}, 'PixelType', 'uint');
  halfsave(ones(2, 3), 'b.exr');
  calls = {
    {'b.exr', 'Missing', 'x'}, 'option ''Missing'' takes'
    {'b.exr', 'Missing', []}, 'option ''Missing'' takes'
    {'b.exr', 'Missing', [1; 2; 3]}, 'option ''Missing'' takes'
    {'b.exr', 'Missing', 1i}, 'option ''Missing'' takes'
    {'b.exr', 'Missing', {0}}, 'option ''Missing'' takes'
    {'b.exr', 'Missing', [1 2]}, 'one for each of the 3 colour channels'
    {'b.exr', 'Missing', [1 2 3 4 5]}, 'got 5'
    {'a.exr', 'Channels', 'id', 'Missing', [1 2]}, 'one for each of the 1 channels named'
    {'a.exr', 'Channels', 'id', 'Class', 'uint32', 'Missing', NaN}, 'whole numbers from 0 to 4294967295'
    {'a.exr', 'Channels', 'id', 'Class', 'uint32', 'Missing', -1}, 'whole numbers from 0 to 4294967295'
    {'a.exr', 'Channels', 'id', 'Class', 'uint32', 'Missing', 2^32}, 'whole numbers from 0 to 4294967295'
  };
  for k = 1:rows(calls)
    args = calls{k, 1};
    expect_error(@() halfload(args{:}), 'halfload:badArguments', calls{k, 2});
  end
  % A whole file reads as without the option, and warns of nothing.
  expect_same(quiet_read('a.exr', {'Channels', 'id', 'Class', 'uint32', 'Missing', 2^32 - 1}), ...
              halfload('a.exr', 'Channels', 'id', 'Class', 'uint32'), 'a whole file');
  expect_same(halfload('b.exr', 'Missing', int8(-3)), halfload('b.exr'), 'a whole file, a fill of any class');
end

% The deep parts of the renders, scan lines and tiles, and one of each that
% halfsave writes, of several chunks: with 'Missing' each copy's counts are
% the whole file's with 0 in the boxes it lacks, and its samples the whole
% file's of the pixels it holds, bit for bit, with Region, Channels, Class
% and Threads too; without it the copy is refused as incomplete.
function deep_samples(datadir)
  counts = uint32(mod(reshape(1:(40 * 23), 40, 23), 4));
  n = double(sum(counts(:)));
  s = struct('Counts', counts, 'Names', {{'A', 'Z', 'id'}}, ...
             'Samples', {{mod((1:n)' * 0.37, 1), (1:n)' * 1.5, uint32(1:n)'}});
  halfsave(s, 'deep_lines.exr', 'PixelType', {'half', 'float', 'uint'});
  halfsave(s, 'deep_tiles.exr', 'Tiles', [8 8], 'DataWindow', [-5 3 17 42]);
  sources = {fullfile(datadir, 'render_parts.exr'), fullfile(datadir, 'part.6.exr'), 'deep_lines.exr', 'deep_tiles.exr'};
  make_copies(sources);
  reads = {{}, {'Threads', 3}, {'Class', 'single'}, {'Region', [-2 4 6 30]}};
  checked = 0;
  for s = 1:numel(sources)
    [~, stem] = fileparts(sources{s});
    info = halfinfo(sources{s});
    dropped = 0;
    for kind = {'interrupted', 'unstarted', 'cut', 'holed'}
      copy = fullfile('copies', sprintf('%s.%s.exr', stem, kind{1}));
      boxes = missing_boxes(copy);
      for p = find(strncmp({info.Type}, 'deep', 4))
        lacks = sum(boxes(:, 1) == p);
        here = boxes(boxes(:, 1) == p, :);
        if lacks > 0
          expect_error(@() halfload(copy, 'Part', p, 'Deep', 'samples'), 'halfload:incomplete', ...
                       sprintf('lacks %d of the', lacks));
        end
        for r = 1:numel(reads)
          options = [{'Part', p, 'Deep', 'samples'}, reads{r}];
          if any(strcmp(reads{r}, 'Class')) && any(strcmp({info(p).Channels.Name}, 'id'))
            options = [options, {'Channels', {'A', 'Z'}}];
          end
          what = sprintf('%s part %d with %s', copy, p, strtrim(evalc('disp(reads{r})')));
          lastwarn('');
          evalc('got = halfload(copy, options{:}, ''Missing'', NaN);');
          [message, id] = lastwarn();
          if (lacks > 0) ~= strcmp(id, 'halfload:incomplete') || ...
             (lacks > 0 && isempty(strfind(message, 'have no samples')))
            error('%s: warning %s "%s"', what, id, message);
          end
          origin = info(p).DataWindow(1:2);
          at = find(strcmp(reads{r}, 'Region'));
          if ~isempty(at)
            origin = reads{r}{at + 1}(1:2);
          end
          dropped += judge_samples(got, halfload(sources{s}, options{:}), here, origin, what);
          checked += 1;
        end
      end
    end
    if dropped == 0
      error('%s: no copy lacks a chunk that holds samples: the case tests nothing', sources{s});
    end
  end
  printf('      %d deep reads of %d copies judged\n', checked, 4 * numel(sources));
end

% GOT against the whole file's struct WHOLE (pixel (1, 1) at ORIGIN) with
% no samples in the boxes the copy lacks; how many samples those held.
function dropped = judge_samples(got, whole, boxes, origin, what)
  lacked = false(size(whole.Counts));
  for b = 1:rows(boxes)
    x = max(1, boxes(b, 4) - origin(1) + 1):min(size(lacked, 2), boxes(b, 6) - origin(1) + 1);
    y = max(1, boxes(b, 5) - origin(2) + 1):min(size(lacked, 1), boxes(b, 7) - origin(2) + 1);
    lacked(y, x) = true;
  end
  counts = whole.Counts;
  counts(lacked) = 0;
  expect_same(got.Counts, counts, [what ': Counts']);
  if ~isequal(got.Names, whole.Names)
    error('%s: Names differ', what);
  end
  % The pixel of each of the whole file's samples, and those kept.
  pixel = repelem((1:numel(counts))', double(whole.Counts(:)));
  kept = ~lacked(pixel);
  for k = 1:numel(whole.Samples)
    expect_same(got.Samples{k}, whole.Samples{k}(kept), sprintf('%s: Samples{%d}', what, k));
  end
  dropped = sum(~kept);
end
