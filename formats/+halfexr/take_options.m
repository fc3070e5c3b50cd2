function [given, rest] = take_options(args, names, caller)
  % The options NAMES taken out of the name-value pairs ARGS: GIVEN has a
  % field for each one given, under its name as NAMES spells it (names go
  % in any case, as character rows or string scalars), and REST keeps the
  % other pairs as they were, for a plug-in to read or refuse. One of NAMES
  % given twice or without a value is an error of CALLER
  % ('exrread:badArguments').
  given = struct();
  keep = true(size(args));
  for k = 1:2:numel(args)
    if ~halfexr.is_text(args{k})
      continue;
    end
    which = find(strcmpi(char(args{k}), names), 1);
    if isempty(which)
      continue;
    end
    name = names{which};
    if k == numel(args)
      error([caller ':badArguments'], '%s: option ''%s'' has no value; give it as a pair: ''%s'', value', caller, ...
            name, name);
    end
    if isfield(given, name)
      error([caller ':badArguments'], '%s: option ''%s'' is given twice; give it once', caller, name);
    end
    given.(name) = args{k + 1};
    keep([k, k + 1]) = false;
  end
  rest = args(keep);
end
