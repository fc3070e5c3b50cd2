function cases = thread_limit_cases(~)
  % The plug-ins under a limit on the user's processes, far below the
  % threads asked for (thread_limit in unprivileged.sh sets it): each call
  % goes on with the threads the system gives, writes and reads what it
  % does without threads, and leaves no thread behind.
  cases = {
    'more threads than the system allows: the same bytes and pixels, and no thread left', @more_than_allowed
  };
end

function more_than_allowed()
  img = rand(300, 200, 3);
  halfsave(img, 'alone.exr', 'Compression', 'zip');
  before = threads();
  for k = 1:3
    halfsave(img, 'many.exr', 'Compression', 'zip', 'Threads', 64);
    expect_same(file_bytes('many.exr'), file_bytes('alone.exr'), sprintf('save %d with 64 threads', k));
    expect_same(halfload('many.exr', 'Threads', 64), halfload('alone.exr'), sprintf('load %d with 64 threads', k));
    halfinfo('many.exr');
    if threads() ~= before
      error('call %d left %d threads behind', k, threads() - before);
    end
  end
  clear halfsave halfload halfinfo
  if threads() ~= before
    error('%d threads outlived the plug-ins', threads() - before);
  end
end

function n = threads()
  n = numel(dir('/proc/self/task')) - 2;
end
