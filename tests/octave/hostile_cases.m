function cases = hostile_cases(fuzzdir)
  % halfload over damaged and hostile files, each case with 2 GB of address
  % space beyond what the session holds: each must end in a clean error or
  % an image, quickly. FUZZDIR holds the fuzz seeds and past crashers. And a
  % save whose buffers must stay within the image's own size, and images
  % larger than the memory left.
  cases = {
    'a short, wide image saves without buffers beyond its size', @() with_2gb_more(@short_wide)
    'damaged headers and chunk tables are refused by the check that owns them', @() with_2gb_more(@() crafted({}))
    'damaged deep and multi-part files are refused fast, composited or as samples', @() with_2gb_more(@() deep_and_parts(fuzzdir, {}))
    'an append refuses chunks that lie about themselves at once, and keeps the file', @() with_2gb_more(@() lying_chunks(fuzzdir))
    'every seed and past crasher ends in an error or an image, and its header in a struct or an error', @() with_2gb_more(@() replay(fuzzdir, {}))
    % The fill of chunks a file lacks opens no door to a damaged one.
    'with Missing damaged headers and chunk tables are refused alike', @() with_2gb_more(@() crafted({'Missing', NaN}))
    'with Missing damaged deep and multi-part files are refused alike', @() with_2gb_more(@() deep_and_parts(fuzzdir, {'Missing', NaN}))
    'with Missing every seed and past crasher ends in an error or an image', @() with_2gb_more(@() replay(fuzzdir, {'Missing', 0}))
    'a header that OpenEXR''s two parsers read apart is damaged, a crasher or an image hidden in it', @() with_2gb_more(@() two_headers(fuzzdir))
    'halfinfo refuses what halfload refuses, for the same reason', @() with_2gb_more(@as_strict)
    'a named pipe is refused at once by halfload and halfinfo', @named_pipe
    'headers far past the first 64 kB read back whole', @() with_2gb_more(@large_headers)
    'an image larger than memory is outOfMemory, one that fits loads, and the session goes on', @larger_than_memory
    'a header larger than memory is outOfMemory, not damaged', @header_larger_than_memory
    'each call under little room, with many threads or none, is outOfMemory or gives what it gives with room', @() short_of_memory(fuzzdir)
  };
end

function two_headers(fuzzdir)
  % Files made by make_wrapped_headers.py: each shows OpenEXR's core a 4 x
  % 3 image, and 3.1's C++ library another file's header hidden inside it:
  % a 5 x 7 image, or each kept crasher. And an idmanifest, which the two
  % read at different lengths, an attribute named twice, and a string of a
  % string vector that runs past its value. From 3.3 the library reads
  % headers through the core: each file is then refused by the parse, or
  % read as the core's 4 x 3 image, never as the hidden one.
  tools = fullfile(fuzzdir, '..', 'tests', 'tools');
  [status, output] = system(sprintf('/usr/bin/python3 "%s" made "%s"', fullfile(tools, 'make_wrapped_headers.py'), ...
                                    fullfile(fuzzdir, 'crashers')));
  if status ~= 0
    error('make_wrapped_headers.py failed: %s', output);
  end
  made = dir(fullfile('made', '*.exr'));
  crashers = dir(fullfile(fuzzdir, 'crashers'));
  if numel(made) ~= nnz(~[crashers.isdir]) + 4
    error('%d wrapped files for %d crashers', numel(made), nnz(~[crashers.isdir]));
  end
  one_parser = openexr_at_least('3.3');
  for k = 1:numel(made)
    file = fullfile('made', made(k).name);
    reason = 'two parsers';
    if strcmp(made(k).name, 'named-twice.exr') || one_parser
      reason = 'its header does not parse';
    end
    start = tic();
    try
      img = halfload(file);
    catch err
      img = [];
    end
    if one_parser && ~isempty(img)
      expect_same(size(img), [3 4 3], [made(k).name ': the image the core sees']);
      expect_same(halfinfo(file).Size, [3 4], [made(k).name ': halfinfo''s size']);
    else
      expect_error(@() halfload(file), 'halfload:damaged', reason);
      expect_error(@() halfinfo(file), 'halfinfo:damaged', reason);
    end
    if toc(start) > 2
      error('%s took %.1f s', made(k).name, toc(start));
    end
  end
