function exr_imwrite(img, varargin)
  % imwrite's writer for OpenEXR. Octave calls it as imwrite was called,
  % (img, name, ...), and MATLAB with the colour map in second place,
  % (img, map, name, ...); a format name 'exr' after the name is dropped.
  % The rest goes to halfsave, 'Alpha' included.
  args = varargin;
  if ~isempty(args) && ~is_text(args{1})
    if ~isempty(args{1})
      error('halfexr:colormap', ['OpenEXR files hold no colour map: write ind2rgb(X, map) ' ...
            'instead of the indexed image']);
    end
    args(1) = [];
  end
  if isempty(args)
    error('halfexr:badArguments', 'imwrite needs a file name: imwrite(img, ''name.exr'', ...)');
  end
  options = args(2:end);
  if mod(numel(options), 2) == 1 && is_text(options{1}) && strcmpi(options{1}, 'exr')
    options(1) = [];
  end
  halfsave(img, args{1}, options{:});
end
