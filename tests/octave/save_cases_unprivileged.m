function cases = save_cases_unprivileged(~)
  % halfsave as a user without privileges (unprivileged.sh runs it so).
  cases = {
    'a read-only file is refused as a write would refuse it, and kept', @read_only
    'a file in a folder the user cannot write is refused, saying the folder must be writable, and kept', @locked_folder
    'another''s file in a sticky folder is refused, saying why, and kept', @sticky_folder
  };
end

function read_only()
  halfsave(ones(2), 'ro.exr');
  if system('chmod 444 ro.exr') ~= 0
    error('chmod failed');
  end
  before = file_bytes('ro.exr');
  expect_error(@() halfsave(2 * ones(2), 'ro.exr'), 'halfsave:writeFailed', 'read-only (Permission denied)');
  expect_same(file_bytes('ro.exr'), before, 'read-only file');
  expect_files_here({'ro.exr'}, 'read-only');
end

function locked_folder()
  mkdir('locked');
  halfsave(ones(2), fullfile('locked', 'own.exr'));
  system('chmod 555 locked');
  restore = onCleanup(@() system('chmod 755 locked'));
  before = file_bytes(fullfile('locked', 'own.exr'));
  expect_error(@() halfsave(2 * ones(2), fullfile('locked', 'own.exr')), 'halfsave:writeFailed', ...
               'cannot create a file in its folder (Permission denied); a save writes the new file beside the target and then renames it over, so the folder must be writable');
  expect_same(file_bytes(fullfile('locked', 'own.exr')), before, 'the file in the locked folder');
end

function sticky_folder()
  % unprivileged.sh puts another user's writable file in a sticky folder.
  theirs = getenv('HALFEXR_THEIRS');
  if isempty(theirs)
    printf('      skipped: no other user''s file (run as root to test it)\n');
    return;
  end
  before = file_bytes(theirs);
  expect_error(@() halfsave(2 * ones(2), theirs), 'halfsave:writeFailed', ...
               'Operation not permitted); the folder must let you replace it: be writable, and with its sticky bit set hold the file as yours');
  expect_same(file_bytes(theirs), before, 'the other user''s file');
  [~, listing] = system(['ls -a ' fileparts(theirs)]);
  if ~isempty(strfind(listing, '.halfsave-'))
    error('a temporary file was left: %s', listing);
  end
end