end

function larger_than_memory()
  % 6000 x 6000: the result takes 864 MB; the load needs strips of a few
  % MB beside it, never a copy of the whole image.
  if ~isempty(getenv('HALFEXR_NO_ADDRESS_LIMIT'))
    printf('      skipped: the sanitizers run without an address-space limit\n');
    return;
  end
  halfsave(zeros(6000, 6000, 'single'), 'big.exr');
  guard = limit_address_space(600e6);
  start = tic();
  expect_error(@() halfload('big.exr'), 'halfload:outOfMemory', 'result');
  if toc(start) > 5
    error('running out of memory took %.1f s', toc(start));
  end
  clear guard;
  guard = limit_address_space(1000e6);
  img = halfload('big.exr');
  clear guard;
  if ~isequal(size(img), [6000 6000 3]) || any(img(:))
    error('the image did not load in little more than its own size');
  end
  clear img;
  img = halfload('big.exr');
  if ~isequal(size(img), [6000 6000 3]) || any(img(:))
    error('the image did not load after running out of memory');
  end
end

function header_larger_than_memory()
  % A sound header with an attribute of 150 MB, read with 50 MB to spare:
  % OpenEXR's core says it ran out of memory, and its code for that is
  % believed only when one of its own allocations failed (it gives the
  % same code for a chunk that inflates past its size).
  if ~isempty(getenv('HALFEXR_NO_ADDRESS_LIMIT'))
    printf('      skipped: the sanitizers run without an address-space limit\n');
    return;
  end
  halfsave(ones(2), 'big_header.exr', 'Attributes', struct('note', repmat('x', 1, 150e6)));
  guard = limit_address_space(50e6);
  expect_error(@() halfinfo('big_header.exr'), 'halfinfo:outOfMemory', 'free memory');
  expect_error(@() halfload('big_header.exr'), 'halfload:outOfMemory', 'free memory');
  clear guard;
  expect_equal(halfload('big_header.exr'), ones(2, 2, 3), 'the image read with room');
  delete('big_header.exr');
end

