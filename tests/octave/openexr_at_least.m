function yes = openexr_at_least(release)
  % Whether the OpenEXR release that the plug-ins link is RELEASE ('3.3')
  % or a later one: tests/CMakeLists.txt gives the suites the release found
  % as HALFEXR_OPENEXR_VERSION.
  linked = getenv('HALFEXR_OPENEXR_VERSION');
  if isempty(linked)
    error('HALFEXR_OPENEXR_VERSION is not set; run the suites through ctest');
  end
  yes = compare_versions(linked, release, '>=');
end
