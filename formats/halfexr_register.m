function halfexr_register(action)
  % HALFEXR_REGISTER  Let imread, imwrite and imfinfo read and write OpenEXR files.
  %
  %   halfexr_register()           adds the format 'exr' to the host's image
  %                                format registry (imformats)
  %   halfexr_register('remove')   takes it out again and brings back the
  %                                format that was registered for 'exr'
  %                                before, if there was one
  %
  %   In Octave, pkg load halfexr calls the first and pkg unload the second.
  %   In MATLAB, or in Octave with the plug-ins built by build_halfexr or
  %   CMake, call it once after adding their folder to the path:
  %     addpath('build/mex'); halfexr_register();
  %
  %   Then, for files named *.exr, or with the format 'exr' given to a file
  %   of another name (imread('render.data', 'exr')), which is recognised
  %   by its first four bytes:
  %     img = imread(name, ...)              is halfload(name, ...)
  %     [img, map, alpha] = imread(name, ...) gives halfload's alpha, map []
  %                                           (alpha [] with 'Channels':
  %                                           name 'A' among the channels)
  %     imwrite(img, name, ...)               writes what halfsave(img,
  %                                           name, ...) writes, byte for
  %                                           byte; 'Alpha', a writes A, as
  %                                           for PNG; an indexed image with
  %                                           a colour map is refused
  %     info = imfinfo(name, ...)             is halfinfo(name, ...), one
  %                                           element a part, its fields
  %                                           after those that every imfinfo
  %                                           result has first:
  %                                           Filename, FileModDate, FileSize,
  %                                           Format ('EXR'), FormatVersion
  %                                           (the file's version, 2), Width,
  %                                           Height (of the data window),
  %                                           BitDepth (bits of the widest
  %                                           channel's samples: 16 for half,
  %                                           32 for float or uint) and
  %                                           ColorType ('truecolor' with R,
  %                                           G, B or chroma, 'grayscale' with
  %                                           Y alone, else 'unknown')
  %   Options after the name go to the plug-in unchanged (Octave's imfinfo
  %   takes none), e.g.
  %     imread(name, 'Part', 2, 'Channels', {'Z'})
  %     imwrite(img, name, 'Compression', 'zip', 'Alpha', a)
  %
  %   See also HALFLOAD, HALFSAVE, HALFINFO, IMFORMATS.
  mlock();   % what was registered before must outlive clear all
  persistent previous
  if nargin == 0
    action = 'add';
  end
  % Without a format, Octave gives a struct without fields; MATLAB may
  % give an empty one.
  if ~is_text(action)
    error('halfexr_register:badArguments', ...
          'the action must be text, ''add'' or ''remove''; got a %s; use halfexr_register() or halfexr_register(''remove'')', ...
          class(action));
  end
  current = imformats('exr');
  found = ~isempty(current) && ~isempty(fieldnames(current));
  ours = found && strcmp(current(1).description, exr_format().description);
  switch lower(action)
    case 'add'
      if ~found
        % A format kept from before that has since been removed stays
        % removed.
        previous = [];
        imformats('add', registry_entry(exr_format()));
      elseif ~ours
        previous = current(1);
        imformats('update', 'exr', registry_entry(exr_format()));
      end
    case 'remove'
      if ours && isempty(previous)
        imformats('remove', 'exr');
      elseif ours
        imformats('update', 'exr', previous);
        previous = [];
      end
    otherwise
      error('halfexr_register:badArguments', 'unknown action %s; use halfexr_register() or halfexr_register(''remove'')', ...
            action);
  end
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