function short_of_memory(fuzzdir)
  % Saves and loads of every kind with a few MB of address space beyond
  % what the session holds, on no threads and on 16, and with 300 threads
  % under limits up to 1 GB, which their stacks alone would fill: each is
  % outOfMemory or does what it does without a limit, a file it keeps read
  % back the same and a result equal. Memory that runs out in the
  % library's threads, in its compressors or in OpenEXR's core is running
  % out, not a damaged file or a failed write, and no chunk that the
  % library failed to compress is left out of a file kept.
  if ~isempty(getenv('HALFEXR_NO_ADDRESS_LIMIT'))
    printf('      skipped: the sanitizers run without an address-space limit\n');
    return;
  end
  seeds = fullfile(fuzzdir, 'seeds');
  img = rand(300, 400, 3);
  halfsave(img, 'piz.exr', 'Compression', 'piz');
  halfsave(img, 'dwaa.exr', 'Compression', 'dwaa', 'Tiles', [64 64]);
  copyfile(fullfile(seeds, 'multipart_deep.exr'), 'parts.exr');
  % A header of 3 MB, which the parsers copy in turn.
  halfsave(ones(2, 3), 'comment.exr', 'Attributes', struct('comment', repmat('x', 1, 3e6)));
  % Lists of more files than threads, whose threads of our own take room
  % as the library's do.
  small = img(1:20, 1:30, :);
  halfsave(small, 'small.exr');
  many = repmat({'small.exr'}, 1, 301);
  % Each save: the file it writes and the call on T threads; each load
  % its call. Then, added below, what each gives with room.
  saves = {
    'rgb.exr', @(t) halfsave(img, 'rgb.exr', 'Threads', t, 'Compression', 'piz')
    'zips.exr', @(t) halfsave(img, 'zips.exr', 'Threads', t, 'Compression', 'zips', 'PartName', 'p')
    'dwab.exr', @(t) halfsave(img, 'dwab.exr', 'Threads', t, 'Compression', 'dwab', 'PartName', 'p')
    'down.exr', @(t) halfsave(img, 'down.exr', 'Threads', t, 'Compression', 'dwaa', 'LineOrder', 'decreasingY')
    'tiles.exr', @(t) halfsave(img, 'tiles.exr', 'Threads', t, 'Tiles', [32 32])
    'tiles_dwaa.exr', @(t) halfsave(img, 'tiles_dwaa.exr', 'Threads', t, 'Tiles', [64 64], 'Compression', 'dwaa')
    'list_last.exr', @(t) save_list(small, t)
  };
  loads = {
    @(t) halfload('piz.exr', 'Threads', t, 'Class', 'single', 'Region', [0 0 199 199])
    @(t) halfload('piz.exr', 'Threads', t, 'Channels', 'R')
    @(t) halfload('dwaa.exr', 'Threads', t)
    @(t) halfload(fullfile(seeds, 'deep.exr'), 'Threads', t)
    @(t) halfload(fullfile(seeds, 'multipart_deep.exr'), 'Threads', t, 'Part', 2)
    @(t) halfinfo('piz.exr')
    @(t) halfinfo('comment.exr')
    @(t) halfload('comment.exr', 'Threads', t)
    @(t) halfload(many, 'Threads', t)
    @(t) halfinfo(many, 'Threads', t)
    @(t) halfload(repmat({fullfile(seeds, 'deep.exr')}, 1, 301), 'Deep', 'samples', 'Threads', t)
  };
  for k = 1:rows(saves)
    saves{k, 2}(0);
    saves{k, 3} = halfload(saves{k, 1});
  end
  for k = 1:rows(loads)
    loads{k, 2} = loads{k, 1}(0);
  end
  % Each limit in MB and the threads asked for: in steps through the first
  % MB, where the library's own buffers run out, then a few through the
  % results' sizes.
  limits = {
    [0:0.1:2.5, 3 4 5 7 10], 0
    [0.5 1 2 3 5 10], 16
    [5 50 200 500 1000], 300
  };
  extra = [limits{:, 1}] * 1e6;
  tries = repelem([limits{:, 2}], cellfun(@numel, limits(:, 1))');
  for k = 1:numel(tries)
    t = tries(k);
    for s = 1:rows(saves)
      if exist(saves{s, 1}, 'file')
        delete(saves{s, 1});
      end
      if ~isempty(within(extra(k), @() saves{s, 2}(t), sprintf('%s on %d threads', saves{s, 1}, t), 0)) && ...
         ~isequal(halfload(saves{s, 1}), saves{s, 3})
        error('%s on %d threads with %g MB came back otherwise', saves{s, 1}, t, extra(k) / 1e6);
      end
    end
    for l = 1:rows(loads)
      got = within(extra(k), @() loads{l, 1}(t), sprintf('load %d on %d threads', l, t), 1);
      if ~isempty(got) && ~isequal(got{1}, loads{l, 2})
        error('load %d on %d threads with %g MB gave another result', l, t, extra(k) / 1e6);
      end
    end
    within(extra(k), @() halfsave(img, 'parts.exr', 'Threads', t, 'Append', true, 'PartName', sprintf('a%d', k)), ...
           sprintf('the append on %d threads', t), 0);
  end
end

% T + 1 copies of IMG saved as a list on T threads, the last named
% list_last.exr.
function save_list(img, t)
  names = [arrayfun(@(k) sprintf('list_%d.exr', k), 1:max(t, 1), 'UniformOutput', false), {'list_last.exr'}];
  halfsave(repmat({img}, size(names)), names, 'Threads', t);
end

% Runs CALL, with OUTPUTS (0 or 1) outputs, under EXTRA bytes of address
% space beyond the session's: {} when it ran out of memory, else a cell of
% what it returned; any other error fails, naming WHAT.
function got = within(extra, call, what, outputs)
  guard = limit_address_space(extra);
  got = cell(1, outputs);
  try
    [got{:}] = call();
  catch err
    clear guard;
    if isempty(regexp(err.identifier, ':outOfMemory$', 'once'))
      error('%s with %g MB: %s: %s', what, extra / 1e6, err.identifier, err.message);
    end
    got = {};
    return;
  end
  if outputs == 0
    got = {true};
  end
end

function short_wide()
  % 2 x 3e6: a buffer of a fixed number of rows would take 1.5 GB.
  img = rand(2, 3e6);
  halfsave(img, 'wide.exr');
  back = halfload('wide.exr');
  if ! isequal(size(back), [2 3e6 3]) || any(abs(back(:, :, 2)(:) - img(:)) > max(img(:) * 2^-10, 2^-24))
    error('the wide image came back changed');
  end
end

% EXTRA: options given to every load of a damaged file.
function crafted(extra)
  halfsave(ones(2, 3), 'good.exr');
  good = file_bytes('good.exr');
  table = table_offset(good);
  files = {
    % a few hundred bytes that claim 10^8 pixels, as many lines or as one line
    with_box(good, 'dataWindow', [0 0 9999 9999]), 'table of 313 chunks does not fit'
    with_box(good, 'dataWindow', [0 0 99999999 0]), 'claims more pixel data than its bytes can hold'
    % a chunk table entry inside the header (entries beyond the end and
    % negative ones name chunks the file lacks: below)
    with_int64(good, table, 8), 'its part 1 has a chunk at offset 8 that lies outside its pixel data'
    % channel list: size beyond the file, too small, name without its end
    with_int32(good, 21, 2^30), 'its header does not parse'
    with_int32(good, 21, 10), 'its header does not parse'
    with_byte(good, 26, 'B'), 'its header does not parse'
    good(1:85), 'its header does not parse'
    good(1:table + 3), 'it is cut short: its last chunks lie past the end of the file'
  };
  for k = 1:rows(files)
    write_bytes('bad.exr', files{k, 1});
    try
      expect_error(@() timed_load('bad.exr', extra{:}), 'halfload:damaged', files{k, 2});
    catch err
      error('file %d: %s', k, err.message);
    end
  end
  % What is read of a part is planned after the part and its chunks are
  % checked: a damaged file is damaged whatever layer or channels are asked.
  asked = {
    with_box(good, 'dataWindow', [0 0 9999 9999]), {'Layer', 'none'}, 'table of 313 chunks does not fit'
    with_box(good, 'dataWindow', [0 0 99999999 0]), {'Layer', 'none'}, 'claims more pixel data than its bytes'
    with_box(good, 'dataWindow', [0 0 99999999 0]), {'Channels', {'none'}}, 'claims more pixel data than its bytes'
  };
  for k = 1:rows(asked)
    write_bytes('bad.exr', asked{k, 1});
    expect_error(@() timed_load('bad.exr', asked{k, 2}{:}, extra{:}), 'halfload:damaged', asked{k, 3});
  end
  % Entries past the end, or negative, which is past it too, name chunks
  % the file lacks: incomplete, not damaged.
  for entry = [1e6, -5]
    write_bytes('bad.exr', with_int64(good, table, entry));
    if isempty(extra)
      expect_error(@() timed_load('bad.exr'), 'halfload:incomplete', 'lacks 1 of the 1 chunks');
    else
      expect_same(timed_quiet_load('bad.exr', extra), NaN(2, 3, 3), 'a chunk the file lacks');
    end
  end
  % A last RLE chunk that holds a valid but short stream: the library would
  % fill the rest of its line buffer's bytes into the pixels, and as the
  % first chunk of a box nothing but memory that nothing wrote.
  img = repmat([0.5 * ones(5, 4), reshape(mod((1:20) * 0.377, 1), 5, 4)], [1 1 3]);
  halfsave(img, 'rle.exr', 'Compression', 'rle');
  write_bytes('bad.exr', with_short_last_chunk(file_bytes('rle.exr'), 5));
  expect_error(@() timed_load('bad.exr', 'Region', [0 4 7 4], extra{:}), 'halfload:damaged', 'does not decode to');
end

% The file's last chunk of scan lines (the chunks'th entry of the table)
% cut back to the runs of its RLE stream but the last, and the file cut
% after it.
function bytes = with_short_last_chunk(bytes, chunks)
  at = table_offset(bytes) + 8 * (chunks - 1);
  chunk = double(typecast(bytes(at:at + 7), 'int64')) + 1;
  size_at = chunk + 4;
  data = chunk + 8;
  packed = double(typecast(bytes(size_at:size_at + 3), 'int32'));
  runs = [];
  k = 0;
  while k < packed
    runs(end + 1) = k;
    count = double(typecast(bytes(data + k), 'int8'));
    if count < 0
      k = k + 1 - count;
    else
      k = k + 2;
    end
  end
  if numel(runs) < 2
    error('the last chunk holds one run; the fixture needs two');
  end
  bytes = bytes(1:data + runs(end) - 1);
  bytes(size_at:size_at + 3) = typecast(int32(runs(end)), 'uint8');
