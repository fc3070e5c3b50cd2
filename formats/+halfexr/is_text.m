function yes = is_text(a)
  % A character row or a string scalar, as the plug-ins take text.
  yes = ischar(a) || (isa(a, 'string') && isscalar(a));
end
