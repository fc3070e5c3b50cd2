function err = expect_error(call, id, text)
  % Fails unless CALL raises an error with identifier ID whose message
  % contains TEXT (when given).
  try
    call();
  catch err
    if ! strcmp(err.identifier, id)
      error('expected error %s, got %s: %s', id, err.identifier, err.message);
    end
    if nargin > 2 && isempty(strfind(err.message, text))
      error('message of %s lacks "%s": %s', id, text, err.message);
    end
    return;
  end
  error('expected error %s, but the call succeeded', id);
end
