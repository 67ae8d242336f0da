// A search of a folder's names, closed however its reader leaves (a listing
// that runs out of memory must not keep the search handle).
#pragma once

#include "platform/wintypes.h"

#include <memory>
#include <type_traits>

namespace platform::detail {

struct SearchCloser {
    void operator()(HANDLE search) const { ::FindClose(search); }
};
using FolderSearch = std::unique_ptr<std::remove_pointer_t<HANDLE>, SearchCloser>;

// The search of the names `pattern` matches, its first in `found`; null when none.
inline FolderSearch findFirst(const WString& pattern, WIN32_FIND_DATAW& found) {
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    return FolderSearch(search == INVALID_HANDLE_VALUE ? nullptr : search);
}

}  // namespace platform::detail
