// The body of an exported driver entry point runs inside this guard: no C++
// exception may reach the caller (the graphics engine, the spooler or an
// application), so memory exhaustion and any other exception become the
// entry's documented failure result with the last error set.
#pragma once

#include "platform/lasterror.h"

#include <new>

namespace velmo {

template <typename Result, typename Body>
Result guardEntry(Result failed, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } catch (...) {
        SetLastError(ERROR_GEN_FAILURE);
    }
    return failed;
}

// The same for an entry point without a result.
template <typename Body>
void guardEntryVoid(Body&& body) noexcept {
    guardEntry(0, [&] {
        body();
        return 0;
    });
}

}  // namespace velmo
