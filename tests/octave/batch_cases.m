function cases = batch_cases(datadir)
  % halfload and halfinfo over a cell array of names: each element exactly
  % the one-file call's, the first failing file of the list named with its
  % index, bad arguments refused before any file, and the progress line.
  % DATADIR holds the render fixtures.
  cases = {
    'each image of a list is the one-file call''s, for every option and thread count', @() same_as_one_file(datadir)
    'each struct of a list is the one-file halfinfo''s', @() same_info(datadir)
    'the first failing file of the list stops the call, named with its index', @first_failure
    'bad names and options are refused before any file is read', @refused_first
    'an empty list gives an empty cell; lists keep their shape', @shapes
    'Progress shows files done of the total on one line, and nothing when off', @progress_line
    'each file of a list is written byte for byte as the one-file halfsave writes it', @same_files
    'a list save refuses a bad image before any file, and says which files a failure left written', @save_failures
    'a list read with Missing warns once, of its first incomplete file, each image as its own', @incomplete_files
    'each deep struct of a list is the one-file call''s, for every option and thread count', @() same_samples(datadir)
  };
end

% The render fixtures and files of each layout written here, with the
% options each is read with.
function [names, options] = fixtures(datadir)
  img = reshape(linspace(-2, 70000, 37 * 23 * 3), 37, 23, 3);
  img(1, 1, :) = [NaN -0 Inf];
  halfsave(img, 'zip.exr', 'Alpha', img(:, :, 2));
  halfsave(img, 'tiles.exr', 'Tiles', [16 8], 'Compression', 'piz');
  halfsave(img(1:5, :, :), 'small.exr', 'Compression', 'none');
  local = {'zip.exr', 'tiles.exr', 'small.exr'};
  renders = {'part.1.exr', 'part.3.exr', 'mip.exr', 'rip.exr', 'render_parts.exr'};
  names = [local, cellfun(@(n) fullfile(datadir, n), renders, 'UniformOutput', false)];
  options = {
    {}
    {'Class', 'single'}
    {'Region', [2 3 10 30]}
    {'Part', 1, 'Layer', ''}
  };
end

function same_as_one_file(datadir)
  [names, options] = fixtures(datadir);
  for o = 1:rows(options)
    for threads = {0, 1, 3, 8, 'auto'}
      opts = [options{o}, {'Threads', threads{1}}];
      [got, alpha] = halfload(names, opts{:});
      for k = 1:numel(names)
        [want, wantAlpha] = halfload(names{k}, options{o}{:});
        what = sprintf('%s with options %d and %s threads', names{k}, o, num2str(threads{1}));
        expect_same(got{k}, want, what);
        expect_same(alpha{k}, wantAlpha, [what ', alpha']);
      end
    end
  end
  % Channels by name, and fewer files than threads (each file's chunks on
  % the threads).
  halfsave(rand(40, 30, 3), 'one.exr');
  got = halfload({'one.exr', 'zip.exr'}, 'Channels', {'B', 'R'}, 'Threads', 8);
  expect_same(got{1}, halfload('one.exr', 'Channels', {'B', 'R'}), 'channels by name');
  expect_same(got{2}, halfload('zip.exr', 'Channels', {'B', 'R'}), 'channels by name');
end

function same_info(datadir)
  names = fixtures(datadir);
  for threads = {0, 4, 'auto'}
    got = halfinfo(names, 'Threads', threads{1});
    for k = 1:numel(names)
      if ! isequaln(got{k}, halfinfo(names{k}))
        error('halfinfo of %s in a list with %s threads differs from its own', names{k}, num2str(threads{1}));
      end
    end
  end
end

