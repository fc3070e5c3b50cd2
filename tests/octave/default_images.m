function [colour, gray] = default_images()
  % The images that tests/data/default_colour.exr and default_gray.exr
  % hold: the two-argument halfsave wrote them from these before it took
  % options: a colour image of doubles and a gray one of singles.
  colour = reshape(mod((1:2553) * 7919, 1000), 37, 23, 3) / 37 - 5;
  gray = single(reshape(mod((1:851) * 104729, 977), 23, 37)) / 13 - 30;
end
