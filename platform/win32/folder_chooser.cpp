/*
 * Shows the shell's folder browser and copies the chosen folder's path to the caller's buffer,
 * which is written only on success.
 */
#include "platform/folder_chooser.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>

namespace platform {

bool chooseFolder(void* owner, FolderChar* path, std::size_t capacity) {
    wchar_t displayName[MAX_PATH] = {};
    BROWSEINFOW browse{};
    browse.hwndOwner = static_cast<HWND>(owner);
    browse.pszDisplayName = displayName;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
    if (!chosen) return false;
    wchar_t folder[MAX_PATH] = {};
    const bool found = SHGetPathFromIDListW(chosen, folder) != FALSE;
    CoTaskMemFree(chosen);
    const std::size_t length = std::wcslen(folder);
    // The length leaves out the NUL, so a path of 100 characters needs a capacity of 101.
    if (!found || length >= capacity) return false;
    std::wmemcpy(path, folder, length + 1);
    return true;
}

}  // namespace platform