function first_failure()
  % A large file cut short fails late, once its chunks are read; missing
  % files after it fail at once. Whatever the threads' timing, the failure
  % reported is the first in the list.
  halfsave(rand(600, 800, 3), 'large.exr');
  write_bytes('cut.exr', file_bytes('large.exr')(1:end - 40));
  halfsave(rand(20, 30, 3), 'good.exr');
  names = repmat({'good.exr'}, 1, 24);
  names{7} = 'cut.exr';
  names(8:2:24) = {'missing.exr'};
  for round = 1:10
    for threads = [1 4 16]
      err = expect_error(@() halfload(names, 'Threads', threads), 'halfload:incomplete', '"cut.exr"');
      expect_text(err.message, '(file 7 of 24 in the list)');
    end
  end
  names{7} = 'good.exr';
  err = expect_error(@() halfload(names, 'Threads', 4), 'halfload:readFailed', '"missing.exr"');
  expect_text(err.message, '(file 8 of 24 in the list)');
  err = expect_error(@() halfinfo(names, 'Threads', 4), 'halfinfo:readFailed', '"missing.exr"');
  expect_text(err.message, '(file 8 of 24 in the list)');
  % A part that one file of the list lacks.
  err = expect_error(@() halfload({'good.exr', 'good.exr', 'good.exr'}, 'Part', 2, 'Threads', 2), ...
                     'halfload:noSuchPart', '"good.exr"');
  expect_text(err.message, '(file 1 of 3 in the list)');
end

function refused_first()
  % A missing file beside a bad argument: the argument is refused, so no
  % file was looked at.
  names = {'missing.exr', 'missing.exr'};
  expect_error(@() halfload(names, 'Threads', -1), 'halfload:badArguments', 'Threads');
  expect_error(@() halfload(names, 'Progress', 'yes'), 'halfload:badArguments', 'Progress');
  expect_error(@() halfinfo(names, 'Progress', [1 1]), 'halfinfo:badArguments', 'Progress');
  expect_error(@() halfload(names, 'Channels', 'R', 'Layer', ''), 'halfload:badArguments', 'Layer');
  % A bad number shown as the host spells it.
  expect_error(@() halfload(names, 'Threads', NaN), 'halfload:badArguments', 'got NaN');
  expect_error(@() halfinfo(names, 'Threads', -Inf), 'halfinfo:badArguments', 'got -Inf');
  expect_error(@() halfload(names, 'Region', [0 0 Inf NaN]), 'halfload:badArguments', 'got a 1x4 double [0 0 Inf NaN]');
  err = expect_error(@() halfload({'missing.exr', 3}), 'halfload:badName', 'got double');
  expect_text(err.message, '(file 2 of 2 in the list)');
  err = expect_error(@() halfinfo({'missing.exr', ['a' char(0) 'b']}), 'halfinfo:badName', 'NUL');
  expect_text(err.message, '(file 2 of 2 in the list)');
  expect_error(@() halfload({'missing.exr', {}}), 'halfload:badName', '(file 2 of 2 in the list)');
end

function shapes()
  halfsave(rand(3, 4, 3), 'a.exr');
  expect_equal(size(halfload({}, 'Threads', 4)), [0 0], 'empty list');
  expect_equal(class(halfinfo(cell(0, 3))), 'cell', 'empty list to halfinfo');
  expect_equal(size(halfinfo(cell(0, 3))), [0 3], 'empty list to halfinfo');
  got = halfload(repmat({'a.exr'}, 2, 3, 2), 'Threads', 5);
  expect_equal(size(got), [2 3 2], 'a list of three dimensions');
  expect_same(got{2, 3, 2}, halfload('a.exr'), 'an element of it');
end

function progress_line()
  halfsave(rand(30, 20, 3), 'a.exr');
  names = repmat({'a.exr'}, 1, 40);
  shown = evalc('halfload(names, ''Threads'', 4, ''Progress'', true);');
  expect_text(shown, '40 of 40 files, ');
  expect_text(shown, ' files/s, ');
  expect_text(shown, ' left');
  if numel(strfind(shown, sprintf('\n'))) != 1
    error('the progress line ends once and is rewritten in place: %s', shown);
  end
  shown = evalc('halfinfo(names, ''Progress'', 1);');
  expect_text(shown, '40 of 40 files, ');
  expect_equal(evalc('halfload(names, ''Threads'', 4);'), '', 'output without Progress');
  expect_equal(evalc('halfload(names, ''Progress'', false);'), '', 'output with Progress false');
end

