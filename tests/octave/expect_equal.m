function expect_equal(got, want, what)
  % Fails unless GOT and WANT are equal in class, size and content: for
  % text, cell arrays and structs, where expect_same takes numbers only.
  if ! strcmp(class(got), class(want)) || ! isequal(size(got), size(want)) || ! isequal(got, want)
    error('%s: got %s, want %s', what, strtrim(disp(got)), strtrim(disp(want)));
  end
end
