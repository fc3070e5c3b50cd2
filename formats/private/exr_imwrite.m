function exr_imwrite(img, varargin)
  % imwrite's writer for OpenEXR. Octave calls it as imwrite was called,
  % (img, name, ...), and MATLAB with the colour map in second place,
  % (img, map, name, ...); a format name 'exr' after the name is dropped.
  % On top of halfsave: the host's image classes as im2double gives them,
  % a gray image as one Y channel, 'WriteMode', 'append' as halfsave's
  % 'Append', and a name for every part written. The rest goes to halfsave.
  args = varargin;
  if ~isempty(args) && ~halfexr.is_text(args{1})
    if ~isempty(args{1})
      error('halfexr:colormap', ['OpenEXR files hold no colour map: write ind2rgb(X, map) ' ...
            'instead of the indexed image']);
    end
    args(1) = [];
  end
  if isempty(args)
    error('halfexr:badArguments', 'imwrite needs a file name: imwrite(img, ''name.exr'', ...)');
  end
  name = args{1};
  options = args(2:end);
  if mod(numel(options), 2) == 1 && halfexr.is_text(options{1}) && strcmpi(options{1}, 'exr')
    options(1) = [];
  end
  [given, options] = halfexr.take_options(options, {'WriteMode', 'Append', 'PartName', 'Alpha', 'Channels'}, ...
                                          'halfexr');
  appending = is_append(given, name);
  if ~isfield(given, 'PartName')
    given.PartName = halfexr.new_part_name(name, isequal(appending, true) || isequal(appending, 1));
  end
  img = image_double(img);
  layout = {};
  if isfield(given, 'Alpha')
    given.Alpha = image_double(given.Alpha);
    layout = {'Alpha', given.Alpha};
  end
  if isfield(given, 'Channels')
    layout = [layout, {'Channels', given.Channels}];
  elseif isnumeric(img) && ismatrix(img) && ~isfield(given, 'Alpha')
    layout = {'Channels', 'Y'};   % gray stays gray
  elseif isnumeric(img) && ismatrix(img) && fits(given.Alpha, img)
    img = cat(3, img, given.Alpha);
    layout = {'Channels', {'Y', 'A'}};
  end
  % An alpha that does not fit a gray img goes to halfsave as 'Alpha',
  % which refuses it saying why.
  halfsave(img, name, options{:}, layout{:}, 'PartName', given.PartName, 'Append', appending);
end

function yes = fits(alpha, img)
  % An alpha that halfsave's 'Alpha' takes for img.
  yes = (isa(alpha, 'double') || isa(alpha, 'single')) && isreal(alpha) && ~issparse(alpha) && ...
        isequal(size(alpha), size(img));
end

function appending = is_append(given, name)
  % 'WriteMode', 'append' adds a part to a file that exists and writes a
  % new one otherwise, as the host appends pages; halfsave's own 'Append'
  % goes as given.
  appending = false;
  if isfield(given, 'WriteMode')
    mode = given.WriteMode;
    if ~halfexr.is_text(mode) || ~any(strcmpi(mode, {'overwrite', 'append'}))
      error('halfexr:badArguments', 'imwrite: ''WriteMode'' takes ''overwrite'' (the default) or ''append''');
    end
    appending = strcmpi(mode, 'append') && exist(name, 'file') == 2;
  end
  if isfield(given, 'Append')
    if isfield(given, 'WriteMode')
      error('halfexr:badArguments', 'imwrite: ''WriteMode'' and ''Append'' both say whether to append; give one');
    end
    appending = given.Append;
  end
end

function img = image_double(img)
  % The host's integer and logical images as im2double gives them: uint8
  % over 255, uint16 over 65535, int16 shifted by 32768 over 65535, logical
  % as 0 and 1. Every other class goes to halfsave as it is.
  switch class(img)
    case 'uint8'
      img = double(img) / 255;
    case 'uint16'
      img = double(img) / 65535;
    case 'int16'
      img = (double(img) + 32768) / 65535;
    case 'logical'
      img = double(img);
  end
end