end

function deep_and_parts(fuzzdir, extra)
  deep = file_bytes(fullfile(fuzzdir, 'seeds', 'deep.exr'));
  chunk = double(typecast(deep(table_start(deep) + (0:7)), 'int64')) + 1;
  parts = file_bytes(fullfile(fuzzdir, 'seeds', 'multipart_deep.exr'));
  % The tables follow the headers, a chunk of the flat part, then two of
  % the deep part; each chunk starts with its part number.
  second = table_start(parts) + 8;
  second_chunk = double(typecast(parts(second + (0:7)), 'int64')) + 1;
  files = {
    % a deep chunk: its y, then the sizes of its count table, its packed
    % and its unpacked samples
    with_int64(deep, chunk + 4, 2^40), {}, 'its chunk at row 0 has a damaged table entry or leader'
    with_int64(deep, chunk + 12, 2^40), {}, 'its chunk at row 0 has a damaged table entry or leader'
    with_int64(deep, chunk + 20, 2^30), {}, 'claims more pixel data than its bytes can hold'
    with_int64(parts, second, 8), {'Part', 2}, 'outside its pixel data'
    with_int32(parts, second_chunk, 0), {'Part', 2}, 'its chunk at row 0 has a damaged table entry or leader'
  };
  for k = 1:rows(files)
    write_bytes('bad.exr', files{k, 1});
    try
      start = tic();
      expect_error(@() halfload('bad.exr', files{k, 2}{:}, extra{:}), 'halfload:damaged', files{k, 3});
      % The samples' route meets the same checks before it sizes anything.
      if isempty(extra)
        expect_error(@() halfload('bad.exr', files{k, 2}{:}, 'Deep', 'samples'), 'halfload:damaged', files{k, 3});
      end
      if toc(start) > 10
        error('took %.1f s', toc(start));
      end
    catch err
      error('file %d: %s', k, err.message);
    end
  end
  % Deep tiles composite as deep scan lines do: the seed's two deep parts
  % hold the same samples. OpenEXR 3.3.0 to 3.4.13 cannot read the tiles'
  % count table that 3.1's writer compressed to more bytes than its counts
  % (common/release_gates.h), which is said so, naming the release.
  parts = fullfile(fuzzdir, 'seeds', 'multipart_deep.exr');
  if openexr_at_least('3.3') && ~openexr_at_least('3.4.14')
    expect_error(@() halfload(parts, 'Part', 'deep_tiles', extra{:}), 'halfload:unsupported', ...
                 ['compressed to 14 bytes for its 8 bytes of counts, which OpenEXR ' getenv('HALFEXR_OPENEXR_VERSION')]);
    return;
  end
  [tiles, tiles_alpha] = halfload(parts, 'Part', 'deep_tiles', extra{:});
  [lines, lines_alpha] = halfload(parts, 'Part', 'deep', extra{:});
  expect_same(tiles, lines, 'the deep tiles'' composite');
  expect_same(tiles_alpha, lines_alpha, 'the deep tiles'' alpha');
