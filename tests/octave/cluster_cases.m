function cases = cluster_cases(datadir)
  % halfload on the servers of a cluster, by netcellfun of the parallel
  % package, over frames that halfsave writes in DATADIR, a folder the
  % servers read too. tests/tools/cluster.sh starts the servers, each on a
  % machine of its own, and names them in HALFEXR_CLUSTER_NODES. Debian's
  % parallel 4.0.1 has no TLS, so the client connects without it, as the
  % servers run.
  cases = {
    'netcellfun on two servers loads each frame as halfload does here, bit for bit', @() frames_on_servers(datadir)
    'a frame that fails on a server reaches the ErrorHandler by its index alone; the others load', ...
    @() failure_on_a_server(datadir)
  };
end

% The cluster as docs/parallel.md has users connect to it: without TLS,
% with the plug-ins' folder on every server's path.
function conns = connect()
  pkg('load', 'parallel');
  conns = pconnect(strsplit(getenv('HALFEXR_CLUSTER_NODES')), struct('use_tls', false));
  % Two local processes a server, not one for each of the machine's cores.
  network_set(conns, 'nlocaljobs', 2);
  reval(sprintf('addpath(''%s'');', fileparts(which('halfload'))), conns);
end

function frames_on_servers(datadir)
  names = write_frames(datadir);
  conns = connect();
  closing = onCleanup(@() sclose(conns));
  nodes = strsplit(getenv('HALFEXR_CLUSTER_NODES'));
  loads = {
    'halfload', @(name) deal(halfload(name), gethostname())
    'halfload single', @(name) deal(halfload(name, 'Class', 'single'), gethostname())
    'sums', @(name) deal(sum(sum(halfload(name), 1), 2), gethostname())
  };
  for c = 1:rows(loads)
    [images, where] = netcellfun(conns, loads{c, 2}, names, 'UniformOutput', false);
    expect_equal(size(images), size(names), [loads{c, 1} ' results']);
    for k = 1:numel(names)
      [want, ~] = loads{c, 2}(names{k});
      same_bits(images{k}, want, sprintf('%s of %s on %s', loads{c, 1}, names{k}, where{k}));
    end
    expect_equal(unique(where), unique(nodes), [loads{c, 1} ': the servers that loaded frames']);
  end
end

% Without an ErrorHandler a failed call closes the whole network and the
% client learns only which server failed; with one, the handler learns
% the call's index, but neither the worker's message (it gets a stale one
% of the server's) nor its identifier (parallel 4.0.1, as with
% parcellfun). The servers go on: the network serves the next call.
function failure_on_a_server(datadir)
  names = write_frames(datadir);
  names{3} = fullfile(datadir, 'missing.exr');
  conns = connect();
  closing = onCleanup(@() sclose(conns));
  read = @(name) halfload(name);
  got = netcellfun(conns, read, names, 'UniformOutput', false, 'ErrorHandler', @(err, varargin) err);
  expect_equal(got{3}.index, 3, 'the failed call''s index');
  for k = [1:2, 4:numel(names)]
    same_bits(got{k}, halfload(names{k}), ['after the failure, ' names{k}]);
  end
  again = netcellfun(conns, read, names(1:2), 'UniformOutput', false);
  same_bits(again{2}, halfload(names{2}), 'the next call''s frame');
end

% Frames of several sizes, compressions and layouts, with the halves'
% edges in them: NaN, infinities, -0, the smallest subnormal, the largest
% half and a value beyond it.
function names = write_frames(datadir)
  quiet = warning('off', 'halfsave:overflow');
  restore = onCleanup(@() warning(quiet));
  compressions = {'zip', 'piz', 'none', 'rle', 'b44', 'dwaa', 'zips', 'pxr24'};
  names = cell(1, numel(compressions));
  for k = 1:numel(compressions)
    img = rand(37 + 5 * k, 53 + 3 * k, 3) * 2^k;
    img(1, 1:6, 1) = [NaN Inf -Inf -0 2^-24 65504];
    img(2, 1, 2) = 70000;
    names{k} = fullfile(datadir, sprintf('frame_%d.exr', k));
    options = {'Compression', compressions{k}};
    if k == 2
      options = [options, {'Alpha', img(:, :, 1)}];
    elseif k == 3
      options = [options, {'Tiles', [16 16]}];
    end
    halfsave(img, names{k}, options{:});
  end
end

function same_bits(got, want, what)
  % GOT and WANT alike bit for bit: class, size and every sample's bytes.
  expect_equal(class(got), class(want), [what ': class']);
  expect_equal(size(got), size(want), [what ': size']);
  bits = typecast(got(:), 'uint8');
  bad = find(bits ~= typecast(want(:), 'uint8'), 1);
  if ~isempty(bad)
    error('%s: byte %d of the samples differs', what, bad);
  end
end
