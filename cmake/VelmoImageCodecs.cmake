# The image codecs of the engine: libjpeg (6b API, libjpeg-turbo) and OpenJPEG.
# On the host Debian's packages; on Windows the static libraries that
# scripts/mingw_deps.sh cross-builds into VELMO_MINGW_DEPS, linked into
# korvicore.dll so that it needs no DLL outside Windows.
if(TARGET velmo::jpeg)
  return()
endif()

if(VELMO_TARGET STREQUAL "win32")
  # The MinGW toolchain file names the folder of the cross-built libraries.
  if(NOT VELMO_MINGW_DEPS)
    message(FATAL_ERROR "VELMO_MINGW_DEPS is not set: configure the Windows presets with their toolchain file")
  endif()
  set(_hints NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_path(VELMO_JPEG_INCLUDE jpeglib.h PATHS ${VELMO_MINGW_DEPS}/include ${_hints})
  find_library(VELMO_JPEG_LIB NAMES libjpeg.a PATHS ${VELMO_MINGW_DEPS}/lib ${_hints})
  find_path(VELMO_OPJ_INCLUDE openjpeg.h PATHS ${VELMO_MINGW_DEPS}/include
            PATH_SUFFIXES openjpeg-2.5 openjpeg-2.4 ${_hints})
  find_library(VELMO_OPJ_LIB NAMES libopenjp2.a PATHS ${VELMO_MINGW_DEPS}/lib ${_hints})
  set(_opj_defs OPJ_STATIC)
else()
  find_package(JPEG REQUIRED)
  set(VELMO_JPEG_INCLUDE ${JPEG_INCLUDE_DIRS})
  set(VELMO_JPEG_LIB ${JPEG_LIBRARIES})
  find_path(VELMO_OPJ_INCLUDE openjpeg.h PATH_SUFFIXES openjpeg-2.5 openjpeg-2.4)
  find_library(VELMO_OPJ_LIB NAMES openjp2)
  set(_opj_defs "")
endif()

foreach(v VELMO_JPEG_INCLUDE VELMO_JPEG_LIB VELMO_OPJ_INCLUDE VELMO_OPJ_LIB)
  if(NOT ${v})
    message(FATAL_ERROR "Image codecs not found (${v}). On win32 run scripts/mingw_deps.sh first.")
  endif()
endforeach()

add_library(velmo::jpeg INTERFACE IMPORTED GLOBAL)
set_target_properties(velmo::jpeg PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${VELMO_JPEG_INCLUDE}"
  INTERFACE_LINK_LIBRARIES "${VELMO_JPEG_LIB}")
add_library(velmo::openjp2 INTERFACE IMPORTED GLOBAL)
set_target_properties(velmo::openjp2 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${VELMO_OPJ_INCLUDE}"
  INTERFACE_LINK_LIBRARIES "${VELMO_OPJ_LIB}"
  INTERFACE_COMPILE_DEFINITIONS "${_opj_defs}")
