function cases = save_cases(~)
  % halfsave in the host: what comes back, and every bad call with the
  % session going on afterwards.
  cases = {
    'gray image comes back as three equal planes', @gray_round_trip
    'colour image comes back within half rounding', @colour_round_trip
    'known samples round as double -> single -> half', @known_values
    'single input gives the halves of double(img)', @single_matches_double
    'samples beyond +-65504 become +-Inf with one warning a call, off by its identifier', @overflow_warning
    'the overflow warning counts the samples given: a gray sample once, though written as R, G and B', @gray_overflow_count
    'one pixel, one row and one column', @thin_shapes
    'an existing file is replaced', @overwrite
    'bad calls raise errors, create no file, session goes on', @bad_calls
    'a 4-D array prints the message once and leaves the file', @four_dimensions
    'a long path is used whole, not cut at 255', @long_path
    'a long name component fails instead of writing a cut name', @long_component
    'UTF-8 names work', @utf8_name
    'a missing folder is a write error naming the file', @missing_folder
    'a replaced file keeps its permission bits and leaves no temporary file', @keeps_mode
    'a symbolic link keeps pointing at the replaced file', @through_link
    'a folder as name is an error and stays a folder', @folder_name
    'lasterror sees the identifier and the message', @last_error
    'links in subfolders, chains and dangling links are followed as a write follows them', @links
    'a loop of links, a pipe and a socket are refused at once and left as they were', @refused_targets
    'a read-only file is refused unless the caller may write it anyway', @read_only_file
    'the widest image the readers take back saves; one pixel more is tooLarge', @widest_image
    'the help example holds for any seed', @help_example
    'the help texts and the README give no measured figure: docs/performance.md holds each once', @no_figures
  };
end

function gray_round_trip()
  a = reshape(1:20, 4, 5) / 8;      % exact in half
  halfsave(a, 'g.exr');
  b = halfload('g.exr');
  expect_same(b, cat(3, a, a, a), 'gray');
end

function colour_round_trip()
  a = rand(31, 17, 3) * 1000 - 500;
  halfsave(a, 'c.exr');
  b = halfload('c.exr');
  if ! isequal(size(b), [31 17 3])
    error('size %s', mat2str(size(b)));
  end
  if max(abs(b(:) - a(:)) ./ max(abs(a(:)), 2^-14)) > 2^-11
    error('difference beyond half rounding');
  end
  halfsave(b, 'c2.exr');             % values already in half come back exactly
  expect_same(halfload('c2.exr'), b, 'second round trip');
end

function known_values()
  % Rounded twice, each time to nearest: 1 + 2^-11 + 2^-40 and 2^-25 + 2^-60
  % become ties in single that go to even in half (1 and 0); 65519.999
  % becomes 65520 in single, a tie that goes to Inf.
  in = [0, 1, 0.5, 65504, 1e6, -1e6, 0.1, 65519, 65520, NaN, Inf, -Inf, -0, 2^-24, 2^-26, ...
        1 + 2^-11 + 2^-40, 2^-25 + 2^-60, 65519.999, 65519.99];
  want = [0, 1, 0.5, 65504, Inf, -Inf, 0.0999755859375, 65504, Inf, NaN, Inf, -Inf, -0, 2^-24, 0, 1, 0, Inf, 65504];
  lastwarn('');
  evalc('halfsave(in, ''k.exr'')');   % its warning is judged below
  b = halfload('k.exr');
  expect_same(b(:, :, 1), want, 'red');
  expect_same(b(:, :, 3), want, 'blue');
  % 1e6, -1e6, 65520 and 65519.999: four samples given, though the gray
  % image's file holds each as R, G and B
  [message, id] = lastwarn();
  expect_equal(id, 'halfsave:overflow', 'warning');
  expect_equal(regexp(message, '(\d+) samples written', 'tokens', 'once'), {'4'}, 'count in the warning');
end

