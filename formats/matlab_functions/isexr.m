function tf = isexr(filename)
  % ISEXR  Whether a file is an OpenEXR file, as MATLAB's isexr says.
  %
  %   tf = isexr(filename)
  %
  %   For hosts without an isexr of their own (Octave; MATLAB before
  %   R2022b), halfexr_register puts this one on the path. tf is true when
  %   the file begins as every OpenEXR file does (its magic number,
  %   20000630), false otherwise, a file that does not exist or cannot be
  %   read included. Only those four bytes are read: exrinfo or halfinfo
  %   tells whether the rest of the file is whole.
  %
  %   Example:
  %     exrwrite(rand(4, 4, 3), 'small.exr');
  %     isexr('small.exr')                  % true
  %
  %   See also EXRREAD, EXRWRITE, EXRINFO.
  if ~halfexr.is_text(filename)
    error('isexr:badArguments', 'isexr: the file name must be text; got a %s', class(filename));
  end
  tf = ~isempty(halfexr.exr_version(filename));
end
