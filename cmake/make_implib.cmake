# Rewrites a DLL's import library so that C and C++ callers can link against
# its undecorated stdcall exports.
#
# The linker's own import library (from an undecorated .def and --kill-at)
# names the functions _Name, while a caller compiled with __stdcall refers to
# _Name@N. We find each .def name's decorated symbol in the DLL and let dlltool
# build a library whose symbols are _Name@N and whose imports are "Name".
#
# Run with cmake -P and: DLL, DEF, IMPLIB, NM, DLLTOOL.
foreach(var DLL DEF IMPLIB NM DLLTOOL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_implib: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND ${NM} --defined-only ${DLL} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_implib: ${NM} ${DLL} failed")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/def_file.cmake)
velmo_def_export_lines(${DEF} export_lines)
get_filename_component(dll_name ${DLL} NAME)
set(decorated "LIBRARY ${dll_name}\nEXPORTS\n")
foreach(line IN LISTS export_lines)
  string(REGEX REPLACE "[ \t=].*" "" name "${line}")
  string(REGEX REPLACE "@[0-9]+$" "" name "${name}")
  if(line MATCHES "[ \t]DATA([ \t]|$)")
    string(APPEND decorated "  ${name} DATA\n")
  elseif(symbols MATCHES "[ \t]_${name}(@[0-9]+)\n")
    string(APPEND decorated "  ${name}${CMAKE_MATCH_1}\n")
  else()
    # cdecl functions keep their plain name.
    string(APPEND decorated "  ${name}\n")
  endif()
endforeach()

set(decorated_def ${IMPLIB}.def)
file(WRITE ${decorated_def} "${decorated}")
execute_process(COMMAND ${DLLTOOL} --input-def ${decorated_def} --dllname ${dll_name} --output-lib ${IMPLIB} --kill-at
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_implib: ${DLLTOOL} failed for ${DLL}")
endif()
