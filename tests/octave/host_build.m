function host_build(root)
  % Builds the plug-ins with build_halfexr (the host's mex command) into a
  % fresh folder and runs them from there.
  out = tempname();
  cleanup = onCleanup(@() remove_tree(out));
  addpath(root);
  build_halfexr(out);
  addpath(out);
  for f = {'halfsave', 'halfload', 'halfinfo'}
    if ! strcmp(which(f{1}), fullfile(out, [f{1} '.mex']))
      error('%s resolves to %s', f{1}, which(f{1}));
    end
    if isempty(strfind(evalc(['help ' f{1}]), [f{1} ':']))
      error('help %s finds no help', f{1});
    end
  end
  img = reshape(0:23, 2, 4, 3) / 4;   % exact in half
  halfsave(img, fullfile(out, 'x.exr'));
  if ! isequal(halfload(fullfile(out, 'x.exr')), img)
    error('the plug-ins built by build_halfexr changed the image');
  end
  if ! isequal(halfinfo(fullfile(out, 'x.exr')).Size, [2 4])
    error('halfinfo built by build_halfexr does not describe the image');
  end
  printf('build_halfexr built working plug-ins in %s\n', out);
end
