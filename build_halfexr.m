function outdir = build_halfexr(outdir, varargin)
  % BUILD_HALFEXR  Compile halfsave, halfload and halfinfo with the host's mex command.
  %
  %   build_halfexr()            builds into the folder 'mex' beside this file
  %   build_halfexr(outdir)      builds into outdir
  %   build_halfexr(outdir, 'IncludeDirs', {...}, 'LibDirs', {...}, 'Libs', {...})
  %
  %   OpenEXR 3 and Imath are found through pkg-config where it is present
  %   (Linux, Homebrew on macOS). Elsewhere, or to use another copy, give
  %   the folders of their headers (the folders holding ImfRgbaFile.h and
  %   half.h) and of their libraries. Libs defaults to the libraries found
  %   in LibDirs: OpenEXR, OpenEXRCore, Iex, IlmThread and Imath, with
  %   whatever version suffix they carry (OpenEXR-3_1.lib, OpenEXR-3_2.lib,
  %   ...). Option names go in any case; each value is a folder or library
  %   name, or a cell array of them.
  %
  %   In Octave each source is compiled once, by as many mkoctfile
  %   processes at once as there are processors (on Linux and macOS), and
  %   the plug-ins are linked from the objects; MATLAB's mex compiles one
  %   file after another.
  %
  %   The help files halfsave.m, halfload.m and halfinfo.m are copied next to the
  %   plug-ins, where help finds them, with halfexr_register, which lets
  %   imread, imwrite and imfinfo read and write .exr. Add outdir to the
  %   path to use them:
  %     addpath(build_halfexr()); halfexr_register();
  root = fileparts(mfilename('fullpath'));
  if nargin < 1 || isempty(outdir)
    outdir = fullfile(root, 'mex');
  end
  options = read_options(varargin);
  if ~exist(outdir, 'dir')
    mkdir(outdir);
  end

  flags = openexr_flags(options);
  lists = read_sources(root);
  plugins = lists.plugins;
  sources = cellfun(@(p) files_of(lists, p), plugins, 'UniformOutput', false);
  folders = unique(cellfun(@fileparts, [sources{:}], 'UniformOutput', false));
  includes = cellfun(@(d) ['-I' fullfile(root, d)], folders, 'UniformOutput', false);
  paths = cellfun(@(s) cellfun(@(f) fullfile(root, f), s, 'UniformOutput', false), sources, 'UniformOutput', false);
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    build_in_octave(root, outdir, plugins, [includes, flags], paths);
  else
    for k = 1:numel(plugins)
      build_in_matlab(root, outdir, plugins{k}, [includes, flags], paths{k});
    end
  end
  for file = lists.help
    copyfile(fullfile(root, file{1}), outdir);
  end
  for file = lists.image_formats   % as they lie in formats/, private/ included
    target = fullfile(outdir, file{1}(numel('formats/') + 1:end));
    if ~exist(fileparts(target), 'dir')
      mkdir(fileparts(target));
    end
    copyfile(fullfile(root, file{1}), target);
  end
  fprintf('%s built in %s\n', strjoin(plugins, ', '), outdir);
end

function lists = read_sources(root)
  % sources.txt, the list of which files make which plug-in that CMake and
  % the Octave package read too: each line NAME = ITEM ... becomes a field
  % NAME holding its items, paths from root or the names of other lines.
  text = fileread(fullfile(root, 'sources.txt'));
  lines = regexp(text, '^([a-z_]+) *=([^\n]*)', 'tokens', 'lineanchors');
  lists = struct();
  for k = 1:numel(lines)
    lists.(lines{k}{1}) = strsplit(strtrim(lines{k}{2}));
  end
end

function files = files_of(lists, name)
  % The paths of line NAME, with those of the lines it names.
  files = {};
  for item = lists.(name)
    if any(item{1} == '/')
      files = [files, item(1)];
    else
      files = [files, files_of(lists, item{1})];
    end
  end
  files = unique(files);
end

