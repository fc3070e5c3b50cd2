# Builds MEX plug-ins for GNU Octave with the flags that `mkoctfile --mex`
# uses, as mkoctfile itself reports them.
find_program(MKOCTFILE mkoctfile REQUIRED)

function(_mkoctfile_value variable key)
  execute_process(COMMAND ${MKOCTFILE} -p ${key} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "mkoctfile -p ${key} failed")
  endif()
  separate_arguments(value UNIX_COMMAND "${value}")
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

_mkoctfile_value(OCTAVE_INCFLAGS INCFLAGS)
_mkoctfile_value(OCTAVE_DL_LDFLAGS DL_LDFLAGS)
_mkoctfile_value(OCTAVE_LIBS OCTAVE_LIBS)
_mkoctfile_value(OCTAVE_LIBDIR OCTLIBDIR)

# -shared is CMake's own for a module; keep the rest (-Wl,-Bsymbolic).
list(REMOVE_ITEM OCTAVE_DL_LDFLAGS -shared)

# The host's headers, for the host glue and every plug-in: their folders as
# system folders, so that our warnings are about our code and not theirs.
add_library(octave_mex_headers INTERFACE)
foreach(flag IN LISTS OCTAVE_INCFLAGS)
  if(flag MATCHES "^-I(.+)")
    target_include_directories(octave_mex_headers SYSTEM INTERFACE ${CMAKE_MATCH_1})
  else()
    target_compile_options(octave_mex_headers INTERFACE ${flag})
  endif()
endforeach()

# Only mexFunction is exported: a version script for GNU ld, an exported
# symbols list for Apple's linker.
if(APPLE)
  set(HALFEXR_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/mex_exports.txt)
  set(HALFEXR_EXPORT_FLAG "LINKER:-exported_symbols_list,${HALFEXR_EXPORTS}")
else()
  set(HALFEXR_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/mex_exports.map)
  set(HALFEXR_EXPORT_FLAG "LINKER:--version-script=${HALFEXR_EXPORTS}")
endif()

# add_octave_mex(NAME SOURCE CORE [FOLDER]): NAME.mex from SOURCE, linked to
# the core libraries CORE, in FOLDER (the plug-ins' folder by default); it
# exports mexFunction and nothing else.
function(add_octave_mex name source core)
  set(folder ${HALFEXR_MEX_DIR})
  if(ARGC GREATER 3)
    set(folder ${ARGV3})
  endif()
  # Every entry reads its options with the one parser, in halfexr_host.
  add_library(${name} MODULE ${source})
  target_link_libraries(${name} PRIVATE ${core} halfexr_host octave_mex_headers -L${OCTAVE_LIBDIR} ${OCTAVE_LIBS})
  target_link_options(${name} PRIVATE ${OCTAVE_DL_LDFLAGS} "${HALFEXR_EXPORT_FLAG}")
  if(HALFEXR_SANITIZED)
    # The host was not built with the sanitizers: the plug-in takes their
    # runtime as a shared library, which the host gets preloaded.
    target_link_options(${name} PRIVATE -shared-libasan)
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".mex"
    LIBRARY_OUTPUT_DIRECTORY ${folder}
    LINK_DEPENDS ${HALFEXR_EXPORTS})
endfunction()
