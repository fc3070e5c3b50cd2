function remove_tree(folder)
  % Removes FOLDER and everything in it, without asking; nothing if absent.
  confirm_recursive_rmdir(false, 'local');
  if isfolder(folder)
    rmdir(folder, 's');
  end
end
