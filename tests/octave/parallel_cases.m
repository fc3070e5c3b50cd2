function cases = parallel_cases(datadir)
  % Many files at once with parcellfun of the parallel package: each worker
  % is a process of its own, forked from this session, and its results
  % must be what cellfun gets here, a failed call included (parallel 4.0.1
  % hands its ErrorHandler which call failed but loses the worker's
  % message and identifier on the way). The plug-ins
  % go in through anonymous functions, as docs/parallel.md says for the
  % plug-ins outside the Octave package (whose exit step
  % package_install.m tries with @halfload itself): parallel 4.0.1
  % keeps the last function it ran in a static object that outlives the
  % interpreter, and a handle to a MEX function (@halfload) released there
  % crashes the session as it exits (signal 11 in the dynamic loader).
  % DATADIR holds the render fixtures (make_render_fixtures.sh).
  cases = {
    'parcellfun loads, describes and saves what cellfun does', @() many_files(datadir)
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
