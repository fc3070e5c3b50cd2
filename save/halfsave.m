% HALFSAVE  Write an image to an OpenEXR file with half-float R, G, B channels.
%
%   halfsave(img, name)
%
%   img   H x W (gray) or H x W x 3 (colour: planes red, green, blue) array
%         of class double or single, real and full, in the host's usual
%         column-major order: img(r, c, k) is row r (r = 1 at the top),
%         column c, plane k. A gray image is written with R = G = B.
%   name  file name, a character row vector (in MATLAB a string scalar
%         works too). An existing file of that name is replaced.
%
%   Rounding: each sample goes double -> single -> half, to nearest. Half
%   keeps about 3 decimal digits (11 significant bits); its range is
%   +-65504, magnitudes from 65520 up become +-Inf, and below 6.1e-5 the
%   precision thins out down to 6e-8. NaN stays NaN. single input gives
%   exactly the halves that double(img) would.
%
%   The file holds channels R, G, B of type half (no alpha), PIZ
%   compression, scan lines top to bottom, data window = display window =
%   (0,0)-(W-1,H-1), pixel aspect ratio 1.
%
%   The image is written to a temporary file beside name, which replaces
%   name only once everything was written: a failed save leaves an
%   existing file as it was.
%
%   Errors (identifier: cause):
%     halfsave:badArguments  not exactly two inputs, or an output asked for
%     halfsave:badClass      img not real, full double or single
%     halfsave:badDimensions img has more than 3 dimensions
%     halfsave:badChannels   a third extent other than 3
%     halfsave:emptyImage    a zero extent
%     halfsave:tooLarge      more than 2^31-1 rows or columns
%     halfsave:badName       name not a non-empty character row vector
%     halfsave:writeFailed   the file cannot be written (the message says why)
%     halfsave:outOfMemory   not enough memory
%
%   Example:
%     img = rand(480, 640, 3) * 100;     % an HDR image
%     halfsave(img, 'out.exr');
%     back = halfload('out.exr');
%     max(abs(back(:) - img(:)) ./ img(:))   % at most 2^-11 (plus single's 2^-24)
%
%   See also HALFLOAD.