function overflow_warning()
  state = warning();
  restore = onCleanup(@() warning(state));
  img = ones(5, 9, 3);
  img(1, 1, 1) = 7e4;
  img(2, 9, 2) = -1e300;    % beyond, in double; single(img) has -Inf there
  img(5, 5, 3) = Inf;       % infinite, not beyond: written as itself
  img(4, 4, 1) = 65504;     % half's largest
  alpha = ones(5, 9);
  alpha(3, 8) = 65520;
  warning('on', 'halfsave:overflow');
  for input = {img, '3'; single(img), '2'}'   % a column a pass
    lastwarn('');
    text = evalc('halfsave(input{1}, ''o.exr'', ''Alpha'', alpha)');
    [message, id] = lastwarn();
    expect_equal(id, 'halfsave:overflow', 'identifier');
    expect_equal(numel(strfind(text, 'became +-Inf')), 1, 'warnings of one call');
    expect_equal(regexp(message, '(\d+) samples written to "o\.exr"', 'tokens', 'once'), input(2), ...
                 sprintf('count and file in: %s', message));
    [back, back_alpha] = halfload('o.exr');
    expect_same([back(1, 1, 1), back(2, 9, 2), back(5, 5, 3), back(4, 4, 1), back_alpha(3, 8)], ...
                [Inf, -Inf, Inf, 65504, Inf], 'samples written');
  end
  % Counted in pieces on worker threads too.
  tall = ones(300, 40, 3);
  tall(1:7:end) = -1e5;
  lastwarn('');
  evalc('halfsave(tall, ''threads.exr'', ''Threads'', 4)');
  expect_equal(regexp(lastwarn(), '(\d+) samples written', 'tokens', 'once'), {sprintf('%d', nnz(tall == -1e5))}, ...
               'count on threads');
  lastwarn('');
  halfsave(img(:, :, 3), 'inf.exr');
  expect_equal(lastwarn(), '', 'warning for Inf alone');
  warning('off', 'halfsave:overflow');
  halfsave(img, 'off.exr');
  expect_equal(lastwarn(), '', 'warning turned off');
  warning('error', 'halfsave:overflow');
  expect_error(@() halfsave(img, 'error.exr'), 'halfsave:overflow', 'became +-Inf');
  expect_same(halfload('error.exr'), halfload('o.exr'), 'file written before the warning became an error');
end

function gray_overflow_count()
  state = warning('on', 'halfsave:overflow');
  restore = onCleanup(@() warning(state));
  gray = ones(6, 19);   % the vector copy's blocks of 8 columns and the loop after them
  gray(1, 1) = 7e4;
  gray(6, 19) = -1e6;
  alpha = ones(6, 19);
  alpha(3, 9) = 1e5;
  calls = {
    {gray}, 2
    {single(gray)}, 2
    {gray, 'Alpha', alpha}, 3
    {gray, 'Threads', 4}, 2
    {gray, 'Tiles', [4 4]}, 2
    {gray, 'Compression', 'zip', 'Alpha', alpha, 'Threads', 3}, 3
    {gray, 'PixelType', {'float', 'half', 'half'}}, 2
    {gray, 'PixelType', {'half', 'float', 'half'}}, 2
    {repmat(gray, 1, 1, 3)}, 6
    {repmat(gray, 1, 1, 3), 'Tiles', [4 4]}, 6
  };
  for k = 1:rows(calls)
    lastwarn('');
    evalc('halfsave(calls{k, 1}{1}, ''o.exr'', calls{k, 1}{2:end})');
    expect_equal(regexp(lastwarn(), '(\d+) samples written', 'tokens', 'once'), {sprintf('%d', calls{k, 2})}, ...
                 sprintf('count of call %d', k));
  end
end

function single_matches_double()
  state = warning('off', 'halfsave:overflow');
  restore = onCleanup(@() warning(state));
  a = [rand(7, 9, 3) * 70000; repmat(reshape([1 + 2^-11 + 2^-40, 65519.99, 1e-9], 1, 1, 3), 1, 9)];
  halfsave(single(a), 's.exr');
  halfsave(double(single(a)), 'd.exr');
  expect_same(halfload('s.exr'), halfload('d.exr'), 'single vs double');
end

function thin_shapes()
  for shape = {[1 1], [1 7], [7 1], [1 1 3], [1 5 3], [5 1 3]}
    a = reshape(1:prod(shape{1}), shape{1});
    halfsave(a, 't.exr');
    b = halfload('t.exr');
    if numel(shape{1}) == 2
      a = cat(3, a, a, a);
    end
    expect_same(b, a, mat2str(shape{1}));
  end
