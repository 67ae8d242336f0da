/*
 * Fetches the Windows account name and converts text in the system's ANSI code page to UTF-16; a
 * failure gives an empty string.
 */
#include "platform/user.h"

namespace platform {

WString currentUserName() {
    WCHAR name[257] = {};  // the longest user name and its NUL
    DWORD size = 257;
    if (!::GetUserNameW(name, &size)) return {};
    WString wide(name);
    if (wide.size() > 64) wide.resize(64);
    return wide;
}

WString pathFromSystemText(std::string_view text) {
    if (text.empty()) return {};
    // With an explicit length the count includes no NUL, so it is exactly the string's size.
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return {};
    WString out(static_cast<std::size_t>(n), 0);
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

}  // namespace platform
