function restore = limit_address_space(extra)
  % Limits this session's address space to what it has reserved now plus
  % EXTRA bytes, until RESTORE is cleared. Relative to the session's own
  % size, so that what the host reserved at start (OpenBLAS reserves about
  % 1.9 GB on 15 cores) does not count. Under the sanitizers, which reserve
  % far more as they go, it sets nothing.
  if ~isempty(getenv('HALFEXR_NO_ADDRESS_LIMIT'))
    restore = [];
    return;
  end
  status = fileread('/proc/self/status');
  reserved = str2double(regexp(status, 'VmSize:\s*(\d+)', 'tokens', 'once'){1}) * 1024;
  set_soft_limit(sprintf('%.0f', reserved + extra));
  restore = onCleanup(@() set_soft_limit('unlimited'));
end

function set_soft_limit(value)
  [status, out] = system(sprintf('prlimit --pid %d --as=%s:', getpid(), value));
  if status ~= 0
    error('prlimit failed: %s', out);
  end
end
