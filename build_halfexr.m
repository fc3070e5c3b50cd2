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
  %   ...).
  %
  %   The help files halfsave.m, halfload.m and halfinfo.m are copied next to the
  %   plug-ins, where help finds them. Add outdir to the path to use them:
  %     addpath(build_halfexr())
  root = fileparts(mfilename('fullpath'));
  if nargin < 1 || isempty(outdir)
    outdir = fullfile(root, 'mex');
  end
  options = struct('IncludeDirs', {{}}, 'LibDirs', {{}}, 'Libs', {{}});
  for k = 1:2:numel(varargin)
    if ~isfield(options, varargin{k})
      error('build_halfexr:badOption', 'unknown option %s; use IncludeDirs, LibDirs or Libs', varargin{k});
    end
    options.(varargin{k}) = cellstr(varargin{k + 1});
  end
  if ~exist(outdir, 'dir')
    mkdir(outdir);
  end

  flags = openexr_flags(options);
  lists = read_sources(root);
  plugins = lists.plugins;
  sources = cellfun(@(p) files_of(lists, p), plugins, 'UniformOutput', false);
  folders = unique(cellfun(@fileparts, [sources{:}], 'UniformOutput', false));
  includes = cellfun(@(d) ['-I' fullfile(root, d)], folders, 'UniformOutput', false);
  octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
  for k = 1:numel(plugins)
    paths = cellfun(@(f) fullfile(root, f), sources{k}, 'UniformOutput', false);
    if octave
      build_in_octave(root, fullfile(outdir, plugins{k}), [includes, flags], paths);
    else
      build_in_matlab(root, outdir, plugins{k}, [includes, flags], paths);
    end
  end
  for file = lists.help
    copyfile(fullfile(root, file{1}), outdir);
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

function build_in_octave(root, target, flags, sources)
  % Octave's mex is mkoctfile --mex; it reads the compiler flags from the
  % environment.
  old = getenv('CXXFLAGS');
  extra = ' -std=c++17 -O2';
  if ismac()
    extra = [extra ' -mmacosx-version-min=10.15'];   % std::filesystem
  end
  setenv('CXXFLAGS', [old extra]);
  restore = onCleanup(@() setenv('CXXFLAGS', old));
  exports = export_flags(root);
  mex(flags{:}, exports{:}, '-o', [target '.mex'], sources{:});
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
