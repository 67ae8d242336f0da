// The font seam: the same fonts (Debian packages of scripts/setup.sh) give
// the same tables, metrics and widths through the host's services
// (fontconfig, FreeType and our rendering of Windows' rules) and through GDI
// (under wine64), so the engine writes the same font objects on both.
#include "platform/fonts.h"
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::FontSpec;
using platform::SystemFont;

FontSpec specFor(const char16_t* face, LONG weight = 400, bool italic = false) {
    FontSpec s;
    s.weight = weight;
    s.italic = italic;
    for (const char16_t* c = face; *c; ++c) s.faceName += static_cast<WCHAR>(*c);
    return s;
}

constexpr std::uint32_t kHead = 0x68656164;  // 'head'

// Where the rounded ascent and descent (936.5 and 235.8) add up to more than
// the rounded cell height (1172.4), the host keeps the cell the sum of the
// two, as TEXTMETRIC's height is, while Wine scales the unrounded leading.
#ifdef _WIN32
constexpr int kWqyInternalLeading = 172;
#else
constexpr int kWqyInternalLeading = 173;
#endif

TEST(SystemFont, TablesMetricsAndWidthsAtOneThousandUnitsPerEm) {
    struct Case {
        const char* what;
        FontSpec spec;
        const char* file;  // the Debian font file it is
        // ascent, descent, internal and external leading, average and maximum width
        int metrics[6];
        int italicAngle;  // tenths of a degree
        int widthOfA, widthOfEAcute;
    } cases[] = {
        {"Liberation Sans", specFor(u"Liberation Sans"), "liberation2/LiberationSans-Regular.ttf",
         {905, 212, 117, 33, 580, 1846}, 0, 667, 556},
        {"Liberation Serif bold italic", specFor(u"Liberation Serif", 700, true),
         "liberation2/LiberationSerif-BoldItalic.ttf", {891, 216, 107, 42, 557, 1852}, -163, 667, 444},
        {"DejaVu Sans", specFor(u"DejaVu Sans"), "dejavu/DejaVuSans.ttf", {928, 236, 164, 0, 507, 2814}, 0, 684, 615},
        // One face of a collection: the whole collection is its data.
        {"WenQuanYi Micro Hei", specFor(u"WenQuanYi Micro Hei"), "wqy/wqy-microhei.ttc",
         {937, 236, kWqyInternalLeading, 0, 697, 1727}, 0, 608, 535},
        {"Noto Sans CJK JP, CFF outlines", specFor(u"Noto Sans CJK JP"), "../opentype/noto/NotoSansCJK-Regular.ttc",
         {1160, 288, 448, 0, 979, 3930}, 0, 608, 554},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto font = SystemFont::create(c.spec);
        ASSERT_NE(font, nullptr);
        const auto whole = font->data(0);
        ASSERT_TRUE(whole.has_value());
        const std::string file =
            testsupport::readFile(testsupport::systemFile(std::string("/usr/share/fonts/truetype/") + c.file));
        EXPECT_TRUE(std::string(whole->begin(), whole->end()) == file) << "not the font file " << c.file;
        const auto head = font->data(kHead);
        ASSERT_TRUE(head.has_value());
        EXPECT_EQ(head->size(), 54u);
        EXPECT_FALSE(font->data(0x7A7A7A7A).has_value()) << "a table the font lacks";

        const auto m = font->metrics();
        ASSERT_TRUE(m.has_value());
        const int got[6] = {m->ascent, m->descent, m->internalLeading, m->externalLeading, m->averageWidth,
                            m->maximumWidth};
        for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], c.metrics[k]) << "metric " << k;
#ifndef _WIN32
        // Wine's GDI leaves the italic angle 0; Windows reads it from 'post'.
        EXPECT_EQ(m->italicAngle, c.italicAngle);
#endif
        EXPECT_EQ(font->charWidth(u'A'), c.widthOfA);
        EXPECT_EQ(font->codeWidth(1252, 0xE9), c.widthOfEAcute);
    }
}

}  // namespace
