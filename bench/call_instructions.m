function call_instructions(mexdir, folder, calls)
  % The instructions of one small halfload call, counted by valgrind's
  % callgrind, which the machine's other work does not move as it moves
  % times: the plug-in as built; behind the least function file in front
  % of it (halfload.m calling private/halfload_mex.mex, one input and one
  % output); as built with the package's exit step registered with atexit
  % (package/halfexr_parallel_exit.m, which pkg load registers). Each way
  % runs two sessions under callgrind, of 100 and of 100 + CALLS calls on a
  % 64 x 64 image (PIZ); a call's instructions are their difference over
  % CALLS, so that the session's start and end drop out.
  %   octave-cli --no-history --eval "addpath('bench'); call_instructions('build/mex', tempdir, 1000)"
  mexdir = make_absolute_filename(mexdir);
  work = fullfile(make_absolute_filename(folder), 'call_instructions');
  confirm_recursive_rmdir(false, 'local');
  if exist(work, 'dir')
    rmdir(work, 's');
  end
  front = fullfile(work, 'front');
  step = fullfile(work, 'step');
  mkdir(fullfile(front, 'private'));
  mkdir(step);
  copyfile(fullfile(mexdir, 'halfload.mex'), fullfile(front, 'private', 'halfload_mex.mex'));
  write_text(fullfile(front, 'halfload.m'), sprintf('function img = halfload(name)\n  img = halfload_mex(name);\nend\n'));
  % The step alone, not package/ itself, whose PKG_ADD addpath would run.
  copyfile(fullfile(fileparts(mfilename('fullpath')), '..', 'formats', 'halfexr_parallel_exit.m'), step);
  image = fullfile(work, 'small.exr');
  addpath(mexdir);
  halfsave(rand(64, 64, 3), image);
  rmpath(mexdir);
  ways = {
    'plug-in as built', sprintf('addpath(''%s'');', mexdir)
    'least front', sprintf('addpath(''%s'');', front)
    'as built, exit step', sprintf('addpath(''%s''); addpath(''%s''); atexit(''halfexr_parallel_exit'');', mexdir, step)
  };
  printf('instructions of one halfload call of a 64 x 64 image, over %d calls; the cost over the plug-in as built\n', calls);
  for w = 1:size(ways, 1)
    per_call(w) = (session_instructions(ways{w, 2}, image, 100 + calls, work) - ...
                   session_instructions(ways{w, 2}, image, 100, work)) / calls;
    printf('  %-22s %10.0f  %+7.2f%%\n', ways{w, 1}, per_call(w), 100 * (per_call(w) / per_call(1) - 1));
  end
  rmdir(work, 's');
end

function count = session_instructions(setup, image, calls, work)
  % All the instructions callgrind counts in a session that makes CALLS
  % calls after SETUP and a first call that loads the plug-in.
  code = sprintf('%s x = halfload(''%s''); for k = 1:%d; x = halfload(''%s''); end', setup, image, calls, image);
  [status, text] = system(sprintf(['valgrind --tool=callgrind --callgrind-out-file=%s/callgrind.out ' ...
                                   'octave-cli --norc --quiet --no-window-system --no-history --eval "%s" 2>&1'], ...
                                  work, code));
  found = regexp(text, 'Collected : (\d+)', 'tokens', 'once');
  if status ~= 0 || isempty(found)
    error('call_instructions: the session under callgrind failed (%d): %s', status, text);
  end
  count = str2double(found{1});
end
