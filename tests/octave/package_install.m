function package_install(tarball)
  % Installs the package into a temporary prefix, loads it, round-trips an
  % image (through imread, imwrite and imfinfo too), checks the help texts,
  % the description and the image format registry before, during and after
  % loading, has parcellfun take the plug-ins' handles in sessions of their
  % own, and uninstalls it; fails on any step.
  root = tempname();
  mkdir(root);
  cleanup = onCleanup(@() remove_tree(root));
  pkg('prefix', fullfile(root, 'pkg'), fullfile(root, 'arch'));
  pkg('local_list', fullfile(root, 'octave_packages'));
  % In that list alone: as root, pkg would record it in the machine's
  % global list, which every other session (and other runs of this test)
  % reads and writes.
  pkg('install', '-local', tarball);
  description = evalc('pkg(''describe'', ''halfexr'')');
  if ! isempty(regexp(description, '\S  +\S', 'once')) || isempty(strfind(description, 'imread'))
    error('pkg describe does not read cleanly: %s', description);
  end
  before = imformats();
  if numfields(imformats('exr')) > 0
    error('exr is registered before the package is loaded');
  end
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
  host_functions(root, img);
  matlab_functions(root, img);
  for f = {'halfsave', 'halfload', 'halfinfo'}
    text = evalc(['help ' f{1}]);
    if isempty(strfind(text, upper(f{1}))) || isempty(strfind(text, [f{1} ':']))
      error('help %s does not document it: %s', f{1}, text);
    end
    also = regexp(text, 'See also ([^\n]*)', 'tokens', 'once');
    others = setdiff({'HALFSAVE', 'HALFLOAD', 'HALFINFO', 'HALFEXR_REGISTER'}, upper(f{1}));
    if isempty(also) || ! all(cellfun(@(o) ! isempty(strfind(also{1}, o)), others))
      error('help %s does not point to %s', f{1}, strjoin(others, ', '));
    end
    where = which(f{1});
    if isempty(regexp(where, '\.mex$', 'once'))
      error('%s resolves to %s, not the plug-in', f{1}, where);
    end
  end

  parcellfun_sessions(root);

  pkg('unload', 'halfexr');
  if ! isequal(imformats(), before)
    error('pkg unload left the image formats changed');
  end
  if exist('exrread') || exist('exrwrite') || exist('exrinfo') || exist('isexr')
    error('pkg unload left exrread, exrwrite, exrinfo or isexr on the path');
  end
  % A format registered for exr before the package comes back after it.
  earlier = imformats('png');
  earlier.ext = {'exr'};
  imformats('add', earlier);
  pkg('load', 'halfexr');
  if ! isempty(strfind(imformats('exr').description, 'PNG'))
    error('pkg load does not register exr over an earlier format');
  end
  pkg('unload', 'halfexr');
  if ! isequal(imformats('exr'), earlier)
    error('pkg unload does not bring back the earlier exr format');
  end
  imformats('remove', 'exr');
  pkg('uninstall', '-local', 'halfexr');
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
  printf('package installed, described, loaded, registered, documented, round-tripped, unregistered and uninstalled\n');
end

function host_functions(root, img)
  % imread, imwrite and imfinfo of the loaded package are the plug-ins.
  name = fullfile(root, 'by_imwrite.exr');
  alpha = img(:, :, 1) / 10;
  imwrite(img, name, 'Alpha', alpha);
  [back, map, back_alpha] = imread(name);
  if ! isequal(back, halfload(name)) || ! isequal(back_alpha, halfload(name, 'Channels', 'A')) || ! isempty(map)
    error('imread of the loaded package is not halfload');
  end
  info = imfinfo(name);
  if ! strcmp(info.Format, 'EXR') || ! isequal([info.Height info.Width], [5 7]) || ! isequal(info.Size, [5 7])
    error('imfinfo of the loaded package is not halfinfo');
  end
end

function matlab_functions(root, img)
  % MATLAB's exrread, exrwrite, exrinfo and isexr come with pkg load, from
  % the installed package, with their help.
  name = fullfile(root, 'by_exrwrite.exr');
  exrwrite(img, name, 'Alpha', img(:, :, 1) / 10);
  [back, alpha] = exrread(name);
  if ! isequal(back, single(halfload(name))) || ! isequal(alpha, single(halfload(name, 'Channels', 'A')))
    error('exrread of the loaded package is not halfload');
  end
  info = exrinfo(name);
  if ! isexr(name) || ! strcmp(info.Compression, 'ZIP') || ! isequal(info.ChannelInfo.Properties.RowNames', {'A', 'B', 'G', 'R'})
    error('exrinfo or isexr of the loaded package does not describe the file');
  end
  for f = {'exrread', 'exrwrite', 'exrinfo', 'isexr'}
    if isempty(strfind(which(f{1}), fullfile(root, 'pkg'))) || isempty(strfind(evalc(['help ' f{1}]), upper(f{1})))
      error('%s resolves to %s, or its help is missing', f{1}, which(f{1}));
    end
  end
end

function parcellfun_sessions(root)
  % parcellfun(2, @halfload, names) and the others, each the last one run,
  % in a fresh session with the package loaded (parcellfun_handles.m): the
  % results are right and the session ends with status 0. Without the
  % package's exit step (halfexr_parallel_exit.m) such a session dies with
  % signal 11 as it ends, after every result was right.
  packages = sprintf('pkg(''prefix'', ''%s'', ''%s''); pkg(''local_list'', ''%s''); pkg(''load'', ''halfexr'')', ...
                     fullfile(root, 'pkg'), fullfile(root, 'arch'), pkg('local_list'));
  here = fileparts(mfilename('fullpath'));
  for last = {'halfsave', 'halfload', 'halfinfo'}
    folder = fullfile(root, ['parcellfun_' last{1}]);
    mkdir(folder);
    code = sprintf('%s; addpath(''%s''); parcellfun_handles(''%s'', ''%s'')', packages, here, folder, last{1});
    [status, output] = system(sprintf('"%s" --norc --quiet --no-window-system --no-history --eval "%s" 2>&1', ...
                                      fullfile(OCTAVE_HOME(), 'bin', 'octave-cli'), code));
    said = sprintf('@%s last', last{1});
    if status != 0 || isempty(strfind(output, said)) || ! isempty(regexp(output, '(error|warning)', 'once'))
      error('a session whose parcellfun took @%s last ended with status %d: %s', last{1}, status, output);
    end
  end
end

function names = entries(folder)
  names = {};
  if isfolder(folder)
    listed = dir(folder);
    names = setdiff({listed.name}, {'.', '..'});
  end
end
