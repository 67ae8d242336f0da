# Helpers shared by every deliverable's CMakeLists.

set(VELMO_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/def_file.cmake)
set(VELMO_CHECK_PE ${CMAKE_CURRENT_LIST_DIR}/../tests/win32/check_pe.py)
# The system's Python first: version-manager shims take seconds to start.
find_program(VELMO_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(VELMO_PYTHON3 python3 REQUIRED)

# Flags that keep the MinGW runtime (libgcc, libstdc++, winpthreads) inside
# our binaries: the installer registers only our own driver files.
set(VELMO_WIN32_STATIC_RUNTIME -static-libgcc -static-libstdc++ -static)

# velmo_windows_dll(target def_file): on win32 the DLL exports exactly the
# undecorated names of its .def file and carries no DLL outside Windows and
# our own. Its import library is rebuilt so that callers compiled with
# __stdcall (which refer to _Name@N) link against the undecorated exports.
function(velmo_windows_dll target def_file)
  if(WIN32)
    set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".dll")
    target_sources(${target} PRIVATE ${def_file})
    target_link_options(${target} PRIVATE ${VELMO_WIN32_STATIC_RUNTIME}
      -Wl,--enable-stdcall-fixup -Wl,--kill-at)
    # 64-bit code has one calling convention and no decorated names: the
    # linker's import library is right as it is.
    if(VELMO_BUILD STREQUAL "win64")
      return()
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:${target}> -DDEF=${def_file}
              -DIMPLIB=$<TARGET_LINKER_FILE:${target}> -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL}
              -P ${VELMO_CMAKE_DIR}/make_implib.cmake
      VERBATIM)
  endif()
endfunction()

# velmo_export_list(var target def_file...): the .def file `target` is linked
# and checked with, in `var`. On the host and win32 it is the one file given.
# The 64-bit set carries file names of its own (OUTPUT_NAME), so on win64 a
# .def is written into the build folder that names the target's file and
# exports the names of every file given, in their order: the same export
# table as the 32-bit counterparts, whose .def files stay the one list
# (velmopd.dll, the engine and the merge library in one, exports both).
function(velmo_export_list var target)
  if(NOT VELMO_BUILD STREQUAL "win64")
    list(GET ARGN 0 def_file)
    set(${var} ${def_file} PARENT_SCOPE)
    return()
  endif()
  get_target_property(file_name ${target} OUTPUT_NAME)
  if(NOT file_name)
    set(file_name ${target})
  endif()
  set(sources "")
  foreach(def_file IN LISTS ARGN)
    get_filename_component(def_name ${def_file} NAME)
    list(APPEND sources ${def_name})
  endforeach()
  list(JOIN sources " and " sources)
  set(text "; Written by CMake from ${sources}\nLIBRARY ${file_name}.dll\nEXPORTS\n")
  foreach(def_file IN LISTS ARGN)
    velmo_def_export_lines(${def_file} export_lines)
    foreach(line IN LISTS export_lines)
      string(APPEND text "    ${line}\n")
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def_file})
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${file_name}.def)
  # Written only when it changes, so that the DLL is not linked again for nothing.
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
  set(${var} ${out} PARENT_SCOPE)
endfunction()

# velmo_host_exports(target def_file): on the host the shared object exports
# the .def file's names and nothing else (the C++ library's template code
# included), so both targets export the same list.
function(velmo_host_exports target def_file)
  if(NOT VELMO_TARGET STREQUAL "host")
    return()
  endif()
  file(STRINGS ${def_file} def_lines)
  set(names "")
  foreach(line IN LISTS def_lines)
    string(STRIP "${line}" name)
    if(name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$" AND NOT name STREQUAL "EXPORTS")
      string(APPEND names "    ${name};\n")
    endif()
  endforeach()
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(WRITE ${map} "{\n  global:\n${names}  local: *;\n};\n")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def_file})
  target_link_options(${target} PRIVATE -Wl,--version-script=${map})
endfunction()

# velmo_windows_exe(target): same static linking for programs.
function(velmo_windows_exe target)
  if(WIN32)
    target_link_options(${target} PRIVATE ${VELMO_WIN32_STATIC_RUNTIME})
  endif()
endfunction()

# velmo_check_pe(target def_file): for the deliverables of both Windows builds,
# tests that the binary imports only Windows system DLLs and our engine
# (korvicore.dll, on win64 velmopd.dll) and, given a .def file (pass "" for a
# program), that its export table is exactly that list under the file's own name.
function(velmo_check_pe target def_file)
  if(NOT VELMO_BUILD MATCHES "^win(32|64)$")
    return()
  endif()
  # The tests are named for the file.
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  add_test(NAME ${name}.imports
    COMMAND ${VELMO_PYTHON3} ${VELMO_CHECK_PE} imports --objdump ${CMAKE_OBJDUMP}
            --own $<TARGET_FILE_NAME:korvicore> $<TARGET_FILE:${target}>)
  if(def_file)
    add_test(NAME ${name}.exports
      COMMAND ${VELMO_PYTHON3} ${VELMO_CHECK_PE} exports --objdump ${CMAKE_OBJDUMP} $<TARGET_FILE:${target}>
              ${def_file})
  endif()
endfunction()

# velmo_check_api(target header def_file): the functions the public header
# declares and the .def file's names are the same list; on the host, so are
# the shared library's dynamic symbols (nm -D).
function(velmo_check_api target header def_file)
  set(args api ${header} ${def_file})
  if(VELMO_TARGET STREQUAL "host")
    list(APPEND args --nm ${CMAKE_NM} --shared-lib $<TARGET_FILE:${target}>)
  endif()
  add_test(NAME ${target}.api_names COMMAND ${VELMO_PYTHON3} ${VELMO_CHECK_PE} ${args})
endfunction()

# velmo_add_wine_test(name command...): a win32-build test that runs our
# programs under Wine. Every such test of a build folder shares one prefix
# (WINEPREFIX) and one booted Wine session (the fixture wine_session of
# tests/win32), and runs alone. The command's script sources
# tests/win32/wine_env.sh (its path is in VELMO_WINE_ENV), calls wine_prepare
# and exits 77 to report itself skipped. These tests carry the label wine32 and
# run only with VELMO_WINE32=1 (bash scripts/test.sh --wine32).
set(VELMO_WINE_ENVIRONMENT
  "WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix;VELMO_WINE_ENV=${VELMO_CMAKE_DIR}/../tests/win32/wine_env.sh")
function(velmo_add_wine_test name)
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 RESOURCE_LOCK wineprefix
    FIXTURES_REQUIRED wine_session ENVIRONMENT "${VELMO_WINE_ENVIRONMENT}" LABELS wine32)
endfunction()

# velmo_fuzz_target(name SOURCES ... LIBS ... COMMAND ...): a libFuzzer target
# of the fuzz preset (clang, AddressSanitizer and UBSan) and the test of the
# same name that runs it for a bounded time by COMMAND, in the target's build
# folder; the test gives up after five minutes.
function(velmo_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;COMMAND" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_test(NAME ${name} COMMAND ${F_COMMAND} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()
