% HALFSAVE  Write an image to an OpenEXR file with half-float R, G, B channels.
%
%   halfsave(img, name)
%
%   img   H x W (gray) or H x W x 3 (colour: planes red, green, blue) array
%         of class double or single, real and full, in the host's usual
%         column-major order: img(r, c, k) is row r (r = 1 at the top),
%         column c, plane k. A gray image is written with R = G = B.
%   name  file name, a character row vector (in MATLAB a string scalar
%         works too); a leading ~ is the home folder. An existing file of
%         that name is replaced.
%
%   Rounding: each sample is rounded twice, each time to nearest (ties to
%   even): double -> single, then single -> half. Half keeps 11
%   significant bits from 2^-14 (6.1e-5) up to its largest value 65504: the
%   relative error is at most 2^-11 there. Below 2^-14 the steps are a
%   fixed 2^-24 (6e-8), so the error is at most 2^-25 however small the
%   sample. Doubles that single rounds to 65520 or more (from about
%   65519.998) become +-Inf. Rounding twice can land a value just above a
%   half-way point on it, which then goes to even: 2^-25 + 2^-60 becomes 0.
%   NaN stays NaN. single input gives exactly the halves that double(img)
%   would.
%
%   The file holds channels R, G, B of type half (no alpha), PIZ
%   compression, scan lines top to bottom, data window = display window =
%   (0,0)-(W-1,H-1), pixel aspect ratio 1. OpenEXR's readers take rows of
%   at most 11184810 pixels in such a file; a wider img is refused. PIZ
%   costs a fixed amount of work for every 32 rows, however narrow: save a
%   single tall column as a row (x.') and transpose it after loading.
%
%   The image is written to a temporary file beside name, which replaces
%   name only once everything was written: a failed save leaves an
%   existing file as it was. A symbolic link is followed; a read-only
%   file, a loop of links, a pipe or a socket is refused, as a write
%   would refuse it.
%
%   Errors (identifier: cause):
%     halfsave:badArguments  not exactly two inputs, or an output asked for
%     halfsave:badClass      img not real, full double or single
%     halfsave:badDimensions img has more than 3 dimensions
%     halfsave:badChannels   a third extent other than 3
%     halfsave:emptyImage    a zero extent
%     halfsave:tooLarge      more than 2^31-1 rows, or more than 11184810 columns
%     halfsave:badName       name not a non-empty character row vector
%     halfsave:writeFailed   the file cannot be written (the message says why)
%     halfsave:outOfMemory   not enough memory
%
%   Example:
%     img = rand(480, 640, 3) * 100;     % an HDR image
%     halfsave(img, 'out.exr');
%     back = halfload('out.exr');
%     err = abs(back - img) ./ max(abs(img), 2^-14);   % relative, absolute below 2^-14
%     max(err(:)) <= 2^-11 + 2^-23                     % true: half's 2^-11, single's 2^-24
%
%   See also HALFLOAD.
