# Assembles the Octave package: a folder halfexr/ with DESCRIPTION, COPYING,
# INDEX, the help files in inst/, every source flat in src/ with a Makefile
# for mkoctfile, and post_install.m; then packs it as OUTPUT (.tar.gz).
# Called with -DSOURCE=... -DSTAGE=... -DOUTPUT=... -DVERSION=...
file(REMOVE_RECURSE ${STAGE})
set(root ${STAGE}/halfexr)
file(MAKE_DIRECTORY ${root}/inst ${root}/src)
set(PROJECT_VERSION ${VERSION})
configure_file(${SOURCE}/package/DESCRIPTION.in ${root}/DESCRIPTION @ONLY)
file(COPY ${SOURCE}/COPYING ${SOURCE}/package/INDEX ${SOURCE}/package/post_install.m DESTINATION ${root})
file(COPY ${SOURCE}/save/halfsave.m ${SOURCE}/load/halfload.m ${SOURCE}/info/halfinfo.m DESTINATION ${root}/inst)
file(GLOB sources ${SOURCE}/image/*.cpp ${SOURCE}/image/*.h ${SOURCE}/save/*.cpp ${SOURCE}/save/*.h
     ${SOURCE}/load/*.cpp ${SOURCE}/load/*.h ${SOURCE}/info/*.cpp ${SOURCE}/info/*.h
     ${SOURCE}/host/*.cpp ${SOURCE}/host/*.h ${SOURCE}/common/*.cpp ${SOURCE}/common/*.h)
file(COPY ${sources} ${SOURCE}/package/Makefile ${SOURCE}/cmake/mex_exports.map ${SOURCE}/cmake/mex_exports.txt DESTINATION ${root}/src)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${OUTPUT} halfexr WORKING_DIRECTORY ${STAGE}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "packing ${OUTPUT} failed")
endif()
message(STATUS "Octave package: ${OUTPUT}")
