// Memory blocks that a caller of the library frees itself: GlobalAlloc and
// GlobalFree on win32, calloc and free on the host.
#pragma once

#include <cstddef>

#ifdef _WIN32
#include "platform/wintypes.h"
#else
#include <cstdlib>
#endif

namespace platform {

// Zero-filled; null when memory is exhausted.
inline void* allocateGlobal(std::size_t bytes) {
#ifdef _WIN32
    return ::GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes);
#else
    return std::calloc(1, bytes);
#endif
}

inline void freeGlobal(void* block) {
#ifdef _WIN32
    if (block) ::GlobalFree(block);
#else
    std::free(block);
#endif
}

}  // namespace platform
