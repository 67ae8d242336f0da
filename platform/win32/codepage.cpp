#include "platform/codepage.h"

namespace platform {

std::string toAnsi(WStringView text) {
    if (text.empty()) return std::string();
    int n = ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, "?", nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, "?", nullptr);
    return out;
}

}  // namespace platform

namespace platform {

std::string toCodePage(unsigned codePage, char16_t character, char defaultChar) {
    const wchar_t wide = static_cast<wchar_t>(character);
    const char fallback[2] = {defaultChar, 0};
    char out[4];
    BOOL usedDefault = FALSE;
    const UINT page = codePage == 0 ? CP_ACP : codePage;
    const int n = ::WideCharToMultiByte(page, 0, &wide, 1, out, sizeof out, fallback, &usedDefault);
    if (n <= 0 || n > 2) return std::string(1, defaultChar);
    return std::string(out, n);
}

char16_t fromCodePage(unsigned codePage, unsigned code) {
    if (code > 0xFFFF) return 0;
    char bytes[2];
    int n = 0;
    if (code > 0xFF) bytes[n++] = static_cast<char>(code >> 8);
    bytes[n++] = static_cast<char>(code & 0xFF);
    wchar_t wide[2];
    const UINT page = codePage == 0 ? CP_ACP : codePage;
    const int got = ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes, n, wide, 2);
    return got == 1 ? static_cast<char16_t>(wide[0]) : 0;
}

}  // namespace platform
