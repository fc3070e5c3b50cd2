% HALFINFO  What an OpenEXR file holds, from its headers alone.
%
%   info = halfinfo(name)
%   infos = halfinfo({name1, name2, ...}, 'Threads', n, 'Progress', true)
%                                         (a cell array of the names' size,
%                                         each element halfinfo of that name;
%                                         the files spread over n threads, as
%                                         halfload spreads a list of names)
%
%   name  file name, a character row vector (in MATLAB a string scalar
%         works too); a leading ~ is the home folder (more in the source
%         tree's docs/file_names.md).
%   info  1 x N struct array, one element for each part of the file, in
%         the file's order (a single-part file has one). No pixel is read,
%         so a call costs a small fraction of a load (docs/performance.md,
%         "halfinfo"); a damaged file is refused as halfload refuses its
%         headers (docs/damaged_files.md).
%
%   Fields of each element:
%     Name               the part's name attribute, '' when it has none
%     Type               'scanlineimage', 'tiledimage', 'deepscanline' or
%                        'deeptile'; of a deep part (one level, several
%                        samples a pixel, each with its own depth),
%                        halfload(name, 'Part', k, 'Deep', 'samples') reads
%                        every sample as it is and, of one with Z and A,
%                        halfload(name, 'Part', k) the composite
%     DataWindow         [xMin yMin xMax yMax] in the file's pixel
%     DisplayWindow      coordinates, as exrheader prints them
%     Size               [height width] of the data window: the size of what
%                        halfload(name, 'Part', k) returns
%     Channels           1 x C struct array in the file's order: Name, Type
%                        ('half', 'float', 'uint'), XSampling, YSampling,
%                        PLinear (the perceptual-linearity flag, exrheader's
%                        plinear); halfload(name, 'Part', k, 'Channels', names)
%                        reads any of them at their own precision
%     Layers             cell array of what halfload's 'Layer' option reads
%                        in this part ('' for the channels without a prefix,
%                        or a multi-view file's default view by its name);
%                        an X, Y, Z vector is no layer (read it by 'Channels')
%     Compression        'none', 'rle', 'zips', 'zip', 'piz', 'pxr24', 'b44',
%                        'b44a', 'dwaa', 'dwab', 'htj2k256' or 'htj2k32' (these
%                        two with OpenEXR 3.4 or later), as halfsave's option
%                        names them
%     LineOrder          'increasingY', 'decreasingY' or 'randomY'
%     PixelAspectRatio, ScreenWindowCenter ([x y]), ScreenWindowWidth
%     Tiles              [] for scan lines; else a struct with XSize, YSize,
%                        Mode ('one', 'mipmap', 'ripmap'), Rounding ('down', 'up'),
%                        Levels ([nx ny]: levels along x and y, [1 1] for one,
%                        [n n] for a mip map; halfload's 'Level' reads each)
%     Attributes         every other attribute of the part, as a struct
%     AttributeNames     the attributes' names as in the file, in the order
%                        of fieldnames(Attributes)
%     FileSize           the file's size in bytes
%     MultiPart          true for a multi-part file
%     MissingChunks      how many of the part's chunks the file lacks: 0 for a
%                        whole part; more where a render was interrupted or a
%                        copy cut short (from the chunk table and the file's
%                        size: halfload(name, 'Missing', NaN) reads the rest)
%
%   Attribute values, in forms that halfsave's 'Attributes' takes back with
%   the same types: strings as character rows, string vectors as cell
%   arrays; numbers in their type's class: float types (float, v2f, v3f,
%   box2f, m33f, m44f) as single, int types (int, v2i, v3i, box2i) as int32,
%   double types as double; vectors and boxes as rows (boxes [xMin yMin xMax
%   yMax]), a floatvector as a single column (one of a single element reads
%   as a float); matrices as 3 x 3 or 4 x 4 whose element (i, j) is row i,
%   column j of the file's matrix; chromaticities as a struct of Red, Green,
%   Blue, White, each [x y]; rationals with Numerator and Denominator;
%   timecodes with Hours, Minutes, Seconds, Frame, DropFrame, ColorFrame,
%   FieldPhase, Bgf0, Bgf1, Bgf2, UserData; keycodes with FilmMfcCode,
%   FilmType, Prefix, Count, PerfOffset, PerfsPerFrame, PerfsPerCount;
%   envmap and deepImageState by name; a preview with Width, Height and
%   Pixels (uint8, H x W x 4, RGBA). An attribute of a type OpenEXR does not
%   define, or of a layout's type (chlist, compression, lineOrder, tiledesc,
%   envmap) under another name, or of a standard name stored under another
%   type than its own (an int deepImageState), as a struct with its Type
%   name and its Bytes (uint8) as stored. An attribute name that is not a valid field name becomes
%   one: every character but letters, digits and '_' turns into '_', an 'x'
%   goes before a name that does not start with a letter, the name is cut to
%   63 characters, and _2, _3, ... tell apart names that then collide;
%   AttributeNames keeps the originals, and halfsave's 'AttributeNames'
%   writes them back. Names and text taken from the file come as it holds
%   them, control characters and invalid UTF-8 included, so that halfload
%   and halfsave take them back to the same bytes (a text holding a NUL,
%   which halfsave takes in no text, comes as its Type and Bytes); messages
%   show them with those written as \xHH.
%
%   Errors (identifier: cause; what each means and what to do: the
%   README's Errors):
%     halfinfo:badArguments  no name, anything after it (halfinfo takes no
%                            options), or more than one output
%     halfinfo:badName       name not a non-empty character row vector
%     halfinfo:readFailed    the file cannot be opened or read
%     halfinfo:damaged       the file is damaged or not an OpenEXR image
%     halfinfo:unsupported   a part is compressed in a way that the OpenEXR
%                            release of this build lacks (HTJ2K before 3.4);
%                            the message names the compression, the release
%                            that reads it and the one in use
%     halfinfo:outOfMemory   not enough memory
%
%   Every field that describes the layout (DataWindow to Tiles, Name as
%   'PartName') is a halfsave option of the same name taking the value given
%   here, so that a part is written back as it was; see HALFSAVE.
%
%   Example:
%     info = halfinfo('stereo.exr');
%     {info.Name}                        % the parts, e.g. rgba_left, depth_left
%     info(1).Size, info(1).DataWindow   % what halfload returns, and where it lies
%     {info(1).Channels.Name}
%     k = find(strcmp({info.Name}, 'depth_left'));
%
%   See also HALFLOAD, HALFSAVE, HALFEXR_REGISTER (imfinfo on .exr).