end

function lying_chunks(fuzzdir)
  % Files that halfsave wrote (scan lines, tiles, two parts) and named deep
  % and rip map seeds, each with one chunk's leader or table entry made to
  % lie by damage_chunk.py: the append must refuse it before the library
  % copies anything, saying which chunk, and leave it byte for byte.
  tools = fullfile(fuzzdir, '..', 'tests', 'tools');
  smooth = repmat(linspace(0, 1, 50), [40 1 3]);   % chunks that ZIP packs small
  halfsave(smooth, 'scan.exr', 'PartName', 'a', 'Compression', 'zip');
  halfsave(smooth, 'tiles.exr', 'PartName', 'a', 'Tiles', [16 16], 'Compression', 'zip');
  copyfile('scan.exr', 'two.exr');
  halfsave(smooth, 'two.exr', 'PartName', 'b', 'Tiles', [16 16], 'Compression', 'zip', 'Append', true);
  copyfile(fullfile(fuzzdir, 'append_seeds', 'named_deep.exr'), 'deep.exr');
  copyfile(fullfile(fuzzdir, 'append_seeds', 'named_ripmap.exr'), 'rip.exr');
  lies = {
    % file, part, chunk (-1: the last), field, value, what the refusal says after "its chunks are damaged: "
    'scan.exr', 0, 0, 'packed-size', '0x80000000', 'its part 1''s chunk at row 0 has a damaged table entry or leader'
    'scan.exr', 0, -1, 'packed-size', '0x7fffffff', 'its part 1''s chunk at row 32 has a damaged table entry or leader'
    'scan.exr', 0, 1, 'y', '0', 'its part 1''s chunk at row 16 has a damaged table entry or leader'
    'scan.exr', 0, 0, 'packed-size', '+10', 'its chunks do not follow one another'
    'scan.exr', 0, 1, 'entry', '12', 'its part 1 has a chunk at offset 12 that lies outside its pixel data'
    'tiles.exr', 0, 0, 'packed-size', '0x80000000', 'its part 1''s tile (0, 0) of level (0, 0) has a damaged'
    'tiles.exr', 0, 1, 'tile-x', '0', 'its part 1''s tile (1, 0) of level (0, 0) has a damaged'
    'tiles.exr', 0, 0, 'packed-size', '+10', 'its chunks do not follow one another'
    'two.exr', 1, 0, 'part', '0', 'its part 2''s tile (0, 0) of level (0, 0) has a damaged'
    'two.exr', 1, 2, 'packed-size', '0x80000000', 'its part 2''s tile (2, 0) of level (0, 0) has a damaged'
    'deep.exr', 0, 0, 'packed-size', '3000000000', 'its part 1''s chunk at row 0 has a damaged'
    'deep.exr', 0, 0, 'count-table-size', '0x7fffffffffffffff', 'its part 1''s chunk at row 0 has a damaged'
    'deep.exr', 0, 0, 'unpacked-size', '0x40000000', 'its part 1: its pixel data at (0, 0) claims more pixel data'
    'rip.exr', 0, -1, 'packed-size', '0x80000000', 'its part 1''s tile (0, 0) of level (3, 2) has a damaged'
    'rip.exr', 0, -1, 'level-x', '0', 'its part 1''s tile (0, 0) of level (3, 2) has a damaged'
  };
  if openexr_at_least('3.3')
    % The library copies every chunk through its table entry there, a
    % little more of a chunk's bytes with it: no gap for the check to find.
    lies(strcmp(lies(:, 6), 'its chunks do not follow one another'), :) = [];
  end
  for k = 1:rows(lies)
    [source, part, chunk, field, value, words] = lies{k, :};
    command = sprintf('/usr/bin/python3 "%s" %s lie.exr %d %d %s %s', fullfile(tools, 'damage_chunk.py'), source, ...
                      part, chunk, field, value);
    [status, output] = system(command);
    if status ~= 0
      error('damage_chunk.py failed: %s', output);
    end
    before = file_bytes('lie.exr');
    try
      start = tic();
      expect_error(@() halfsave(ones(2), 'lie.exr', 'PartName', 'new', 'Append', true), 'halfsave:cannotAppend', ...
                   ['its chunks are damaged: ' words]);
      if toc(start) > 2
        error('took %.1f s', toc(start));
      end
    catch err
      error('%s with its part %d''s chunk %d''s %s at %s: %s', source, part, chunk, field, value, err.message);
    end
    expect_same(file_bytes('lie.exr'), before, sprintf('%s with its %s at %s', source, field, value));
  end
  % The same files as they were take the part.
  for source = {'scan.exr', 'tiles.exr', 'two.exr', 'deep.exr', 'rip.exr'}
    halfsave(ones(2), source{1}, 'PartName', 'new', 'Append', true);
    expect_same(halfload(source{1}, 'Part', 'new'), ones(2, 2, 3), ['the part appended to ' source{1}]);
  end
  expect_files_here({'deep.exr', 'lie.exr', 'rip.exr', 'scan.exr', 'tiles.exr', 'two.exr'}, 'after the appends');
