function with_2gb_more(call)
  % Runs CALL with 2 GB of address space beyond what the session holds,
  % and the session's limit back afterwards.
  guard = limit_address_space(2^31);
  call();
end
