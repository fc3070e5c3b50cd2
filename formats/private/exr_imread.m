function [img, map, alpha] = exr_imread(name, varargin)
  % imread's reader for OpenEXR: halfload's image, with the host's
  % conventions on top. A part is picked by a number after the name, by
  % 'Index' or 'Frames' (several, or 'all', are stacked along the fourth
  % dimension, as the host stacks the pages of a TIFF file) or by
  % halfload's 'Part'; 'PixelRegion' reads a crop through halfload's
  % 'Region'; a part or layer whose colour is Y alone comes back H x W.
  % Alpha is the third output, [] with 'Channels', which reads planes
  % without an alpha of their own (name 'A' among them instead).
  map = [];
  [parts, region, options] = read_arguments(name, varargin);
  img = cell(1, numel(parts));
  alpha = cell(1, numel(parts));
  for k = 1:numel(parts)
    [img{k}, alpha{k}] = read_part(name, parts{k}, region, options, nargout > 2);
  end
  img = stack(img, parts, name);
  alpha = stack(alpha, parts, name);
end

function [parts, region, options] = read_arguments(name, args)
  % The parts to read, as halfload's 'Part' values, each with halfinfo's
  % description of it ([] where halfinfo has no such part: halfload then
  % refuses it, listing the parts); imread's 'PixelRegion' ([] for none);
  % the options for halfload.
  index = [];
  if ~isempty(args) && ~halfexr.is_text(args{1})
    index = args{1};   % imread(name, k)
    args(1) = [];
  end
  [given, options] = halfexr.take_options(args, {'Index', 'Frames', 'PixelRegion', 'Part'}, 'halfexr');
  % As the host's own imread does, 'Index' or 'Frames' wins over a number
  % before them.
  if isfield(given, 'Index') && isfield(given, 'Frames')
    error('halfexr:badArguments', 'imread: ''Index'' and ''Frames'' both pick parts; give one of them');
  elseif isfield(given, 'Index')
    index = given.Index;
  elseif isfield(given, 'Frames')
    index = given.Frames;
  end
  info = halfinfo(name);
  if isempty(index)
    wanted = {1};
    if isfield(given, 'Part')
      wanted = {given.Part};
    end
  elseif isfield(given, 'Part')
    error('halfexr:badArguments', 'imread: both an index and ''Part'' pick parts; give one of them');
  elseif halfexr.is_text(index) && strcmpi(char(index), 'all')
    wanted = num2cell(1:numel(info));
  elseif isnumeric(index) && isreal(index) && isvector(index) && all(index == fix(index) & index >= 1)
    wanted = num2cell(double(index(:)'));
  else
    error('halfexr:badArguments', 'imread: the index picks parts: whole numbers from 1, or ''all''; got %s', ...
          describe(index));
  end
  parts = cellfun(@(p) struct('Part', {p}, 'Info', {part_info(info, p)}), wanted, 'UniformOutput', false);
  region = [];
  if isfield(given, 'PixelRegion')
    refuse_with(options, {'Region', 'Level'}, 'PixelRegion');
    region = given.PixelRegion;
  end
end

function info = part_info(parts, p)
  % halfinfo's element for the part halfload's 'Part', p reads, or []
  % when none matches (halfload refuses p then, naming the parts).
  info = [];
  if isnumeric(p) && isscalar(p) && p >= 1 && p <= numel(parts) && p == fix(p)
    info = parts(p);
  elseif halfexr.is_text(p) && any(strcmp({parts.Name}, char(p)))
    info = parts(find(strcmp({parts.Name}, char(p)), 1));
  end
end

function [img, alpha] = read_part(name, part, region, options, with_alpha)
  % One part as imread gives it: its crop and steps, and H x W where its
  % colour (or the layer's) is Y alone.
  steps = [1 1];
  if ~isempty(region) && isempty(part.Info)
    error('halfexr:badArguments', 'imread: %s has no part %s to take a ''PixelRegion'' of', halfexr.quoted(name), ...
          describe(part.Part));
  elseif ~isempty(region)
    [box, steps] = pixel_region(region, part.Info.DataWindow, name);
    options = [options, {'Region', box}];
  end
  options = [options, {'Part', part.Part}];
  by_name = has_option(options, 'Channels');
  alpha = [];
  if with_alpha && ~by_name
    [img, alpha] = halfload(name, options{:});
    alpha = alpha(1:steps(1):end, 1:steps(2):end);
  else
    img = halfload(name, options{:});
  end
  img = img(1:steps(1):end, 1:steps(2):end, :);
  if ~by_name && ~isempty(part.Info) && strcmp(halfexr.colour_kind({part.Info.Channels.Name}, layer_of(options)), 'gray')
    img = img(:, :, 1);
  end
end

function [box, steps] = pixel_region(region, window, name)
  % halfload's 'Region' box and the steps for imread's 'PixelRegion',
  % {rows, cols}: each [first last] or [first step last], whole numbers
  % counted from 1 at the top left of the data window, as the host counts.
  extent = [window(4) - window(2) + 1, window(3) - window(1) + 1];
  if ~iscell(region) || numel(region) ~= 2
    error('halfexr:badArguments', 'imread: ''PixelRegion'' takes {rows, cols}, each [first last] or [first step last]');
  end
  span = zeros(2, 2);
  steps = [1 1];
  what = {'rows', 'columns'};
  for d = 1:2
    r = region{d};
    if ~isnumeric(r) || ~isreal(r) || ~any(numel(r) == [2 3]) || any(r ~= fix(r)) || r(1) < 1 || ...
       r(end) < r(1) || r(end) > extent(d) || (numel(r) == 3 && r(2) < 1)
      error('halfexr:badArguments', ['imread: ''PixelRegion'' %s must be [first last] or [first step last], ' ...
            'whole numbers with 1 <= first <= last <= %d (the %s of %s); got %s'], what{d}, extent(d), what{d}, ...
            halfexr.quoted(name), describe(r));
    end
    span(d, :) = [r(1), r(end)];
    if numel(r) == 3
      steps(d) = r(2);
    end
  end
  box = [window(1) + span(2, 1) - 1, window(2) + span(1, 1) - 1, window(1) + span(2, 2) - 1, ...
         window(2) + span(1, 2) - 1];
end

function refuse_with(options, names, option)
  % OPTION stands for halfload's NAMES: not with them.
  for k = 1:numel(names)
    if has_option(options, names{k})
      error('halfexr:badArguments', 'imread: ''%s'' does not go with ''%s''; give one of them', option, names{k});
    end
  end
end

function yes = has_option(options, option)
  yes = any(cellfun(@(a) halfexr.is_text(a) && strcmpi(a, option), options(1:2:end)));
end

function layer = layer_of(options)
  % halfload's 'Layer' value among OPTIONS, '' without one.
  layer = '';
  at = find(cellfun(@(a) halfexr.is_text(a) && strcmpi(a, 'Layer'), options(1:2:end)), 1);
  if ~isempty(at) && 2 * at <= numel(options) && halfexr.is_text(options{2 * at})
    layer = char(options{2 * at});
  end
end

function out = stack(images, parts, name)
  % One part's image as it is; several stacked along the fourth dimension,
  % which needs them of one size.
  out = images{1};
  for k = 2:numel(images)
    if ~isequal(size(images{k}), size(images{1}))
      error('halfexr:badArguments', ['imread: parts %s and %s of %s differ in size (%s and %s) and cannot be ' ...
            'stacked; read them one at a time'], describe(parts{1}.Part), describe(parts{k}.Part), ...
            halfexr.quoted(name), mat2str(size(images{1})), mat2str(size(images{k})));
    end
    out = cat(4, out, images{k});
  end
end

function text = describe(value)
  % A value for a message: text as it is, numbers as they are, else the class.
  if halfexr.is_text(value)
    text = ['''' char(value) ''''];
  elseif isnumeric(value) && isreal(value) && numel(value) <= 8
    text = mat2str(value);
  else
    text = sprintf('a %s %s', mat2str(size(value)), class(value));
  end
end
