#include "platform/codepage.h"

namespace platform {

namespace {

bool isPairAt(WStringView text, std::size_t i) {
    return text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
           text[i + 1] < 0xE000;
}

// A run without surrogate pairs. No best fit: a character without an exact
// mapping becomes "?", not a look-alike.
void appendRun(WStringView run, std::string& out) {
    if (run.empty()) return;
    const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, run.data(), static_cast<int>(run.size()),
                                        nullptr, 0, "?", nullptr);
    if (n <= 0) {
        out.append(run.size(), '?');
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n));
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, run.data(), static_cast<int>(run.size()), out.data() + at, n,
                          "?", nullptr);
}

}  // namespace

std::string toAnsi(WStringView text) {
    // A surrogate pair is one character, which no ANSI code page maps: one "?"
    // (the conversion itself would give one per half).
    std::string out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isPairAt(text, i)) continue;
        appendRun(text.substr(start, i - start), out);
        out.push_back('?');
        start = ++i + 1;
    }
    appendRun(text.substr(start), out);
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
