function batch_speed(mexdir, folder, frames, rounds)
  % FRAMES frames of 1920 x 1080 (ZIP) loaded, saved and described: a loop
  % of one-file calls with no threads and with 'Threads', 8; one call over
  % the cell array of names with 'Threads', 2, 4 and 8; for loads,
  % parcellfun of the parallel package with 2, 4 and 8 workers, and the
  % host's own zeros() for every frame, which one call makes on the host's
  % thread; and a load reduced to three sums a frame, in a loop and in
  % parcellfun's workers. Medians of ROUNDS [min max], seconds, side by
  % side in one session.
  addpath(mexdir);
  pkg load parallel
  names = cell(1, frames);
  img = render_scene(1080, 1920);
  for k = 1:frames
    names{k} = fullfile(folder, sprintf('batch_%03d.exr', k));
    halfsave(img * (1 + k / frames), names{k}, 'Compression', 'zip');
  end
  images = halfload(names);
  printf('%d frames of 1920 x 1080, ZIP; medians of %d rounds [min max], seconds\n', frames, rounds);
  printf('| halfload | seconds | per frame |\n|---|---|---|\n');
  row('the host''s zeros(1080, 1920, 3) alone', @() arrayfun(@(k) zeros(1080, 1920, 3), 1:frames, ...
                                                              'UniformOutput', false), rounds, frames);
  row('loop, no threads', @() loop_load(names, 0), rounds, frames);
  row('loop, ''Threads'', 8', @() loop_load(names, 8), rounds, frames);
  for n = [2 4 8]
    row(sprintf('one call, ''Threads'', %d', n), @() halfload(names, 'Threads', n), rounds, frames);
  end
  for n = [2 4 8]
    parcellfun_set_nproc(n);
    row(sprintf('parcellfun, %d workers', n), ...
        @() parcellfun(n, @(name) halfload(name), names, 'UniformOutput', false, 'VerboseLevel', 0), rounds, frames);
  end
  printf('| three sums a frame | seconds | per frame |\n|---|---|---|\n');
  sums = @(name) sum(sum(halfload(name), 1), 2);
  row('loop', @() cellfun(sums, names, 'UniformOutput', false), rounds, frames);
  row('parcellfun, 8 workers', @() parcellfun(8, sums, names, 'UniformOutput', false, 'VerboseLevel', 0), ...
      rounds, frames);
  parcellfun_set_nproc(0);
  row('one call, ''Threads'', 8, then the sums', ...
      @() cellfun(@(x) sum(sum(x, 1), 2), halfload(names, 'Threads', 8), 'UniformOutput', false), rounds, frames);
  saved = strrep(names, 'batch_', 'saved_');
  printf('| halfsave, ZIP | seconds | per frame |\n|---|---|---|\n');
  row('loop, no threads', @() loop_save(images, saved, 0), rounds, frames);
  row('loop, ''Threads'', 8', @() loop_save(images, saved, 8), rounds, frames);
  for n = [2 4 8]
    row(sprintf('one call, ''Threads'', %d', n), @() save_list(images, saved, n), rounds, frames);
  end
  many = repmat(names, 1, 20);
  printf('| halfinfo, %d names | seconds | per name |\n|---|---|---|\n', numel(many));
  row('loop', @() cellfun(@(name) halfinfo(name), many, 'UniformOutput', false), rounds, numel(many));
  for n = [2 4 8]
    row(sprintf('one call, ''Threads'', %d', n), @() halfinfo(many, 'Threads', n), rounds, numel(many));
  end
  cellfun(@delete, [names, saved]);
end

function out = save_list(images, names, threads)
  halfsave(images, names, 'Compression', 'zip', 'Threads', threads);
  out = [];
end

function out = loop_save(images, names, threads)
  for k = 1:numel(names)
    halfsave(images{k}, names{k}, 'Compression', 'zip', 'Threads', threads);
  end
  out = [];
end

function out = loop_load(names, threads)
  out = cell(size(names));
  for k = 1:numel(names)
    out{k} = halfload(names{k}, 'Threads', threads);
  end
end

function row(label, call, rounds, frames)
  s = zeros(1, rounds);
  for r = 1:rounds
    tic(); out = call(); s(r) = toc();
    clear out;
  end
  printf('| %s | %.3f [%.3f %.3f] | %.4f |\n', label, median(s), min(s), max(s), median(s) / frames);
end
