function refuse_others(rest, names, caller)
  % Name-value pairs left after CALLER took its options NAMES are options
  % it does not have: an error naming the first and listing NAMES.
  if isempty(rest)
    return;
  end
  if halfexr.is_text(rest{1})
    what = sprintf('''%s''', char(rest{1}));
  else
    what = sprintf('a %s where an option''s name goes', class(rest{1}));
  end
  error([caller ':badArguments'], '%s: unknown option %s; the options are ''%s''', caller, what, ...
        strjoin(names, ''', '''));
end
