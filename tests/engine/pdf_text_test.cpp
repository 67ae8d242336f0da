// The text forms the engine writes: formatted writes, numbers and strings.
#include "engine/pdf/number_writer.h"
#include "engine/pdf/pdf_strings.h"
#include "engine/pdf/windows_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Compares the exact text of formatted writes, numbers and strings with literals, so a change of a
// single character shows. The variadic wrapper here turns a plain argument list into the va_list
// that windowsFormatV takes, which lets the formatting tests read like printf calls. Numbers are
// driven by tables of value, decimal count and expected text; strings by short samples that
// include NUL and bytes above 127. The tests share no state.
std::string format(const char* f, ...) {
    va_list args;
    va_start(args, f);
    std::string s = korvi::windowsFormatV(f, args);
    va_end(args);
    return s;
}

TEST(WindowsFormat, ConversionsTheEngineUses) {
    EXPECT_EQ(format("%d 0 obj\r\n", 12), "12 0 obj\r\n");
    // Written as a subtraction because 2147483648 does not fit an int: the plain literal would
    // have a wider type than %d reads.
    EXPECT_EQ(format("%d", -2147483647 - 1), "-2147483648");
    EXPECT_EQ(format("%u", 4294967295u), "4294967295");
    EXPECT_EQ(format("%010d %05d n \n", 1234, 0), "0000001234 00000 n \n");
    // The width counts the sign: a minus and nine digits fill the ten places.
    EXPECT_EQ(format("%010d", -5), "-000000005");
    EXPECT_EQ(format("%02X%02X", 0x0A, 0xFF), "0AFF");
    EXPECT_EQ(format("%04X|%x|%X", 0xBEEF, 0xabc, 0xabc), "BEEF|abc|ABC");
    EXPECT_EQ(format("%s/%c/%%", "Type", 'Q'), "Type/Q/%");
    EXPECT_EQ(format("%%PDF-1.%d\r%%\342\343\317\323\r\n", 4), "%PDF-1.4\r%\342\343\317\323\r\n");
    EXPECT_EQ(format("[%5d][%-5d][%.3d]", 42, 42, 7), "[   42][42   ][007]");
    EXPECT_EQ(format("%ld %lu %lx", 1L, 2UL, 255UL), "1 2 ff");
    EXPECT_EQ(format("%s", static_cast<const char*>(nullptr)), "(null)");
}

TEST(WindowsFormat, OutputStopsAt1023Characters) {
    const std::string big(2000, 'x');
    EXPECT_EQ(format("%s", big.c_str()).size(), korvi::kFormatLimit);
    // Text in front of the overlong argument survives the cut.
    EXPECT_EQ(format("ab%s", big.c_str()).substr(0, 3), "abx");
}

struct RealCase {
    double value;
    int decimals;
    const char* text;
};

TEST(NumberWriter, TruncatesToTheDecimalCount) {
    // A value that truncates to nothing is a bare 0; others keep every decimal asked for, and a
    // count of 0 still leaves the point. With 5 decimals 1.234567 scales to 123456.7, drops to
    // 123456 and becomes 1.23456. 42949.67296 scales to 4294967296, one more than 32 unsigned bits
    // hold.
    const RealCase cases[] = {
        {612, 5, "612.00000"},
        {0.5, 5, "0.50000"},
        {1.234567, 5, "1.23456"},  // truncated, not rounded
        {0.000004, 5, "0"},
        {-0.000004, 5, "-0"},  // the sign is written before the value is looked at
        {0, 5, "0"},
        {-0.0, 5, "0"},
        {12.5, 3, "12.500"},
        {0.25, 2, "0.25"},
        {-0.001, 2, "-0"},
        {3, 2, "3.00"},
        {0.05, 2, "0.05"},
        {0.00001, 5, "0.00001"},
        {-1.5, 1, "-1.5"},
        {0.7, 1, "0.7"},  // scaled by 10: 7.0, not 6.99...
        {1, 0, "1."},
        {-2.5, -3, "-2."},  // a negative count counts as 0
        {792.000001 - 792, 5, "0"},
        {595.27559, 5, "595.27559"},  // scaled by 10^5 in one step: ten steps of 10 give ...58
        {841.88976, 5, "841.88976"},
        {0.29, 2, "0.28"},  // 0.29 is 0.28999... and 28.999... is truncated
        {1.5, 10, "1.5000000000"},
        // Where the short form of the writer hands over to the general one:
        // eight decimals, nine, and a scaled value at the edge of 32 bits.
        {0.5, 8, "0.50000000"},
        {1.5, 9, "1.500000000"},
        {4294967295, 0, "4294967295."},
        {-4294967295, 0, "-4294967295."},
        {4294967296, 0, "4294967296."},
        {42949.67296, 5, "42949.67296"},
        {123.4, 1, "123.4"},
        {-9.99, 1, "-9.9"},
    };
    for (const RealCase& c : cases) EXPECT_EQ(korvi::formatReal(c.value, c.decimals), c.text) << c.value;
}