end

function overwrite()
  halfsave(ones(8, 8), 'o.exr');
  halfsave(2 * ones(2, 3), 'o.exr');
  expect_same(halfload('o.exr'), 2 * ones(2, 3, 3), 'replaced');
end

function bad_calls()
  img = ones(2, 3);
  calls = {
    @() halfsave(), 'halfsave:badArguments', 'an image, a file name'
    @() halfsave(img), 'halfsave:badArguments', 'got 1 input'
    @() halfsave(img, 'x.exr', 1), 'halfsave:badArguments', 'argument 3 must be an option name'
    @() out_of(img), 'halfsave:badArguments', 'returns nothing'
    @() halfsave(uint8(img), 'x.exr'), 'halfsave:badClass', 'got uint8 (convert with double(img)'
    @() halfsave(int16(img), 'x.exr'), 'halfsave:badClass', 'int16'
    @() halfsave(true(2), 'x.exr'), 'halfsave:badClass', 'logical'
    @() halfsave('abc', 'x.exr'), 'halfsave:badClass', 'char'
    @() halfsave({img}, 'x.exr'), 'halfsave:badClass', 'cell'
    @() halfsave(struct('a', 1), 'x.exr'), 'halfsave:badClass', 'struct'
    @() halfsave(img + 1i, 'x.exr'), 'halfsave:badClass', 'complex double'
    @() halfsave(single(img) + 1i, 'x.exr'), 'halfsave:badClass', 'complex single'
    @() halfsave(sparse(img), 'x.exr'), 'halfsave:badClass', 'sparse'
    @() halfsave(ones(2, 3, 2), 'x.exr'), 'halfsave:badChannels', 'got 2 planes'
    @() halfsave(ones(2, 3, 4), 'x.exr'), 'halfsave:badChannels', 'halfsave(img(:, :, 1:3), name, ''Alpha'', img(:, :, 4))'
    @() halfsave(zeros(0, 3), 'x.exr'), 'halfsave:emptyImage', '0 x 3'
    @() halfsave(zeros(3, 0, 3), 'x.exr'), 'halfsave:emptyImage', '3 x 0'
    @() halfsave([], 'x.exr'), 'halfsave:emptyImage', 'empty'
    @() halfsave(img, 5), 'halfsave:badName', 'got double'
    @() halfsave(img, {'x.exr'}), 'halfsave:badName', 'got cell'
    @() halfsave(img, ''), 'halfsave:badName', 'non-empty'
    @() halfsave(img, ['x.exr'; 'y.exr']), 'halfsave:badName', 'row vector'
    @() halfsave(img, ['x.exr', char(0), 'y']), 'halfsave:badName', 'NUL'
    @() halfsave('x.exr', img), 'halfsave:badClass', 'arguments look swapped'
  };
  for k = 1:rows(calls)
    expect_error(calls{k, 1}, calls{k, 2}, calls{k, 3});
    expect_files_here({}, sprintf('bad call %d', k));
  end
  halfsave(img, 'x.exr');   % the session still works
  expect_same(halfload('x.exr'), cat(3, img, img, img), 'after bad calls');
end

function out_of(img)
  x = halfsave(img, 'x.exr');
end

function four_dimensions()
  halfsave(ones(2, 2), 'keep.exr');
  before = file_bytes('keep.exr');
  out = evalc('expect_error(@() halfsave(ones(2, 2, 3, 2), ''keep.exr''), ''halfsave:badDimensions'');');
  if numel(strfind(out, "**Error: img must be 2d or 3d matrix\n")) != 1
    error('message printed %d times: [%s]', numel(strfind(out, '**Error')), out);
  end
  expect_same(file_bytes('keep.exr'), before, 'file left as it was');
end

function long_path()
  folder = repmat('d', 1, 200);
  mkdir(folder);
  name = [folder '/' repmat('f', 1, 90) '.exr'];   % 295 characters
  halfsave(ones(2, 2), name);
  if ! exist(name, 'file') || exist(name(1:255), 'file')
    error('the long path was not written whole');
  end
  expect_same(halfload(name), ones(2, 2, 3), 'long path');
end