function same_files()
  imgs = cell(2, 4);
  for k = 1:numel(imgs)
    imgs{k} = reshape(linspace(-1, 2, 33 * (10 + k) * 3), 33, 10 + k, 3);
  end
  imgs{2}(1, 1, :) = [NaN -0 1e6];
  imgs{5} = single(imgs{5});
  list = arrayfun(@(k) sprintf('list_%d.exr', k), reshape(1:numel(imgs), size(imgs)), 'UniformOutput', false);
  options = {
    {}
    {'Compression', 'zip', 'Alpha', ones(33, 13) / 3}
    {'Tiles', [16 8], 'Compression', 'dwab'}
    {'Channels', {'X', 'Y', 'Z'}, 'PixelType', 'float'}
    {'Attributes', struct('owner', 'batch', 'comments', 'a list')}
  };
  for o = 1:rows(options)
    opts = options{o};
    these = imgs;
    if o == 2
      these = repmat(imgs(3), size(imgs));  % one size, for the one alpha
    end
    for threads = {0, 3, 16}
      warning('off', 'halfsave:overflow', 'local');
      halfsave(these, list, opts{:}, 'Threads', threads{1});
      for k = 1:numel(list)
        halfsave(these{k}, 'one.exr', opts{:});
        if ! isequal(file_bytes(list{k}), file_bytes('one.exr'))
          error('%s with options %d and %s threads differs from its one-file save', list{k}, o, num2str(threads{1}));
        end
      end
    end
  end
  % A cell of levels with one name is still one mip-mapped file.
  halfsave({rand(8, 8, 3), rand(4, 4, 3), rand(2, 2, 3), rand(1, 1, 3)}, 'mip.exr', 'Tiles', ...
           struct('XSize', 4, 'YSize', 4, 'Mode', 'mipmap'));
  expect_equal(halfinfo('mip.exr').Tiles.Levels, [4 4], 'levels of a mip map');
end

function save_failures()
  imgs = repmat({rand(20, 30, 3)}, 1, 12);
  list = arrayfun(@(k) sprintf('s_%02d.exr', k), 1:12, 'UniformOutput', false);
  bad = imgs;
  bad{9} = rand(20, 30, 4);
  err = expect_error(@() halfsave(bad, list, 'Threads', 4), 'halfsave:badChannels', '(file 9 of 12 in the list)');
  bad{9} = 'text';
  expect_error(@() halfsave(bad, list), 'halfsave:badClass', '(file 9 of 12 in the list)');
  bad{9} = struct('Counts', uint32(ones(20, 30)), 'Names', {{'Z'}}, 'Samples', {{ones(600, 1)}});
  expect_error(@() halfsave(bad, list), 'halfsave:badArguments', ...
               'a list holds images, not deep structs; write each deep struct with a call of its own, halfsave(s, name) (file 9 of 12 in the list)');
  expect_error(@() halfsave(imgs, list, 'Channels', {'R', 'G'}), 'halfsave:badArguments', '(file 1 of 12 in the list)');
  expect_error(@() halfsave(imgs(1:11), list), 'halfsave:badArguments', 'same size');
  expect_error(@() halfsave(imgs, reshape(list, 3, 4)), 'halfsave:badArguments', 'same size');
  expect_error(@() halfsave(imgs, list, 'Progress', 2), 'halfsave:badArguments', 'Progress');
  if ! isempty(dir('s_*.exr'))
    error('a refused list save touched a file');
  end
  % Names that lead to one file, which would keep one image of the two by
  % the threads' timing: the same name, another way to it, a link to it
  % (here one that leads nowhere yet) or through a linked folder. Each list
  % is refused naming the first such pair, before any file is written.
  mkdir('folder');
  symlink('folder', 'folder_link');
  symlink('s_01.exr', 'to_s_01.exr');
  aliases = {
    {'s_01.exr', 's_02.exr', 's_01.exr'}, [1 3]
    {'s_02.exr', './s_01.exr', 's_01.exr', 's_02.exr'}, [2 3]
    {'s_02.exr', 'to_s_01.exr', 's_03.exr', 's_01.exr'}, [2 4]
    {fullfile('folder', 's_03.exr'), 's_02.exr', fullfile('folder_link', 's_03.exr')}, [1 3]
    {'s_02.exr', 's_03.exr', fullfile(pwd, 's_02.exr')}, [1 3]
  };
  for a = 1:rows(aliases)
    names = aliases{a, 1};
    pair = aliases{a, 2};
    for threads = [1 4]
      err = expect_error(@() halfsave(imgs(1:numel(names)), names, 'Threads', threads), 'halfsave:badArguments', ...
                         sprintf('files %d ("%s") and %d ("%s") of the list are one file', pair(1), names{pair(1)}, ...
                                 pair(2), names{pair(2)}));
    end
  end
  if ! isempty(dir('s_*.exr')) || numel(dir('folder')) > 2
    error('a list save naming one file twice touched a file');
  end
  % A device is written directly, as often as it is named.
  halfsave(imgs(1:3), {'/dev/null', 'a_file.exr', '/dev/null'}, 'Threads', 2);
  unlink('to_s_01.exr');
  unlink('folder_link');
  delete('a_file.exr');
  rmdir('folder');
  % A folder that is not there fails its file; the files before it were
  % written whole, and the message says which files were.
  list{5} = fullfile('no_such_folder', 'x.exr');
  err = expect_error(@() halfsave(imgs, list, 'Threads', 4), 'halfsave:writeFailed', '"no_such_folder/x.exr"');
  expect_text(err.message, '(file 5 of 12 in the list)');
  written = regexp(err.message, 'the files written, each whole: (.*)$', 'tokens', 'once');
  if isempty(written) || ! strncmp(written{1}, '1 to 4', 6)
    error('the message does not list files 1 to 4 as written: %s', err.message);
  end
  for k = 1:4
    expect_equal(size(halfload(list{k})), [20 30 3], list{k});
  end
