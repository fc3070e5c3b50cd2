function whole_call(mexdir, benchmexdir, folder, height, width, rounds)
  % Times whole calls of halfsave and halfload in this session, alternating
  % in every round with what the library alone spends on the same pixels
  % (library_baseline) and with the least a load plug-in must do in the
  % host (create_only), and prints medians, spreads and the two ratios:
  %   save: halfsave / library write from a ready half buffer
  %   load: halfload / (library read into a half buffer + create and return)
  % with, for the save, the least ratios any plug-in could reach here: the
  % library's write plus one read of img (stream_floor) in storage order,
  % and in the 64-row strips that halfsave hands the library.
  addpath(mexdir, benchmexdir, fileparts(mfilename('fullpath')));
  img = render_scene(height, width);
  ours = fullfile(folder, 'ours.exr');
  theirs = fullfile(folder, 'library.exr');
  halfsave(img, ours);   % the source of the library's ready buffer
  t = struct('save', [], 'write', [], 'floor', [], 'strips', [], 'load', [], 'read', [], 'create', []);
  for k = 1:rounds
    start = tic(); halfsave(img, ours); t.save(end + 1) = toc(start);
    t.write(end + 1) = library_baseline('write', ours, theirs);
    t.floor(end + 1) = stream_floor(img);
    t.strips(end + 1) = stream_floor(img, 64);
    clear back;
    start = tic(); back = halfload(ours); t.load(end + 1) = toc(start);
    clear back;
    t.read(end + 1) = library_baseline('read', ours);
    start = tic(); back = create_only(height, width); t.create(end + 1) = toc(start);
    clear back;
  end
  printf('%d x %d (%.1f Mpx), %d rounds, one thread; median [min max] in seconds\n', height, width, ...
         height * width / 1e6, rounds);
  names = fieldnames(t);
  labels = {'halfsave whole call', 'library write from a half buffer', 'reading img once (storage order)', ...
            'reading img once (64-row strips)', ...
            'halfload whole call', ...
            'library read into a half buffer', 'create and return the result'};
  for k = 1:numel(names)
    s = t.(names{k});
    printf('  %-34s %.4f [%.4f %.4f]\n', labels{k}, median(s), min(s), max(s));
  end
  printf('  save ratio: %.3f (goal <= 1.05; reading img once alone makes %.3f, in strips %.3f)\n', ...
         median(t.save) / median(t.write), 1 + median(t.floor) / median(t.write), ...
         1 + median(t.strips) / median(t.write));
  printf('  load ratio: %.3f (goal <= 1.10)\n', median(t.load) / (median(t.read) + median(t.create)));
  d = dir(ours);
  printf('  file: %.1f MB\n', d.bytes / 1e6);
end
