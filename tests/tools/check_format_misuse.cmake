# Builds the format_misuse_<case> targets of tests/CMakeLists.txt one after
# another in the build folder BUILD: "none" must build, and every case in
# MISUSES must fail on the compiler's format warning.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target format_misuse_none
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(failed)
  message(FATAL_ERROR "format_misuse.cpp without a misuse does not build:\n${out}")
endif()
foreach(misuse IN LISTS MISUSES)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target format_misuse_${misuse}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT failed)
    message(FATAL_ERROR "${misuse}: a call that does not match its pattern built; has it lost its HALFEXR_PRINTF mark?")
  elseif(NOT out MATCHES "Wformat|Werror=format")
    message(FATAL_ERROR "${misuse}: the build failed, but not on the format:\n${out}")
  endif()
  message(STATUS "${misuse}: refused on the format")
endforeach()
