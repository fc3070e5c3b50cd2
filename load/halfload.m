% HALFLOAD  Read an image of an OpenEXR file as a double or single array.
%
%   img = halfload(name)
%   img = halfload(name, 'Part', P, 'Layer', L)
%   img = halfload(name, 'Level', K, 'Region', [xMin yMin xMax yMax], 'Class', 'single')
%   [img, alpha] = halfload(...)
%   img = halfload(name, 'Missing', NaN)    (a frame still being rendered)
%   planes = halfload(name, 'Channels', {'Z', 'forward.u', ...}, 'Part', P)
%   s = halfload(name, 'Deep', 'samples', 'Part', P, ...)
%   [imgs, alphas] = halfload({name1, name2, ...}, 'Threads', 8, 'Progress', true)
%   structs = halfload({name1, name2, ...}, 'Deep', 'samples', ...)
%
%   name   file name, a character row vector (in MATLAB a string scalar
%          works too); a leading ~ is the home folder (more in the source
%          tree's docs/file_names.md).
%   img    H x W x 3 array, planes red, green, blue, column-major:
%          img(r, c, k) is channel k of the file's pixel (xMin + c - 1,
%          yMin + r - 1), [xMin yMin] the corner of the data window or of
%          the region: row 1 is the top scan line, column 1 the left pixel.
%          Always colour, even for a gray or luminance image (then
%          R = G = B); double unless 'Class' says.
%   alpha  H x W array: the A channel of what was read, or all ones where
%          there is none. Asked for, and computed, only with two outputs.
%   planes H x W x C array, plane k the k-th channel named.
%   s      of a deep part, its samples as they are (with 'Deep', 'samples'):
%          s.Counts   H x W uint32, the samples of each pixel, laid out as
%                     img is (data window or region; 0 outside the window);
%          s.Names    1 x C cell of the channel names, in the file's order
%                     or the order of 'Channels';
%          s.Samples  1 x C cell; s.Samples{c} is an N x 1 column,
%                     N = sum(s.Counts(:)), channel c's samples pixel after
%                     pixel in the order of s.Counts(:) (column-major), each
%                     pixel's samples in the order the file stores them.
%          Pixel p's samples of channel c are s.Samples{c}(first(p) + 1 :
%          first(p + 1)), first = [0; cumsum(double(s.Counts(:)))]. Half
%          and float samples are the doubles they are (singles with
%          'Class', 'single'), uint samples the same integers ('Class',
%          'uint32' keeps them integer, when every channel read is uint).
%
%   Options, name-value pairs after the name, in any order; names in any
%   case, as character vectors or string scalars:
%     'Part'   P  which part of a multi-part file: a number counted from 1,
%                 or the part's name. Default 1.
%     'Layer'  L  which layer: the channels L.R, L.G, L.B, L.A (or L.Y with
%                 L.RY, L.BY), as OpenEXR's RGBA interface reads them; ''
%                 (the default) is the channels without a prefix. In a
%                 multi-view file the default view's name reads those too.
%                 A layer that only another part has is an error naming
%                 that part.
%     'Channels' N  any channels by full name (case matters, as in the file):
%                 one name as text, or a cell array of names, in the order
%                 wanted. Each sample at its own precision: half and float
%                 samples become the doubles they are (a float depth of 1e5
%                 stays 1e5, where the colour read would make it Inf), uint
%                 samples the same integers (object IDs above 2^24
%                 included). A channel sampled every xs x ys pixels (the RY
%                 and BY of a luminance-chroma image) comes back at full
%                 size, each sample repeated over its xs x ys block. Of a
%                 deep part only R, G, B and A, composited at float
%                 precision; read its other channels, or any sample as it
%                 is, with 'Deep', 'samples'. Not with 'Layer' (names are full names,
%                 'diffuse.R') nor with two outputs (name 'A' instead). An
%                 empty list, a name given twice or a list that is not text
%                 is refused, as every bad option is, before anything is
%                 decoded. Only the named channels are converted: one
%                 channel of a many-channel render costs about what its
%                 colour does (docs/performance.md, "Channels by name").
%                 halfinfo(name) lists each part's Channels.
%     'Threads'  T  the library's worker threads for this call: a whole
%                 number (0 or 1, the default, for none) or 'auto' for the
%                 processor count the host reports (nproc). Every thread
%                 has ended when the call returns; the array is the same
%                 either way. A large image loads much faster with 'auto'
%                 (docs/performance.md, "Threads"; what runs on them:
%                 docs/parallel.md).
%     'Level'  K  which level of a tiled part with levels: K for a mip level
%                 (1 is full resolution, the default), [KX KY] for a rip
%                 level (K on a rip map is [K K]), read exactly as the
%                 library's tiled RGBA interface reads that level.
%                 halfinfo(name) gives each part's Tiles.Levels, [NX NY].
%                 Only that level's tiles are decoded, so a smaller level
%                 loads in a fraction of the time of the full one
%                 (docs/performance.md, "Levels, regions and classes").
%     'Region' B  a box [xMin yMin xMax yMax] of pixel coordinates of the
%                 level read, the form of halfinfo's DataWindow: the result
%                 is that box, H = yMax - yMin + 1 rows. Where it leaves the
%                 data window every channel, alpha included, is 0, so
%                 halfload(name, 'Region', info.DisplayWindow) gives the
%                 full frame of a crop render. Only the chunks (scan-line
%                 blocks or tiles) that meet the box are read and decoded,
%                 so a small box of a large file loads in a small part of
%                 the whole load's time (same page).
%     'Class'  C  'double' (the default), 'single' (every output, alpha
%                 included, exactly the singles of the doubles: half the
%                 memory and less time, the more so with 'Threads'; same page,
%                 "Single precision and its floor" says how far it can
%                 go), or 'uint32' (only with 'Channels' naming uint
%                 channels: their integers exactly). A uint channel is
%                 refused as 'single' (halfload:badClass), by its type and
%                 whatever its values, so that a call that works on one
%                 image works on every image of its kind: single holds
%                 whole numbers exactly only up to 2^24, and would merge
%                 neighbouring IDs above it. Read it as 'uint32' or
%                 'double'.
%     'Deep'   D  'composite' (the default): a deep part comes back as one
%                 flat image, as below; 'samples': its samples as they are,
%                 in the struct s above, of a deep scan-line or a deep tiled
%                 part, every channel or those of 'Channels'. With it work
%                 'Part', 'Channels', 'Region' (pixels outside the data
%                 window have no samples), 'Threads', 'Class', 'Missing'
%                 and a cell array of names (a cell array of structs). A flat
%                 part has no samples: asking for them is an error saying
%                 the part is not deep. The sample counts are checked
%                 against the bytes of the chunks they come from before
%                 anything is sized by them; beside the struct a read needs
%                 a few MB of strips.
%     'Progress' tf  true: while a list of files loads, one line in the
%                 command window, rewritten in place, shows the files done
%                 of the total, the rate and the time left. Default false.
%     'Missing' V  reads a file that lacks chunks: a render that was
%                 interrupted (its writer leaves 0 in the chunk table for
%                 each chunk it did not write, and the file ends after the
%                 last it did) or a copy cut short. Every chunk the file
%                 holds reads exactly as from the whole file; every pixel
%                 of a chunk it lacks (scan lines of a block, or a tile)
%                 gets V: a real scalar such as NaN or 0, or a row of one
%                 value a channel, R G B (alpha then 0) or R G B A for
%                 colour, one for each channel named with 'Channels';
%                 with 'Class', 'uint32' whole numbers. In a deep part a
%                 chunk it lacks holds no samples, and its pixels get V
%                 as well, not the empty composite; with 'Deep', 'samples'
%                 they have none (a count of 0, whatever V), and the
%                 samples of the pixels it holds are the whole file's.
%                 One warning a call, halfload:incomplete, says how many
%                 chunks were missing; a part that lacks none reads as
%                 without the option. In a
%                 luminance-chroma image whose chroma is at 2 x 2 the 14
%                 rows either side of a missing chunk take their chroma
%                 from it, as from a gray one, so those differ from the
%                 whole file; read by name, a row after a missing chunk
%                 whose samples of a channel sampled every n rows lie in
%                 it gets V too. halfinfo's MissingChunks counts a part's.
%   All options combine, but 'Channels' with 'Layer' or with two outputs,
%   and 'Deep', 'samples' with 'Layer' or two outputs.
%   The result for a part is exactly what the RGBA interface reads from a
%   single-part file holding that part alone (exrmultipart -separate
%   makes one): its data window, luminance-chroma conversion, fill values
%   and compositing. Every part is read through the library's multi-part
%   interface and only that part's chunks are decoded, so a part of a
%   many-part file loads as fast as the same image from a file of its own
%   (docs/performance.md, "One part of a multi-part file"). Beside the
%   result a load needs a few MB of strips, never a copy of the whole
%   image.
%
%   The size is the data window of the part, whatever its origin; the
%   display window is not used unless 'Region' asks for it. Any image that
%   OpenEXR's RGBA interfaces read is accepted: scan lines or tiles (any
%   level), any compression, half, float or uint channels, and deep images,
%   scan lines or tiles (they need Z and A), which come back composited into one flat image as
%   the library composites one file: each pixel's samples in the order the
%   file stores them, each over the ones before it, up to the first with
%   alpha 1. The library sorts by Z only when it composites several files
%   together, never one: a file whose samples are not stored front to
%   back (deepImageState 'messy' or 'nonOverlapping') comes back
%   composited in its stored order, not in depth order. Deep tiles, which
%   the library composites only as scan lines, are composited here by the
%   same rule in the same single precision: a deep tiled part gives what
%   the same samples in scan lines give, bit for bit. Colour comes
%   through half, as the RGBA interface reads it: float and uint colour
%   channels are rounded to half as the linked OpenEXR rounds them (1.0001
%   becomes 1; 3.1 and 3.2 make every float beyond +-65504 +-Inf; from 3.3
%   they round to the nearest half, 65519 to 65504 and 65520 to Inf), and
%   the call warns once, halfload:rounded, with the count of the box's
%   samples that rounding changed and the call that reads them exactly
%   ('Channels', {'R', 'G', 'B'}); alpha counts when it is returned. A half
%   file gives no warning. Every half arrives exactly, as the library
%   converts it, in either class: a signaling NaN stays signaling with its
%   payload, and halfsave writes each back to the same half. Colour is
%   read where it is: R, G, B
%   where the layer has any of them (a Y beside them is ignored; a missing
%   one comes back as 0, a missing A as 1); else Y gives R = G = B = Y, and
%   luminance and chroma (Y, RY, BY) come back as RGB, with chroma at 2 x 2
%   (as OpenEXR writes it, rebuilt by the library's own filters exactly as
%   its RGBA interface rebuilds it) or at full resolution (as other
%   writers do). X, Y and Z together are a vector (normals, positions,
%   motion), not colour: read them with 'Channels'. A part or layer with
%   none of R, G, B and Y (only a depth Z, or only layered channels such
%   as diffuse.R) is an error that lists its channels and layers, with the
%   call that reads them, rather than a black image. Other subsampled
%   colour channels are refused as unsupported.
%
%   Many files in one call: with a cell array of names, imgs (and alphas)
%   are cell arrays of the names' size, each element exactly what the call
%   with that one name and the same options gives; with 'Deep', 'samples'
%   one cell array of the structs s. 'Threads' then spreads
%   the files over that many threads, each file read whole on one (with
%   fewer files than threads, one file at a time on all of them); the
%   host's arrays are made on the host's own thread. The first file of the
%   list that fails stops the call with that file's error, its message
%   ending "(file k of n in the list)", and nothing is returned; a bad
%   option or name is refused before any file is read. Beside the results,
%   at most one file per thread is open at a time. Ctrl-C stops the call
%   between files, every thread joined. How much faster than a loop:
%   docs/parallel.md.
%
%   Damaged files are refused quickly, before anything is sized by their
%   header: a result is returned only once every pixel was read (each
%   check: docs/damaged_files.md). Names and messages taken from a file
%   are shown with control characters and invalid UTF-8 written as \xHH.
%
%   Errors (identifier: cause; what each means and what to do: the
%   README's Errors):
%     halfload:badArguments    no name, three or more outputs, or a bad option
%                              (the message says what the option takes)
%     halfload:badName         name not a non-empty character row vector
%     halfload:readFailed      the file cannot be opened or read
%     halfload:damaged         the file is damaged or not an OpenEXR image
%     halfload:incomplete      the part lacks chunks (an interrupted render, a copy cut
%                              short): the message says how many and that 'Missing'
%                              reads the rest; with 'Missing', the identifier of the
%                              warning that counts them
%     halfload:unsupported     deep data without Z and A or a deep channel other
%                              than R, G, B, A composited, 'Deep', 'samples' of a
%                              flat part,
%                              colour channels sampled in a way it cannot read, or
%                              a compression that the OpenEXR release of this build
%                              lacks (HTJ2K before 3.4; the message names the
%                              compression, the release that reads it and the one in use)
%     halfload:noColorChannels the part or layer has none of R, G, B, Y; the message
%                              lists its channels, its layers and the parts with colour
%     halfload:noSuchPart      no part of that number or name (the message lists them)
%     halfload:noSuchLayer     no layer of that name with colour (the message lists them)
%     halfload:noSuchChannel   a channel named is not in the part (the message lists its channels)
%     halfload:noSuchLevel     the part lacks that level (the message gives its levels along x and y)
%     halfload:badClass        'Class', 'uint32' with channels that are not uint, or 'single'
%                              with a uint channel (the message names the channels and the
%                              classes that hold them)
%     halfload:outOfMemory     not enough memory for the image; raised before decoding
%                              when the result does not fit
%   Warning (once a call; warning('off', id) silences it, warning('error', id)
%   makes it an error):
%     halfload:rounded         the colour read rounded float or uint samples to half
%                              and changed some; the message counts them and gives the
%                              call that reads them exactly
%
%   Examples:
%     img = halfload('render.exr');
%     imshow(img ./ (1 + img))           % a quick tone-mapped look
%
%     % A stereo render with parts rgba_left, depth_left, rgba_right, ...
%     [left, alpha] = halfload('stereo.exr', 'Part', 'rgba_left');
%     right = halfload('stereo.exr', 'Part', 3);
%     diffuse = halfload('passes.exr', 'Layer', 'diffuse');
%
%     % The full frame of a crop render; a texture's third mip level as
%     % singles; one tile-sized corner of a huge panorama
%     info = halfinfo('crop.exr');
%     frame = halfload('crop.exr', 'Region', info.DisplayWindow);
%     small = halfload('texture.exr', 'Level', 3, 'Class', 'single');
%     corner = halfload('pano.exr', 'Region', [0 0 255 255]);
%
%     % What a render still being written holds so far, NaN elsewhere
%     frame = halfload('frame_0042.exr', 'Missing', NaN);
%
%     % The depth of the left view, at float precision, and where it lies
%     info = halfinfo('stereo.exr');
%     k = find(strcmp({info.Name}, 'depth_left'));
%     depth = halfload('stereo.exr', 'Part', k, 'Channels', 'Z');
%     window = info(k).DataWindow;
%
%     % Each pixel's nearest sample of a deep render
%     s = halfload('deep.exr', 'Deep', 'samples', 'Channels', 'Z');
%     first = [0; cumsum(double(s.Counts(:)))];
%     nearest = inf(size(s.Counts));
%     for p = find(s.Counts(:) > 0)'
%       nearest(p) = min(s.Samples{1}(first(p) + 1:first(p + 1)));
%     end
%
%   See also HALFSAVE, HALFINFO, HALFEXR_REGISTER (imread on .exr).
