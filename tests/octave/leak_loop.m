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
           @() halfload(fullfile(fuzzdir, 'seeds', 'multipart_deep.exr'), 'Part', 3), ...
           @() halfsave(ones(2) / 2, 'x.exr', 'Channels', 'id', 'PixelType', 'uint'), ...
           @() halfsave({ones(2), ones(2)}, 'x.exr', 'Tiles', struct('XSize', 2, 'YSize', 2, 'Mode', 'mipmap')), ...
           @() halfsave(ones(2), 'in.exr', 'PartName', 'p', 'Append', true), ...
           @() halfsave(ones(2), 'x.exr', 'Channels', {'R', 'R'})};
  multi = fullfile(fuzzdir, 'seeds', 'multipart_deep.exr');
  for k = 1:rounds
    fail_each(calls);
    img = halfload('in.exr');
    halfsave(img, 'out.exr', 'Alpha', img(:, :, 1), 'Attributes', struct('owner', 'me', 'm', eye(4)), 'Threads', 2);
    [img, alpha] = halfload(multi, 'Part', 'deep', 'Threads', 2);
    planes = halfload('out.exr', 'Channels', {'A', 'R'});
    info = halfinfo('out.exr');
    halfsave({ones(2, 4, 2), ones(1, 2, 2), ones(1, 1, 2)}, 'levels.exr', 'Channels', {'Z', 'id'}, ...
             'PixelType', {'float', 'uint'}, 'Tiles', struct('XSize', 2, 'YSize', 2, 'Mode', 'mipmap'), ...
             'PartName', 'levels', 'Threads', 2);
    copyfile(multi, 'appended.exr');
    halfsave(img, 'appended.exr', 'PartName', 'added', 'Append', true, 'DataWindow', [3 4 5 5]);
    deep_round(multi);
  end
  cd(home);
  remove_tree(work);
end

% Deep samples read and written: one file and a list, scan lines and
% tiles, with Missing, Class and threads, and calls that fail on the way.
function deep_round(multi)
  s = halfload(multi, 'Part', 'deep', 'Deep', 'samples');
  halfsave(s, 'deep_lines.exr', 'PixelType', 'half', 'Threads', 2);
  halfsave(s, 'deep_tiles.exr', 'Tiles', [2 2], 'Compression', 'rle');
  both = halfload({'deep_lines.exr', 'deep_tiles.exr'}, 'Deep', 'samples', 'Threads', 2);
  one = halfload('deep_tiles.exr', 'Deep', 'samples', 'Missing', NaN, 'Class', 'single', 'Threads', 3);
  calls = {@() halfload('in.exr', 'Deep', 'samples'), @() halfload({'deep_lines.exr', 'bad.exr'}, 'Deep', 'samples'), ...
           @() halfload({'deep_lines.exr', 'in.exr'}, 'Deep', 'samples', 'Threads', 2), ...
           @() halfload('cut.exr', 'Deep', 'samples', 'Missing', 0), ...
           @() halfsave(setfield(s, 'Counts', s.Counts + 1), 'x.exr'), ...
           @() halfsave(setfield(s, 'Names', {}), 'x.exr')};
  fail_each(calls);
end

function fail_each(calls)
  % Calls meant to fail: whatever each held must be freed all the same.
  for c = 1:numel(calls)
    try
      calls{c}();
    catch
    end
  end
end
