function cases = size_limit_cases(~)
  % halfsave in a process that may not write a single byte (ulimit -f 0,
  % SIGXFSZ ignored; set by save_failures.sh): every save must fail,
  % whether the library fails in a write it checks or in the chunk table it
  % writes when it closes, and the old file must stay as it was.
  cases = {
    'saves of every size fail and keep the old file', @limited
  };
end

function limited()
  name = getenv('HALFEXR_KEEP');   % made before the limit was set
  before = file_bytes(name);
  images = {ones(8), ones(300, 300, 3) / 3, rand(300, 300, 3)};
  for k = 1:numel(images)
    expect_error(@() halfsave(images{k}, name), 'halfsave:writeFailed', ['"' name '"']);
    expect_same(file_bytes(name), before, sprintf('old file after save %d', k));
    left = dir(fullfile(fileparts(name), '.halfsave-*'));
    if ! isempty(left)
      error('save %d left %s', k, left(1).name);
    end
  end
end
