function leak_loop(mexdir, fuzzdir, rounds)
  % Every kind of failing call of both plug-ins, and good ones, ROUNDS
  % times: run under valgrind with two counts, any leak of ours grows.
  addpath(mexdir);
  work = tempname();
  mkdir(work);
  home = cd(work);
  halfsave(rand(16, 16, 3), 'in.exr');
  write_bytes('bad.exr', 'not an image');
  halfsave(ones(2), 'cut.exr');
  bytes = file_bytes('cut.exr');
  write_bytes('cut.exr', bytes(1:end - 10));
  calls = {@() halfload('bad.exr'), @() halfload('cut.exr'), @() halfload('missing.exr'), @() halfload('.'), ...
           @() halfload(fullfile(fuzzdir, 'seeds', 'deep.exr')), ...
           @() halfload(fullfile(fuzzdir, 'crashers', 'piz-chroma-wide-window')), ...
           @() halfload(5), @() halfload(), @() halfload(['a', char(0)]), ...
           @() halfsave(ones(2, 2, 4), 'x.exr'), @() halfsave(ones(2), 'no/folder/x.exr'), ...
           @() halfsave(uint8(1), 'x.exr'), @() halfsave(ones(2, 2, 3, 2), 'x.exr'), ...
           @() halfsave(ones(2), ''), @() halfsave(zeros(0, 2), 'x.exr'), @() halfsave(ones(2), '.')};
  for k = 1:rounds
    for c = 1:numel(calls)
      try
        calls{c}();
      catch
      end
    end
    img = halfload('in.exr');
    halfsave(img, 'out.exr');
  end
  cd(home);
  remove_tree(work);
end
