function cases = parallel_cases(datadir)
  % Many files at once with parcellfun of the parallel package: each worker
  % is a process of its own, forked from this session, and its results
  % must be what cellfun gets here, a failed call included (parallel 4.0.1
  % hands its ErrorHandler which call failed but loses the worker's
  % message and identifier on the way). The plug-ins
  % go in through anonymous functions, as docs/parallel.md says where
  % halfexr_register has not run (its exit step is tried with @halfload
  % itself below, and by package_install.m for the package): parallel 4.0.1
  % keeps the last function it ran in a static object that outlives the
  % interpreter, and a handle to a MEX function (@halfload) released there
  % crashes the session as it exits (signal 11 in the dynamic loader).
  % DATADIR holds the render fixtures (make_render_fixtures.sh).
  cases = {
    'parcellfun loads, describes and saves what cellfun does', @() many_files(datadir)
    'after halfexr_register, parcellfun takes @halfload itself and the session ends cleanly', @registered_handles
  };
end

function many_files(datadir)
  pkg('load', 'parallel');
  % The files whose plain read has a reference reading: colour in part 1.
  references = dir(fullfile(datadir, '*.default.rgba'));
  names = cellfun(@(r) fullfile(datadir, r(1:end - numel('.default.rgba'))), {references.name}, ...
                  'UniformOutput', false);
  names{end + 1} = fullfile(datadir, 'missing.exr');
  workers = 3;
  % The workers get the functions as values: anonymous functions of
  % functions on the path, not of this file's subfunctions.
  options = {'UniformOutput', false, 'ErrorHandler', @(err, varargin) err};
  load = @(name) halfload(name);
  want = cellfun(load, names, options{:});
  got = parcellfun(workers, load, names, options{:}, 'VerboseLevel', 0);
  expect_equal(size(got), size(want), 'results');
  for k = 1:numel(names) - 1
    expect_same(got{k}, want{k}, ['image of ' names{k}]);   % NaN as NaN: some fixtures hold them
  end
  expect_equal(want{end}.identifier, 'halfload:readFailed', 'the missing file''s error');
  expect_equal(got{end}.index, want{end}.index, 'the missing file''s call');
  describe = @(name) halfinfo(name);
  names(end) = [];
  want = cellfun(describe, names, 'UniformOutput', false);
  expect_equal(parcellfun(workers, describe, names, 'UniformOutput', false, 'VerboseLevel', 0), want, 'descriptions');

  images = cellfun(@(name) halfload(name) * 2, names, 'UniformOutput', false);
  serial = cellfun(@(k) sprintf('serial_%d.exr', k), num2cell(1:numel(images)), 'UniformOutput', false);
  parallel = strrep(serial, 'serial', 'parallel');
  save = @(img, name) halfsave(img, name, 'Compression', 'zip');
  cellfun(save, images, serial);
  parcellfun(workers, save, images, parallel, 'VerboseLevel', 0);
  % End the workers now: otherwise the package's exit handler ends them,
  % after the interpreter, and AddressSanitizer sees it read freed memory
  % there (parallel 4.0.1, in its own stream code).
  parcellfun_set_nproc(0);
  for k = 1:numel(images)
    expect_same(file_bytes(parallel{k}), file_bytes(serial{k}), sprintf('file %d saved by a worker', k));
  end
end

function registered_handles()
  % The plug-ins of the build on the path and halfexr_register run: its
  % exit step does for parcellfun(2, @halfload, names) what the package's
  % does, in a fresh session (parcellfun_handles.m) that ends with status
  % 0 and says so.
  mexdir = fileparts(which('halfload'));
  here = fileparts(mfilename('fullpath'));
  folder = tempname();
  mkdir(folder);
  cleanup = onCleanup(@() remove_tree(folder));
  code = sprintf('addpath(''%s''); halfexr_register(); addpath(''%s''); parcellfun_handles(''%s'', ''halfload'')', ...
                 mexdir, here, folder);
  [status, output] = system(sprintf('"%s" --norc --quiet --no-window-system --no-history --eval "%s" 2>&1', ...
                                    fullfile(OCTAVE_HOME(), 'bin', 'octave-cli'), code));
  if status ~= 0 || isempty(strfind(output, '@halfload last')) || ~isempty(regexp(output, '(error|warning)', 'once'))
    error('a session whose parcellfun took @halfload after halfexr_register ended with status %d: %s', status, output);
  end
end
