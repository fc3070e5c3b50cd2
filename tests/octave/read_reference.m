function [img, alpha] = read_reference(name)
  % A reading of OpenEXR's RGBA interfaces, stored by rgba_reference:
  % height and width, then r, g, b, a of each pixel in row-major order.
  f = fopen(name, 'r', 'ieee-le');
  extent = double(fread(f, 2, 'int32'));
  samples = fread(f, Inf, 'single=>double');
  fclose(f);
  pixels = permute(reshape(samples, 4, extent(2), extent(1)), [3 2 1]);
  img = pixels(:, :, 1:3);
  alpha = pixels(:, :, 4);
end