function long_component()
  name = [repmat('n', 1, 296) '.exr'];   % longer than a file system allows
  expect_error(@() halfsave(ones(2), name), 'halfsave:writeFailed', name(1:100));
  expect_files_here({}, 'name too long');
end

function utf8_name()
  name = 'Bild_ü_日本_ñ.exr';
  halfsave(ones(2, 3) / 4, name);
  listed = dir('*.exr');
  if numel(listed) != 1 || ! strcmp(listed(1).name, name)
    error('file listed as %s', listed(1).name);
  end
  expect_same(halfload(name), ones(2, 3, 3) / 4, 'UTF-8 name');
end

function missing_folder()
  expect_error(@() halfsave(ones(2), 'no/such/folder/x.exr'), 'halfsave:writeFailed', '"no/such/folder/x.exr"');
end

function keeps_mode()
  halfsave(ones(2), 'm.exr');
  chmod_or_fail('640', 'm.exr');
  halfsave(2 * ones(3), 'm.exr');
  [status, mode] = system('stat -c %a m.exr');
  if ! strcmp(strtrim(mode), '640')
    error('mode is %s, want 640', strtrim(mode));
  end
  expect_files_here({'m.exr'}, 'mode kept');
  expect_same(halfload('m.exr'), 2 * ones(3, 3, 3), 'replaced');
end

function through_link()
  mkdir('real');
  halfsave(ones(2), 'real/target.exr');
  symlink('real/target.exr', 'link.exr');
  halfsave(3 * ones(2), 'link.exr');
  [status, kind] = system('stat -c %F link.exr');
  if ! strcmp(strtrim(kind), 'symbolic link')
    error('link.exr became a %s', strtrim(kind));
  end
  expect_same(halfload('real/target.exr'), 3 * ones(2, 2, 3), 'target');
  expect_files_here({'link.exr', 'real'}, 'through a link');
end

function folder_name()
  mkdir('out.exr');
  expect_error(@() halfsave(ones(2), 'out.exr'), 'halfsave:writeFailed', 'folder');
  if ! isfolder('out.exr')
    error('the folder was changed');
  end
  expect_files_here({'out.exr'}, 'folder as name');
end

function chmod_or_fail(mode, name)
  if system(['chmod ' mode ' ' name]) != 0
    error('chmod failed');
  end
end

function last_error()
  try
    halfsave(uint8(1), 'x.exr');
  catch
  end
  le = lasterror();
  if ! strcmp(le.identifier, 'halfsave:badClass') || isempty(strfind(le.message, 'convert with double(img)'))
    error('lasterror holds %s: %s', le.identifier, le.message);
  end
end

function links()
  mkdir('real');
  mkdir('sub');
  halfsave(ones(2), 'real/target.exr');
  symlink('../real/target.exr', 'sub/link.exr');       % relative to its own folder
  symlink('sub/link.exr', 'chain.exr');                % a chain of two
  symlink('real/new.exr', 'dangling.exr');              % nothing there yet
  halfsave(2 * ones(2), 'sub/link.exr');
  expect_same(halfload('real/target.exr'), 2 * ones(2, 2, 3), 'through a link in a subfolder');
  halfsave(3 * ones(2), 'chain.exr');
  expect_same(halfload('real/target.exr'), 3 * ones(2, 2, 3), 'through a chain');
  halfsave(4 * ones(2), 'dangling.exr');
  expect_same(halfload('real/new.exr'), 4 * ones(2, 2, 3), 'a dangling link gets its file');
  for name = {'sub/link.exr', 'chain.exr', 'dangling.exr'}
    [~, kind] = system(['stat -c %F ' name{1}]);
    if ! strcmp(strtrim(kind), 'symbolic link')
      error('%s became a %s', name{1}, strtrim(kind));
    end
  end
  expect_files_here({'chain.exr', 'dangling.exr', 'real', 'sub'}, 'links');
end

