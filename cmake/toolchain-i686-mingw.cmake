# The 32-bit Windows deliverables.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VELMO_MINGW_TRIPLET i686-w64-mingw32)
# IEEE double arithmetic, as on the other builds: the x87 unit's extended
# precision truncates numbers otherwise (0.7 written with one decimal as
# "0.6"), so the 32-bit files would differ from every tested one. Every
# processor Windows 8 and later run on has SSE2. Windows keeps a 32-bit
# stack aligned to 4 bytes only: code that needs more realigns it.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