end

function as_strict()
  halfsave(ones(2, 3), 'views.exr', 'Attributes', struct('multiView', {{'left', 'right'}}));
  views = file_bytes('views.exr');
  halfsave(ones(2, 3), 'key.exr', 'Attributes', struct('keyCode', struct('PerfsPerCount', 64)));
  key = file_bytes('key.exr');
  % The C++ library of 3.1 reads the strings by their lengths; from 3.3 it
  % takes the core's parse, which refuses the file from 3.4 on.
  overrun = 'header attribute "multiView" (stringvector) does not end where its size of 17 bytes says';
  if openexr_at_least('3.3')
    overrun = 'its header does not parse';
  end
  files = {
    % the second string's length runs past the attribute into the header
    with_int32(views, value_at(views, 'multiView', 'stringvector') + 8, 100), overrun
    % perforations per count, the seventh number, beyond 20 to 120
    with_int32(key, value_at(key, 'keyCode', 'keycode') + 24, 500), ...
      'key code attribute "keyCode" has PerfsPerCount 500, out of its range 20 to 120'
    with_int32(key, value_at(key, 'keyCode', 'keycode'), -1), 'has FilmMfcCode -1, out of its range 0 to 99'
  };
  for k = 1:rows(files)
    write_bytes('bad.exr', files{k, 1});
    load_message = expect_error(@() halfload('bad.exr'), 'halfload:damaged', files{k, 2}).message;
    info_message = expect_error(@() halfinfo('bad.exr'), 'halfinfo:damaged', files{k, 2}).message;
    if ~strcmp(strrep(load_message, 'halfload', 'halfinfo'), info_message)
      error('file %d: halfload says "%s", halfinfo "%s"', k, load_message, info_message);
    end
  end
