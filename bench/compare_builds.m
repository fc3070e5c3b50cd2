function compare_builds(oldmex, newmex, rounds)
  % Times halfsave and halfload of two builds side by side, alternating in
  % each round, on the benchmark scene: a check that a change costs nothing.
  %   octave-cli --eval "addpath('bench'); compare_builds('OLD/build/mex', 'build/mex', 9)"
  img = render_scene(2538, 3720);
  builds = {oldmex, newmex};
  t = zeros(rounds, 2, 2);
  for r = 1:rounds
    for b = 1:2
      addpath(builds{b});
      clear halfsave halfload;
      name = sprintf('%s/compare_%d.exr', tempdir(), b);
      tic; halfsave(img, name); t(r, b, 1) = toc;
      tic; back = halfload(name); t(r, b, 2) = toc;
      clear back;
      delete(name);
      rmpath(builds{b});
    end
  end
  for b = 1:2
    printf('%s: halfsave %.3f s, halfload %.3f s (medians of %d)\n', builds{b}, median(t(:, b, 1)), ...
           median(t(:, b, 2)), rounds);
  end
end
