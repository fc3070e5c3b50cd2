function expect_refused(save, calls, what)
  % Each row of CALLS, {arguments, text}, makes SAVE(name, arguments{:})
  % fail with halfsave:badArguments and that text in its message, leaving
  % no file where there was none and an existing file byte for byte; WHAT
  % names the rows in failures. The folder must be empty.
  for k = 1:rows(calls)
    expect_error(@() save('x.exr', calls{k, 1}{:}), 'halfsave:badArguments', calls{k, 2});
    expect_files_here({}, sprintf('%s %d', what, k));
  end
  halfsave(ones(3, 4) * 2, 'old.exr');
  before = file_bytes('old.exr');
  for k = 1:rows(calls)
    expect_error(@() save('old.exr', calls{k, 1}{:}), 'halfsave:badArguments', calls{k, 2});
  end
  expect_same(file_bytes('old.exr'), before, sprintf('the old file after the %s', what));
  expect_files_here({'old.exr'}, sprintf('after the %s', what));
  delete('old.exr');
end
