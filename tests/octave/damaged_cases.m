function cases = damaged_cases(folder)
  % halfload and halfinfo over the corpus of damaged files in FOLDER/files
  % (made by tests/tools/make_damaged_files.py; in FOLDER/library, OpenEXR's
  % own RGBA reading of each by damaged_references.py), with 2 GB of address space
  % beyond what the session holds. Each call ends in a result or in one of
  % the plug-in's errors for a bad file, naming the file; a result is what
  % the library's own reader gives for that file.
  cases = {
    'each damaged file is refused naming it, or read as the library reads it', @() with_2gb_more(@() each_file(folder, @load_one))
    'with Missing each is refused alike, or read as without it, or where it lacks chunks read as the library reads the rest', @() with_2gb_more(@() each_file(folder, @load_missing))
    'each damaged file''s headers are described, or refused as damaged naming it', @() with_2gb_more(@() each_file(folder, @describe_one))
    'each damaged file''s deep samples are refused naming it, or read as many as its counts', @() with_2gb_more(@() each_file(folder, @samples_of_one))
    'with Missing each file''s deep samples are refused alike, or read the same, or where it lacks chunks read as many as its counts', @() with_2gb_more(@() each_file(folder, @samples_missing))
  };
end

% Runs CHECK on every file, then fails with every file that failed it, so
% that one run shows them all. What CHECK notes is printed.
function each_file(folder, check)
  library = fullfile(folder, 'library');
  folder = fullfile(folder, 'files');
  entries = dir(fullfile(folder, '*.exr'));
  if isempty(entries)
    error('no damaged files in %s', folder);
  end
  faults = {};
  notes = {};
  for k = 1:numel(entries)
    file = fullfile(folder, entries(k).name);
    try
      note = check(file, fullfile(library, entries(k).name));
      if ~isempty(note)
        notes{end + 1} = sprintf('%s: %s', entries(k).name, note);
      end
    catch err
      faults{end + 1} = sprintf('%s: %s', entries(k).name, err.message);
    end
  end
  for k = 1:numel(notes)
    printf('      %s\n', notes{k});
  end
  if ~isempty(faults)
    error('%d of %d files:\n%s', numel(faults), numel(entries), strjoin(faults, "\n"));
  end
end

% A generous guard against a runaway, far above the milliseconds these take.
function took(start, what)
  if toc(start) > 10
    error('%s took %.1f s', what, toc(start));
  end
end

function note = load_one(file, library)
  note = '';
  start = tic();
  try
    [img, alpha] = halfload(file);
  catch err
    took(start, 'halfload');
    expect_refusal(err, file, '^halfload:(damaged|incomplete|readFailed|unsupported|noColorChannels)$');
    return;
  end
  took(start, 'halfload');
  reference = strtrim(fileread([library '.reference']));
  if strncmp(reference, 'unstable', 8)
    % The library's reading of it holds memory nothing wrote.
    error('halfload reads it, and the library''s reading of it is %s', reference);
  end
  if ~strcmp(reference, 'read')
    % Nothing to judge the result by: the log lists these.
    note = sprintf('halfload reads a %s image that the library''s RGBA reader %s', mat2str(size(img)), reference);
    return;
  end
  [want, want_alpha] = read_reference([library '.rgba']);
  expect_same(img, want, 'the image against the library''s reading');
  expect_same(alpha, want_alpha, 'alpha against the library''s reading');
end

% The samples of each part up to the third: refused, or as many in each
% column as the counts say.
function note = samples_of_one(file, ~)
  note = '';
  for part = 1:3
    start = tic();
    try
      s = halfload(file, 'Deep', 'samples', 'Part', part);
    catch err
      took(start, 'halfload');
      expect_refusal(err, file, '^halfload:(damaged|readFailed|unsupported|incomplete|noSuchPart)$');
      continue;
    end
    took(start, 'halfload');
    total = sum(double(s.Counts(:)));
    if ~isa(s.Counts, 'uint32') || numel(s.Names) ~= numel(s.Samples) || any(cellfun(@numel, s.Samples) ~= total)
      error('part %d: samples that do not match their counts', part);
    end
  end
end

