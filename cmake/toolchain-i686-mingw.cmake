# The 32-bit Windows deliverables.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VELMO_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
