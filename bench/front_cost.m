function front_cost(mexdir, folder, calls, rounds)
  % What each way of letting parcellfun take @halfload itself costs a
  % small call: parallel 4.0.1 keeps the last function it ran until the
  % process ends, and a MEX function released then crashes the session. A
  % function file in front of each plug-in (halfload.m calling the plug-in
  % moved to private/halfload_mex.mex) would do; the package's exit step
  % (package/halfexr_parallel_exit.m, registered with atexit by pkg load)
  % does. Times CALLS calls of halfload and halfinfo (a tenth as many of
  % halfsave) on a 64 x 64 image, in each of ROUNDS rounds alternating
  % four ways: the plug-ins as built; behind fronts that pass every
  % argument and nargout through; behind the least front there can be, one
  % input and one output (a floor, for halfload and halfinfo); the plug-ins
  % as built with the exit step registered. Medians [min max] in
  % microseconds a call; then the exit step itself, once parcellfun has run
  % (with the parallel package installed).
  %   octave-cli --no-history --eval "addpath('bench'); front_cost('build/mex', tempdir, 2000, 15)"
  mexdir = make_absolute_filename(mexdir);
  work = fullfile(make_absolute_filename(folder), 'front_cost');
  fronts = {
    'halfload', 'function varargout = halfload(varargin)\n  [varargout{1:nargout}] = halfload_mex(varargin{:});\nend\n', ...
                'function img = halfload(name)\n  img = halfload_mex(name);\nend\n'
    'halfinfo', 'function varargout = halfinfo(varargin)\n  [varargout{1:nargout}] = halfinfo_mex(varargin{:});\nend\n', ...
                'function info = halfinfo(name)\n  info = halfinfo_mex(name);\nend\n'
    'halfsave', 'function halfsave(varargin)\n  halfsave_mex(varargin{:});\nend\n', ''
  };
  folders = {mexdir, fullfile(work, 'passing'), fullfile(work, 'floor'), mexdir};
  confirm_recursive_rmdir(false, 'local');
  if exist(work, 'dir')
    rmdir(work, 's');
  end
  for f = 2:3
    mkdir(fullfile(folders{f}, 'private'));
    for k = 1:size(fronts, 1)
      if ~isempty(fronts{k, f})
        copyfile(fullfile(mexdir, [fronts{k, 1} '.mex']), fullfile(folders{f}, 'private', [fronts{k, 1} '_mex.mex']));
        write_text(fullfile(folders{f}, [fronts{k, 1} '.m']), sprintf(fronts{k, f}));
      end
    end
  end
  % The step alone, not formats/ with it, whose imread and the rest
  % would stand on the path too.
  step = 'halfexr_parallel_exit';
  mkdir(fullfile(work, 'step'));
  copyfile(fullfile(fileparts(mfilename('fullpath')), '..', 'formats', [step '.m']), fullfile(work, 'step'));
  addpath(fullfile(work, 'step'));
  image = fullfile(work, 'small.exr');
  saved = fullfile(work, 'saved.exr');
  img = rand(64, 64, 3);
  addpath(mexdir);
  halfsave(img, image);
  rmpath(mexdir);
  t = nan(rounds, numel(folders), size(fronts, 1));
  for r = 1:rounds
    for f = 1:numel(folders)
      addpath(folders{f});
      if f == 4
        atexit(step);
      end
      for s = 1:size(fronts, 1)
        if f == 3 && isempty(fronts{s, 3})
          continue;
        end
        if ~strcmp(which(fronts{s, 1}), fullfile(folders{f}, [fronts{s, 1} ifelse_text(f == 1 || f == 4, '.mex', '.m')]))
          error('%s is %s, not the one of %s', fronts{s, 1}, which(fronts{s, 1}), folders{f});
        end
        t(r, f, s) = time_calls(fronts{s, 1}, calls, image, img, saved);
      end
      if f == 4
        atexit(step, false);
      end
      rmpath(folders{f});
      clear halfload halfinfo halfsave
    end
  end
  names = {'plug-in as built', 'front passing all through', 'least front', 'as built, exit step'};
  % The rounds' own ratios too: each round times every way back to back,
  % so that their median is the least moved by the machine's other work.
  printf(['%d calls a round, %d rounds; microseconds a call, median [min max]; the cost over the plug-in ' ...
          'as built, of the medians, of the minima and the median of the rounds'' ratios\n'], calls, rounds);
  for s = 1:size(fronts, 1)
    for f = 1:numel(folders)
      v = t(:, f, s);
      if all(isnan(v))
        continue;
      end
      printf('  %s, %-26s %7.1f [%7.1f %7.1f]  %+6.1f%%  %+6.1f%%  %+6.1f%%\n', fronts{s, 1}, names{f}, median(v), ...
             min(v), max(v), 100 * (median(v) / median(t(:, 1, s)) - 1), 100 * (min(v) / min(t(:, 1, s)) - 1), ...
             100 * (median(v ./ t(:, 1, s)) - 1));
    end
  end
  exit_step(mexdir, image, step);
  rmpath(fullfile(work, 'step'));
  rmdir(work, 's');
end

function exit_step(mexdir, image, step)
  % The exit step runs once a session, at its end: timed after parcellfun
  % has run @halfload on two workers, which it then ends.
  if isempty(ver('parallel'))
    printf('  exit step: not timed, the parallel package is not installed\n');
    return;
  end
  pkg('load', 'parallel');
  addpath(mexdir);
  parcellfun(2, @halfload, {image, image}, 'UniformOutput', false, 'VerboseLevel', 0);
  tic();
  feval(step);
  printf('  exit step after parcellfun on 2 workers: %.1f ms, once a session\n', toc() * 1e3);
  rmpath(mexdir);
end

function us = time_calls(plugin, calls, image, img, saved)
  % Microseconds a call, after a first call that loads the plug-in (and
  % the front); each call as a user writes it, by name, in a loop that
  % eval reads once and then runs as a script's loop runs.
  call = sprintf('x = %s(image);', plugin);
  if strcmp(plugin, 'halfsave')
    % A save writes and renames a file: a tenth as many calls.
    call = 'halfsave(img, saved);';
    calls = ceil(calls / 10);
  end
  eval(call);
  eval(sprintf('tic(); for k = 1:%d, %s end, us = toc() / %d * 1e6;', calls, call, calls));
end

function text = ifelse_text(condition, yes, no)
  text = no;
  if condition
    text = yes;
  end
end
