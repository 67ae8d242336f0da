/*
 * Maps a Windows character set number to the code page, encoding name and CID ordering of a font,
 * and escapes font names for PDF syntax. The functions are pure and keep no state, and unlisted
 * character sets fall to a default in each table.
 */
#include "engine/text/font_names.h"

#include <cstdio>

namespace korvi {

std::uint32_t codePageOf(std::uint8_t charSet) {
    switch (charSet) {
        case 1: return 0;  // the system's ANSI code page
        case 128: return 932;
        case 129: case 130: return 949;
        case 134: return 936;
        case 136: return 950;
        case 161: return 1253;
        case 162: return 1254;
        case 177: return 1255;
        case 178: return 1256;
        case 186: return 1257;
        case 222: return 874;
        case 238: return 1250;
        default: return 0;
    }
}

bool isTwoByteCodePage(std::uint32_t codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

std::string encodingName(std::uint8_t charSet, bool vertical, bool needsUnicode, bool embed) {
    std::string name;
    switch (charSet) {
        case 128: name = "90msp-RKSJ-"; break;
        case 129: name = "KSCms-UHC-"; break;
        case 134: name = "GBK-EUC-"; break;
        case 136: name = "ETenms-B5-"; break;
        default: name = "WinAnsiEncoding"; break;
    }
    // Noted before the name is replaced: embedding alone moves CMap names to Identity, while an
    // embedded WinAnsiEncoding font keeps its name.
    const bool predefined = name != "WinAnsiEncoding";
    if (needsUnicode || (embed && predefined)) name = "Identity-";
    // A trailing "-" marks a name that still needs its writing direction: set 128, vertical and
    // not embedded, gives "90msp-RKSJ-V".
    if (name.back() == '-') name += vertical ? 'V' : 'H';
    return name;
}

std::string_view orderingOf(std::uint8_t charSet) {
    switch (charSet) {
        case 128: return "(Japan1)";
        case 129: return "(Korea1)";
        case 136: return "(CNS1)";
        default: return "(GB1)";
    }
}

std::string pdfNameOf(std::string_view fontName) {
    std::string out;
    for (char ch : fontName) {
        // As unsigned, bytes from 0x80 up compare above 0x7E and print as two hex digits.
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            out += '_';
        } else if (c < 0x21 || c > 0x7E || c == '#' || c == '/' || c == '(' || c == ')' || c == '<' || c == '>' ||
                   c == '[' || c == ']' || c == '{' || c == '}' || c == '%') {
            char hex[4];
            // "A(B" becomes "A#28B".
            std::snprintf(hex, sizeof hex, "#%02X", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace korvi
