function leak_loop(mexdir, fuzzdir, rounds)
  % Every kind of failing call of the plug-ins, and good ones, ROUNDS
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
           @() halfsave(ones(2), ''), @() halfsave(zeros(0, 2), 'x.exr'), @() halfsave(ones(2), '.'), ...
           @() halfsave(ones(2), 'x.exr', 'Attributes', struct('owner', 5)), ...
           @() halfsave(ones(2), 'x.exr', 'Compression', 'lzw'), @() halfload('in.exr', 'Part', 2), ...
           @() halfload('in.exr', 'Layer', 'x'), @() halfload('in.exr', 'Channels', {'R', 'Q'}), ...
           @() halfload('in.exr', 'Threads', -1), @() halfinfo('bad.exr'), @() halfinfo(5), ...
           @() halfload(fullfile(fuzzdir, 'seeds', 'multipart_deep.exr'), 'Part', 3)};
  multi = fullfile(fuzzdir, 'seeds', 'multipart_deep.exr');
  for k = 1:rounds
    for c = 1:numel(calls)
      try
        calls{c}();
      catch
      end
    end
    img = halfload('in.exr');
    halfsave(img, 'out.exr', 'Alpha', img(:, :, 1), 'Attributes', struct('owner', 'me', 'm', eye(4)), 'Threads', 2);
    [img, alpha] = halfload(multi, 'Part', 'deep', 'Threads', 2);
    planes = halfload('out.exr', 'Channels', {'A', 'R'});
    info = halfinfo('out.exr');
  end
  cd(home);
  remove_tree(work);
end
