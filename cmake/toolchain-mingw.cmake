# Cross build for Windows with Debian's MinGW-w64. The including toolchain file
# sets VELMO_MINGW_TRIPLET (i686-w64-mingw32 or x86_64-w64-mingw32).
#
# Libraries cross-built for one triplet (scripts/mingw_deps.sh) are installed
# into VELMO_MINGW_DEPS, by default ~/.cache/velmopdf/mingw/<triplet>; it is
# searched after the toolchain's own folder, for headers, libraries and
# packages alike.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${VELMO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMO_MINGW_TRIPLET}-windres)

if(NOT VELMO_MINGW_DEPS)
  if(DEFINED ENV{VELMO_MINGW_DEPS})
    set(VELMO_MINGW_DEPS "$ENV{VELMO_MINGW_DEPS}")
  else()
    set(VELMO_MINGW_DEPS "$ENV{HOME}/.cache/velmopdf/mingw/${VELMO_MINGW_TRIPLET}")
  endif()
endif()
set(VELMO_MINGW_DEPS "${VELMO_MINGW_DEPS}" CACHE PATH "Libraries cross-built for ${VELMO_MINGW_TRIPLET}")

set(CMAKE_FIND_ROOT_PATH /usr/${VELMO_MINGW_TRIPLET} ${VELMO_MINGW_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Our DLLs may depend on no DLL outside Windows: find_package(ZLIB) takes the
# static archive, not the import library of zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
