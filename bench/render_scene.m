function img = render_scene(height, width)
  % A ray-traced HDR scene, height x width x 3 doubles: a textured floor,
  % three spheres (one a mirror) in sunlight with shadows, and a sky with
  % the sun about 10^4 times brighter than the floor. Edges, gradients,
  % fine texture and a little render noise, as in a real rendered frame,
  % so that the file's compression works as hard as it would on one.
  [u, v] = meshgrid(((1:width) - width / 2) / height, (height / 2 - (1:height)) / height);
  dir = normalize3(cat(3, u, v - 0.25, ones(size(u))));
  origin = reshape([0 1.2 -4], 1, 1, 3);
  sun = [0.5 0.6 -0.62] / norm([0.5 0.6 -0.62]);
  spheres = [-1.4 0.8 1.5 0.8; 0.3 0.6 0.5 0.6; 1.8 1.0 2.5 1.0];   % centre, radius
  albedo = [0.8 0.25 0.2; 0.9 0.9 0.9; 0.2 0.45 0.8];

  [t, which] = nearest_hit(origin, dir, spheres);
  floor_t = -origin(2) ./ dir(:, :, 2);
  floor_t(dir(:, :, 2) >= 0) = Inf;
  on_floor = floor_t < t;
  t(on_floor) = floor_t(on_floor);
  which(on_floor) = 0;
  hit = origin + t .* dir;
  normal = zeros(size(dir));
  normal(:, :, 2) = 1;
  for k = 1:rows(spheres)
    mask = which == k;
    n = normalize3(hit - reshape(spheres(k, 1:3), 1, 1, 3));
    normal = normal .* ! mask + n .* mask;
  end

  colour = floor_texture(hit) .* on_floor;
  for k = 1:rows(spheres)
    colour += reshape(albedo(k, :), 1, 1, 3) .* (which == k);
  end
  lit = max(sum(normal .* reshape(sun, 1, 1, 3), 3), 0);
  [shadow_t, ~] = nearest_hit(hit + 1e-4 * normal, repmat(reshape(sun, 1, 1, 3), height, width), spheres);
  lit(isfinite(shadow_t)) = 0;
  img = colour .* (6 * lit + 0.4 * (0.6 + 0.4 * normal(:, :, 2)));

  % the middle sphere is a mirror of the sky
  mirror = repmat(which == 2, 1, 1, 3);
  reflected = 0.9 * sky(dir - 2 * sum(dir .* normal, 3) .* normal, sun);
  img(mirror) = reflected(mirror);
  nothing = repmat(! isfinite(t), 1, 1, 3);   % rays that hit nothing see the sky
  open = sky(dir, sun);
  img(nothing) = open(nothing);

  randn('state', 1);
  img = max(img .* (1 + 0.01 * randn(size(img))), 0);
end

function [t, which] = nearest_hit(origin, dir, spheres)
  t = Inf(rows(dir), columns(dir));
  which = zeros(size(t));
  for k = 1:rows(spheres)
    oc = origin - reshape(spheres(k, 1:3), 1, 1, 3);
    b = sum(oc .* dir, 3);
    c = sum(oc .^ 2, 3) - spheres(k, 4) ^ 2;
    disc = b .^ 2 - c;
    tk = -b - sqrt(max(disc, 0));
    tk(disc < 0 | tk <= 1e-3) = Inf;
    closer = tk < t;
    t(closer) = tk(closer);
    which(closer) = k;
  end
end

function c = floor_texture(p)
  x = p(:, :, 1);
  z = p(:, :, 3);
  checker = mod(floor(x) + floor(z), 2);
  grain = 0.5 + 0.25 * sin(7.1 * x + 3 * sin(2.3 * z)) .* sin(5.3 * z + 2 * sin(3.1 * x)) ...
          + 0.125 * sin(31 * x + 17 * z) .* sin(23 * z - 11 * x);
  c = cat(3, 0.55 + 0.2 * checker, 0.45 + 0.15 * checker, 0.35 + 0.1 * checker) .* grain;
end

function s = sky(dir, sun)
  up = max(dir(:, :, 2), 0);
  s = cat(3, 0.3 + 0.2 * (1 - up), 0.5 + 0.2 * (1 - up), 1.0 - 0.3 * up);
  toward = sum(dir .* reshape(sun, 1, 1, 3), 3);
  s += reshape([1 0.95 0.85], 1, 1, 3) .* (20000 * (toward > 0.9995) + 8 * max(toward, 0) .^ 64);
end

function d = normalize3(d)
  d = d ./ sqrt(sum(d .^ 2, 3));
end
