function kind = colour_kind(channels, layer)
  % What halfload reads as colour from the channels CHANNELS (a cell of
  % full names) in LAYER ('' for the channels without a prefix), by its
  % rules: 'rgb' where any of R, G, B is there, 'luminance-chroma' for Y
  % with RY or BY, 'gray' for Y alone, else 'none'. A layer that no
  % channel is prefixed with is read, as halfload reads a multi-view
  % file's default view, from the channels without a prefix.
  prefix = [layer '.'];
  if isempty(layer) || ~any(strncmp(channels, prefix, numel(prefix)))
    own = channels(cellfun(@(c) ~any(c == '.'), channels));
  else
    own = channels(strncmp(channels, prefix, numel(prefix)));
    own = cellfun(@(c) c(numel(prefix) + 1:end), own, 'UniformOutput', false);
  end
  has = @(names) any(ismember(names, own));
  if has({'R', 'G', 'B'})
    kind = 'rgb';
  elseif has({'Y'}) && has({'RY', 'BY'})
    kind = 'luminance-chroma';
  elseif has({'Y'})
    kind = 'gray';
  else
    kind = 'none';
  end
end