% The samples of each part up to the third with 'Missing': what is refused
% without it for another reason than missing chunks is refused alike, what
% reads reads the same, and what lacks chunks reads as many samples as its
% counts, none in the chunks it lacks (incomplete_cases judges those
% against the whole file), or is refused as damaged.
function note = samples_missing(file, ~)
  note = '';
  for part = 1:3
    refusal = '';
    try
      plain = halfload(file, 'Deep', 'samples', 'Part', part);
    catch err
      refusal = err.identifier;
    end
    start = tic();
    try
      evalc('got = halfload(file, ''Deep'', ''samples'', ''Part'', part, ''Missing'', NaN);');
    catch err
      took(start, 'halfload');
      if ~isempty(refusal) && ~strcmp(refusal, 'halfload:incomplete') && ~strcmp(err.identifier, refusal)
        error('part %d: refused as %s without Missing and as %s with it', part, refusal, err.identifier);
      end
      expect_refusal(err, file, '^halfload:(damaged|readFailed|unsupported|noSuchPart|outOfMemory)$');
      continue;
    end
    took(start, 'halfload');
    if ~isempty(refusal) && ~strcmp(refusal, 'halfload:incomplete')
      error('part %d: refused as %s without Missing, and read with it', part, refusal);
    end
    total = sum(double(got.Counts(:)));
    if ~isa(got.Counts, 'uint32') || numel(got.Names) ~= numel(got.Samples) || any(cellfun(@numel, got.Samples) ~= total)
      error('part %d: samples that do not match their counts', part);
    end
    if isempty(refusal)
      expect_same(got.Counts, plain.Counts, sprintf('part %d: Counts with Missing', part));
      for c = 1:numel(plain.Samples)
        expect_same(got.Samples{c}, plain.Samples{c}, sprintf('part %d: Samples{%d} with Missing', part, c));
      end
    end
  end
end

% The fill of chunks a file lacks opens no door: what is refused without
% it for another reason is refused alike, what reads reads the same, and
% a file refused as incomplete reads with NaN where it lacks chunks and
% as the library reads it elsewhere.
function note = load_missing(file, library)
  note = '';
  try
    [plain, plain_alpha] = halfload(file);
    refusal = '';
  catch err
    refusal = err.identifier;
  end
  start = tic();
  lastwarn('');
  try
    evalc('[img, alpha] = halfload(file, ''Missing'', NaN);');
  catch err
    took(start, 'halfload');
    if ~strcmp(err.identifier, refusal)
      error('with Missing %s: %s, without it %s', err.identifier, err.message, refusal);
    end
    return;
  end
  took(start, 'halfload');
  if isempty(refusal)
    expect_same(img, plain, 'the image against the read without Missing');
    expect_same(alpha, plain_alpha, 'alpha against the read without Missing');
    return;
  end
  if ~strcmp(refusal, 'halfload:incomplete')
    error('with Missing it reads, without it is %s', refusal);
  end
  [~, id] = lastwarn();
  expect_equal(id, 'halfload:incomplete', 'the warning');
  reference = strtrim(fileread([library '.reference']));
  if ~strcmp(reference, 'read')
    note = sprintf('halfload reads %d of %d pixels of a file that the library''s RGBA reader %s', ...
                   sum(sum(~isnan(img(:, :, 1)))), numel(alpha), reference);
    return;
  end
  [want, want_alpha] = read_reference([library '.rgba']);
  held = ~isnan(img);
  expect_same(img(held), want(held), 'the pixels it holds against the library''s reading');
  held = ~isnan(alpha);
  expect_same(alpha(held), want_alpha(held), 'the alpha it holds against the library''s reading');
end

% halfinfo reads the headers alone. What it refuses as damaged, halfload
% must not read; a compression the library lacks, halfload refuses in the
% same words.
function note = describe_one(file, ~)
  note = '';
  start = tic();
  try
    info = halfinfo(file);
  catch err
    took(start, 'halfinfo');
    expect_refusal(err, file, '^halfinfo:(damaged|readFailed|unsupported)$');
    if strcmp(err.identifier, 'halfinfo:damaged')
      expect_error(@() halfload(file), 'halfload:damaged');
    elseif strcmp(err.identifier, 'halfinfo:unsupported')
      load_message = expect_error(@() halfload(file), 'halfload:unsupported', 'compression').message;
      expect_equal(strrep(load_message, 'halfload', 'halfinfo'), err.message, 'halfload''s words');
    end
    return;
  end
  % A part that it counts chunks missing of is not read whole.
  if isfield(info, 'MissingChunks') && info(1).MissingChunks > 0
    try
      halfload(file);
    catch err
      expect_refusal(err, file, '^halfload:(damaged|incomplete|unsupported|noColorChannels)$');
      return;
    end
    error('halfinfo counts %d chunks missing, and halfload reads it', info(1).MissingChunks);
  end
  took(start, 'halfinfo');
  if ~isstruct(info) || isempty(info) || ~isfield(info, 'DataWindow')
    error('halfinfo gave a %s %s', class(info), mat2str(size(info)));
  end
end

function expect_refusal(err, file, identifiers)
  if isempty(regexp(err.identifier, identifiers, 'once'))
    error('%s: %s', err.identifier, err.message);
  end
  if isempty(strfind(err.message, ['"' file '"']))
    error('%s does not name the file: %s', err.identifier, err.message);
  end
end
