function package_install(tarball)
  % Installs the package into a temporary prefix, loads it, round-trips an
  % image, checks the help texts and uninstalls it; fails on any step.
  root = tempname();
  mkdir(root);
  cleanup = onCleanup(@() remove_tree(root));
  pkg('prefix', fullfile(root, 'pkg'), fullfile(root, 'arch'));
  pkg('local_list', fullfile(root, 'octave_packages'));
  pkg('install', tarball);
  pkg('load', 'halfexr');

  img = rand(5, 7, 3) * 10;
  name = fullfile(root, 'round_trip.exr');
  halfsave(img, name);
  back = halfload(name);
  if ! isequal(size(back), [5 7 3]) || any(abs(back(:) - img(:)) > img(:) * 2^-10)
    error('the round trip through the installed package changed the image');
  end
  if ! isequal(halfinfo(name).Size, [5 7])
    error('the installed halfinfo does not describe the image');
  end
  for f = {'halfsave', 'halfload', 'halfinfo'}
    text = evalc(['help ' f{1}]);
    if isempty(strfind(text, upper(f{1}))) || isempty(strfind(text, [f{1} ':']))
      error('help %s does not document it: %s', f{1}, text);
    end
    where = which(f{1});
    if isempty(regexp(where, '\.mex$', 'once'))
      error('%s resolves to %s, not the plug-in', f{1}, where);
    end
  end

  pkg('unload', 'halfexr');
  pkg('uninstall', 'halfexr');
  % Other packages (Debian's octave-parallel, say) may be installed beside
  % it: only halfexr must be gone from the list.
  listed = cellfun(@(p) p.name, pkg('list'), 'UniformOutput', false);
  if exist('halfsave') || exist('halfload') || exist('halfinfo') || any(strcmp(listed, 'halfexr'))
    error('halfexr is still there after pkg uninstall');
  end
  leftover = [entries(fullfile(root, 'pkg')), entries(fullfile(root, 'arch'))];
  if ! isempty(leftover)
    error('pkg uninstall left %s', strjoin(leftover, ', '));
  end
  printf('package installed, loaded, documented, round-tripped and uninstalled\n');
end

function names = entries(folder)
  names = {};
  if isfolder(folder)
    listed = dir(folder);
    names = setdiff({listed.name}, {'.', '..'});
  end
end
