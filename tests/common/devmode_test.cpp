/*
 * Checks the default settings record, the recognition of a record by its sizes, the paper table,
 * and the merging of a caller's device mode into a record. The defaults are looked at from several
 * sides: public fields by name, private fields by byte offset, and the string pool both as raw
 * bytes and through its typed readers. The merge cases each start from a fresh default record,
 * keep a copy of it, merge one prepared source and compare the two. The tests share no state, so
 * they can run in any order.
 */
#include "common/driver_devmode.h"
#include "common/paper_table.h"
#include "common/string_pool.h"
#include "pool_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using velmocommon::DriverDevmode;
using velmocommon::DriverSettings;
using velmocommon::IsDriverDevmode;
using velmocommon::MergeDevmode;
using velmocommon::PaperSize;
using velmocommon::PaperTable;
using velmocommon::PoolEntry;
using velmocommon::findPaperById;
using velmocommon::findPaperByName;
using velmocommon::isPoolPacked;
using velmocommon::kPoolEntryCount;
using velmocommon::kStringPoolSize;
using velmocommon::paperCount;
using velmocommon::poolAnsiString;
using velmocommon::poolList;
using velmocommon::poolString;

using namespace pooltest;

namespace {

// Copies up to the first zero or up to max characters, whichever comes first, so a field that
// fills its whole array without a terminator is not read past its end.
WString wide(const WCHAR* text, std::size_t max) {
    WString out;
    for (std::size_t i = 0; i < max && text[i]; ++i) out.push_back(text[i]);
    return out;
}

TEST(DefaultDevmode, PublicFields) {
    DriverDevmode dm = defaults();
    EXPECT_EQ(wide(dm.dm.dmDeviceName, 32), UTF16("VelmoPDF"));
    EXPECT_EQ(dm.dm.dmSpecVersion, 0x401);
    EXPECT_EQ(dm.dm.dmDriverVersion, 0x400);
    EXPECT_EQ(dm.dm.dmSize, 220);
    EXPECT_EQ(dm.dm.dmDriverExtra, 4332);
    // The bits are form name 0x10000, TrueType option 0x4000, colour 0x800, print quality 0x400,
    // source 0x200, scale 0x10, paper size 0x2 and orientation 0x1. Copies, duplex and collate
    // hold values as well, but are not marked here.
    EXPECT_EQ(dm.dm.dmFields, 0x14E13u);
    EXPECT_EQ(dm.dm.dmOrientation, 1);
    EXPECT_EQ(dm.dm.dmPaperSize, 9);
    // Length and width stay 0 and unmarked, since the paper number 9 already gives the size.
    EXPECT_EQ(dm.dm.dmPaperLength, 0);
    EXPECT_EQ(dm.dm.dmPaperWidth, 0);
    EXPECT_EQ(dm.dm.dmScale, 100);
    EXPECT_EQ(dm.dm.dmCopies, 1);
    EXPECT_EQ(dm.dm.dmDefaultSource, 15);
    EXPECT_EQ(dm.dm.dmPrintQuality, 600);
    EXPECT_EQ(dm.dm.dmColor, 2);
    EXPECT_EQ(dm.dm.dmDuplex, 1);
    EXPECT_EQ(dm.dm.dmTTOption, 3);
    EXPECT_EQ(dm.dm.dmCollate, 0);
    EXPECT_EQ(wide(dm.dm.dmFormName, 32), UTF16("Auto"));
    EXPECT_EQ(dm.dm.dmLogPixels, 0);
    EXPECT_EQ(dm.dm.dmPanningHeight, 0u);
    EXPECT_TRUE(IsDriverDevmode(&dm.dm));
}

// Every fixed private field, read at its byte offset in the whole block.
TEST(DefaultDevmode, PrivateFieldsAtTheirOffsets) {
    // The offset counts from the start of the private part, and the width is the number of bytes
    // to read there.
    struct Field {
        int offset;
        int width;
        std::int32_t value;
    };
    // These numbers fix the layout that stored records have on disk. Moving a field would make old
    // records read wrongly, even if all code that uses the names still compiled.
    const Field fields[] = {
        {0, 1, 1},     {4, 4, 63},    {8, 4, 1},      {12, 1, 3},  {16, 4, 300}, {20, 4, 450},  {24, 1, 2},
        {25, 1, 80},   {28, 1, 3},    {32, 4, 300},   {36, 4, 450}, {40, 1, 2},  {41, 1, 80},   {44, 1, 3},
        {48, 4, 1200}, {52, 4, 1800}, {56, 1, 2},     {60, 4, 0},  {64, 4, 1},   {68, 4, 1},    {72, 4, 100},
        {84, 1, 1},    {85, 1, 3},    {96, 4, 0},     {100, 1, 0}, {136, 4, 0},  {140, 1, 0},   {173, 1, 0},
        {174, 1, 0},   {176, 4, 0},   {180, 4, 1},    {184, 1, 0}, {196, 4, 0},
    };
    DriverDevmode dm = defaults();
    const std::uint8_t* block = reinterpret_cast<const std::uint8_t*>(&dm);
    for (const Field& f : fields) {
        // Cleared for each field because a field of one byte fills only the lowest byte of v on a
        // little-endian machine; the other three must be 0 for the comparison to hold.
        std::int32_t v = 0;
        // The private part follows the 220 public bytes directly, so private offset 24 is byte 244
        // of the block.
        std::memcpy(&v, block + 220 + f.offset, f.width);
        EXPECT_EQ(v, f.value) << "private offset " << f.offset;
    }
}

TEST(DefaultDevmode, PoolOffsetsAndContents) {
    DriverDevmode dm = defaults();
    const DriverSettings& s = dm.settings;
    // The entries lie end to end from offset 2. The empty list takes 4 bytes (2 to 6), the font
    // list 276 (to 282), the two profile names 18 and 26 (to 300 and 326), and ten empty strings 2
    // bytes each, which puts the last entry at 346.
    const std::uint32_t expected[kPoolEntryCount] = {2, 6, 282, 300, 326, 328, 330, 332,
                                                     334, 336, 338, 340, 342, 344, 346};
    for (int i = 0; i < kPoolEntryCount; ++i) EXPECT_EQ(offsetOf(s, i), expected[i]) << "entry " << i;

    // Two zero bytes at the front of the pool and the four of the empty embed list.
    EXPECT_EQ(poolBytesAt(s, 0, 6), Bytes(6, 0));
    // The twelve names have 125 characters; with a terminator each that is 137 units or 274 bytes,
    // and the list's own end adds 2. The sum of 276 is the distance from offset 6 to 282.
    Bytes noEmbed = list({UTF16("Arial"), UTF16("Arial Narrow"), UTF16("Arial Unicode MS"), UTF16("Century Gothic"), UTF16("Courier New"),
                          UTF16("Georgia"), UTF16("Impact"), UTF16("Lucida Console"), UTF16("Tahoma"), UTF16("Times New Roman"), UTF16("Trebuchet MS"),
                          UTF16("Verdana")});
    EXPECT_EQ(poolBytesAt(s, 6, noEmbed.size()), noEmbed);
    EXPECT_EQ(poolBytesAt(s, 282, 18), ansi("sRGB IEC61966-2.1"));
    EXPECT_EQ(poolBytesAt(s, 300, 26), ansi("U.S. Web Coated (SWOP) v2"));
    // Ten empty strings, the empty attachments list, and zeros to the end.
    EXPECT_EQ(poolBytesAt(s, 326, kStringPoolSize - 326), Bytes(kStringPoolSize - 326, 0));
    EXPECT_TRUE(isPoolPacked(s));
}

TEST(DefaultDevmode, TypedReadsOfTheDefaults) {
    DriverDevmode dm = defaults();
    // The same defaults, now through the typed readers: an empty list has to come back with no
    // items, not with one empty item.
    EXPECT_TRUE(poolList(dm.settings, PoolEntry::EmbedList).empty());
    std::vector<WString> noEmbed = poolList(dm.settings, PoolEntry::NoEmbedList);
    ASSERT_EQ(noEmbed.size(), 12u);
    EXPECT_EQ(noEmbed.front(), WString(UTF16("Arial")));
    EXPECT_EQ(noEmbed.back(), WString(UTF16("Verdana")));
    EXPECT_EQ(poolAnsiString(dm.settings, PoolEntry::CmykProfile), "U.S. Web Coated (SWOP) v2");
    EXPECT_EQ(poolString(dm.settings, PoolEntry::OutputFolder), WString());
}

TEST(IsDriverDevmode, NeedsBothSizes) {
    struct Case {
        WORD size;
        WORD extra;
        bool ours;
    };
    // Each refused case has one size wrong and the other right, so a check of only one of them
    // would fail here.
    for (Case c : {Case{220, 4332, true}, Case{220, 0, false}, Case{212, 4332, false}, Case{220, 4331, false}}) {
        DEVMODEW dm{};
        dm.dmSize = c.size;
        dm.dmDriverExtra = c.extra;
        EXPECT_EQ(IsDriverDevmode(&dm), c.ours) << c.size << "/" << c.extra;
    }
    EXPECT_FALSE(IsDriverDevmode(nullptr));
}

TEST(PaperTable, RowsAndLookups) {
    EXPECT_EQ(paperCount(), 42u);
    struct Row {
        int index;
        int id;
        const char* name;
        int width;
        int length;
    };
    // A row's index is not its paper number: A4 has number 9 and index 2. Width and length are in
    // tenths of a millimetre, and some rows, such as Ledger, are wider than long.
    for (Row r : {Row{0, 1, "Letter", 2159, 2794}, Row{2, 9, "A4", 2100, 2970}, Row{8, 4, "Ledger", 4318, 2794},
                  Row{34, 35, "EnvB6", 1760, 1250}, Row{38, 39, "FanfoldUS", 3778, 2794},
                  Row{40, 41, "FanfoldLGLGerman", 2159, 3302}, Row{41, 0, "User Define", 2100, 2970}}) {
        const PaperSize& p = PaperTable[r.index];
        EXPECT_EQ(p.id, r.id);
        EXPECT_STREQ(p.name, r.name);
        EXPECT_EQ(p.width, r.width);
        EXPECT_EQ(p.length, r.length);
    }
    // The row after the last counted one ends the table with an empty name, so it may be read
    // although paperCount() leaves it out.
    EXPECT_STREQ(PaperTable[42].name, "");
    EXPECT_EQ(findPaperById(9), &PaperTable[2]);
    // 256 is not in the table although a device mode may carry it, as the merge cases below do, so
    // a caller has to handle the null.
    EXPECT_EQ(findPaperById(256), nullptr);
    EXPECT_EQ(findPaperByName("Legal"), &PaperTable[1]);
    EXPECT_EQ(findPaperByName("legal"), nullptr);
}

// A caller's device mode: 220 public bytes and room for a private part.
struct SourceDevmode {
    DEVMODEW dm{};
    // Has to follow dm without a gap: MergeDevmode is handed a pointer to dm alone and finds the
    // private bytes in the memory behind it.
    std::uint8_t privatePart[4332] = {};
};

// prepare fills the source, and check sees the target as it was and as it became, so a case can
// also state what must not change.
struct MergeCase {
    const char* name;
    std::function<void(SourceDevmode&)> prepare;
    std::function<void(const DriverDevmode& before, const DriverDevmode& after)> check;
};

TEST(MergeDevmode, Cases) {
    auto privatePartKept = [](const DriverDevmode& before, const DriverDevmode& t) {
        EXPECT_EQ(std::memcmp(&before.settings, &t.settings, sizeof t.settings), 0);
    };
    const MergeCase cases[] = {
        {"user-defined size without dimensions becomes A4",
         [](SourceDevmode& s) {
             s.dm.dmFields = DM_PAPERSIZE;
             // The paper number 256 comes without a marked width or length. The merge has to fill
             // in 2100 by 2970 and mark both, while the number itself stays 256.
             s.dm.dmPaperSize = 256;
         },
         [](const DriverDevmode&, const DriverDevmode& t) {
             EXPECT_EQ(t.dm.dmPaperSize, 256);
             EXPECT_EQ(t.dm.dmPaperWidth, 2100);
             EXPECT_EQ(t.dm.dmPaperLength, 2970);
             EXPECT_EQ(t.dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), DWORD(DM_PAPERWIDTH | DM_PAPERLENGTH));
         }},
        {"user-defined size keeps given dimensions",
         [](SourceDevmode& s) {
             s.dm.dmFields = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
             s.dm.dmPaperSize = 256;
             s.dm.dmPaperWidth = 1000;
             s.dm.dmPaperLength = 1500;
         },
         [](const DriverDevmode&, const DriverDevmode& t) {
             EXPECT_EQ(t.dm.dmPaperWidth, 1000);
             EXPECT_EQ(t.dm.dmPaperLength, 1500);
         }},
        {"print quality -2 becomes 300",
         [](SourceDevmode& s) {
             s.dm.dmFields = DM_PRINTQUALITY;
             s.dm.dmPrintQuality = -2;
         },
         [](const DriverDevmode&, const DriverDevmode& t) { EXPECT_EQ(t.dm.dmPrintQuality, 300); }},
        {"print quality -4 becomes 1200",
         [](SourceDevmode& s) {
             s.dm.dmFields = DM_PRINTQUALITY;
             s.dm.dmPrintQuality = -4;
         },
         [](const DriverDevmode&, const DriverDevmode& t) { EXPECT_EQ(t.dm.dmPrintQuality, 1200); }},
        {"print quality 720 stays",
         [](SourceDevmode& s) {
             s.dm.dmFields = DM_PRINTQUALITY;
             // 720 is not among the resolutions that 'settings set' accepts, but a merge passes a
             // positive value on as it is; only negative ones are translated in the cases above.
             s.dm.dmPrintQuality = 720;
         },
         [](const DriverDevmode&, const DriverDevmode& t) { EXPECT_EQ(t.dm.dmPrintQuality, 720); }},
        {"unmarked fields are not taken and bits are only added",
         [](SourceDevmode& s) {
             s.dm.dmFields = DM_COLOR;
             s.dm.dmColor = 1;
             // The scale and orientation differ from the defaults but are not marked in dmFields,
             // so the target has to keep 100 and 1.
             s.dm.dmScale = 50;
             s.dm.dmOrientation = 2;
         },
         [](const DriverDevmode& before, const DriverDevmode& t) {
             EXPECT_EQ(t.dm.dmColor, 1);
             EXPECT_EQ(t.dm.dmScale, 100);
             EXPECT_EQ(t.dm.dmOrientation, 1);
             EXPECT_EQ(t.dm.dmFields, before.dm.dmFields | DM_COLOR);
         }},
        {"form name is cut to 31 characters and terminated",
         [](SourceDevmode& s) {
             s.dm.dmFields = DM_FORMNAME;
             // Fills all 32 characters and leaves no terminator. If the merge copied them as they
             // are, wide() would return 32 characters instead of 31.
             for (WCHAR& c : s.dm.dmFormName) c = 'F';
         },
         [](const DriverDevmode&, const DriverDevmode& t) {
             EXPECT_EQ(wide(t.dm.dmFormName, 32), WString(31, UTF16('F')));
         }},
        {"private part with a zero first byte is ignored",
         [](SourceDevmode& s) {
             s.dm.dmDriverExtra = 4332;
             // The first private byte tells whether the part was filled in. The 99 in a later
             // byte, where the default is 63, would show up if the part were copied all the same.
             s.privatePart[0] = 0;
             s.privatePart[4] = 99;
         },
         privatePartKept},
        {"initialized private part of ours is taken whole",
         [](SourceDevmode& s) {
             s.dm.dmDriverExtra = 4332;
             s.privatePart[0] = 1;
             s.privatePart[24] = 3;
             // The pool begins at private offset 236, so the last private byte, 4331, is the
             // pool's byte 4095. Finding it in the target shows that the copy reaches the very
             // end.
             s.privatePart[4331] = 0x5A;
         },
         [](const DriverDevmode&, const DriverDevmode& t) {
             EXPECT_EQ(t.settings.colorCompression, 3);
             EXPECT_EQ(t.settings.pageMargin, 0);
             EXPECT_EQ(t.settings.stringPool.bytes[4095], 0x5A);
         }},
        {"private part of another size is ignored",
         [](SourceDevmode& s) {
             // The first byte says initialised, so the size is the only reason to ignore this
             // part.
             s.dm.dmDriverExtra = 4000;
             s.privatePart[0] = 1;
         },
         privatePartKept},
        {"fields beyond a short source's dmSize are not read",
         [](SourceDevmode& s) {
             // 156 bytes end inside the form name. The scale at offset 84 is within them, while
             // the ICM method at 188 and the panning height at 216 are not, so their marks must
             // not be carried over either.
             s.dm.dmSize = 156;
             s.dm.dmFields = DM_SCALE | DM_ICMMETHOD | DM_PANNINGHEIGHT;
             s.dm.dmScale = 40;
             s.dm.dmICMMethod = 7;
             s.dm.dmPanningHeight = 9;
         },
         [](const DriverDevmode& before, const DriverDevmode& t) {
             EXPECT_EQ(t.dm.dmScale, 40);
             EXPECT_EQ(t.dm.dmICMMethod, 0u);
             EXPECT_EQ(t.dm.dmPanningHeight, 0u);
             EXPECT_EQ(t.dm.dmFields, before.dm.dmFields | DM_SCALE);
         }},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SourceDevmode source;
        // Set before prepare runs, so that a case can overrule it with a shorter size.
        source.dm.dmSize = 220;
        c.prepare(source);
        DriverDevmode before = defaults();
        DriverDevmode target = before;
        MergeDevmode(&source.dm, target);
        c.check(before, target);
        // The target keeps its own sizes even where the source claimed 156 or 4000; otherwise it
        // would no longer pass as a record of ours.
        EXPECT_EQ(target.dm.dmSize, 220);
        EXPECT_EQ(target.dm.dmDriverExtra, 4332);
    }
}

TEST(MergeDevmode, NullSourceChangesNothing) {
    DriverDevmode target = defaults();
    Bytes before = recordBytes(target);
    MergeDevmode(nullptr, target);
    EXPECT_EQ(recordBytes(target), before);
}

}  // namespace