function options = read_options(args)
  % Name-value pairs, names in any case, each naming folders or libraries
  % as text or a cell array of text; a bad or repeated one is an error
  % before anything is built.
  names = {'IncludeDirs', 'LibDirs', 'Libs'};
  takes = {'the folders of the OpenEXR and Imath headers', 'the folders of their libraries', ...
           'the libraries'' names'};
  options = struct('IncludeDirs', {{}}, 'LibDirs', {{}}, 'Libs', {{}});
  given = {};
  for k = 1:2:numel(args)
    name = args{k};
    if isa(name, 'string') && isscalar(name)
      name = char(name);
    end
    if ~ischar(name) || ~any(strcmpi(name, names))
      error('build_halfexr:badOption', 'unknown option %s; use IncludeDirs, LibDirs or Libs (in any case)', ...
            describe(name));
    end
    which = find(strcmpi(name, names));
    name = names{which};
    if k == numel(args)
      error('build_halfexr:badOption', ['option %s has no value; it takes %s, as text or a cell array of ' ...
            'text: build_halfexr([], ''%s'', {...})'], name, takes{which}, name);
    end
    if any(strcmp(given, name))
      error('build_halfexr:badOption', 'option %s is given twice; give it once', name);
    end
    given{end + 1} = name;
    value = args{k + 1};
    if isa(value, 'string')
      value = cellstr(value);
    elseif ischar(value) && (isrow(value) || isempty(value))
      value = {value};
    end
    if ~iscellstr(value)
      error('build_halfexr:badOption', 'option %s takes %s, as text or a cell array of text; got %s', name, ...
            takes{which}, describe(value));
    end
    options.(name) = value(:)';
  end
end

function text = describe(value)
  % A name as given, or the class of what is not a name.
  if ischar(value) && isrow(value)
    text = value;
  else
    text = sprintf('a %s', class(value));
  end
end

function build_in_octave(root, outdir, plugins, flags, sources)
  % Octave's mex is mkoctfile --mex, which compiles one file after another
  % and reads the compiler flags from the environment. Each source is
  % compiled once here, however many plug-ins share it, by as many
  % mkoctfile processes at once as there are processors; then each
  % plug-in is linked from its objects.
  old = getenv('CXXFLAGS');
  extra = ' -std=c++17 -O2';
  if ismac()
    extra = [extra ' -mmacosx-version-min=10.15'];   % std::filesystem
  end
  setenv('CXXFLAGS', [old extra]);
  restore = onCleanup(@() setenv('CXXFLAGS', old));
  compile = flags(strncmp(flags, '-I', 2) | strncmp(flags, '-D', 2));
  link = setdiff(flags, compile, 'stable');
  objects = tempname(outdir);   % gone afterwards, whatever happens
  mkdir(objects);
  cleanup = onCleanup(@() remove_folder(objects));
  unique_sources = unique([sources{:}]);
  built = cellfun(@(s) fullfile(objects, [strrep(s(numel(root) + 2:end), filesep, '_') '.o']), unique_sources, ...
                  'UniformOutput', false);
  compile_all(compile, unique_sources, built);
  exports = export_flags(root);
  for k = 1:numel(plugins)
    [~, at] = ismember(sources{k}, unique_sources);
    mex(link{:}, exports{:}, '-o', fullfile(outdir, [plugins{k} '.mex']), built{at});
  end
end

function remove_folder(folder)
  confirm_recursive_rmdir(false, 'local');
  rmdir(folder, 's');
end

