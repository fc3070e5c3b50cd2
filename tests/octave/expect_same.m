function expect_same(got, want, what)
  % Fails unless GOT and WANT have the same class, size and values, NaN
  % matching NaN and the sign of zero and infinity included.
  if ! strcmp(class(got), class(want)) || ! isequal(size(got), size(want))
    error('%s: got %s %s, want %s %s', what, class(got), mat2str(size(got)), class(want), mat2str(size(want)));
  end
  bad = find(! (got(:) == want(:) & signbit(got(:)) == signbit(want(:))) & ! (isnan(got(:)) & isnan(want(:))), 1);
  if ! isempty(bad)
    error('%s: element %d is %.17g, want %.17g', what, bad, got(bad), want(bad));
  end
end