// Values whose scaled form does not fit 32 bits keep their true digits.
TEST(NumberWriter, LargeValuesKeepTheirDigits) {
    // 21474.83648 scaled by 10^5 is 2147483648, one past the largest signed 32-bit integer; 1e20
    // exceeds 64 bits even before scaling.
    const RealCase cases[] = {
        {21474.83648, 5, "21474.83648"},
        {-21474.83648, 5, "-21474.83648"},
        {3e9, 0, "3000000000."},
        {123456789.123, 5, "123456789.12300"},
        {1e15, 5, "1000000000000000.00000"},
        {1e20, 5, "100000000000000000000.00000"},
        {0.1, 20, "0.10000000000000000555"},  // the exact binary value, truncated
    };
    for (const RealCase& c : cases) EXPECT_EQ(korvi::formatReal(c.value, c.decimals), c.text) << c.value;

    const std::string max = korvi::formatReal(DBL_MAX, 5);
    EXPECT_EQ(max.substr(0, 20), "17976931348623157081");
    // DBL_MAX is about 1.8e308, so 309 digits stand before the point; the point and five decimals
    // add 6.
    EXPECT_EQ(max.size(), 309u + 6u);
    EXPECT_EQ(max.substr(max.size() - 6), ".00000");
    const std::string big = korvi::formatReal(-1e300, 2);
    EXPECT_EQ(big.substr(0, 12), "-10000000000");
    EXPECT_EQ(big.size(), 1u + 301u + 3u);
}

TEST(NumberWriter, NotANumberAndInfinitiesAreZero) {
    // PDF has no notation for these values. Their sign goes too: minus infinity gives 0, not the
    // -0 of tiny negative numbers.
    for (double v : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(korvi::formatReal(v, 5), "0") << v;
}

TEST(PdfStrings, LiteralEscapes) {
    // The NUL is appended as a separate character because a string built from a C literal ends at
    // its first NUL.
    const std::string raw = std::string("a(b)c\\d\b\t\n\f\re") + '\0' + "\x7f\x80\xff";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw.data());
    EXPECT_EQ(korvi::escapeLiteralBytes(bytes, raw.size()),
              std::string("a\\(b\\)c\\\\d\\b\\t\\n\\f\\re") + '\0' + "\x7f\x80\xff");
}

TEST(PdfStrings, TextStringForms) {
    EXPECT_EQ(korvi::hexTextString(u"A(b"), "<FEFF004100280062>");
    EXPECT_EQ(korvi::hexTextString(u""), "<FEFF>");
    EXPECT_EQ(korvi::hexTextString(u"\u00e9\u20ac"), "<FEFF00E920AC>");
    // The length is explicit because the text holds a zero byte: two brackets, the two-byte mark
    // and two UTF-16 units, high byte first, make 8.
    EXPECT_EQ(korvi::literalTextStringBytes(u"A\u20ac"), std::string("(\xFE\xFF\x00\x41\x20\xAC)", 8));
}

}  // namespace
