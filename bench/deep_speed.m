function deep_speed(what, mexdir, folder, height, width, rounds)
  % A deep render of height x width pixels, 0 to 6 samples each (3 on
  % average), channels R, G, B, A of half and Z of float, in scan lines of
  % ZIPS: 'prepare' makes it (deep.mat, deep.exr); 'speed' times halfsave
  % of its struct and halfload(..., 'Deep', 'samples') of its file, the
  % median and range of ROUNDS each, each round followed by a round of
  % OpenImageIO's write and read of the same samples (bench/deep_peer.py),
  % so that both see the same load of the machine; 'image' only holds the
  % struct, and 'load' only reads it, one call a fresh session, for
  % /usr/bin/time's peak.
  addpath(mexdir);
  file = fullfile(folder, 'deep.exr');
  types = {'half', 'half', 'half', 'half', 'float'};
  switch what
    case 'prepare'
      rand('seed', 1);
      counts = uint32(floor(7 * rand(height, width)));
      n = sum(counts(:));
      alpha = 0.2 + 0.6 * rand(n, 1);
      s = struct('Counts', counts, 'Names', {{'R', 'G', 'B', 'A', 'Z'}}, ...
                 'Samples', {{alpha .* rand(n, 1), alpha .* rand(n, 1), alpha .* rand(n, 1), alpha, ...
                              1 + 1000 * rand(n, 1)}});
      save('-binary', fullfile(folder, 'deep.mat'), 's');
      halfsave(s, file, 'PixelType', types);
      printf('  %d x %d pixels, %d samples of 5 channels (%.0f MB as doubles)\n', height, width, n, ...
             (n * 5 * 8 + height * width * 4) / 1e6);
    case 'speed'
      load(fullfile(folder, 'deep.mat'));
      writes = zeros(1, rounds);
      reads = zeros(1, rounds);
      peer = zeros(2, rounds);  % OpenImageIO's read, then its write
      script = fullfile(fileparts(mfilename('fullpath')), 'deep_peer.py');
      % Each read follows the other's write, ours OpenImageIO's and its
      % ours, so that both reads meet the same flushing of what was written.
      for k = 1:rounds
        start = tic();
        back = halfload(file, 'Deep', 'samples');
        reads(k) = toc(start);
        clear back;
        start = tic();
        halfsave(s, fullfile(folder, 'ours_deep.exr'), 'PixelType', types);
        writes(k) = toc(start);
        [status, out] = system(sprintf('/usr/bin/python3 "%s" "%s" "%s" 1', script, file, folder));
        times = regexp(out, '(\d+\.\d+) s', 'tokens');
        if status ~= 0 || numel(times) ~= 2
          error('deep_peer.py: %s', out);
        end
        peer(:, k) = [str2double(times{1}{1}); str2double(times{2}{1})];
      end
      back = halfload(file, 'Deep', 'samples');
      if ~isequal(back.Counts, s.Counts)
        error('the samples read back differ');
      end
      show('halfload ''Deep'', ''samples''', reads);
      show('OpenImageIO read_native_deep_image', peer(1, :));
      show('halfsave of the struct', writes);
      show('OpenImageIO write_deep_image', peer(2, :));
    case 'image'
      load(fullfile(folder, 'deep.mat'));
    case 'load'
      s = halfload(file, 'Deep', 'samples');
  end
end

function show(what, times)
  printf('  %-36s %.3f s (%.3f - %.3f)\n', what, median(times), min(times), max(times));
end
