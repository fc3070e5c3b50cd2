function peak_memory(what, mexdir, benchmexdir, folder, height, width)
  % One call in a fresh session, for /usr/bin/time to read the peak:
  % 'image' (the session holding the image), 'save' (the same and a save),
  % 'load' (halfload of the image's file), 'load_single' (the same as
  % singles), 'create' (the minimal plug-in
  % that creates and returns an array of the result's size), 'comment' (the
  % session holding a 200 MB text) and 'save_comment' (the same and a save
  % of a small image with it as its comment).
  addpath(mexdir, benchmexdir, fileparts(mfilename('fullpath')));
  scene = fullfile(folder, 'scene.bin');
  if ! exist(scene, 'file')
    img = render_scene(height, width);
    save('-binary', scene, 'img');
    halfsave(img, fullfile(folder, 'ours.exr'));
    return;
  end
  switch what
    case 'image'
      load(scene);
    case 'save'
      load(scene);
      halfsave(img, fullfile(folder, 'peak.exr'));
    case 'load'
      img = halfload(fullfile(folder, 'ours.exr'));
    case 'load_single'
      img = halfload(fullfile(folder, 'ours.exr'), 'Class', 'single');
    case 'create'
      img = create_only(height, width);
    case 'comment'
      text = repmat('a', 1, 200e6);
    case 'save_comment'
      text = repmat('a', 1, 200e6);
      halfsave(ones(4, 4, 3), fullfile(folder, 'comment.exr'), 'Attributes', struct('comments', text));
  end
end
