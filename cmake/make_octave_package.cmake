# Assembles the Octave package: a folder halfexr/ with DESCRIPTION, COPYING,
# INDEX, the help files and the image format registration (as they lie in
# formats/, with PKG_ADD and PKG_DEL) in inst/, every source that
# sources.txt lists and the headers beside them flat in src/ with
# sources.txt and the Makefile that builds from it with mkoctfile, and
# post_install.m; then packs it as OUTPUT (.tar.gz).
# Called with -DSOURCE=... -DSTAGE=... -DOUTPUT=... -DVERSION=...
set(HALFEXR_SOURCE_DIR ${SOURCE})
include(${CMAKE_CURRENT_LIST_DIR}/sources.cmake)
file(REMOVE_RECURSE ${STAGE})
set(root ${STAGE}/halfexr)
file(MAKE_DIRECTORY ${root}/inst ${root}/src)
set(PROJECT_VERSION ${VERSION})
configure_file(${SOURCE}/package/DESCRIPTION.in ${root}/DESCRIPTION @ONLY)
file(COPY ${SOURCE}/COPYING ${SOURCE}/package/INDEX ${SOURCE}/package/post_install.m DESTINATION ${root})
file(COPY ${HALFEXR_SOURCES_help} DESTINATION ${root}/inst)
# imread, imwrite and imfinfo on .exr: PKG_ADD registers the format when pkg
# load puts inst/ on the path, PKG_DEL takes it out before pkg unload takes
# inst/ off it.
foreach(file IN LISTS HALFEXR_SOURCES_image_formats)
  file(RELATIVE_PATH name ${SOURCE}/formats ${file})
  get_filename_component(folder ${root}/inst/${name} DIRECTORY)
  file(COPY ${file} DESTINATION ${folder})
endforeach()
file(COPY ${SOURCE}/package/PKG_ADD ${SOURCE}/package/PKG_DEL DESTINATION ${root}/inst)
set(sources "")
set(headers "")
foreach(plugin IN LISTS HALFEXR_SOURCES_plugins)
  halfexr_files(files ${plugin})
  foreach(file IN LISTS files)
    get_filename_component(folder ${file} DIRECTORY)
    list(APPEND sources ${file})
    list(APPEND headers ${folder}/*.h)
  endforeach()
endforeach()
list(REMOVE_DUPLICATES headers)
file(GLOB headers ${headers})
file(COPY ${sources} ${headers} ${SOURCE}/sources.txt ${SOURCE}/package/Makefile ${SOURCE}/cmake/mex_exports.map
     ${SOURCE}/cmake/mex_exports.txt DESTINATION ${root}/src)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${OUTPUT} halfexr WORKING_DIRECTORY ${STAGE}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "packing ${OUTPUT} failed")
endif()
message(STATUS "Octave package: ${OUTPUT}")
