function parcellfun_handles(folder, last)
  % Runs in a session of its own with halfexr's exit step registered (the
  % package loaded, or halfexr_register run), which package_install.m or
  % parallel_cases.m starts and whose exit status it judges: parcellfun
  % of the parallel package takes @halfsave, @halfload and @halfinfo
  % themselves, each as if the session called the plug-in, then LAST
  % ('halfsave', 'halfload' or 'halfinfo') once more, so that it is the
  % function parallel 4.0.1 keeps until the process ends. Each plug-in
  % runs in this session only after every parcellfun, to judge the
  % workers' results: a session that never called it is the harder case.
  pkg('load', 'parallel');
  workers = 2;
  images = {rand(6, 5, 3) * 7, rand(4, 9, 3) - 0.5, rand(1, 3, 3)};
  names = file_names(folder, 'worker', numel(images));
  parcellfun(workers, @halfsave, images, names, 'VerboseLevel', 0);
  loaded = parcellfun(workers, @halfload, names, 'UniformOutput', false, 'VerboseLevel', 0);
  infos = parcellfun(workers, @halfinfo, names, 'UniformOutput', false, 'VerboseLevel', 0);
  again = {};
  switch last
    case 'halfsave'
      again = file_names(folder, 'again', numel(images));
      parcellfun(workers, @halfsave, loaded, again, 'VerboseLevel', 0);
    case 'halfload'
      loaded = parcellfun(workers, @halfload, names, 'UniformOutput', false, 'VerboseLevel', 0);
    case 'halfinfo'
      infos = parcellfun(workers, @halfinfo, names, 'UniformOutput', false, 'VerboseLevel', 0);
    otherwise
      error('parcellfun_handles: LAST is halfsave, halfload or halfinfo, not %s', last);
  end

  for k = 1:numel(images)
    % Half precision: within half a unit in the last place, or the
    % subnormals' step.
    expect_equal(size(loaded{k}), size(images{k}), sprintf('size of image %d loaded by a worker', k));
    err = abs(loaded{k} - images{k});
    if any(err(:) > abs(images{k}(:)) * 2^-11 + 2^-25)
      error('image %d loaded by a worker is not the image saved: %g off', k, max(err(:)));
    end
    expect_same(loaded{k}, halfload(names{k}), sprintf('image %d loaded by a worker', k));
    expect_equal(infos{k}, halfinfo(names{k}), sprintf('description %d by a worker', k));
    here = fullfile(folder, sprintf('here_%d.exr', k));
    halfsave(images{k}, here);
    expect_same(file_bytes(names{k}), file_bytes(here), sprintf('file %d saved by a worker', k));
    if ~isempty(again)
      halfsave(loaded{k}, here);
      expect_same(file_bytes(again{k}), file_bytes(here), sprintf('file %d saved again by a worker', k));
    end
  end
  printf('parcellfun took @halfsave, @halfload and @halfinfo, @%s last\n', last);
end

function names = file_names(folder, stem, count)
  names = arrayfun(@(k) fullfile(folder, sprintf('%s_%d.exr', stem, k)), 1:count, 'UniformOutput', false);
end
