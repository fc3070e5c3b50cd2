function [img, map, alpha] = exr_imread(name, varargin)
  % imread's reader for OpenEXR: halfload's image, and its alpha as the
  % third output. 'Channels' reads planes without an alpha of their own
  % (the A channel is named instead), so alpha is [] with it.
  map = [];
  alpha = [];
  if nargout > 2 && ~any(cellfun(@(a) is_text(a) && strcmpi(a, 'Channels'), varargin(1:2:end)))
    [img, alpha] = halfload(name, varargin{:});
  else
    img = halfload(name, varargin{:});
  end
end