end

function named_pipe()
  % Opening a pipe for reading waits for a writer: without one, for good.
  if ispc() || system('mkfifo pipe.exr') ~= 0
    printf('      skipped: no named pipes here\n');
    return;
  end
  expect_error(@() halfload('pipe.exr'), 'halfload:readFailed', 'it is not a regular file');
  expect_error(@() halfinfo('pipe.exr'), 'halfinfo:readFailed', 'it is not a regular file');
  delete('pipe.exr');
end

function large_headers()
  % The reads past the first 64 kB go through a window: text that crosses
  % its edges many times, and a name after it.
  img = rand(3, 5, 3);
  comment = char(32 + mod((1:3e6) * 7919, 95));
  halfsave(img, 'comment.exr', 'Attributes', struct('comments', comment, 'zLast', 'end'));
  info = halfinfo('comment.exr');
  expect_equal(info.Attributes.comments, comment, 'the comment');
  expect_equal(info.Attributes.zLast, 'end', 'the attribute after it');
  expect_same(halfload('comment.exr'), halfload_of_plain(img), 'the image');
end

function back = halfload_of_plain(img)
  halfsave(img, 'plain.exr');
  back = halfload('plain.exr');
end

% Where the value of the named attribute of the given type starts.
function at = value_at(bytes, name, type)
  at = strfind(char(bytes(:)'), [name char(0) type char(0)]) + numel(name) + numel(type) + 2 + 4;
end

function at = table_start(bytes)
  % Walks the headers (attributes of name, type, size and value, each
  % header ended by an empty name; a multi-part file's list by an empty
  % header) to the first chunk table.
  multipart = bitand(bytes(6), 16) ~= 0;
  at = 9;
  while true
    names = 0;
    while bytes(at) ~= 0
      at = find(bytes(at:end) == 0, 1) + at;          % past the name
      at = find(bytes(at:end) == 0, 1) + at;          % past the type
      at = at + 4 + double(typecast(bytes(at:at + 3), 'int32'));
      names = names + 1;
    end
    at = at + 1;
    if ~multipart || names == 0
      break;
    end
  end
end

% Lists the slowest file, so that a log shows how close the guard is.
function replay(fuzzdir, extra)
  names = [listed(fullfile(fuzzdir, 'seeds')), listed(fullfile(fuzzdir, 'crashers'))];
  slowest = 0;
  slowest_name = '';
  for k = 1:numel(names)
    try
      [img, seconds] = timed_quiet_load(names{k}, extra);
      if ! isempty(strfind(names{k}, 'multipart'))
        [img, seconds] = timed_quiet_load(names{k}, [{'Part', 2}, extra]);
      end
      if ! isa(img, 'double') || ndims(img) != 3 || size(img, 3) != 3
        error('%s: result is %s %s', names{k}, class(img), mat2str(size(img)));
      end
    catch err
      % A file that lacks chunks asks for a result of its window whatever
      % its bytes: with the fill, one beyond memory is refused for that.
      refusals = 'damaged|incomplete|unsupported|noColorChannels|noSuchPart';
      if ~isempty(extra)
        refusals = [refusals '|outOfMemory'];
      end
      if isempty(regexp(err.identifier, ['^halfload:(' refusals ')$'], 'once'))
        error('%s: %s: %s', names{k}, err.identifier, err.message);
      end
      seconds = 0;
    end
    % The samples of its first three parts: a struct whose columns hold
    % as many samples as its counts, or a clean error.
    for part = 1:3
      replay_samples(names{k}, part, extra);
    end
    % halfinfo reads the headers alone: a struct or a clean error, at once.
    start = tic();
    try
      info = halfinfo(names{k});
      if ! isstruct(info) || isempty(info)
        error('%s: halfinfo gave %s', names{k}, class(info));
      end
    catch err
      if ! strcmp(err.identifier, 'halfinfo:damaged')
        error('%s: %s: %s', names{k}, err.identifier, err.message);
      end
    end
    if toc(start) > 10
      error('%s: halfinfo took %.1f s', names{k}, toc(start));
    end
    if seconds > slowest
      slowest = seconds;
      slowest_name = names{k};
    end
  end
  printf('      %d files, slowest image %.3f s (%s)\n', numel(names), slowest, slowest_name);
end

% With 'Missing' in EXTRA, a file that lacks chunks may ask for counts of
% its window beyond memory, refused for that.
function replay_samples(name, part, extra)
  start = tic();
  refusals = 'damaged|unsupported|incomplete|noSuchPart';
  if ~isempty(extra)
    refusals = [refusals '|outOfMemory'];
  end
  try
    evalc('s = halfload(name, ''Deep'', ''samples'', ''Part'', part, extra{:});');
    total = sum(double(s.Counts(:)));
    if ! isa(s.Counts, 'uint32') || numel(s.Names) != numel(s.Samples) || ...
       any(cellfun(@numel, s.Samples) != total)
      error('%s part %d: samples that do not match their counts', name, part);
    end
  catch err
    if isempty(regexp(err.identifier, ['^halfload:(' refusals ')$'], 'once'))
      error('%s part %d: %s: %s', name, part, err.identifier, err.message);
    end
  end
  if toc(start) > 10
    error('%s part %d: samples took %.1f s', name, part, toc(start));
  end
end

function names = listed(folder)
  entries = dir(folder);
  entries = entries(! [entries.isdir]);
  names = cellfun(@(n) fullfile(folder, n), {entries.name}, 'UniformOutput', false);
end

% The same, the warning of a file that lacks chunks kept from the log.
function [img, seconds] = timed_quiet_load(name, options)
  evalc('[img, seconds] = timed_load(name, options{:});');
end

% A generous guard against a runaway, far above the milliseconds these take.
function [img, seconds] = timed_load(name, varargin)
  start = tic();
  img = halfload(name, varargin{:});
  seconds = toc(start);
  if seconds > 10
    error('%s took %.1f s', name, seconds);
  end
end

function at = table_offset(bytes)
  % The header ends with the first NUL byte after the last attribute; the
  % chunk table follows. halfsave's files end their header with
  % screenWindowWidth, a float.
  name = ["screenWindowWidth" char(0) "float" char(0)];
  at = strfind(char(bytes(:)'), name) + numel(name) + 4 + 4 + 1;
end

function bytes = with_box(bytes, attribute, box)
  at = strfind(char(bytes(:)'), [attribute char(0) "box2i" char(0)]) + numel(attribute) + 7 + 4;
  bytes(at:at + 15) = typecast(int32(box), 'uint8');
end

function bytes = with_int64(bytes, at, value)
  bytes(at:at + 7) = typecast(int64(value), 'uint8');
end

function bytes = with_int32(bytes, at, value)
  bytes(at:at + 3) = typecast(int32(value), 'uint8');
end

function bytes = with_byte(bytes, at, value)
  bytes(at) = value;
end
