function [I, alpha] = exrread(filename, varargin)
  % EXRREAD  Read an image part of an OpenEXR file as single, as MATLAB's exrread does.
  %
  %   I = exrread(filename)
  %   [I, alpha] = exrread(filename)
  %   ... = exrread(filename, 'PartIdentifier', p, 'Channels', names)
  %
  %   For hosts without an exrread of their own (Octave; MATLAB before
  %   R2022b), halfexr_register puts this one on the path; it is built on
  %   halfload and halfinfo.
  %
  %   I      the part's colour, highest resolution level: H x W x 3 single
  %          from R, G and B (each at its own precision: float samples are
  %          not rounded to half; one missing is 0), from Y, RY and BY
  %          converted to RGB (chroma upsampled as OpenEXR's RGBA interface
  %          does), or H x W from Y alone. A part with none of R, G, B and Y
  %          is an error listing its channels. H x W is the data window.
  %   alpha  the part's A channel as H x W single, [] when it has none.
  %
  %   Options, name-value pairs (names in any case; Octave has no
  %   Name=Value syntax, so write exrread(f, 'PartIdentifier', 2)):
  %     'PartIdentifier'  the part: a number from 1 (the default) or the
  %                       part's name (halfload's 'Part').
  %     'Channels'        channels by full name, as text, a cell array or a
  %                       string array: I is H x W x C, plane k the k-th
  %                       name, each at its own precision (halfload's
  %                       'Channels'); uint32 when every channel named is
  %                       uint, else single.
  %
  %   Errors: exrread:badArguments (a bad or unknown option),
  %   exrread:noSuchPart, exrread:noColorChannels, and halfload's and
  %   halfinfo's (halfload:noSuchChannel, halfload:damaged, ...).
  %   Every difference from MATLAB's exrread, and how its options map onto
  %   halfload's: the source tree's docs/matlab_functions.md.
  %
  %   Example:
  %     exrwrite(rand(48, 64, 3, 'single') * 8, 'hdr.exr');
  %     [I, alpha] = exrread('hdr.exr');   % 48 x 64 x 3 single, alpha []
  %     preview = I ./ (1 + I);            % tone-mapped, for imshow(preview)
  %
  %   See also EXRWRITE, EXRINFO, ISEXR, HALFLOAD.
  options = {'PartIdentifier', 'Channels'};
  [given, rest] = halfexr.take_options(varargin, options, 'exrread');
  refuse_others(rest, options, 'exrread');
  parts = halfinfo(filename);
  if ~isfield(given, 'PartIdentifier')
    given.PartIdentifier = 1;
  end
  k = part_number(parts, given.PartIdentifier, filename);
  part = parts(k);
  with_alpha = nargout > 1 && any(strcmp({part.Channels.Name}, 'A'));
  if isfield(given, 'Channels')
    [I, alpha] = read_channels(filename, part, k, channel_names(given.Channels), with_alpha);
  else
    [I, alpha] = read_colour(filename, part, k, with_alpha);
  end
end

function k = part_number(parts, id, filename)
  % The part that PartIdentifier names, by number or name.
  names = {parts.Name};
  if isnumeric(id) && isscalar(id) && isreal(id) && id == fix(id) && id >= 1 && id <= numel(parts)
    k = double(id);
  elseif halfexr.is_text(id) && any(strcmp(names, char(id)))
    k = find(strcmp(names, char(id)), 1);
  elseif isnumeric(id) && isscalar(id) && isreal(id)
    error('exrread:noSuchPart', '%s has no part %s; its parts are 1 to %d, named ''%s''', ...
          halfexr.quoted(filename), num2str(id), numel(parts), strjoin(names, ''', '''));
  elseif halfexr.is_text(id)
    error('exrread:noSuchPart', '%s has no part named ''%s''; its parts are 1 to %d, named ''%s''', ...
          halfexr.quoted(filename), char(id), numel(parts), strjoin(names, ''', '''));
  else
    error('exrread:badArguments', ['exrread: ''PartIdentifier'' takes a part''s number from 1 or its name; ' ...
          'got a %s %s'], mat2str(size(id)), class(id));
  end
end

function names = channel_names(value)
  % 'Channels' as a cell row of names: one text, a cell array of texts or a
  % string array.
  if ischar(value) && size(value, 1) <= 1
    value = {value};
  end
  if ~iscellstr(value) && ~isa(value, 'string')
    error('exrread:badArguments', ['exrread: ''Channels'' takes channel names as text, a cell array of text ' ...
          'or a string array; got a %s'], class(value));
  end
  names = reshape(cellstr(value), 1, []);
end

function [I, alpha] = read_colour(filename, part, k, with_alpha)
  % The part's colour as halfload reads it, but R, G and B at their own
  % precision.
  names = {part.Channels.Name};
  alpha = [];
  switch halfexr.colour_kind(names, '')
    case 'rgb'
      rgb = {'R', 'G', 'B'};
      there = ismember(rgb, names);
      [planes, alpha] = read_channels(filename, part, k, rgb(there), with_alpha);
      I = zeros([part.Size, 3], class(planes));
      I(:, :, there) = planes;
    case 'luminance-chroma'
      if with_alpha
        [I, alpha] = halfload(filename, 'Part', k, 'Class', 'single');
      else
        I = halfload(filename, 'Part', k, 'Class', 'single');
      end
    case 'gray'
      [I, alpha] = read_channels(filename, part, k, {'Y'}, with_alpha);
    otherwise
      error('exrread:noColorChannels', ['part %d of %s has none of R, G, B and Y; its channels are ''%s'': ' ...
            'read them with exrread(filename, ''PartIdentifier'', %d, ''Channels'', {...})'], k, ...
            halfexr.quoted(filename), strjoin(names, ''', '''), k);
  end
end

function [planes, alpha] = read_channels(filename, part, k, names, with_alpha)
  % Channels of part K by name, each at its own precision: uint32 when
  % every one is uint, else single; and its A as single when asked for,
  % from the same read where the classes allow. A name the part lacks is
  % halfload's error, which lists the part's channels.
  [known, at] = ismember(names, {part.Channels.Name});
  type = 'single';
  if all(known) && all(strcmp({part.Channels(at).Type}, 'uint'))
    type = 'uint32';
  end
  read = @(list, type) halfload(filename, 'Part', k, 'Channels', list, 'Class', type);
  if strcmp(type, 'single') && any(strcmp({part.Channels(at(known)).Type}, 'uint'))
    % halfload refuses a uint channel as single (IDs above 2^24 would
    % merge); MATLAB's exrread gives single all the same, so the channels
    % come as doubles and are rounded here, as a single read would round.
    read = @(list, type) single(halfload(filename, 'Part', k, 'Channels', list));
  end
  alpha = [];
  named = find(strcmp(names, 'A'), 1);
  if ~with_alpha
    planes = read(names, type);
  elseif ~isempty(named)
    planes = read(names, type);
    alpha = single(planes(:, :, named));
  elseif strcmp(type, 'single')
    planes = read([names, {'A'}], type);   % one decode of the part
    alpha = planes(:, :, end);
    planes = planes(:, :, 1:end - 1);
  else
    planes = read(names, type);
    alpha = read({'A'}, 'single');
  end
end
