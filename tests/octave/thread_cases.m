function cases = thread_cases(datadir)
  % 'Threads' in the host: worker threads do a call's work, no thread
  % outlives a call, on success or on any error, and threads change neither
  % a file nor an array. DATADIR holds the render fixtures.
  cases = {
    'worker threads do the work of each kind of call with Threads', @worker_threads
    'no thread outlives a call, whatever its end', @() none_left(datadir)
    'files written with threads are byte for byte those without', @same_files
    'arrays read with threads equal those without', @() same_arrays(datadir)
    'bad thread counts are errors before any file', @bad_counts
  };
end

function none_left(datadir)
  img = rand(300, 200, 3);
  halfsave(img, 'good.exr');
  write_bytes('bad.exr', file_bytes('good.exr')(1:end - 100));
  parts = fullfile(datadir, 'render_parts.exr');
  calls = {
    @() halfsave(img, 'a.exr', 'Threads', 4)
    @() halfsave(img, 'a.exr', 'Threads', 'auto', 'Compression', 'dwab', 'Alpha', img(:, :, 1))
    @() halfload('good.exr', 'Threads', 4)
    @() halfload(parts, 'Part', 'deep', 'Threads', 'AUTO')
    @() halfload(parts, 'Part', 2, 'Channels', 'Z', 'Threads', 3)
    @() halfload('bad.exr', 'Threads', 4)                            % damaged
    @() halfload(parts, 'Part', 2, 'Threads', 4)                     % no colour
    @() halfsave(img, fullfile('missing', 'a.exr'), 'Threads', 4)    % cannot write
    @() halfload('missing.exr', 'Threads', 4)                        % cannot read
  };
  % The host starts threads of its own for a while after it starts; count
  % from when that has settled.
  before = settled_count();
  for k = 1:rows(calls)
    try
      calls{k}();
    catch
    end
    expect_count(before, sprintf('call %d', k));
    if mod(k, 3) == 0
      clear mex;              % the plug-ins unloaded between calls
      expect_count(before, sprintf('unloading after call %d', k));
    end
  end
end

function worker_threads()
  % Each call watched from outside by watch_threads.py, since every thread
  % has been joined when it returns: at least two threads that were not
  % there before must be alive at once during the call, and must have done
  % work: 50 ms of processor time, where the loads gave them 190 ms or
  % more here and the saves a second.
  img = rand(3000, 2000, 3);
  halfsave(img, 'lines.exr', 'Compression', 'zip');
  halfsave(img, 'tiles.exr', 'Compression', 'zip', 'Tiles', [64 64]);
  calls = {
    'halfsave', @() halfsave(img, 'a.exr', 'Compression', 'zip', 'Threads', 4)
    'halfsave, tiles', @() halfsave(img, 'b.exr', 'Compression', 'zip', 'Tiles', [64 64], 'Threads', 4)
    'halfload, scan lines', @() halfload('lines.exr', 'Threads', 4)
    'halfload, tiles', @() halfload('tiles.exr', 'Threads', 4)
  };
  settled_count();
  idle = {};
  for k = 1:rows(calls)
    [peak, ticks] = watch_threads(calls{k, 2});
    if peak < 2 || ticks < 5
      idle{end + 1} = sprintf('%s: %d new threads at once at most, which used %d clock ticks', calls{k, 1}, peak, ticks);
    end
  end
  if ~isempty(idle)
    error('with 4 threads, %s', strjoin(idle, '; '));
  end
end

function [peak, ticks] = watch_threads(call)
  tools = fullfile(fileparts(mfilename('fullpath')), '..', 'tools');
  system(sprintf('/usr/bin/python3 "%s" %d ready stop watched > watcher.log 2>&1', ...
                 fullfile(tools, 'watch_threads.py'), getpid()), false, 'async');
  wait_for('ready');
  try
    call();
  catch err
    fclose(fopen('stop', 'w'));
    rethrow(err);
  end
  fclose(fopen('stop', 'w'));
  wait_for('watched');
  counts = sscanf(fileread('watched'), '%d');
  peak = counts(1);
  ticks = counts(2);
  delete('ready', 'stop', 'watched');
end

function wait_for(name)
  for k = 1:200
    if exist(name, 'file')
      return;
    end
    pause(0.05);
  end
  error('watch_threads.py never wrote %s: %s', name, fileread('watcher.log'));
end

function n = settled_count()
  n = thread_count();
  steady = 0;
  for k = 1:30
    pause(0.1);
    if thread_count() == n
      steady = steady + 1;
      if steady == 5
        return;
      end
    else
      n = thread_count();
      steady = 0;
    end
  end
end

function expect_count(want, what)
  % Every thread of the call has been joined when it returns; the short
  % wait only guards against the host's own comings and goings.
  for k = 1:10
    if thread_count() == want
      return;
    end
    pause(0.1);
  end
  error('%s left %d threads where there were %d', what, thread_count(), want);
end

function same_files()
  img = rand(70, 90, 3) * 8;
  for c = {'none', 'rle', 'zips', 'zip', 'piz', 'pxr24', 'b44', 'b44a', 'dwaa', 'dwab'}
    halfsave(img, 'one.exr', 'Compression', c{1}, 'Alpha', img(:, :, 2));
    halfsave(img, 'many.exr', 'Compression', c{1}, 'Alpha', img(:, :, 2), 'Threads', 6);
    expect_same(file_bytes('many.exr'), file_bytes('one.exr'), c{1});
  end
  % Taller than one strip of rows for each thread.
  tall = rand(3000, 40);
  halfsave(tall, 'one.exr');
  halfsave(tall, 'many.exr', 'Threads', 'auto');
  expect_same(file_bytes('many.exr'), file_bytes('one.exr'), 'tall');
end

function same_arrays(datadir)
  file = fullfile(datadir, 'render_parts.exr');
  for p = 1:5
    if p == 2
      continue;              % no colour
    end
    [img, alpha] = halfload(file, 'Part', p);
    [img_t, alpha_t] = halfload(file, 'Part', p, 'Threads', 5);
    expect_same(img_t, img, sprintf('part %d', p));
    expect_same(alpha_t, alpha, sprintf('part %d alpha', p));
  end
  expect_same(halfload(fullfile(datadir, 'channels.exr'), 'Channels', {'float', 'id'}, 'Threads', 4), ...
              halfload(fullfile(datadir, 'channels.exr'), 'Channels', {'float', 'id'}), 'channels');
  halfsave(rand(2000, 300, 3), 'big.exr', 'Compression', 'zip');
  expect_same(halfload('big.exr', 'Threads', 'auto'), halfload('big.exr'), 'zip, many chunks');
end

function bad_counts()
  img = ones(4, 5);
  for v = {-1, 1.5, 'many', [2 3], 2000, true, NaN, {4}}
    expect_error(@() halfsave(img, 'x.exr', 'Threads', v{1}), 'halfsave:badArguments', ...
                 'option ''Threads'' takes a whole number of threads from 0 to 1024');
    expect_error(@() halfload('x.exr', 'Threads', v{1}), 'halfload:badArguments', 'option ''Threads''');
    expect_files_here({}, 'a bad thread count');
  end
  halfsave(img, 'x.exr', 'Threads', 0);
  expect_same(halfload('x.exr', 'Threads', 1), cat(3, img, img, img), 'after bad counts');
end

function n = thread_count()
  text = fileread('/proc/self/status');
  n = str2double(regexp(text, 'Threads:\s*(\d+)', 'tokens', 'once'){1});
end
