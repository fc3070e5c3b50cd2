function cases = save_failure_cases(mounts)
  % halfsave against real write failures, prepared by save_failures.sh in
  % MOUNTS: full/ is a small tmpfs, readonly/ a read-only one holding
  % keep.exr. Each failure must raise writeFailed, leave a file that stood
  % at the name byte for byte as it was, and leave no temporary file.
  cases = {
    'a full file system fails the save and keeps the old file', @() full_disk(fullfile(mounts, 'full'))
    'a read-only file system fails the save and keeps the old file', @() read_only(fullfile(mounts, 'readonly'))
    'a device as name is written directly and stays a device', @device
  };
end

function full_disk(folder)
  name = fullfile(folder, 'keep.exr');
  halfsave(ones(8), name);
  before = file_bytes(name);
  noise = rand(400, 400, 3);   % about 1 MB packed: more than the file system holds
  expect_error(@() halfsave(noise, name), 'halfsave:writeFailed', ['"' name '"']);
  expect_same(file_bytes(name), before, 'old file');
  only_file(folder, 'keep.exr');
  halfsave(2 * ones(8), name);   % room for a small one: the session goes on
  expect_same(halfload(name), 2 * ones(8, 8, 3), 'after the failure');
  % A killed save's temporary file (no save holds it) that fills the
  % file system: the failure names it, and once it is gone the save works.
  leftover = fullfile(folder, '.halfsave-0123456789abcdef.tmp');
  f = fopen(leftover, 'w');
  fwrite(f, zeros(1, 2^20, 'uint8'));   % as much as fits
  fclose(f);
  before = file_bytes(name);
  expect_error(@() halfsave(3 * ones(8), name), 'halfsave:writeFailed', ...
               'the folder holds 1 file .halfsave-*.tmp that no save is writing, left by a save that was killed');
  expect_same(file_bytes(name), before, 'old file beside the leftover');
  delete(leftover);
  halfsave(3 * ones(8), name);
  expect_same(halfload(name), 3 * ones(8, 8, 3), 'once the leftover is gone');
end

function read_only(folder)
  name = fullfile(folder, 'keep.exr');
  before = file_bytes(name);
  expect_error(@() halfsave(ones(4), name), 'halfsave:writeFailed', 'Read-only file system');
  expect_same(file_bytes(name), before, 'old file');
  only_file(folder, 'keep.exr');
end

function device()
  if system('mknod null c 1 3') != 0
    error('mknod failed');
  end
  halfsave(ones(2), 'null');
  [status, kind] = system('stat -c %F null');
  if ! strcmp(strtrim(kind), 'character special file')
    error('null became a %s', strtrim(kind));
  end
end

function only_file(folder, name)
  listed = dir(folder);
  names = setdiff({listed.name}, {'.', '..'});
  if ! isequal(names, {name})
    error('%s holds %s', folder, strjoin(names, ', '));
  end
end
