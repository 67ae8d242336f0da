/*
 * Returns false from every call, leaving the caller's buffer unwritten.
 */
#include "platform/folder_chooser.h"

namespace platform {

bool chooseFolder(void*, FolderChar*, std::size_t) { return false; }

}  // namespace platform
