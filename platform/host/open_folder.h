// A folder opened for listing, closed however its reader leaves (a listing
// that runs out of memory must not keep the folder's handle).
#pragma once

#include <dirent.h>

#include <memory>
#include <string>

namespace platform::detail {

struct FolderCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using OpenFolder = std::unique_ptr<DIR, FolderCloser>;

// The folder at `path`, or null when it cannot be opened.
inline OpenFolder openFolder(const std::string& path) { return OpenFolder(::opendir(path.c_str())); }

}  // namespace platform::detail
