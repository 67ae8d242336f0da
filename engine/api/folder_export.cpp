// The folder chooser the settings pages load from the engine library.
#include "engine/api/korvicore.h"

#include "platform/folder_chooser.h"

namespace {
// The caller's buffer holds MAX_PATH characters.
constexpr std::size_t kPathCapacity = 260;
}  // namespace

extern "C" int32_t KORVIAPI OpenFolderEx(void* owner, KORVI_WCHAR* path) {
    if (!path) return 0;
    try {
        return platform::chooseFolder(owner, path, kPathCapacity) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