function compile_all(flags, sources, objects)
  % Compiles each source into its object: in groups of as many as there
  % are processors, each a mkoctfile process of its own, where the system
  % has a shell that runs commands side by side; one after another through
  % mex elsewhere.
  if ~isunix()
    for k = 1:numel(sources)
      mex(flags{:}, '-c', sources{k}, '-o', objects{k});
    end
    return;
  end
  mkoctfile = fullfile(feval('__octave_config_info__', 'bindir'), 'mkoctfile');
  quoted = @(text) ['''' strrep(text, '''', '''\''''') ''''];
  options = strjoin(cellfun(quoted, flags, 'UniformOutput', false), ' ');
  logs = strcat(objects, '.log');
  commands = cellfun(@(s, o, l) sprintf('%s --mex -c %s %s -o %s > %s 2>&1', quoted(mkoctfile), options, ...
                                        quoted(s), quoted(o), quoted(l)), sources, objects, logs, ...
                     'UniformOutput', false);
  jobs = nproc();
  for first = 1:jobs:numel(commands)
    group = commands(first:min(first + jobs - 1, numel(commands)));
    system(['(' strjoin(group, ') & (') ') & wait']);
  end
  for k = 1:numel(sources)
    if ~exist(objects{k}, 'file')
      error('build_halfexr:compileFailed', 'compiling %s failed:\n%s', sources{k}, fileread(logs{k}));
    end
  end
end

function build_in_matlab(root, outdir, name, flags, sources)
  % MATLAB's mex exports mexFunction alone by itself. MSVC takes its flags
  % in COMPFLAGS and needs C++17 for <filesystem>; macOS needs 10.15 for it.
  if ispc()
    compiler = {'COMPFLAGS=$COMPFLAGS /std:c++17 /EHsc'};
  elseif ismac()
    compiler = {'CXXFLAGS=$CXXFLAGS -std=c++17 -mmacosx-version-min=10.15', ...
                'LDFLAGS=$LDFLAGS -mmacosx-version-min=10.15'};
  else
    compiler = {'CXXFLAGS=$CXXFLAGS -std=c++17'};
  end
  mex('-R2018a', compiler{:}, flags{:}, '-outdir', outdir, '-output', name, sources{:});
end

function flags = export_flags(root)
  % Export mexFunction alone, as MATLAB's mex does by itself: a version
  % script for GNU ld, an exported symbols list for Apple's linker.
  flags = {};
  if ismac()
    flags = {['-Wl,-exported_symbols_list,' fullfile(root, 'cmake', 'mex_exports.txt')]};
  elseif isunix()
    flags = {['-Wl,--version-script=' fullfile(root, 'cmake', 'mex_exports.map')]};
  end
end

function flags = openexr_flags(options)
  % -I, -L and -l flags for OpenEXR and Imath.
  if isempty(options.IncludeDirs) && isempty(options.LibDirs)
    [status, text] = system('pkg-config --cflags --libs OpenEXR');
    if status ~= 0
      error('build_halfexr:noOpenEXR', ['pkg-config cannot find OpenEXR (%s). Install OpenEXR 3 and ' ...
            'Imath (Debian: apt-get install libopenexr-dev pkg-config) or pass IncludeDirs and LibDirs'], ...
            strtrim(text));
    end
    flags = strsplit(strtrim(text));
    flags = flags(~strcmp(flags, '-pthread'));   % mex takes -I, -L and -l only
    return;
  end
  libs = options.Libs;
  if isempty(libs)
    libs = find_libraries(options.LibDirs);
  end
  flags = [cellfun(@(d) ['-I' d], options.IncludeDirs, 'UniformOutput', false), ...
           cellfun(@(d) ['-L' d], options.LibDirs, 'UniformOutput', false), ...
           cellfun(@(l) ['-l' l], libs, 'UniformOutput', false)];
end

function libs = find_libraries(dirs)
  % The libraries' names as they lie in dirs: OpenEXR-3_1.lib or
  % libOpenEXR-3_2.so give OpenEXR-3_1 and OpenEXR-3_2.
  wanted = {'OpenEXR', 'OpenEXRCore', 'Iex', 'IlmThread', 'Imath'};
  libs = cell(1, numel(wanted));
  for k = 1:numel(wanted)
    for d = 1:numel(dirs)
      listed = dir(fullfile(dirs{d}, '*'));
      for f = 1:numel(listed)
        token = regexp(listed(f).name, ['^(?:lib)?(' wanted{k} '(?:-\d+_\d+)?)\.(?:lib|so|dylib|a)$'], ...
                       'tokens', 'once');
        if ~isempty(token) && isempty(libs{k})
          libs{k} = token{1};
        end
      end
    end
    if isempty(libs{k})
      error('build_halfexr:noOpenEXR', 'no %s library in %s; pass its name in Libs', wanted{k}, ...
            strjoin(dirs, ', '));
    end
  end
end
