% HALFSAVE  Write an image to an OpenEXR file: half-float R, G, B by default,
%           or any channels, types, windows, tiles, levels and parts.
%
%   halfsave(img, name)
%   halfsave(img, name, 'Compression', c, 'Alpha', alpha, 'Attributes', s)
%   halfsave(planes, name, 'Channels', {'R', 'G', 'B', 'Z'}, 'PixelType', {'half', 'half', 'half', 'float'})
%   halfsave(img, name, 'Tiles', struct('XSize', 64, 'YSize', 64, 'Mode', 'mipmap'))   (levels made from img)
%   halfsave(levels, name, 'Tiles', info.Tiles, ...)   (a cell of mip or rip map levels)
%   halfsave(img, name, 'PartName', 'depth', 'Append', true, ...)
%   halfsave(s, name, 'PixelType', {'half', 'float'}, 'Tiles', [64 64], ...)   (a deep part)
%   halfsave({img1, img2, ...}, {name1, name2, ...}, 'Threads', 8, 'Progress', true)
%
%   img   H x W (gray) or H x W x 3 (colour: planes red, green, blue) array
%         of class double or single, real and full, in the host's usual
%         column-major order: img(r, c, k) is row r (r = 1 at the top),
%         column c, plane k. A gray image is written with R = G = B. With
%         'Channels', H x W x C, plane k the k-th channel named; for a mip
%         or rip map, such an array, the full resolution, from which the
%         other levels are made, or a cell of such arrays, one a level
%         (see 'Tiles').
%   s     a deep image as halfload(name, 'Deep', 'samples') gives it: a
%         scalar struct with Counts (H x W uint32, the samples of each
%         pixel), Names (1 x C cell of channel names, each once) and
%         Samples (1 x C cell, Samples{c} channel c's sum(Counts(:))
%         samples, double, single or uint32, pixel after pixel in the order
%         of Counts(:), each pixel's in the order they are to be stored).
%         It is written as a deep part: scan lines, or tiles of one level
%         with 'Tiles'. Each channel is float (uint for uint32 samples)
%         unless 'PixelType' says; the compression is zips unless
%         'Compression' gives 'none' or 'rle', the others OpenEXR allows
%         for deep data ('zip' and the rest it refuses). With it work
%         'Compression', 'PixelType', 'DataWindow' (its size is Counts'),
%         'DisplayWindow', 'LineOrder', 'PixelAspectRatio',
%         'ScreenWindowCenter', 'ScreenWindowWidth', 'Tiles', 'PartName',
%         'Append', 'Attributes' (deepImageState among them) and 'Threads';
%         not 'Alpha' nor 'Channels'. A struct that does not fit (Counts
%         not H x W uint32, a column of another length than sum(Counts(:)),
%         Names and Samples of different counts, a name given twice, a
%         scan-line block or tile of more than the 2 GB of samples that
%         OpenEXR's readers take) is halfsave:badArguments before any file
%         is touched. So halfinfo, halfload(..., 'Deep', 'samples') and
%         halfsave write a deep part back with the same samples and
%         header, its layout fields given as the options of their names
%         (the README's cookbook); a part read with 'Missing' is written
%         with no samples where its file lacked chunks.
%   name  file name, a character row vector (in MATLAB a string scalar
%         works too); a leading ~ is the home folder (more in the source
%         tree's docs/file_names.md). An existing file of that name is
%         replaced.
%
%   Options, name-value pairs after the name, in any order; names in any
%   case, as character vectors or string scalars:
%     'Compression'  'none', 'rle', 'zips', 'zip', 'piz' (the default),
%                    'pxr24', 'b44', 'b44a', 'dwaa' or 'dwab', in any case;
%                    with OpenEXR 3.4 or later also 'htj2k256' and
%                    'htj2k32' (High-Throughput JPEG 2000 in chunks of 256
%                    and 32 lines), which a build with an earlier release
%                    refuses as halfsave:unsupported, naming the release
%                    it uses. All but b44, b44a, dwaa and dwab keep every
%                    half exactly; zip suits renders and flat graphics,
%                    none is the fastest, dwaa and b44 make small previews
%                    (each one's time and size: docs/performance.md,
%                    "Compressions"). Files compressed with htj2k256 or
%                    htj2k32 are read by OpenEXR 3.4 or later only.
%     'Alpha'        H x W real, full double or single array (either class,
%                    whatever img's): written as a half channel A, rounded
%                    as the colour samples are. [img, alpha] = halfload(name)
%                    gives it back. Without it the file has no A. One
%                    level's: for a mip or rip map name 'A' among the
%                    'Channels' and give its plane in every level.
%     'Attributes'   scalar struct: each field becomes a header attribute of
%                    that name. OpenEXR's standard attributes take their
%                    standard types, so that other readers understand
%                    them, and a value that cannot be one is an error
%                    naming the attribute and the type it needs: owner,
%                    comments, capDate,
%                    renderingTransform, lookModTransform, wrapmodes (text);
%                    utcOffset, longitude, latitude, altitude, focus,
%                    expTime, aperture, isoSpeed, whiteLuminance, xDensity,
%                    dwaCompressionLevel (a number, stored as float);
%                    adoptedNeutral ([x y]); chromaticities ([rx ry gx gy bx
%                    by wx wy], or a struct with fields Red, Green, Blue,
%                    White, each [x y], finite); framesPerSecond ([num den],
%                    struct('Numerator', n, 'Denominator', d), or a number:
%                    23.976, 29.97, 59.94 ... become 24000/1001, 30000/1001,
%                    60000/1001 ...; a number no 32-bit fraction stands
%                    for, 3e9 or 1e-10, is refused as [1 0] is); multiView
%                    (a cell array of text);
%                    worldToCamera, worldToNDC (4 x 4); originalDataWindow
%                    ([xMin yMin xMax yMax]); envmap ('latlong' or 'cube');
%                    deepImageState ('messy', 'sorted', 'nonOverlapping',
%                    'tidy'); keyCode (a struct with any of FilmMfcCode,
%                    FilmType, Prefix, Count, PerfOffset, PerfsPerFrame,
%                    PerfsPerCount); timeCode (a struct with any of Hours,
%                    Minutes, Seconds, Frame, DropFrame, ColorFrame,
%                    FieldPhase, Bgf0, Bgf1, Bgf2, UserData; a key or time
%                    code field out of its range is refused naming the
%                    field and its range); preview
%                    (Width, Height, Pixels as halfinfo gives it). Any other
%                    name takes its type from the value: text -> string, a
%                    cell array of text -> stringvector, a real scalar ->
%                    double (single -> float, int32 -> int), 2 or 3 reals ->
%                    v2d or v3d (v2f, v3f for single; v2i, v3i for int32), a
%                    row of 4 single or int32 -> box2f or box2i ([xMin yMin
%                    xMax yMax]), a single column -> floatvector, a 3 x 3 or
%                    4 x 4 real matrix ->
%                    m33d or m44d (m33f, m44f for single), element (i, j)
%                    being row i, column j of the file's matrix; a struct as
%                    halfinfo gives a rational, chromaticities, key code,
%                    time code or preview -> that type; struct('Type', t,
%                    'Bytes', b) -> an attribute of type t holding bytes b
%                    (uint8); for a type OpenEXR knows (box2i, chlist,
%                    compression, int, ...) the bytes must be its form as
%                    OpenEXR's readers read it, or the error gives their
%                    reason. A standard attribute takes this form too: with
%                    its own type, as halfinfo gives a text holding a NUL,
%                    or with another, as halfinfo gives one that a writer
%                    stored under another type (an int deepImageState).
%                    So halfinfo(f).Attributes saves back with every type
%                    and value. The attributes that the layout owns
%                    (channels, compression, dataWindow, displayWindow,
%                    lineOrder, pixelAspectRatio, screenWindowCenter,
%                    screenWindowWidth, tiles, name, type) are refused, the
%                    message pointing to the option below that sets each
%                    where there is one;
%                    chunkCount and version, which the library writes, are
%                    skipped. Names must stay apart in the file: an empty
%                    name, one over 255 bytes, or two that agree up to a
%                    NUL are refused, and so is a value of 2^31 bytes or
%                    more (tooLarge), which OpenEXR cannot store. A
%                    standard name in another case
%                    ('Owner') is written as given, with a warning
%                    (halfsave:attributeName).
%     'AttributeNames' cell of texts, one a field of 'Attributes' in field
%                    order: the name each attribute takes in the file,
%                    instead of its field's name. halfinfo's AttributeNames
%                    is this, so names no field can have ('2d', 'a b' beside
%                    'a_b', over 63 characters) are written back as they
%                    were; without it halfinfo's mended field names are
%                    written. Each name is text,
%                    not empty, at most 255 bytes, given once, and the rules
%                    above (standard types, layout names) apply to it. An
%                    error without 'Attributes'.
%     'Threads'      the library's worker threads for this call: a whole
%                    number (0 or 1, the default, for none) or 'auto' for the
%                    processor count the host reports (nproc). The file is
%                    the same byte for byte; every thread has ended when the
%                    call returns. With a list of files, the files are
%                    spread over the threads (what runs on threads, and
%                    how: docs/parallel.md).
%     'Progress'     true: while a list of files is written, one line in the
%                    command window, rewritten in place, shows the files
%                    done of the total, the rate and the time left.
%
%   Many files in one call: a cell array of images and a cell array of
%   names of the same size write each image to its name exactly as the
%   one-file call with the same options writes it, byte for byte, each file
%   by replacement; the options apply to every file (a cell of levels with
%   one name is still one mip or rip map). Every image is checked against
%   the options before any file is touched, and so is that no two names
%   lead to one file (the same name twice, ./a.exr beside a.exr, a link to
%   it), which would keep one image of the two. The first file of the list that
%   fails stops the call with its error, the message ending "(file k of n
%   in the list); the files written, each whole: 1 to 4, ...". Ctrl-C stops
%   it between files, every thread joined, and it prints which files it
%   had written. A list holds images, not deep
%   structs: write each struct of halfload({...}, 'Deep', 'samples') with a
%   call of its own.
%
%   The layout, each option taking the value form that halfinfo gives for
%   the field of its name, so that a part is written back as it was read:
%     'Channels'     a cell of C names for an H x W x C img, plane k the k-th
%                    name (one name as text for an H x W img); any names,
%                    layers included ('diffuse.R'), each once and of at
%                    most 255 bytes, OpenEXR's limit. Or halfinfo's
%                    Channels struct array: its Type, XSampling, YSampling
%                    and PLinear are then used. The file lists the channels
%                    sorted by name, as OpenEXR does. Without it: R, G, B
%                    (a gray img as R = G = B) and A from 'Alpha', which
%                    does not go with 'Channels' (name 'A' instead).
%     'PixelType'    'half' (the default), 'float' or 'uint', for all
%                    channels or a cell, one a channel; not with a Channels
%                    struct. float keeps what single keeps (a depth of 1e5
%                    stays 1e5); uint samples must be whole numbers from 0
%                    to 4294967295, or the error names the channel and the
%                    first bad sample's row and column (no wrapping, no
%                    rounding).
%     Sampling       a channel whose XSampling or YSampling is above 1 (the
%                    RY, BY of a luminance-chroma image) is written from the
%                    full-size plane that halfload gives: the first sample
%                    of each block. The data window's xMin and width must
%                    then be multiples of XSampling, its yMin and height of
%                    YSampling. Scan-line parts only, as in OpenEXR.
%     'DataWindow'   [xMin yMin xMax yMax], whole numbers, as large as img:
%                    where the pixels lie (default [0 0 W-1 H-1]). Both
%                    windows lie within OpenEXR's limit, -1073741822 to
%                    1073741822.
%     'DisplayWindow'  [xMin yMin xMax yMax] (default: the data window).
%     'LineOrder'    'increasingY' (the default), 'decreasingY', or
%                    'randomY' (tiled parts only).
%     'PixelAspectRatio' (1e-6 to 1e6, default 1), 'ScreenWindowCenter'
%                    ([x y], default [0 0]), 'ScreenWindowWidth' (default 1).
%     'Tiles'        [xSize ySize] for a tiled part of one level, [] for
%                    scan lines, or halfinfo's Tiles struct: XSize, YSize,
%                    Mode ('one', 'mipmap' or 'ripmap'), Rounding ('down',
%                    the default, or 'up') and, if present, Levels [nx ny],
%                    which must be the counts the format gives. For
%                    'mipmap' and 'ripmap' img is one array, the full
%                    resolution, from which every other level is made as
%                    OpenEXR's exrmaketiled makes it (with its defaults,
%                    -m or -r, -d or -u): each level from the one before,
%                    halved along x and then along y (a rip level along
%                    one of them) by a four-tap low-pass filter (weights
%                    1/8, 3/8, 3/8, 1/8, resampled linearly so that the
%                    first and last pixels sit over those of the level
%                    before, the edges repeated), in double and rounded to
%                    the channel's type after every halving, starting from
%                    the full resolution as the file holds it. Every
%                    channel is filtered, uint ones too (a level's ID is
%                    then a weighted mean cut to a whole number: give a
%                    cell to keep IDs). The full resolution is written as
%                    given; making the levels costs about what writing them
%                    does. Or img is a cell of levels, written as given and
%                    filtered by no one: for 'mipmap' a 1 x n cell, img{1}
%                    the full resolution and img{k} level k - 1; for
%                    'ripmap' an ny x nx cell, img{ky, kx} the level of x
%                    level kx - 1 and y level ky - 1. Each level must have
%                    the size the format gives it (its W and H halved k
%                    times, rounded down or up, at least 1) and the same
%                    planes; the error names the level. A side holds 1 to
%                    536870911 pixels; tiles of more than 4096 x 4096
%                    pixels may be no larger than the image, and a tile of
%                    all channels holds under 2 GB, as OpenEXR's readers
%                    take them.
%     'CompressionLevel' for 'zip' and 'zips' zlib's level, 1 to 9 (the
%                    file holds no trace of it); for 'dwaa' and 'dwab' the
%                    DWA level (the library's default is 45; higher is
%                    smaller and rougher), written as the standard
%                    dwaCompressionLevel attribute. An error for the others.
%     'PartName'     the part's name attribute ('' for none).
%     'Append'       true: the part goes after the parts of the OpenEXR file
%                    name, which must exist; its parts, deep ones included,
%                    are copied chunk for chunk, never decoded. Every part
%                    needs a name, so 'PartName' is needed, must differ from
%                    the file's parts' names, and each part of the file must
%                    have one. The parts share the file's display window and
%                    pixel aspect ratio: the new part takes them unless
%                    given (then they must be the file's); chromaticities
%                    and a timeCode given must be its first part's. A file
%                    that is not OpenEXR (a pipe or device included, refused
%                    without waiting on it) or whose headers halfload would
%                    refuse as damaged is refused. As every save, the new
%                    file replaces the old one only when complete: a failed
%                    append leaves the file byte for byte. Sessions may
%                    append to one file at once: each waits for the others
%                    (see below), and every part appended is kept.
%   So a loop over halfinfo's parts writes a flat file back, part by part
%   and level by level: the README's cookbook, "Copy a file whole", has it.
%   Every bad option is an error before any file is touched.
%
%   Rounding: each sample of a half channel (all of them without
%   'PixelType') is rounded twice, each time to nearest (ties to even):
%   double -> single, then single -> half by OpenEXR's own conversion; a
%   float channel rounds once, to single. Half keeps 11 significant bits
%   from 2^-14 (6.1e-5) up to its largest value 65504: the relative error
%   is at most 2^-11 there (plus single's 2^-24). Below 2^-14 the steps are
%   a fixed 2^-24 (6e-8), so the absolute error is at most 2^-25 however
%   small the sample, the relative error grows as the samples shrink, and
%   magnitudes up to 2^-25 become zero of the same sign. Doubles that
%   single rounds to 65520 or more (from about 65519.998: 65519.999 does)
%   become +-Inf; below that they round to at most +-65504. The call then
%   warns once, with the count of such samples given (in img and 'Alpha')
%   that went to a half channel, every level included, a gray sample once
%   though the file holds it as R, G and B, and the file's name
%   (identifier halfsave:overflow; warning('off', 'halfsave:overflow')
%   silences it, warning('error', 'halfsave:overflow') makes it an error,
%   raised after the file is written); Inf itself is written without a warning. Counting them
%   costs the save nothing measurable (docs/performance.md, "Counting
%   overflows"). Rounding twice can land a value just above a half-way
%   point on it, which then goes to even: 2^-25 + 2^-60 becomes 0, and
%   1 + 2^-11 + 2^-40 becomes 1. NaN stays NaN. single input gives
%   exactly the halves that double(img) would.
%
%   Without the layout options the file holds channels R, G, B of type half
%   (and A with 'Alpha'), PIZ compression unless 'Compression' says
%   otherwise, scan lines top to bottom, data window = display window =
%   (0,0)-(W-1,H-1), pixel aspect ratio 1. OpenEXR's readers take a chunk of rows (32 for piz, b44 and
%   dwaa, 16 for zip and pxr24, 256 for dwab, 1 for the others) of less
%   than 2 GB, at 6 bytes a pixel, 8 with alpha: at most 11184810 pixels a
%   row with piz and no alpha; a wider img is refused. PIZ
%   costs a fixed amount of work for every 32 rows, however narrow: save a
%   single tall column as a row (x.') and transpose it after loading.
%
%   The image is written to a temporary file beside name, which replaces
%   name only once everything was written: a failed save leaves an
%   existing file as it was. A symbolic link is followed; a read-only
%   file, a loop of links, a pipe or a socket is refused, as a write
%   would refuse it (the details: docs/saving.md). A save that is killed
%   (or a computer that goes down) before it is done leaves its temporary
%   file beside name, named .halfsave-<16 hexadecimal digits>.tmp: it holds
%   no image, and once no save is writing it, it can be removed. A later
%   save that fails in that folder says how many such files it holds.
%
%   Saves of one file from several sessions at once wait for each other:
%   an append locks the file before it reads it and until its new file has
%   taken the name, and every save waits for that lock before it puts its
%   file in place. So no append loses another's part, and no append puts an
%   older file back over a save made while it ran. A save that waited two
%   minutes for the lock fails (writeFailed, or cannotAppend for an
%   append). Other programs do not take the lock: an append refuses a file
%   that another program changed while it ran (cannotAppend) and keeps
%   that file.
%
%   Errors (identifier: cause; what each means and what to do: the
%   README's Errors):
%     halfsave:badArguments  fewer than two inputs, an output asked for, a
%                            bad option (the message says what it takes), or
%                            img not as the layout asks (channel count, uint
%                            samples, levels, windows, sampling), or a deep
%                            struct that does not fit (see s above)
%     halfsave:cannotAppend  'Append' to a missing or non-OpenEXR file, a
%                            part name already there, a part without a name,
%                            another display window, aspect ratio,
%                            chromaticities or timeCode (the rules under
%                            'Append'), a file whose parts cannot be copied
%                            (damaged chunks, or changed meanwhile by
%                            another program), or one another save kept
%                            locked for two minutes; with OpenEXR 3.3 or
%                            later, a part holding a chlist attribute
%                            beside its channels, which the library reads
%                            into them
%     halfsave:unsupported   a 'Compression' that the OpenEXR release of
%                            this build lacks (the message names the
%                            release that has it)
%     halfsave:badClass      img not real, full double or single
%     halfsave:badDimensions img has more than 3 dimensions
%     halfsave:badChannels   without 'Channels', a third extent other than 3
%                            (for H x W x 4, the message shows the call with
%                            'Alpha')
%     halfsave:emptyImage    a zero extent
%     halfsave:tooLarge      more than 2^31-1 rows, rows wider than the
%                            compression's chunks allow (see above), an
%                            attribute of 2^31 bytes or more, or, built with
%                            OpenEXR 3.3 or later, a part of more than
%                            32,767 channels or 2^20 chunks, which those
%                            releases do not read
%     halfsave:badName       name not a non-empty character row vector
%     halfsave:writeFailed   the system cannot write the file (the message
%                            says why)
%     halfsave:outOfMemory   not enough memory
%
%   Warnings (identifier: cause):
%     halfsave:overflow      finite samples beyond +-65504 were written as +-Inf
%     halfsave:attributeName a standard attribute's name in another case
%
%   Example:
%     img = rand(480, 640, 3) * 100;     % an HDR image
%     halfsave(img, 'out.exr');
%     back = halfload('out.exr');
%     err = abs(back - img) ./ max(abs(img), 2^-14);   % relative, absolute below 2^-14
%     max(err(:)) <= 2^-11 + 2^-23                     % true: half's 2^-11, single's 2^-24
%
%   See also HALFLOAD, HALFINFO, HALFEXR_REGISTER (imwrite on .exr).
