function halfexr_register(action)
  % HALFEXR_REGISTER  Let imread, imwrite and imfinfo read and write OpenEXR files, and bring MATLAB's exrread.
  %
  %   halfexr_register()           adds the format 'exr' to the host's image
  %                                format registry (imformats) and, where
  %                                the host has no exrread of its own,
  %                                exrread, exrwrite, exrinfo and isexr
  %   halfexr_register('remove')   takes them out again and brings back the
  %                                format that was registered for 'exr'
  %                                before, if there was one
  %
  %   In Octave the first also registers an exit step with atexit, so that
  %   parcellfun of the parallel package takes the plug-ins themselves,
  %   parcellfun(4, @halfload, names), and the session still ends cleanly
  %   (help halfexr_parallel_exit says why); the second takes it out. Call
  %   it before taking the plug-ins' folder off the path: otherwise the
  %   session's end finds no step to run and says so.
  %
  %   In Octave, pkg load halfexr calls the first and pkg unload the second.
  %   In MATLAB, or in Octave with the plug-ins built by build_halfexr or
  %   CMake, call it once after adding their folder to the path:
  %     addpath('build/mex'); halfexr_register();
  %
  %   Then, for files named *.exr, or with the format 'exr' given to a file
  %   of another name (imread('render.data', 'exr')), which is recognised
  %   by its first four bytes, imread, imwrite and imfinfo are the
  %   plug-ins with the host's image conventions on top; every other option
  %   goes to the plug-in unchanged (Octave's imfinfo takes none), e.g.
  %     imread(name, 'Layer', 'diffuse', 'Channels', {'Z'}, 'Class', 'single')
  %     imwrite(img, name, 'Compression', 'zip', 'Alpha', a)
  %
  %   img = imread(name, ...)   is halfload(name, ...), but:
  %     - a part whose colour (or the 'Layer' read) is Y alone comes back
  %       H x W, not as halfload's R = G = B;
  %     - imread(name, k), imread(name, 'Index', k) and 'Frames', k read
  %       part k, as halfload's 'Part', k does (the name too goes in 'Part');
  %       several, or 'all', are stacked along the fourth dimension, H x W x
  %       C x N as the host stacks a TIFF file's pages, which needs them of
  %       one size;
  %     - 'PixelRegion', {rows, cols}, each [first last] or [first step
  %       last], reads that crop, rows and columns counted from 1 at the top
  %       left of the part's data window: through halfload's 'Region', so
  %       only the chunks that meet it are decoded (not with 'Region' or
  %       'Level').
  %   [img, map, alpha] = imread(name, ...)   gives halfload's alpha too,
  %     map [] (alpha [] with 'Channels': name 'A' among the channels).
  %   imwrite(img, name, ...)   writes what halfsave(img, name, ...) writes,
  %     byte for byte, but:
  %     - an H x W img is one channel Y (with 'Alpha', Y and A), not
  %       halfsave's R = G = B;
  %     - img and 'Alpha' of class uint8, uint16, int16 or logical are
  %       written as im2double gives them (uint8 over 255, uint16 over
  %       65535, int16 plus 32768 over 65535, logical as 0 and 1);
  %     - 'WriteMode', 'append' adds the image as a new part after the
  %       file's parts (halfsave's 'Append'; a file not there yet is
  %       written new), 'overwrite' (the default) replaces the file;
  %     - every part it writes has a name, which a file of several parts
  %       needs for each: 'PartName' if given, else 'partK', K the part's
  %       place in the file, or the first K after that which no part of
  %       the file has. A file whose parts have no names (halfsave's
  %       default) takes no appended part: halfsave:cannotAppend.
  %     'Alpha', a writes A, as for PNG; an indexed image with a colour map
  %     is refused.
  %   info = imfinfo(name)   is halfinfo(name), one element a part, its
  %     fields after those that every imfinfo result has first: Filename,
  %     FileModDate, FileSize, Format ('EXR'), FormatVersion (the file's
  %     version, 2), Width, Height (of the data window), BitDepth (bits of
  %     the widest channel's samples: 16 for half, 32 for float or uint)
  %     and ColorType ('truecolor' with R, G, B or Y with chroma,
  %     'grayscale' with Y alone, as imread reads it, else 'unknown').
  %
  %   MATLAB R2022b and later have exrread, exrwrite, exrinfo and isexr of
  %   their own; Octave and older MATLAB have none. Where exist('exrread')
  %   finds none, the folder matlab_functions beside this file, which holds
  %   the four under MathWorks' names and options built on the plug-ins, is
  %   put at the end of the path; never where the host has its own. Their
  %   help texts say what each takes; the source tree's
  %   docs/matlab_functions.md lists every difference from MATLAB's and
  %   maps their options onto the plug-ins'.
  %
  %   See also HALFLOAD, HALFSAVE, HALFINFO, IMFORMATS, EXRREAD, EXRWRITE, EXRINFO, ISEXR.
  if nargin == 0
    action = 'add';
  end
  % What was registered before, and the folder added, live in the root
  % object's application data: they must outlive clear all, and a new
  % reading of this file, which the host does when the file is newer than
  % its first reading and which drops persistent variables, mlock or not.
  state = struct('previous', [], 'added', []);
  if isappdata(0, 'halfexr_register')
    state = getappdata(0, 'halfexr_register');
  end
  % Without a format, Octave gives a struct without fields; MATLAB may
  % give an empty one.
  if ~halfexr.is_text(action)
    error('halfexr_register:badArguments', ...
          'the action must be text, ''add'' or ''remove''; got a %s; use halfexr_register() or halfexr_register(''remove'')', ...
          class(action));
  end
  current = imformats('exr');
  found = ~isempty(current) && ~isempty(fieldnames(current));
  own = exr_format();
  ours = found && strcmp(current(1).description, own.description);
  switch lower(action)
    case 'add'
      if ~found
        % A format kept from before that has since been removed stays
        % removed.
        state.previous = [];
        imformats('add', registry_entry(own));
      elseif ~ours
        state.previous = current(1);
        imformats('update', 'exr', registry_entry(own));
      end
      if ~on_path(state.added)
        state.added = add_matlab_functions();
      end
      parallel_exit(true);
    case 'remove'
      if ours && isempty(state.previous)
        imformats('remove', 'exr');
      elseif ours
        imformats('update', 'exr', state.previous);
        state.previous = [];
      end
      if on_path(state.added)
        rmpath(state.added);
      end
      state.added = [];
      parallel_exit(false);
    otherwise
      error('halfexr_register:badArguments', 'unknown action %s; use halfexr_register() or halfexr_register(''remove'')', ...
            action);
  end
  setappdata(0, 'halfexr_register', state);
end

function parallel_exit(on)
  % In Octave, the exit step that lets parcellfun(n, @halfload, names) of
  % the parallel package end its session cleanly (halfexr_parallel_exit
  % says why): registered once, however often this runs. MATLAB has no
  % atexit and needs none.
  if exist('OCTAVE_VERSION', 'builtin') == 0
    return;
  end
  atexit('halfexr_parallel_exit', false);
  if on
    atexit('halfexr_parallel_exit');
  end
end

function added = add_matlab_functions()
  % The folder of exrread, exrwrite, exrinfo and isexr goes at the end of
  % the path where the host has no exrread of its own, never over MATLAB's
  % (R2022b and later): the folder added, or [] when none was.
  added = [];
  folder = fullfile(fileparts(mfilename('fullpath')), 'matlab_functions');
  if exist('exrread') == 0 && exist(folder, 'dir') == 7
    addpath(folder, '-end');
    added = folder;
  end
end

function yes = on_path(folder)
  yes = ~isempty(folder) && any(strcmp(strsplit(path(), pathsep()), folder));
end

function format = exr_format()
  format = struct('ext', {{'exr'}}, 'isa', @is_exr, 'info', @exr_imfinfo, 'read', @exr_imread, ...
                  'write', @exr_imwrite, 'alpha', true, 'multipage', true, ...
                  'description', 'OpenEXR (halfexr: halfload, halfsave, halfinfo)');
end

function entry = registry_entry(format)
  % The registry is a struct array: Octave's entries carry a 'coder' field
  % and MATLAB's lack 'multipage', so the entry takes exactly the
  % registry's fields, empty where the format has nothing to say.
  names = fieldnames(imformats());
  entry = cell2struct(cell(size(names)), names, 1);
  for k = 1:numel(names)
    if isfield(format, names{k})
      entry.(names{k}) = format.(names{k});
    end
  end
end
