function rewrite_file(source, target, name, appending)
  % Writes every flat part of SOURCE to TARGET from what halfinfo and
  % halfload give alone, each halfinfo field as the halfsave option of its
  % name (Attributes unchanged, under their AttributeNames), a mip or rip
  % map as the cell of its levels. With NAME, SOURCE's one part is written
  % as a part of that name, after TARGET's parts when APPENDING.
  info = halfinfo(source);
  if nargin < 4
    appending = false;
  end
  for p = 1:numel(info)
    I = info(p);
    if strncmp(I.Type, 'deep', 4)
      continue;   % halfsave writes no deep part; appends copy them
    end
    if nargin > 2
      I.Name = name;
    end
    img = read_levels(source, p, I);
    halfsave(img, target, 'Channels', I.Channels, 'DataWindow', I.DataWindow, 'DisplayWindow', I.DisplayWindow, ...
             'Compression', I.Compression, 'LineOrder', I.LineOrder, 'PixelAspectRatio', I.PixelAspectRatio, ...
             'ScreenWindowCenter', I.ScreenWindowCenter, 'ScreenWindowWidth', I.ScreenWindowWidth, ...
             'Tiles', I.Tiles, 'PartName', I.Name, 'Attributes', I.Attributes, ...
             'AttributeNames', I.AttributeNames, 'Append', appending);
    appending = true;
  end
end

function img = read_levels(source, p, I)
  % One array, or the cell of a mip map (img{k}) or a rip map (img{ky, kx}).
  names = {I.Channels.Name};
  if ~isstruct(I.Tiles) || strcmp(I.Tiles.Mode, 'one')
    img = halfload(source, 'Part', p, 'Channels', names);
    return;
  end
  n = I.Tiles.Levels;
  if strcmp(I.Tiles.Mode, 'mipmap')
    img = cell(1, n(1));
    for k = 1:n(1)
      img{k} = halfload(source, 'Part', p, 'Channels', names, 'Level', k);
    end
  else
    img = cell(n(2), n(1));
    for ky = 1:n(2)
      for kx = 1:n(1)
        img{ky, kx} = halfload(source, 'Part', p, 'Channels', names, 'Level', [kx ky]);
      end
    end
  end
end
