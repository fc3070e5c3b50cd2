function host_build(root)
  % Builds the plug-ins with build_halfexr (the host's mex command) into a
  % fresh folder and runs them from there, imread through halfexr_register
  % too; bad options are errors before anything is built.
  out = tempname();
  cleanup = onCleanup(@() remove_tree(out));
  addpath(root);
  bad_options(out);
  build_halfexr(out);
  if ! isempty(dir(fullfile(out, 'tmp*')))
    error('build_halfexr left its objects in %s', out);
  end
  addpath(out);
  halfexr_register();
  unregister = onCleanup(@() halfexr_register('remove'));
  halfsave(ones(2, 3), fullfile(out, 'r.exr'));
  if ! isequal(imread(fullfile(out, 'r.exr')), ones(2, 3, 3))
    error('imread through halfexr_register from build_halfexr''s folder is not halfload');
  end
  if ! isequal(exrread(fullfile(out, 'r.exr')), ones(2, 3, 3, 'single')) || ! isexr(fullfile(out, 'r.exr'))
    error('exrread through halfexr_register from build_halfexr''s folder is not halfload');
  end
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
  clear('unregister');   % before its folder goes: it takes exrread's folder off the path
  printf('build_halfexr built working plug-ins in %s\n', out);
end

function bad_options(out)
  % Each refused before anything is built; names in any case are taken
  % (the last call gets as far as looking for the libraries).
  cases = {
    {'Bogus', {'/x'}}, 'unknown option Bogus'
    {'IncludeDirs'}, 'option IncludeDirs has no value'
    {'libdirs', {'/x'}, 'LIBDIRS', {'/y'}}, 'option LibDirs is given twice'
    {'Libs', 3}, 'option Libs takes the libraries'' names, as text or a cell array of text; got a double'
    {'includedirs', '/nonexistent', 'LIBDIRS', {'/nonexistent'}}, 'no OpenEXR library in /nonexistent'
  };
  for k = 1:size(cases, 1)
    try
      build_halfexr(out, cases{k, 1}{:});
    catch err
      if isempty(strfind(err.message, cases{k, 2}))
        error('build_halfexr(out, %s): %s, not "%s"', strtrim(disp(cases{k, 1})), err.message, cases{k, 2});
      end
      continue;
    end
    error('build_halfexr(out, %s) built', strtrim(disp(cases{k, 1})));
  end
  if exist(fullfile(out, 'halfsave.mex'), 'file')
    error('a refused call built something');
  end
end

