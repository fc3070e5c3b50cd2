% HALFLOAD  Read the R, G, B channels of an OpenEXR file as a double array.
%
%   img = halfload(name)
%
%   name  file name, a character row vector (in MATLAB a string scalar
%         works too); a leading ~ is the home folder.
%   img   H x W x 3 double array, planes red, green, blue, column-major:
%         img(r, c, k) is row r (r = 1 at the top of the data window),
%         column c, plane k. Always colour, always double, even for a gray
%         or luminance file (then R = G = B).
%
%   The size is the file's data window, whatever its origin; the display
%   window is not used. Any file that OpenEXR's RGBA interface reads is
%   accepted: scan lines or tiles (the full-resolution level), any
%   compression, half, float or uint channels. Samples come through half:
%   float channels are rounded to half (beyond +-65504 they become +-Inf),
%   and every half arrives exactly. A file with only Y (luminance) gives
%   R = G = B = Y; missing R, G or B channels come back as 0. Luminance
%   and chroma (Y, RY, BY) come back as RGB, with chroma at 2 x 2 (as
%   OpenEXR writes it) or at full resolution; other subsampled colour
%   channels are refused as unsupported. Alpha and all other channels are
%   not returned.
%
%   Damaged files are refused quickly, before anything is sized by their
%   header: a result is returned only once every pixel was read. Names
%   and messages taken from a file are shown with control characters and
%   invalid UTF-8 written as \xHH.
%
%   Errors (identifier: cause):
%     halfload:badArguments    not exactly one input, or more than one output
%     halfload:badName         name not a non-empty character row vector
%     halfload:readFailed      the file cannot be opened or read
%     halfload:damaged         the file is damaged or not an OpenEXR image
%     halfload:unsupported     deep data, or colour channels sampled in a way it cannot read
%     halfload:noColorChannels the file has none of R, G, B, Y (its channels are listed)
%     halfload:outOfMemory     not enough memory for the image; raised before decoding
%                              when the result does not fit
%
%   Example:
%     img = halfload('render.exr');
%     imshow(img ./ (1 + img))           % a quick tone-mapped look
%
%   See also HALFSAVE.