function refused_targets()
  symlink('loop_b.exr', 'loop_a.exr');
  symlink('loop_a.exr', 'loop_b.exr');
  expect_error(@() halfsave(ones(2), 'loop_a.exr'), 'halfsave:writeFailed', 'Too many levels of symbolic links');
  if mkfifo('pipe.exr', base2dec('644', 8)) != 0
    error('mkfifo failed');
  end
  start = tic();
  expect_error(@() halfsave(ones(2), 'pipe.exr'), 'halfsave:writeFailed', 'pipe (FIFO)');
  if system('/usr/bin/python3 -c "import socket; socket.socket(socket.AF_UNIX).bind(''socket.exr'')"') != 0
    error('could not make a socket');
  end
  expect_error(@() halfsave(ones(2), 'socket.exr'), 'halfsave:writeFailed', 'socket');
  if toc(start) > 10
    error('refusing took %.1f s', toc(start));
  end
  kinds = {'loop_a.exr', 'symbolic link'; 'pipe.exr', 'fifo'; 'socket.exr', 'socket'};
  for k = 1:size(kinds, 1)
    [~, kind] = system(['stat -c %F ' kinds{k, 1}]);
    if ! strcmp(strtrim(kind), kinds{k, 2})
      error('%s became a %s', kinds{k, 1}, strtrim(kind));
    end
  end
  expect_files_here({'loop_a.exr', 'loop_b.exr', 'pipe.exr', 'socket.exr'}, 'refused targets');
end

function read_only_file()
  % Root may write a read-only file, so its save replaces it; anyone else
  % gets the refusal a write would give.
  halfsave(ones(2), 'ro.exr');
  chmod_or_fail('444', 'ro.exr');
  before = file_bytes('ro.exr');
  if getuid() == 0
    halfsave(2 * ones(2), 'ro.exr');
    expect_same(halfload('ro.exr'), 2 * ones(2, 2, 3), 'replaced by root');
  else
    expect_error(@() halfsave(2 * ones(2), 'ro.exr'), 'halfsave:writeFailed', 'read-only');
    expect_same(file_bytes('ro.exr'), before, 'read-only file left as it was');
  end
  expect_files_here({'ro.exr'}, 'read-only');
end

function widest_image()
  % A PIZ chunk is 32 rows of 6 bytes a pixel, and must stay below 2 GB.
  widest = floor((2^31 - 1) / (32 * 6));
  expect_error(@() halfsave(ones(1, widest + 1, 'single'), 'w.exr'), 'halfsave:tooLarge', sprintf('%d', widest));
  expect_files_here({}, 'too wide');
  row = single(mod(1:widest, 7));
  halfsave(row, 'w.exr');
  back = halfload('w.exr');
  if ! isequal(size(back), [1 widest 3]) || ! isequal(back(1, :, 2), double(row))
    error('the widest image came back changed');
  end
end

function help_example()
  % The example in halfsave's help, run as written for several seeds: its
  % last line must print true.
  text = help('halfsave');
  example = text(strfind(text, 'Example:') + numel('Example:'):end);
  example = example(1:strfind(example, 'See also') - 1);
  for seed = 1:20
    rand('twister', seed);
    ok = run_example(example);
    if ! ok
      error('the help example prints false for seed %d', seed);
    end
  end
end

function ok = run_example(code)
  printed = evalc(code);   % an output of its own, so that ans stays the example's
  ok = isequal(ans, true);
end

function no_figures()
  % A figure quoted in two places drifts apart from the benchmark that
  % made it: the help texts and the README say how fast in words and point
  % to docs/performance.md, where each figure stands once beside its
  % command. A figure is a time, a ratio or a percentage.
  figure = '\d+(\.\d+)? ?(s|ms|us|seconds|minutes|times|%)(?![\w.])';
  readme = fullfile(fileparts(fileparts(fileparts(mfilename('fullpath')))), 'README.md');
  texts = {'help halfsave', help('halfsave'); 'help halfload', help('halfload'); 'help halfinfo', help('halfinfo');
           'help halfexr_register', help('halfexr_register'); 'README.md', fileread(readme)};
  for k = 1:rows(texts)
    found = regexp(texts{k, 2}, ['[^\n]*' figure '[^\n]*'], 'match', 'once');
    if ! isempty(found)
      error('%s quotes a figure, which belongs in docs/performance.md: %s', texts{k, 1}, strtrim(found));
    end
  end
  for k = 1:3
    if isempty(strfind(texts{k, 2}, 'docs/performance.md'))
      error('%s does not point to docs/performance.md', texts{k, 1});
    end
  end
end
