function cases = damaged_cases(folder)
  % halfload and halfinfo over the corpus of damaged files in FOLDER/files
  % (made by tests/tools/make_damaged_files.py; in FOLDER/library, OpenEXR's
  % own RGBA reading of each by damaged_references.py), with 2 GB of address space
  % beyond what the session holds. Each call ends in a result or in one of
  % the plug-in's errors for a bad file, naming the file; a result is what
  % the library's own reader gives for that file.
  cases = {
    'each damaged file is refused naming it, or read as the library reads it', @() with_2gb_more(@() each_file(folder, @load_one))
    'each damaged file''s headers are described, or refused as damaged naming it', @() with_2gb_more(@() each_file(folder, @describe_one))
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
    expect_refusal(err, file, '^halfload:(damaged|readFailed|unsupported|noColorChannels)$');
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
