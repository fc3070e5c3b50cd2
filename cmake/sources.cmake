# Reads sources.txt, the one list of which files make which library and
# plug-in: each line "NAME = ITEM ..." sets HALFEXR_SOURCES_NAME to its
# items, the names of other lines or paths, made absolute here so that
# they hold in any folder's CMakeLists.txt.
# Included by CMakeLists.txt and by make_octave_package.cmake, with the
# source folder in HALFEXR_SOURCE_DIR.
file(STRINGS ${HALFEXR_SOURCE_DIR}/sources.txt halfexr_lines REGEX "^[a-z_]+ *=")
# A change of the list configures the build again (a script has no build).
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${HALFEXR_SOURCE_DIR}/sources.txt)
endif()
foreach(halfexr_line IN LISTS halfexr_lines)
  string(REGEX MATCH "^[a-z_]+" halfexr_name "${halfexr_line}")
  string(REGEX REPLACE "^[^=]*=" "" halfexr_items "${halfexr_line}")
  separate_arguments(halfexr_items UNIX_COMMAND "${halfexr_items}")
  list(TRANSFORM halfexr_items PREPEND ${HALFEXR_SOURCE_DIR}/ REGEX "/")
  set(HALFEXR_SOURCES_${halfexr_name} ${halfexr_items})
endforeach()

# halfexr_files(VAR NAME): the paths of line NAME, with those of the lines
# it names.
function(halfexr_files var name)
  set(files "")
  foreach(item IN LISTS HALFEXR_SOURCES_${name})
    if(item MATCHES "/")
      list(APPEND files ${item})
    else()
      halfexr_files(named ${item})
      list(APPEND files ${named})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES files)
  set(${var} ${files} PARENT_SCOPE)
endfunction()
