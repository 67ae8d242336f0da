/*
 * Decodes ANSI bytes to UTF-16, trying each byte alone before pairing it with the next.
 */
#include "platform/codepage.h"

namespace platform {

WString fromAnsi(std::string_view bytes) {
    WString out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned b = static_cast<unsigned char>(bytes[i]);
        char16_t c = fromCodePage(0, b);
        if (c == 0 && i + 1 < bytes.size()) {
            c = fromCodePage(0, b << 8 | static_cast<unsigned char>(bytes[i + 1]));
            if (c != 0) ++i;
        }
        // After a failed pair only the first byte is consumed.
        out.push_back(c != 0 ? static_cast<WCHAR>(c) : WCHAR('?'));
    }
    return out;
}

}  // namespace platform
