function info = exr_imfinfo(name, varargin)
  % imfinfo's reader for OpenEXR: halfinfo's parts, one element each, after
  % the fields every imfinfo result has.
  parts = halfinfo(name, varargin{:});
  common = struct('Filename', name, 'FileModDate', modified(name), 'FileSize', parts(1).FileSize, ...
                  'Format', 'EXR', 'FormatVersion', halfexr.exr_version(name), 'Width', 0, 'Height', 0, ...
                  'BitDepth', 0, 'ColorType', '');
  names = [fieldnames(common); setdiff(fieldnames(parts), fieldnames(common), 'stable')];
  info = repmat(cell2struct(cell(size(names)), names, 1), size(parts));
  for k = 1:numel(parts)
    part = parts(k);
    one = common;
    one.Width = part.Size(2);
    one.Height = part.Size(1);
    one.BitDepth = max([0, arrayfun(@(c) 16 + 16 * ~strcmp(c.Type, 'half'), part.Channels)]);
    one.ColorType = color_type({part.Channels.Name});
    for f = fieldnames(part)'
      one.(f{1}) = part.(f{1});
    end
    info(k) = orderfields(one, info(k));
  end
end

function type = color_type(channels)
  % The host's name for what imread gives from the channels without a
  % layer prefix.
  switch halfexr.colour_kind(channels, '')
    case {'rgb', 'luminance-chroma'}
      type = 'truecolor';
    case 'gray'
      type = 'grayscale';
    otherwise
      type = 'unknown';
  end
end

function date = modified(name)
  % The file's time as dir gives it, of the file named and no other: dir
  % takes wildcards, so that 'take?.exr' would list take1.exr beside it.
  if exist('OCTAVE_VERSION', 'builtin')
    [status, err, message] = stat(name);
    if err ~= 0
      error('halfexr:readFailed', 'cannot read the time of "%s": %s', name, message);
    end
    date = strftime('%d-%b-%Y %H:%M:%S', localtime(status.mtime));
  else
    [~, leaf, extension] = fileparts(name);
    listed = dir(name);
    listed = listed(strcmp({listed.name}, [leaf extension]));
    date = listed(1).date;
  end
end
