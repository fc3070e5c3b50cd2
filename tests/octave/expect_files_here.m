function expect_files_here(want, what)
  % Fails unless the current folder holds exactly the entries named in want
  % (a row cell of names in sorted order; {} for none); what names the case.
  listed = dir('.');
  got = setdiff({listed.name}, {'.', '..'});
  if ! (isempty(got) && isempty(want)) && ! isequal(got, want)
    error('%s: folder holds {%s}, want {%s}', what, strjoin(got, ', '), strjoin(want, ', '));
  end
end
