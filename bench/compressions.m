function compressions(mexdir, folder, height, width, rounds)
  % halfsave's compressions on the benchmark scene: save time, load time
  % (medians of ROUNDS, one thread) and file size, as a Markdown table.
  addpath(mexdir);
  img = render_scene(height, width);
  names = {'none', 'rle', 'zips', 'zip', 'piz', 'pxr24', 'b44', 'b44a', 'dwaa', 'dwab'};
  printf('%d x %d (%.1f Mpx), medians of %d rounds, one thread\n\n', height, width, height * width / 1e6, rounds);
  printf('| compression | save s | load s | file MB | bits a pixel | exact |\n|---|---|---|---|---|---|\n');
  name = fullfile(folder, 'compression.exr');
  halfsave(img, name, 'Compression', 'none');
  exact = halfload(name);
  for k = 1:numel(names)
    save_s = zeros(1, rounds);
    load_s = zeros(1, rounds);
    for r = 1:rounds
      tic(); halfsave(img, name, 'Compression', names{k}); save_s(r) = toc();
      tic(); back = halfload(name); load_s(r) = toc();
    end
    info = dir(name);
    printf('| %s | %.3f | %.3f | %.1f | %.2f | %s |\n', names{k}, median(save_s), median(load_s), ...
           info.bytes / 1e6, info.bytes * 8 / (height * width), yes_no(isequal(back, exact)));
  end
end

function text = yes_no(flag)
  text = 'no';
  if flag
    text = 'yes';
  end
end
