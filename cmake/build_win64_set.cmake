# Builds targets of the win64 build in its own build folder, configuring it
# with the win64 preset first when it has not been: the win32 build's setup
# package carries the 64-bit deliverable set too, and the win64 preset then
# finds them built rather than building them a second time.
#
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DTARGETS=a,b,... -P build_win64_set.cmake
foreach(var SOURCE_DIR BINARY_DIR TARGETS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build_win64_set: ${var} is not set")
  endif()
endforeach()

if(NOT EXISTS ${BINARY_DIR}/CMakeCache.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} --preset win64 -B ${BINARY_DIR} WORKING_DIRECTORY ${SOURCE_DIR}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "build_win64_set: configuring the win64 build in ${BINARY_DIR} failed")
  endif()
endif()
string(REPLACE "," ";" targets "${TARGETS}")
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target ${targets} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "build_win64_set: building ${TARGETS} in ${BINARY_DIR} failed")
endif()
