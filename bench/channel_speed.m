function channel_speed(mexdir, folder, height, width, rounds)
  % One channel by name from a 20-channel render (the benchmark scene's
  % colour copied into the channels of a stereo render with depth, motion
  % and masks, by OpenImageIO's oiiotool, half PIZ) against its colour;
  % medians of ROUNDS, alternating, one thread.
  addpath(mexdir);
  scene = fullfile(folder, 'channel_scene.exr');
  twenty = fullfile(folder, 'twenty_channels.exr');
  halfsave(render_scene(height, width), scene);
  channels = ['R,G,B,A=1.0,Z=R,left.R=R,left.G=G,left.B=B,right.R=B,right.G=G,right.B=R,disparityL.x=G,' ...
              'disparityL.y=B,forward.u=R,forward.v=G,backward.u=B,backward.v=R,mask=G,id=B,N.x=R'];
  [status, output] = system(sprintf('oiiotool "%s" --ch "%s" -d half --compression piz -o "%s"', scene, ...
                                    channels, twenty));
  if status ~= 0
    error('oiiotool failed: %s', output);
  end
  t = struct('colour', [], 'one', [], 'three', []);
  for r = 1:rounds
    tic(); x = halfload(twenty); t.colour(end + 1) = toc(); clear x;
    tic(); x = halfload(twenty, 'Channels', 'Z'); t.one(end + 1) = toc(); clear x;
    tic(); x = halfload(twenty, 'Channels', {'forward.u', 'forward.v', 'mask'}); t.three(end + 1) = toc(); clear x;
  end
  printf('%d x %d, 20 half channels, PIZ; medians of %d rounds [min max], seconds\n', height, width, rounds);
  labels = {'colour', 'colour (R, G, B)'; 'one', '''Channels'', ''Z'''; 'three', '''Channels'', 3 names'};
  for k = 1:size(labels, 1)
    s = t.(labels{k, 1});
    printf('  %-22s %.4f [%.4f %.4f]\n', labels{k, 2}, median(s), min(s), max(s));
  end
  printf('  one channel / colour: %.3f (goal <= 1)\n', median(t.one) / median(t.colour));
end
