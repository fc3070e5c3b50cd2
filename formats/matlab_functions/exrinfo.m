function info = exrinfo(filename)
  % EXRINFO  Describe the parts of an OpenEXR file, as MATLAB's exrinfo does.
  %
  %   info = exrinfo(filename)
  %
  %   For hosts without an exrinfo of their own (Octave; MATLAB before
  %   R2022b), halfexr_register puts this one on the path; it is built on
  %   halfinfo, so it reads the headers alone.
  %
  %   info  1 x N struct array, one element a part in the file's order:
  %     Filename        the file's full name
  %     FileModDate     when it was last changed, as dir gives it
  %     FileSize        its size in bytes
  %     Format          'EXR'
  %     FormatVersion   the file format's version, 2
  %     PartName        the part's name, '' for none
  %     PartType        'scanlineimage', 'tiledimage', 'deepscanline' or
  %                     'deeptile'
  %     Width, Height   of the data window: the size exrread gives
  %     DataWindow      [xMin yMin xMax yMax] of pixel coordinates
  %     DisplayWindow
  %     Compression     'None', 'RLE', 'ZIPS', 'ZIP', 'PIZ', 'PXR24', 'B44',
  %                     'B44A', 'DWAA' or 'DWAB'
  %     LineOrder       'IncreasingY', 'DecreasingY' or 'RandomY'
  %     PixelAspectRatio, ScreenWindowCenter ([x y]), ScreenWindowWidth
  %     IsTiled         true for tiles
  %     TileDimensions  [xSize ySize], [] for scan lines
  %     LevelMode       'one', 'mipmap' or 'ripmap', '' for scan lines
  %     NumLevels       [nx ny] levels along x and y, [1 1] for scan lines
  %     ChannelInfo     the channels, in the file's order, as a struct that
  %                     reads as MATLAB's table does (Octave 7 has no
  %                     tables): ChannelInfo.PixelType, a column of 'half',
  %                     'single' or 'uint32' (exrwrite's 'OutputType'
  %                     names); .XSampling, .YSampling and .PLinear, columns
  %                     of numbers; .Properties.RowNames, the names
  %     AttributeInfo   a struct of the other attributes: first every
  %                     standard one under MATLAB's name (Owner, Comments,
  %                     CapDate, ..., Chromaticities, FramesPerSecond,
  %                     WorldToCamera, ..., Preview), [] where the file has
  %                     none, then the others under halfinfo's field names;
  %                     the values as halfinfo gives them (help halfinfo),
  %                     which exrwrite's 'Attributes' takes back.
  %
  %   Errors: halfinfo's (halfinfo:readFailed, halfinfo:damaged, ...).
  %   Every difference from MATLAB's exrinfo: the source tree's
  %   docs/matlab_functions.md.
  %
  %   Example:
  %     exrwrite(rand(48, 64, 3), 'frame.exr', 'Attributes', struct('Owner', 'Lab 3'));
  %     info = exrinfo('frame.exr');
  %     info.ChannelInfo.Properties.RowNames'   % B G R
  %     info.AttributeInfo.Owner                % Lab 3
  %
  %   See also EXRREAD, EXRWRITE, ISEXR, HALFINFO.
  parts = halfinfo(filename);
  listed = dir(filename);
  file = struct('Filename', fullfile(listed.folder, listed.name), 'FileModDate', listed.date, ...
                'FileSize', listed.bytes, 'Format', 'EXR', 'FormatVersion', halfexr.exr_version(filename));
  info = arrayfun(@(part) describe(file, part), parts, 'UniformOutput', false);
  info = [info{:}];
end

function one = describe(file, part)
  % One part's element.
  one = file;
  one.PartName = part.Name;
  one.PartType = part.Type;
  one.Width = part.Size(2);
  one.Height = part.Size(1);
  one.DataWindow = part.DataWindow;
  one.DisplayWindow = part.DisplayWindow;
  one.Compression = upper(part.Compression);
  if strcmp(part.Compression, 'none')
    one.Compression = 'None';
  end
  one.LineOrder = [upper(part.LineOrder(1)) part.LineOrder(2:end)];
  one.PixelAspectRatio = part.PixelAspectRatio;
  one.ScreenWindowCenter = part.ScreenWindowCenter;
  one.ScreenWindowWidth = part.ScreenWindowWidth;
  one.IsTiled = ~isempty(part.Tiles);
  one.TileDimensions = [];
  one.LevelMode = '';
  one.NumLevels = [1 1];
  if one.IsTiled
    one.TileDimensions = [part.Tiles.XSize, part.Tiles.YSize];
    one.LevelMode = part.Tiles.Mode;
    one.NumLevels = part.Tiles.Levels;
  end
  one.ChannelInfo = channel_info(part.Channels);
  one.AttributeInfo = attribute_info(part.Attributes, part.AttributeNames);
end

function table = channel_info(channels)
  % The channels as columns under MATLAB's table's names.
  types = pixel_types();
  [~, at] = ismember({channels.Type}, types(1, :));
  table = struct('PixelType', {types(2, at)'}, 'XSampling', [channels.XSampling]', ...
                 'YSampling', [channels.YSampling]', 'PLinear', [channels.PLinear]', ...
                 'Properties', struct('RowNames', {{channels.Name}'}));
end

function out = attribute_info(attributes, names)
  % Every standard attribute under MATLAB's name, [] where absent, then
  % the others under halfinfo's field names.
  standard = standard_attributes();
  out = cell2struct(cell(size(standard, 2), 1), standard(2, :)', 1);
  fields = fieldnames(attributes);
  for k = 1:numel(fields)
    at = find(strcmp(standard(1, :), names{k}), 1);
    if isempty(at)
      out.(fields{k}) = attributes.(fields{k});
    else
      out.(standard{2, at}) = attributes.(fields{k});
    end
  end
end
