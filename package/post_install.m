function post_install(desc)
  % The hosts find a plug-in's help only in a .m file in the plug-in's own
  % folder, but pkg install puts .m files and compiled files in different
  % folders: move the help files next to the plug-ins.
  archdir = fullfile(desc.archprefix, [__octave_config_info__('canonical_host_type') '-' ...
                                       __octave_config_info__('api_version')]);
  for name = {'halfsave.m', 'halfload.m', 'halfinfo.m'}
    from = fullfile(desc.dir, name{1});
    if exist(from, 'file') && isfolder(archdir)
      [ok, message] = movefile(from, fullfile(archdir, name{1}));
      if ! ok
        error('halfexr:install', 'cannot move %s next to the plug-ins: %s', name{1}, message);
      end
    end
  end
end
