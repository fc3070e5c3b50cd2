function cases = memory_cases(~)
  % Many calls of each plug-in, good and bad, in one session: the process's
  % resident memory must stay flat after a warm-up.
  cases = {
    '1000 saves keep memory flat', @() flat(@save_once)
    '1000 loads keep memory flat', @() flat(@load_once)
    '1000 failing calls keep memory flat', @() flat(@fail_once)
    '1000 calls with options, parts and halfinfo keep memory flat', @() flat(@options_once)
    '1000 deep sample reads and writes, good and bad, keep memory flat', @() flat(@deep_once)
  };
end

function flat(call)
  halfsave(rand(64, 48, 3), 'in.exr');
  write_bytes('bad.exr', 'not an image');
  for k = 1:100
    call(k);
  end
  before = resident_kb();
  for k = 1:1000
    call(k);
  end
  growth = resident_kb() - before;
  printf('      resident memory grew by %d kB\n', growth);
  if growth > 4096
    error('resident memory grew by %d kB over 1000 calls', growth);
  end
end

function save_once(k)
  halfsave(rand(64, 48, 3), 'out.exr');
end

function load_once(k)
  img = halfload('in.exr');
end

function options_once(k)
  if k == 1
    halfsave(rand(64, 48, 3), 'attributes.exr', 'Compression', 'zip', 'Alpha', rand(64, 48), ...
             'Attributes', struct('owner', 'me', 'tags', {{'a', 'b'}}, 'm', eye(4)));
  end
  calls = {@() halfinfo('attributes.exr'), @() with_alpha('attributes.exr'), ...
           @() halfsave(rand(8, 8), 'o.exr', 'Alpha', rand(8, 8), 'Attributes', struct('comments', 'c')), ...
           @() halfload('attributes.exr', 'Part', 2), @() halfinfo('bad.exr'), @() halfload('in.exr', 'Layer', 'x')};
  try
    calls{mod(k, numel(calls)) + 1}();
  catch
  end
end

% Deep scan lines and tiles written from a struct and read back, one file
% and a list, with Missing, Class and threads, and calls that fail.
function deep_once(k)
  counts = uint32(mod(reshape(1:(24 * 20), 24, 20), 4));
  n = double(sum(counts(:)));
  s = struct('Counts', counts, 'Names', {{'A', 'Z'}}, 'Samples', {{rand(n, 1), rand(n, 1)}});
  if k == 1
    halfsave(s, 'deep.exr');
    halfsave(s, 'deep_tiles.exr', 'Tiles', [8 8]);
  end
  calls = {@() halfsave(s, 'd.exr', 'PixelType', {'half', 'float'}), @() halfsave(s, 't.exr', 'Tiles', [4 4]), ...
           @() halfload('deep.exr', 'Deep', 'samples'), ...
           @() halfload({'deep.exr', 'deep_tiles.exr'}, 'Deep', 'samples', 'Threads', 2), ...
           @() halfload('deep_tiles.exr', 'Deep', 'samples', 'Missing', 0, 'Class', 'single', 'Threads', 3), ...
           @() halfload('in.exr', 'Deep', 'samples'), @() halfload({'deep.exr', 'bad.exr'}, 'Deep', 'samples'), ...
           @() halfsave(setfield(s, 'Counts', counts + 1), 'x.exr')};
  try
    calls{mod(k, numel(calls)) + 1}();
  catch
  end
end

function with_alpha(name)
  [img, alpha] = halfload(name, 'Part', 1, 'Layer', '');
end

function fail_once(k)
  calls = {@() halfload('bad.exr'), @() halfload('missing.exr'), @() halfsave(ones(2, 2, 4), 'x.exr'), ...
           @() halfsave(ones(2), 'no/folder/x.exr'), @() halfsave(uint8(1), 'x.exr'), @() halfload(5)};
  try
    calls{mod(k, numel(calls)) + 1}();
  catch
  end
end

function kb = resident_kb()
  text = fileread('/proc/self/status');
  kb = str2double(regexp(text, 'VmRSS:\s*(\d+)', 'tokens', 'once'){1});
end
