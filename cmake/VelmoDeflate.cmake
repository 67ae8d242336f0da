# libdeflate, the engine's Flate coder for streams held whole: Debian's
# package on the host; on Windows the static library that
# scripts/mingw_deps.sh cross-builds into VELMO_MINGW_DEPS, linked into
# korvicore.dll so that it needs no DLL outside Windows.
if(TARGET velmo::deflate)
  return()
endif()

if(VELMO_TARGET STREQUAL "win32")
  set(_hints PATHS ${VELMO_MINGW_DEPS} PATH_SUFFIXES include lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_path(VELMO_DEFLATE_INCLUDE libdeflate.h ${_hints})
  find_library(VELMO_DEFLATE_LIB NAMES libdeflate.a ${_hints})
else()
  find_path(VELMO_DEFLATE_INCLUDE libdeflate.h)
  find_library(VELMO_DEFLATE_LIB NAMES deflate)
endif()
if(NOT VELMO_DEFLATE_INCLUDE OR NOT VELMO_DEFLATE_LIB)
  message(FATAL_ERROR "libdeflate not found. Host: scripts/setup.sh installs libdeflate-dev; "
                      "Windows: run scripts/mingw_deps.sh first.")
endif()

add_library(velmo::deflate INTERFACE IMPORTED GLOBAL)
set_target_properties(velmo::deflate PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${VELMO_DEFLATE_INCLUDE}"
  INTERFACE_LINK_LIBRARIES "${VELMO_DEFLATE_LIB}")
