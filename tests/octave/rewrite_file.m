function rewrite_file(source, target, levels, name, appending)
  % Writes every flat part of SOURCE to TARGET from what halfinfo and
  % halfload give alone, each halfinfo field as the halfsave option of its
  % name. The levels of a mip or rip map come from LEVELS, a prefix of the
  % files part_reference wrote of each part (LEVELS_<part>.<lx>.<ly>.raw,
  % parts from 0), which halfload will read itself once it takes a level.
  % The prefix's file name has no dot. With NAME, SOURCE's one part is
  % written as a part of that name, after TARGET's parts when APPENDING.
  info = halfinfo(source);
  if nargin < 4
    appending = false;
  end
  for p = 1:numel(info)
    I = info(p);
    if strncmp(I.Type, 'deep', 4)
      continue;   % halfsave writes no deep part; appends copy them
    end
    if nargin > 3
      I.Name = name;
    end
    if isstruct(I.Tiles) && ~strcmp(I.Tiles.Mode, 'one')
      img = read_levels(sprintf('%s_%d', levels, p - 1), I.Tiles.Mode);
    else
      img = halfload(source, 'Part', p, 'Channels', {I.Channels.Name});
    end
    halfsave(img, target, 'Channels', I.Channels, 'DataWindow', I.DataWindow, 'DisplayWindow', I.DisplayWindow, ...
             'Compression', I.Compression, 'LineOrder', I.LineOrder, 'PixelAspectRatio', I.PixelAspectRatio, ...
             'ScreenWindowCenter', I.ScreenWindowCenter, 'ScreenWindowWidth', I.ScreenWindowWidth, ...
             'Tiles', I.Tiles, 'PartName', I.Name, 'Attributes', I.Attributes, 'Append', appending);
    appending = true;
  end
end

function img = read_levels(prefix, mode)
  % PREFIX has no dot in its file name: what follows it is .<lx>.<ly>.raw.
  [folder, base] = fileparts([prefix '.raw']);
  files = dir([prefix '.*.raw']);
  img = {};
  for k = 1:numel(files)
    at = sscanf(files(k).name(numel(base) + 1:end), '.%d.%d.raw');
    f = fopen(fullfile(folder, files(k).name), 'r', 'ieee-le');
    count = fread(f, 1, 'double');
    level = [];
    for c = 1:count
      extent = fread(f, 2, 'double').';
      level(:, :, c) = reshape(fread(f, prod(extent), 'double'), extent);
    end
    fclose(f);
    if strcmp(mode, 'ripmap')
      img{at(2) + 1, at(1) + 1} = level;
    else
      img{1, at(1) + 1} = level;
    end
  end
end
