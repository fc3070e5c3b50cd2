function class_floor(mexdir, benchmexdir, folder, height, width, rounds)
  % The least that 'Class', 'single' can cost against the double load on
  % one thread: any reader pays the library's decode of the file
  % (library_baseline('decode'), its fastest read of it) and the host's
  % zeros of the class, which halfload fills. Times, in one session and
  % alternating in every round, both loads, that decode and both zeros,
  % and prints medians [min max] with the ratio reached and the floor
  % (decode + single zeros) / (decode + double zeros).
  addpath(mexdir, benchmexdir, fileparts(mfilename('fullpath')));
  name = fullfile(folder, 'class_floor.exr');
  img = render_scene(height, width);
  halfsave(img, name);
  clear img;
  t = struct('double', [], 'single', [], 'decode', [], 'zerosDouble', [], 'zerosSingle', []);
  for k = 1:rounds
    start = tic(); x = halfload(name); t.double(end + 1) = toc(start);
    clear x;
    start = tic(); x = halfload(name, 'Class', 'single'); t.single(end + 1) = toc(start);
    clear x;
    t.decode(end + 1) = library_baseline('decode', name);
    start = tic(); x = zeros(height, width, 3); t.zerosDouble(end + 1) = toc(start);
    clear x;
    start = tic(); x = zeros(height, width, 3, 'single'); t.zerosSingle(end + 1) = toc(start);
    clear x;
  end
  printf('%d x %d (%.1f Mpx), %d rounds, one thread; median [min max] in seconds\n', height, width, ...
         height * width / 1e6, rounds);
  labels = {'halfload, double', 'halfload, single', 'library decode (32-line strips)', ...
            'zeros(h, w, 3)', 'zeros(h, w, 3, ''single'')'};
  names = fieldnames(t);
  m = struct();
  for k = 1:numel(names)
    s = t.(names{k});
    m.(names{k}) = median(s);
    printf('  %-34s %.4f [%.4f %.4f]\n', labels{k}, median(s), min(s), max(s));
  end
  printf('  single / double: %.3f; floor (decode + zeros): %.3f\n', m.single / m.double, ...
         (m.decode + m.zerosSingle) / (m.decode + m.zerosDouble));
end
