function header = expect_read_by_others(name)
  % Fails unless the readers beside ours read the file NAME: exrheader its
  % headers, OpenImageIO every part and level's pixels
  % (tests/tools/read_by_oiio.py). Returns what exrheader printed.
  [status, header] = system(['exrheader ''' name '''']);
  if status ~= 0
    error('exrheader cannot read %s: %s', name, header);
  end
  script = fullfile(fileparts(fileparts(mfilename('fullpath'))), 'tools', 'read_by_oiio.py');
  [status, text] = system(['/usr/bin/python3 ''' script ''' ''' name '''']);
  if status ~= 0
    error('OpenImageIO cannot read %s: %s', name, text);
  end
end
