function expect_safe_text(text)
  % Fails unless TEXT is valid UTF-8 without control characters (C0, DEL,
  % C1): what a terminal shows as it stands.
  b = double(uint8(text));
  k = 1;
  while k <= numel(b)
    c = b(k);
    if c < 32 || c == 127
      error('control byte 0x%02x at %d in: %s', c, k, text);
    elseif c < 128
      n = 0;
    elseif c >= 194 && c <= 223
      n = 1;
    elseif c >= 224 && c <= 239
      n = 2;
    elseif c >= 240 && c <= 244
      n = 3;
    else
      error('invalid UTF-8 lead byte 0x%02x at %d', c, k);
    end
    if k + n > numel(b) || any(b(k + 1:k + n) < 128 | b(k + 1:k + n) > 191)
      error('partial UTF-8 character at %d of %d', k, numel(b));
    end
    if c == 194 && b(k + 1) < 160
      error('C1 control at %d', k);
    end
    k = k + n + 1;
  end
end
