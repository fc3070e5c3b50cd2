function cases = save_cases_unprivileged(~)
  % halfsave as a user without privileges (unprivileged.sh runs it so).
  cases = {
    'a read-only file is refused as a write would refuse it, and kept', @read_only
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
