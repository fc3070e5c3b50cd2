function exrwrite(I, filename, varargin)
  % EXRWRITE  Write an image part to an OpenEXR file, as MATLAB's exrwrite does.
  %
  %   exrwrite(I, filename)
  %   exrwrite(I, filename, 'Alpha', alpha, 'Compression', 'PIZ', ...)
  %   exrwrite(I, filename, 'PartName', 'depth', 'AppendToFile', true, ...)
  %
  %   For hosts without an exrwrite of their own (Octave; MATLAB before
  %   R2022b), halfexr_register puts this one on the path; it is built on
  %   halfsave, which says how samples round and how a file is replaced.
  %
  %   I         H x W or H x W x C array of class double, single or uint32,
  %             real. Without 'Channels', H x W is written as the channel Y
  %             and H x W x 3 as R, G, B; any other C needs 'Channels'.
  %   filename  the file, replaced only once the new one is complete.
  %   Without options: half samples, one part of scan lines top to bottom,
  %   ZIP compression, data and display window [0 0 W-1 H-1], and a part
  %   name (see 'PartName').
  %
  %   Options, name-value pairs (names in any case; Octave has no
  %   Name=Value syntax, so write exrwrite(I, f, 'Compression', 'PIZ')):
  %     'Alpha'           H x W array (the classes I takes), written as A
  %                       beside the channels of I.
  %     'Channels'        a name for each plane of I: text, a cell array or
  %                       a string array (layers too: 'diffuse.R').
  %     'OutputType'      'half' (the default), 'single' (OpenEXR's float)
  %                       or 'uint32' (whole numbers from 0 to 4294967295),
  %                       for every channel, alpha included.
  %     'Compression'     'ZIP' (the default), 'None', 'RLE', 'ZIPS', 'PIZ',
  %                       'PXR24', 'B44', 'B44A', 'DWAA' or 'DWAB', in any case.
  %     'LineOrder'       'IncreasingY' (the default), 'DecreasingY' or
  %                       'RandomY' (tiled parts only), in any case.
  %     'TileDimensions'  [xSize ySize]: tiles of one level instead of scan
  %                       lines; [] for scan lines.
  %     'DataWindow'      [xMin yMin xMax yMax] of pixel coordinates: where
  %     'DisplayWindow'   I lies, and the frame (both [0 0 W-1 H-1] by default).
  %     'Attributes'      a scalar struct of header attributes, under the
  %                       field names exrinfo's AttributeInfo has: Owner,
  %                       Comments, Chromaticities, FramesPerSecond,
  %                       WorldToCamera, ... are OpenEXR's standard
  %                       attributes (owner, comments, ...) with their
  %                       standard types; any other field is written under
  %                       its own name, its type from its value; an empty
  %                       field is left out. The values: halfsave's
  %                       'Attributes' (help halfsave).
  %     'PartName'        the part's name. Without it the part is named
  %                       'partK', K its place in the file, or the first K
  %                       after that no part of the file has: every part of
  %                       a file of several needs a name, so that a later
  %                       append succeeds.
  %     'AppendToFile'    true: add the part after the parts of the file,
  %                       which are copied as they are (halfsave's 'Append',
  %                       whose rules hold: a name of its own, the file's
  %                       display window); a file that does not exist yet
  %                       is written new. false (the default) replaces it.
  %
  %   Errors: exrwrite:badArguments (a bad or unknown option),
  %   exrwrite:badClass (I or alpha of another class), and halfsave's
  %   (halfsave:writeFailed, halfsave:cannotAppend, ...). Every difference
  %   from MATLAB's exrwrite, and how its options map onto halfsave's:
  %   the source tree's docs/matlab_functions.md.
  %
  %   Example:
  %     I = rand(48, 64, 3) * 100;
  %     exrwrite(I, 'frame.exr', 'Alpha', ones(48, 64), 'Attributes', struct('Owner', 'Lab 3'));
  %     exrwrite(I(:, :, 1), 'frame.exr', 'PartName', 'luminance', 'AppendToFile', true);
  %     info = exrinfo('frame.exr');
  %     {info.PartName}                  % part1, luminance
  %
  %   See also EXRREAD, EXRINFO, ISEXR, HALFSAVE.
  names = {'Alpha', 'AppendToFile', 'Attributes', 'Channels', 'Compression', 'DataWindow', 'DisplayWindow', ...
           'LineOrder', 'OutputType', 'PartName', 'TileDimensions'};
  if nargin < 2
    error('exrwrite:badArguments', 'exrwrite needs an image and a file name: exrwrite(I, ''name.exr'', ...)');
  end
  [given, rest] = halfexr.take_options(varargin, names, 'exrwrite');
  refuse_others(rest, names, 'exrwrite');
  I = samples(I, 'I');
  channels = channel_names(given, size(I, 3));
  if isfield(given, 'Alpha') && ~isempty(given.Alpha)
    if any(strcmp(channels, 'A'))
      error('exrwrite:badArguments', 'exrwrite: ''Alpha'' writes A, which ''Channels'' names already; give one of them');
    end
    alpha = samples(given.Alpha, 'alpha');
    if ~isequal(size(alpha), [size(I, 1), size(I, 2)])
      error('exrwrite:badArguments', 'exrwrite: ''Alpha'' must be %d x %d, as I is; got %s', size(I, 1), ...
            size(I, 2), mat2str(size(alpha)));
    end
    I = cat(3, I, alpha);
    channels{end + 1} = 'A';
  end
  appending = isfield(given, 'AppendToFile') && is_true(given.AppendToFile) && exist(filename, 'file') == 2;
  if ~isfield(given, 'PartName')
    given.PartName = halfexr.new_part_name(filename, appending);
  end
  if ~isfield(given, 'Compression')
    given.Compression = 'zip';
  end
  options = {'Channels', channels, 'PixelType', output_type(given)};
  for pass = {'Compression', 'LineOrder', 'DataWindow', 'DisplayWindow', 'PartName'}
    if isfield(given, pass{1})
      options = [options, pass(1), {given.(pass{1})}];
    end
  end
  if isfield(given, 'TileDimensions')
    options = [options, {'Tiles', given.TileDimensions}];
  end
  if isfield(given, 'Attributes')
    options = [options, {'Attributes', attributes(given.Attributes)}];
  end
  halfsave(I, filename, options{:}, 'Append', appending);
end

function a = samples(a, what)
  % I or alpha as halfsave takes it: uint32 as the doubles it holds.
  if isa(a, 'uint32')
    a = double(a);
  elseif ~isa(a, 'double') && ~isa(a, 'single')
    error('exrwrite:badClass', 'exrwrite: %s must be double, single or uint32; got %s (convert it with single(%s))', ...
          what, class(a), what);
  end
end

function channels = channel_names(given, planes)
  % A name for each plane: 'Channels', or Y for one plane and R, G, B for three.
  if isfield(given, 'Channels')
    channels = given.Channels;
    if isa(channels, 'string')
      channels = cellstr(channels);
    elseif ischar(channels) && isrow(channels)
      channels = {channels};
    end
    if ~iscellstr(channels)
      error('exrwrite:badArguments', ['exrwrite: ''Channels'' takes a name for each plane of I: text, a cell ' ...
            'array of text or a string array; got a %s'], class(given.Channels));
    end
    channels = channels(:)';
  elseif planes == 1
    channels = {'Y'};
  elseif planes == 3
    channels = {'R', 'G', 'B'};
  else
    error('exrwrite:badArguments', ['exrwrite: I has %d planes; name them with ''Channels'' (Y for one, R, G, B ' ...
          'for three go without)'], planes);
  end
end

function type = output_type(given)
  % halfsave's 'PixelType' for 'OutputType'.
  type = 'half';
  if isfield(given, 'OutputType')
    types = pixel_types();
    at = [];
    if halfexr.is_text(given.OutputType)
      at = find(strcmpi(types(2, :), char(given.OutputType)), 1);
    end
    if isempty(at)
      error('exrwrite:badArguments', 'exrwrite: ''OutputType'' takes ''%s''', strjoin(types(2, :), ''', '''));
    end
    type = types{1, at};
  end
end

function yes = is_true(value)
  % AppendToFile: a logical or numeric 0 or 1.
  if ~(islogical(value) || isnumeric(value)) || ~isscalar(value) || ~any(value == [0 1])
    error('exrwrite:badArguments', 'exrwrite: ''AppendToFile'' takes true or false');
  end
  yes = logical(value);
end

function out = attributes(given)
  % 'Attributes' under the names in the file: the standard attributes'
  % MATLAB names (Owner) as OpenEXR's (owner), the others as they are,
  % empty fields left out.
  if ~isstruct(given) || ~isscalar(given)
    error('exrwrite:badArguments', 'exrwrite: ''Attributes'' takes a scalar struct, one field an attribute');
  end
  standard = standard_attributes();
  out = struct();
  for f = fieldnames(given)'
    value = given.(f{1});
    if isempty(value)
      continue;
    end
    name = f{1};
    at = find(strcmp(standard(2, :), name), 1);
    if ~isempty(at)
      name = standard{1, at};
    end
    if isfield(out, name)
      error('exrwrite:badArguments', 'exrwrite: ''Attributes'' gives %s twice (as %s and %s); give it once', ...
            name, [upper(name(1)) name(2:end)], name);
    end
    out.(name) = value;
  end
end