end

function incomplete_files()
  halfsave(rand(64, 48, 3), 'whole.exr', 'Compression', 'zip');
  write_bytes('part_a.exr', file_bytes('whole.exr')(1:end - 2000));
  write_bytes('part_b.exr', file_bytes('whole.exr')(1:end - 4000));
  names = {'whole.exr', 'part_b.exr', 'whole.exr', 'part_a.exr'};
  lastwarn('');
  got = halfload(names, 'Missing', NaN, 'Threads', 3);
  [text, id] = lastwarn();
  expect_equal(id, 'halfload:incomplete', 'the warning of a list');
  expect_text(text, '"part_b.exr"');
  expect_text(text, '(file 2 of 4 in the list)');
  warning('off', 'halfload:incomplete', 'local');
  for k = 1:numel(names)
    expect_same(got{k}, halfload(names{k}, 'Missing', NaN), names{k});
  end
end

function expect_text(text, part)
  if isempty(strfind(text, part))
    error('"%s" lacks "%s"', text, part);
  end
end

% Deep scan lines and tiles, of the renders and written here, read as
% samples: each struct of a list bit for bit the one-file call's, over a
% table of options and thread counts; a flat part or a missing file of the
% list named with its index; a list read with Missing warns once.
function same_samples(datadir)
  counts = uint32(mod(reshape(1:(30 * 17), 30, 17), 5));
  n = double(sum(counts(:)));
  s = struct('Counts', counts, 'Names', {{'A', 'Z'}}, 'Samples', {{mod((1:n)' * 0.37, 1), (1:n)' * 1.5}});
  s.Samples{2}(1:3) = [NaN; -0; Inf];
  halfsave(s, 'deep_lines.exr', 'PixelType', {'half', 'float'});
  halfsave(s, 'deep_tiles.exr', 'Tiles', [8 4], 'DataWindow', [-3 2 13 31]);
  names = {'deep_lines.exr', 'deep_tiles.exr', fullfile(datadir, 'deep.exr'), fullfile(datadir, 'part.6.exr'), ...
           fullfile(datadir, 'deep_unsorted.exr')};
  options = {
    {}
    {'Class', 'single'}
    {'Region', [0 4 9 20]}
    {'Channels', {'A'}}
  };
  for o = 1:rows(options)
    for threads = {0, 1, 3, 8, 'auto'}
      got = halfload(names, 'Deep', 'samples', options{o}{:}, 'Threads', threads{1});
      for k = 1:numel(names)
        what = sprintf('%s with options %d and %s threads', names{k}, o, num2str(threads{1}));
        expect_same_samples(got{k}, halfload(names{k}, 'Deep', 'samples', options{o}{:}), what);
      end
    end
  end
  expect_equal(size(halfload(reshape(names(1:4), 2, 2), 'Deep', 'samples')), [2 2], 'a 2 x 2 list');
  expect_equal(size(halfload({}, 'Deep', 'samples')), [0 0], 'an empty list');
  halfsave(rand(4, 5, 3), 'flat.exr');
  err = expect_error(@() halfload({names{1}, 'flat.exr', names{2}}, 'Deep', 'samples', 'Threads', 2), ...
                     'halfload:unsupported', '"flat.exr"');
  expect_text(err.message, '(file 2 of 3 in the list)');
  err = expect_error(@() halfload([names, {'missing.exr'}], 'Deep', 'samples', 'Threads', 4), ...
                     'halfload:readFailed', '"missing.exr"');
  expect_text(err.message, sprintf('(file %d of %d in the list)', numel(names) + 1, numel(names) + 1));
  % A list save takes images: the structs of a list go back a call each,
  % as the refusal says, before any file is touched.
  backs = strcat('back_', names);
  err = expect_error(@() halfsave(got, backs, 'Threads', 2), 'halfsave:badArguments', ...
                     'a list holds images, not deep structs; write each deep struct with a call of its own');
  expect_text(err.message, sprintf('(file 1 of %d in the list)', numel(names)));
  if any(cellfun(@(name) exist(name, 'file'), backs))
    error('a refused list save of deep structs wrote a file');
  end
  % Copies that lack chunks: one warning, of the first, each struct as its
  % own call's.
  [status, out] = system(sprintf('/usr/bin/python3 "%s" copies deep_lines.exr deep_tiles.exr', ...
                                 fullfile(fileparts(fileparts(mfilename('fullpath'))), 'tools', 'make_incomplete_files.py')));
  if status ~= 0
    error('make_incomplete_files.py: %s', out);
  end
  list = {'deep_lines.exr', fullfile('copies', 'deep_lines.holed.exr'), fullfile('copies', 'deep_tiles.cut.exr')};
  lastwarn('');
  evalc('got = halfload(list, ''Deep'', ''samples'', ''Missing'', 0, ''Threads'', 2);');
  [message, id] = lastwarn();
  expect_equal(id, 'halfload:incomplete', 'the warning of a list with Missing');
  expect_text(message, '"copies/deep_lines.holed.exr"');
  expect_text(message, '(file 2 of 3 in the list)');
  for k = 1:numel(list)
    evalc('want = halfload(list{k}, ''Deep'', ''samples'', ''Missing'', 0);');
    expect_same_samples(got{k}, want, [list{k} ' with Missing']);
  end
  % Without 'Missing' the refusal names the call that reads the rest: for
  % samples a call for samples, which then reads them, not the composite.
  evalc('holed = halfload(list{2}, ''Deep'', ''samples'', ''Missing'', 0);');
  err = expect_error(@() halfload(list(1:2), 'Deep', 'samples'), 'halfload:incomplete', '"copies/deep_lines.holed.exr"');
  call = regexp(err.message, 'halfload\(name[^)]*\)', 'match', 'once');
  name = list{2};
  evalc('named = eval(call);');
  expect_same_samples(named, holed, ['the call named, ' call]);
  err = expect_error(@() halfload(list(1:2), 'Channels', 'A'), 'halfload:incomplete', '"copies/deep_lines.holed.exr"');
  expect_text(err.message, 'halfload(name, ''Missing'', NaN) reads the chunks that are there, and NaN for');
end

function expect_same_samples(got, want, what)
  if ~isstruct(got) || ~isequal(fieldnames(got), fieldnames(want)) || ~isequal(got.Names, want.Names)
    error('%s: not the same struct', what);
  end
  expect_same(got.Counts, want.Counts, [what ': Counts']);
  for c = 1:numel(want.Samples)
    expect_same(got.Samples{c}, want.Samples{c}, sprintf('%s: Samples{%d}', what, c));
  end
end
