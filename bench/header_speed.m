function header_speed(mexdir, folder, rounds)
  % halfload and halfinfo on files whose headers are large: a 10 MB
  % comment, a 2000 x 2000 preview, 20,000 one-pixel parts, and 3000
  % attribute names that share their first 63 characters (halfinfo's field
  % names); medians of ROUNDS calls, one thread. oiio_headers.py reads the
  % same files for the comparison.
  addpath(mexdir);
  img = rand(4, 6, 3);
  halfsave(img, fullfile(folder, 'comment.exr'), 'Attributes', struct('comments', repmat('x', 1, 1e7)));
  preview = struct('Width', 2000, 'Height', 2000, 'Pixels', zeros(2000, 2000, 4, 'uint8'));
  halfsave(img, fullfile(folder, 'preview.exr'), 'Attributes', struct('preview', preview));
  names = struct();
  for k = 1:3000
    names.(sprintf('%s%07d', repmat('n', 1, 63), k)) = k;
  end
  halfsave(img, fullfile(folder, 'names.exr'), 'Attributes', names);
  files = {'comment.exr', 'preview.exr', 'parts.exr', 'names.exr'};
  for k = 1:numel(files)
    file = fullfile(folder, files{k});
    load_s = zeros(1, rounds);
    info_s = zeros(1, rounds);
    for r = 1:rounds
      tic(); x = halfload(file); load_s(r) = toc(); clear x;
      tic(); x = halfinfo(file); info_s(r) = toc(); clear x;
    end
    printf('  %-28s halfload %.3f s, halfinfo %.3f s\n', files{k}, median(load_s), median(info_s));
  end
end
