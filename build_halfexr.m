function outdir = build_halfexr(outdir, varargin)
  % BUILD_HALFEXR  Compile halfsave and halfload with the host's mex command.
  %
  %   build_halfexr()            builds into the folder 'mex' beside this file
  %   build_halfexr(outdir)      builds into outdir
  %   build_halfexr(outdir, 'IncludeDirs', {...}, 'LibDirs', {...}, 'Libs', {...})
  %
  %   OpenEXR 3 and Imath are found through pkg-config where it is present
  %   (Linux, Homebrew on macOS). Elsewhere, or to use another copy, give
  %   the folders of their headers (the folders holding ImfRgbaFile.h and
  %   half.h) and of their libraries; Libs defaults to the names of
  %   OpenEXR 3.1's libraries: OpenEXR-3_1, OpenEXRCore-3_1, Iex-3_1,
  %   IlmThread-3_1, Imath-3_1.
  %
  %   The help files halfsave.m and halfload.m are copied next to the
  %   plug-ins, where help finds them. Add outdir to the path to use them:
  %     addpath(build_halfexr())
  root = fileparts(mfilename('fullpath'));
  if nargin < 1 || isempty(outdir)
    outdir = fullfile(root, 'mex');
  end
  options = struct('IncludeDirs', {{}}, 'LibDirs', {{}}, 'Libs', {{}});
  for k = 1:2:numel(varargin)
    if ! isfield(options, varargin{k})
      error('build_halfexr:badOption', 'unknown option %s; use IncludeDirs, LibDirs or Libs', varargin{k});
    end
    options.(varargin{k}) = cellstr(varargin{k + 1});
  end
  if ! isfolder(outdir)
    mkdir(outdir);
  end

  flags = openexr_flags(options);
  image = {'image/pixel_copy.cpp', 'image/copy_f16c.cpp', 'host/safe_text.cpp', 'host/file_name.cpp', ...
           'host/file_descriptor.cpp'};
  plugins = {
    'halfsave', [{'save/halfsave.cpp', 'save/exr_save.cpp', 'save/replacing_file.cpp'}, image]
    'halfload', [{'load/halfload.cpp', 'load/exr_load.cpp', 'load/exr_check.cpp', 'load/header_walk.cpp', ...
                  'load/byte_source.cpp'}, image]
  };
  includes = cellfun(@(d) ['-I' fullfile(root, d)], {'image', 'save', 'load', 'host'}, 'UniformOutput', false);
  octave = exist('OCTAVE_VERSION', 'builtin') != 0;
  for k = 1:rows(plugins)
    sources = cellfun(@(f) fullfile(root, f), plugins{k, 2}, 'UniformOutput', false);
    target = fullfile(outdir, plugins{k, 1});
    if octave
      % Octave's mex is mkoctfile --mex; it reads the compiler flags from
      % the environment.
      old = getenv('CXXFLAGS');
      setenv('CXXFLAGS', [old ' -std=c++17 -O2']);
      restore = onCleanup(@() setenv('CXXFLAGS', old));
      exports = {};
      if isunix() && ! ismac()
        % export mexFunction alone, as MATLAB's mex does by itself
        exports = {['-Wl,--version-script=' fullfile(root, 'cmake', 'mex_exports.map')]};
      end
      mex(includes{:}, flags{:}, exports{:}, '-o', [target '.mex'], sources{:});
      clear restore;
    else
      mex('-R2018a', 'CXXFLAGS=$CXXFLAGS -std=c++17', includes{:}, flags{:}, '-outdir', outdir, ...
          '-output', plugins{k, 1}, sources{:});
    end
  end
  copyfile(fullfile(root, 'save', 'halfsave.m'), outdir);
  copyfile(fullfile(root, 'load', 'halfload.m'), outdir);
  fprintf('halfsave and halfload built in %s\n', outdir);
end

function flags = openexr_flags(options)
  % -I, -L and -l flags for OpenEXR and Imath.
  if isempty(options.IncludeDirs) && isempty(options.LibDirs)
    [status, text] = system('pkg-config --cflags --libs OpenEXR');
    if status != 0
      error('build_halfexr:noOpenEXR', ['pkg-config cannot find OpenEXR (%s). Install OpenEXR 3 and ' ...
            'Imath (Debian: apt-get install libopenexr-dev pkg-config) or pass IncludeDirs and LibDirs'], ...
            strtrim(text));
    end
    flags = strsplit(strtrim(text));
    flags = flags(! strcmp(flags, '-pthread'));   % mex takes -I, -L and -l only
    return;
  end
  libs = options.Libs;
  if isempty(libs)
    libs = {'OpenEXR-3_1', 'OpenEXRCore-3_1', 'Iex-3_1', 'IlmThread-3_1', 'Imath-3_1'};
  end
  flags = [cellfun(@(d) ['-I' d], options.IncludeDirs, 'UniformOutput', false), ...
           cellfun(@(d) ['-L' d], options.LibDirs, 'UniformOutput', false), ...
           cellfun(@(l) ['-l' l], libs, 'UniformOutput', false)];
end
