function halfexr_parallel_exit()
  % HALFEXR_PARALLEL_EXIT  Have the parallel package let go of parcellfun's last function before the session ends.
  %
  %   halfexr_register() (which pkg load halfexr calls) registers this
  %   with Octave's atexit and halfexr_register('remove') (pkg unload
  %   halfexr) takes it out again; it is not for calling.
  %
  %   parcellfun of the parallel package 4.0.1 keeps the last function it
  %   ran, and its workers, in a static object of its own, which the
  %   process destroys after the interpreter. A handle to a function from a
  %   shared library, parcellfun(4, @halfload, names), released there calls
  %   the interpreter's dynamic loader, which is gone, and the session dies
  %   with signal 11 as it ends. Run by atexit, while the interpreter is
  %   still there, this ends the workers and gives that object an
  %   anonymous function to keep in place of the last one, which releases
  %   it. The package's own exit ends the workers too, but after the
  %   interpreter, reading memory freed with it.
  %
  %   The package offers no call that releases the function, so this uses
  %   __parcellfun_initialize_job__, the one parcellfun starts each job
  %   with: without workers it only stores the new function. Without the
  %   parallel package loaded it does nothing, also after pkg unload
  %   parallel, which leaves parcellfun's object as it was: unload it only
  %   in a session that gave parcellfun anonymous functions. A release
  %   whose internal call differs fails here without stopping the exit.
  if exist('parcellfun_set_nproc') == 0 || exist('__parcellfun_initialize_job__') == 0
    return;
  end
  try
    parcellfun_set_nproc(0);
    feval('__parcellfun_initialize_job__', @() [], pwd(), path(), 0);
  catch err
    warning('halfexr:parallelExit', 'could not have the parallel package release its last function: %s', ...
            err.message);
  end
end
