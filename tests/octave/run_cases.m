function failed = run_cases(suite, mexdir, datadir)
  % Runs every case of SUITE (a function returning {name, handle} rows), each
  % in a fresh empty folder, in this one session: a bad call that took the
  % session down would end the run before the summary line.
  addpath(mexdir);
  cases = feval(suite, datadir);
  passed = 0;
  failed = 0;
  for k = 1:rows(cases)
    work = tempname();
    mkdir(work);
    home = cd(work);
    try
      cases{k, 2}();
      passed += 1;
      printf('ok    %s\n', cases{k, 1});
    catch err
      failed += 1;
      printf('FAIL  %s: %s\n', cases{k, 1}, err.message);
    end
    cd(home);
    remove_tree(work);
  end
  printf('%d passed, %d failed\n', passed, failed);
end
