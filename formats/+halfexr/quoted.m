function text = quoted(name)
  % A file name for a message, in double quotes as the plug-ins show it,
  % with control characters written as \xHH, so that a name cannot move the
  % terminal's cursor or change its colours.
  name = char(name);
  text = '"';
  for c = name
    if c < 32 || c == 127
      text = [text sprintf('\\x%02X', double(c))];
    else
      text = [text c];
    end
  end
  text = [text '"'];
end
