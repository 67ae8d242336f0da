// The property pages' logic without a window: what the controls show for a
// record, the enabling rules, the moves of the font page, and what Apply
// stores or refuses.
#include "common/string_pool.h"
#include "tests/common/pool_fixture.h"
#include "uidriver/pages/color_page.h"
#include "uidriver/pages/font_page.h"
#include "uidriver/pages/general_page.h"
#include "uidriver/pages/image_page.h"
#include "uidriver/pages/output_page.h"
#include "uidriver/pages/page_text.h"
#include "uidriver/pages/security_page.h"
#include "uidriver/pages/sheet_record.h"
#include "uidriver/res/resource_ids.h"

#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using velmocommon::DriverDevmode;
using velmocommon::IsDriverDevmode;
using velmocommon::PoolEntry;
using velmocommon::isPoolPacked;
using velmocommon::poolAnsiString;
using velmocommon::poolList;
using velmocommon::poolString;
using velmocommon::setPoolList;

namespace {

using namespace korvipdu::pages;
using pooltest::defaults;

// Meant for ASCII literals; the tests that need other characters build a WString from code units.
WString w(const char* ascii) { return widen(ascii); }
std::string narrow(const WString& text) { return std::string(text.begin(), text.end()); }

// Lengths are held in tenths of a millimetre. Showing gives one decimal and no leading zero, so 5
// becomes ".5". Reading drops further decimals ("21.05" gives 210), skips letters ("2a1b0" gives
// 2100) and stops at the largest 32-bit value instead of wrapping. With several points the last
// one counts: "1.2.3" is 12 and 3 tenths, hence 123.
TEST(PageText, TenthsShownAndRead) {
    const struct {
        std::int32_t tenths;
        const char* text;
    } shown[] = {{2100, "210.0"}, {63, "6.3"}, {5, ".5"}, {0, ".0"}, {29700, "2970.0"}};
    for (const auto& c : shown) EXPECT_EQ(narrow(tenthsText(c.tenths)), c.text) << c.tenths;

    const struct {
        const char* text;
        std::int32_t tenths;
    } read[] = {{"210", 2100}, {"21.05", 210}, {"210.0", 2100}, {"6.3", 63}, {".5", 5}, {"", 0},
                {"abc", 0},    {"2a1b0", 2100}, {"1.2.3", 123}, {"99999999999", 2147483647}, {"1.", 10}};
    for (const auto& c : read) EXPECT_EQ(tenthsFromText(w(c.text)), c.tenths) << c.text;
}

// Covers the three states of the paper choice: a listed paper, the custom size, and a paper the
// list does not know, where neither radio button is set.
TEST(GeneralPage, InitShowsPaperSizeOrCustomSize) {
    DriverDevmode a4 = defaults();  // DM_PAPERSIZE, paper 9
    GeneralControls c = generalInit(a4);
    EXPECT_TRUE(c.paperSize);
    EXPECT_FALSE(c.customSize);
    EXPECT_EQ(c.paperIndex, 2);
    EXPECT_STREQ(paperListRows()[c.paperIndex]->name, "A4");
    EXPECT_EQ(narrow(c.width), "210.0");
    EXPECT_EQ(narrow(c.length), "297.0");
    EXPECT_EQ(narrow(c.margin), "6.3");
    EXPECT_TRUE(generalEnabling(c).paperList);
    EXPECT_FALSE(generalEnabling(c).sizeEdits);

    DriverDevmode custom = defaults();
    // Paper 256 is the user-defined size. The record holds no width or length yet, so the edits
    // show plain "210" and "297" rather than the one-decimal form used for stored sizes.
    custom.dm.dmPaperSize = 256;
    c = generalInit(custom);
    EXPECT_TRUE(c.customSize);
    EXPECT_FALSE(c.paperSize);
    EXPECT_EQ(narrow(c.width), "210");
    EXPECT_EQ(narrow(c.length), "297");
    EXPECT_STREQ(paperListRows()[c.paperIndex]->name, "A4");
    EXPECT_FALSE(generalEnabling(c).paperList);
    EXPECT_TRUE(generalEnabling(c).sizeEdits);

    // Once the record has a size it replaces the fallback: 1505 tenths is shown as "150.5".
    custom.dm.dmPaperWidth = 1000;
    custom.dm.dmPaperLength = 1505;
    c = generalInit(custom);
    EXPECT_EQ(narrow(c.width), "100.0");
    EXPECT_EQ(narrow(c.length), "150.5");

    DriverDevmode unknown = defaults();
    // Not in the list, so the index is -1 and the edits stay empty instead of suggesting some
    // other paper.
    unknown.dm.dmPaperSize = 1000;
    c = generalInit(unknown);
    EXPECT_FALSE(c.paperSize);
    EXPECT_FALSE(c.customSize);
    EXPECT_EQ(c.paperIndex, -1);
    EXPECT_TRUE(c.width.empty() && c.length.empty() && c.margin.empty());
}

// Pins the row count and both ends, because the controls store positions in this list: a row added
// or moved shifts what an index means.
TEST(GeneralPage, PaperListHoldsEveryRowButUserDefined) {
    ASSERT_EQ(paperListRows().size(), 41u);
    EXPECT_STREQ(paperListRows().front()->name, "Letter");
    EXPECT_STREQ(paperListRows().back()->name, "FanfoldLGLGerman");
}

// The five rows stand for 150, 300, 600, 1200 and 2400 dpi. A positive quality goes to the first
// row that is not below it, so 151 gives row 1 and 720 gives row 3, and anything above 2400 stays
// at row 4. The symbolic values -1 to -4 map to rows 0 to 3. Zero, an unknown negative or a
// missing field flag gives row 3.
TEST(GeneralPage, ResolutionShownForPrintQuality) {
    const struct {
        bool field;
        short quality;
        int index;
    } cases[] = {{false, 150, 3}, {true, -1, 0}, {true, -2, 1}, {true, -3, 2}, {true, -4, 3}, {true, 0, 3},
                 {true, -7, 3},   {true, 150, 0}, {true, 151, 1}, {true, 600, 2}, {true, 720, 3}, {true, 1200, 3},
                 {true, 2400, 4}, {true, 9600, 4}};
    for (const auto& c : cases) {
        DriverDevmode dm = defaults();
        // With the flag cleared the value must be ignored: 150 would otherwise select row 0, not
        // 3.
        if (!c.field) dm.dm.dmFields &= ~DM_PRINTQUALITY;
        dm.dm.dmPrintQuality = c.quality;
        EXPECT_EQ(resolutionIndex(dm.dm), c.index) << c.quality;
    }
    // The sixth entry asks for index 5, past the last row, and expects the 1200 fallback.
    const short stored[] = {150, 300, 600, 1200, 2400, 1200};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(qualityForIndex(i), stored[i]);
}

// The scale is held between 1 and 100. An empty edit reads as zero and so becomes 1.
TEST(GeneralPage, ScaleForcedIntoRange) {
    const struct {
        const char* typed;
        const char* shown;
        short stored;
    } cases[] = {{"0", "1", 1}, {"250", "100", 100}, {"", "1", 1}, {"75", "75", 75}, {"100", "100", 100}};
    for (const auto& c : cases) {
        EXPECT_EQ(narrow(clampedScaleText(w(c.typed))), c.shown) << c.typed;
        // Apply clamps too: the edit may still hold what was typed.
        DriverDevmode dm = defaults();
        GeneralControls g = generalInit(dm);
        g.scale = w(c.typed);
        ASSERT_TRUE(generalApply(g, dm).ok());
        EXPECT_EQ(dm.dm.dmScale, c.stored) << c.typed;
    }
}

TEST(GeneralPage, ApplyStoresTheControls) {
    DriverDevmode dm = defaults();
    GeneralControls c = generalInit(dm);
    c.paperIndex = 0;  // Letter
    c.landscape = true;
    c.resolution = 4;
    c.openAfterCreate = false;
    // Plants leftover size flags. Applying a listed paper must clear them, since in a device mode
    // a marked width and length override the paper number.
    dm.dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    ASSERT_TRUE(generalApply(c, dm).ok());
    EXPECT_EQ(dm.dm.dmPaperSize, 1);
    EXPECT_EQ(dm.dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), 0u);
    EXPECT_EQ(dm.dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(dm.dm.dmPrintQuality, 2400);
    EXPECT_EQ(dm.settings.openAfterCreate, 0);

    // Starts from the record just applied, so the custom size is stored while landscape is still
    // on.
    c = generalInit(dm);
    c.paperSize = false;
    c.customSize = true;
    c.width = w("100.5");
    c.length = w("150");
    c.margin = w("10");
    ASSERT_TRUE(generalApply(c, dm).ok());
    EXPECT_EQ(dm.dm.dmPaperSize, 256);
    // Landscape swaps the preview, not the stored size.
    EXPECT_EQ(dm.dm.dmPaperWidth, 1005);
    EXPECT_EQ(dm.dm.dmPaperLength, 1500);
    EXPECT_EQ(dm.settings.pageMargin, 100);
    EXPECT_EQ(dm.dm.dmFields & (DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH),
              DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH);
}

// A refusal of 0 means the record was accepted. Sizes are compared in tenths: width "4000" becomes
// 40000, too large for the 16-bit field. For a width of 1000, a margin of 500 leaves nothing to
// print on, while 499 leaves 2 tenths and passes.
TEST(GeneralPage, ApplyRefusesAPaperThatCannotBe) {
    const struct {
        const char* name;
        const char *width, *length, *margin;
        std::uint32_t refusal;
    } cases[] = {
        {"empty edits", "", "", "", IDS_REFUSE_PAPER_SIZE},
        {"zero width", "0", "297", "5", IDS_REFUSE_PAPER_SIZE},
        {"beyond 16 bits", "4000", "297", "5", IDS_REFUSE_PAPER_SIZE},
        {"margin half the width", "100", "297", "50", IDS_REFUSE_MARGIN},
        {"margin above half", "100", "297", "60", IDS_REFUSE_MARGIN},
        {"margin just under half", "100", "297", "49.9", 0},
    };
    for (const auto& c : cases) {
        DriverDevmode dm = defaults();
        const DriverDevmode before = dm;
        GeneralControls g = generalInit(dm);
        g.paperSize = false;
        g.customSize = true;
        g.width = w(c.width);
        g.length = w(c.length);
        g.margin = w(c.margin);
        // A valid change next to the bad one: if Apply stored the scale before checking the paper,
        // the byte comparison below would show it.
        g.scale = w("50");
        EXPECT_EQ(generalApply(g, dm).refusal, c.refusal) << c.name;
        if (c.refusal) {
            EXPECT_EQ(std::memcmp(&dm, &before, sizeof dm), 0) << c.name << ": record changed";
        }
    }

    // "Paper Size:" with nothing chosen in the list.
    DriverDevmode dm = defaults();
    GeneralControls g = generalInit(dm);
    // The paper-size choice is still on, so this is a choice without a row and is refused, unlike
    // an unknown paper where both choices are off.
    g.paperIndex = -1;
    EXPECT_EQ(generalApply(g, dm).refusal, static_cast<std::uint32_t>(IDS_REFUSE_NO_PAPER));
}

// With neither paper choice set, Apply leaves the paper number alone and still stores the other
// controls. Opening and confirming the page must not replace a paper it cannot name.
TEST(GeneralPage, UnknownPaperIsKeptAtApply) {
    DriverDevmode dm = defaults();
    dm.dm.dmPaperSize = 1000;
    GeneralControls g = generalInit(dm);
    g.scale = w("80");
    ASSERT_TRUE(generalApply(g, dm).ok());
    EXPECT_EQ(dm.dm.dmPaperSize, 1000);
    EXPECT_EQ(dm.dm.dmPaperWidth, 0);
    EXPECT_EQ(dm.dm.dmScale, 80);
}

TEST(GeneralPage, PreviewPaperAndLayout) {
    DriverDevmode dm = defaults();
    GeneralControls g = generalInit(dm);
    PreviewPaper p = previewPaper(g);
    EXPECT_EQ(p.width, 2100);
    EXPECT_EQ(p.length, 2970);
    EXPECT_EQ(p.margin, 63);
    // Landscape swaps width and length for the preview; the margin is the same on all sides and
    // needs no swap.
    g.landscape = true;
    p = previewPaper(g);
    EXPECT_EQ(p.width, 2970);
    EXPECT_EQ(p.length, 2100);

    const PreviewRect frame{10, 20, 310, 320};  // 300 by 300
    auto layout = previewLayout(p, frame);
    ASSERT_TRUE(layout);
    // s = 5/3 * 2970/300 = 16.5: 180 by 127 pixels, centred.
    EXPECT_EQ(layout->page.width(), 180);
    EXPECT_EQ(layout->page.height(), 127);
    // The spare room is halved: (300 - 180) / 2 = 60 across, and (300 - 127) / 2 rounds down to
    // 86.
    EXPECT_EQ(layout->page.left, 10 + 60);
    EXPECT_EQ(layout->page.top, 20 + 86);
    EXPECT_EQ(layout->printable.left - layout->page.left, 3);  // 63 / 16.5

    // No size, no page: an unknown paper, empty edits, or a frame without room.
    g = generalInit(dm);
    // The paper-size choice is still on here, so the missing row alone must prevent a layout.
    g.paperIndex = -1;
    EXPECT_FALSE(previewLayout(previewPaper(g), frame));
    g.paperSize = false;
    g.customSize = true;
    g.width.clear();
    EXPECT_FALSE(previewLayout(previewPaper(g), frame));
    // Left and right are both 5, so the frame has no width.
    EXPECT_FALSE(previewLayout({2100, 2970, 63}, {5, 5, 5, 100}));
    // A margin past the middle leaves a collapsed printable area inside the sheet.
    layout = previewLayout({1000, 1000, 900}, frame);
    ASSERT_TRUE(layout);
    EXPECT_LE(layout->printable.left, layout->printable.right);
}

// The quality control belongs to compressions 2 and 3 of the colour and gray columns; the mono
// column hides it even for those numbers.
TEST(ImagePage, ShowAndEnableRules) {
    const struct {
        ImageColumn column;
        int compression;
        bool shown;
    } quality[] = {{ImageColumn::Color, 0, false}, {ImageColumn::Color, 1, false}, {ImageColumn::Color, 2, true},
                   {ImageColumn::Color, 3, true},  {ImageColumn::Gray, 1, false},  {ImageColumn::Gray, 3, true},
                   {ImageColumn::Mono, 2, false},  {ImageColumn::Mono, 3, false}};
    for (const auto& c : quality)
        EXPECT_EQ(qualityShown(c.column, c.compression), c.shown) << int(c.column) << " " << c.compression;
    EXPECT_FALSE(resolutionsEnabled(0));
    // Starts at 1 because method 0 means no downsampling, which leaves the resolution edits
    // without effect.
    for (int method = 1; method < kDownsampleCount; ++method) EXPECT_TRUE(resolutionsEnabled(method));
}

// Columns 0, 1 and 2 are colour, gray and mono. Different columns are changed in different ways,
// so values stored under the wrong column would be noticed.
TEST(ImagePage, InitAndApplyRoundTrip) {
    DriverDevmode dm = defaults();
    ImageControls c = imageInit(dm.settings);
    EXPECT_EQ(c.columns[0].compression, 2);
    EXPECT_EQ(narrow(c.columns[0].threshold), "450");
    EXPECT_EQ(narrow(c.columns[2].target), "1200");
    EXPECT_EQ(c.columns[1].quality, 80);
    c.columns[0].compression = 1;
    c.columns[1].quality = 35;
    c.columns[2].compression = 4;
    c.columns[2].downsample = 0;
    c.columns[1].threshold = w("600");
    c.ultraCompression = true;
    ASSERT_TRUE(imageApply(c, dm.settings).ok());
    EXPECT_EQ(dm.settings.colorCompression, 1);
    EXPECT_EQ(dm.settings.grayQuality, 35);
    EXPECT_EQ(dm.settings.monoCompression, 4);
    EXPECT_EQ(dm.settings.monoDownsampleMethod, 0);
    EXPECT_EQ(dm.settings.grayDownsampleThreshold, 600);
    EXPECT_EQ(dm.settings.ultraCompression, 1);
}

// The threshold is the resolution above which images are reduced to the target, so it may equal
// the target but not lie below it. With downsampling off neither edit is checked, and even an
// empty or zero value passes.
TEST(ImagePage, ApplyRefusesResolutionsThatWouldRuinImages) {
    const struct {
        const char* name;
        int downsample;
        const char *threshold, *target;
        std::uint32_t refusal;
    } cases[] = {
        {"empty target", 3, "450", "", IDS_REFUSE_RESOLUTION},
        {"zero target", 1, "450", "0", IDS_REFUSE_RESOLUTION},
        {"zero threshold", 2, "0", "300", IDS_REFUSE_RESOLUTION},
        {"threshold below target", 3, "200", "300", IDS_REFUSE_THRESHOLD},
        {"threshold equal to target", 3, "300", "300", 0},
        {"downsampling off ignores them", 0, "", "0", 0},
    };
    for (const auto& c : cases) {
        DriverDevmode dm = defaults();
        const DriverDevmode before = dm;
        ImageControls img = imageInit(dm.settings);
        img.columns[1].downsample = c.downsample;
        img.columns[1].threshold = w(c.threshold);
        img.columns[1].target = w(c.target);
        // Changes another column as well, so a refusal in the gray column must also hold back a
        // valid colour setting.
        img.columns[0].compression = 0;
        EXPECT_EQ(imageApply(img, dm.settings).refusal, c.refusal) << c.name;
        if (c.refusal) {
            EXPECT_EQ(std::memcmp(&dm, &before, sizeof dm), 0) << c.name;
        }
    }
}

// Arial and System share character set 0, so System has to be refused by its face name. The names
// beginning with "@" are the vertical variants of East Asian fonts and would repeat the plain
// entry. Greek and OEM character sets are left out.
TEST(FontPage, InstalledFontFilter) {
    const struct {
        const char* face;
        int charSet;
        bool listed;
    } cases[] = {{"Arial", 0, true},     {"Symbol", 2, true},    {"MS Gothic", 128, true}, {"Gulim", 129, true},
                 {"SimSun", 134, true},  {"MingLiU", 136, true}, {"@MS Gothic", 128, false}, {"System", 0, false},
                 {"Arial Greek", 161, false}, {"Terminal", 255, false}, {"", 0, false}};
    for (const auto& c : cases) EXPECT_EQ(listsInstalledFont(w(c.face), c.charSet), c.listed) << c.face;
}

// The record names one font to embed and two not to. "Gone Sans" is missing from the installed
// list, and "Locked Serif" carries the flag that forbids embedding.
class FontPageLists : public ::testing::Test {
protected:
    void SetUp() override {
        dm = defaults();
        ASSERT_TRUE(setPoolList(dm.settings, PoolEntry::EmbedList, {w("Courier New")}));
        ASSERT_TRUE(setPoolList(dm.settings, PoolEntry::NoEmbedList, {w("Arial"), w("Gone Sans")}));
        c = fontInit(dm.settings, installed);
    }
    DriverDevmode dm;
    const std::vector<FontItem> installed = {
        {w("Arial"), false}, {w("Courier New"), false}, {w("Locked Serif"), true}, {w("Verdana"), false}};
    FontControls c;
};

// A record may come from a machine with other fonts, so names not installed here must survive both
// opening the page and applying it.
TEST_F(FontPageLists, InitKeepsFontsThatAreNotInstalled) {
    EXPECT_EQ(c.embed, (std::vector<FontItem>{{w("Courier New"), false}}));
    EXPECT_EQ(c.noEmbed, (std::vector<FontItem>{{w("Arial"), false}, {w("Gone Sans"), false}}));
    // Applied unchanged, the record keeps both names.
    ASSERT_TRUE(fontApply(c, dm.settings).ok());
    EXPECT_EQ(poolList(dm.settings, PoolEntry::NoEmbedList), (std::vector<WString>{w("Arial"), w("Gone Sans")}));
}

// A font is in at most one of the two lists: adding it to one takes it out of the other, and new
// entries go to the end. No Embedding starts as Arial, Gone Sans; Locked Serif is appended, then
// Arial leaves, which gives the order expected below.
TEST_F(FontPageLists, MovesBetweenTheLists) {
    const FontItem locked = installed[2], verdana = installed[3], arial = installed[0];
    EXPECT_FALSE(moveIntoEmbed(c, locked)) << "restricted fonts are never embedded";
    EXPECT_TRUE(moveIntoNoEmbed(c, locked));
    EXPECT_TRUE(moveIntoEmbed(c, verdana));
    EXPECT_FALSE(moveIntoEmbed(c, verdana)) << "already there";
    EXPECT_TRUE(moveIntoEmbed(c, arial));  // leaves "No Embedding"
    EXPECT_EQ(c.noEmbed, (std::vector<FontItem>{{w("Gone Sans"), false}, locked}));
    EXPECT_TRUE(moveIntoNoEmbed(c, verdana));  // leaves "Fonts to Embed"
    EXPECT_EQ(c.embed, (std::vector<FontItem>{{w("Courier New"), false}, arial}));
    EXPECT_TRUE(removeAt(c.embed, 0));
    // Positions outside the list, such as the -1 of an empty selection, are refused without
    // changing anything.
    EXPECT_FALSE(removeAt(c.embed, 5));
    EXPECT_FALSE(removeAt(c.noEmbed, -1));

    c.embedAll = false;
    // Above the limit on purpose: Apply must store 100, even if the edit was never corrected on
    // screen.
    c.subsetThreshold = w("250");
    ASSERT_TRUE(fontApply(c, dm.settings).ok());
    EXPECT_EQ(poolList(dm.settings, PoolEntry::EmbedList), (std::vector<WString>{w("Arial")}));
    EXPECT_EQ(poolList(dm.settings, PoolEntry::NoEmbedList),
              (std::vector<WString>{w("Gone Sans"), w("Locked Serif"), w("Verdana")}));
    EXPECT_EQ(dm.settings.embedAllFonts, 0);
    EXPECT_EQ(dm.settings.subsetThreshold, 100);
    // The embed list has changed and the other has grown, so the pool's strings had to move; no
    // gaps may remain between them.
    EXPECT_TRUE(isPoolPacked(dm.settings));
}

// The range is 0 to 100, so an empty edit gives 0 here, whereas the page scale has a minimum of 1.
TEST_F(FontPageLists, SubsetThresholdRules) {
    c.subset = false;
    EXPECT_FALSE(subsetThresholdEnabled(c));
    c.subset = true;
    EXPECT_TRUE(subsetThresholdEnabled(c));
    EXPECT_EQ(narrow(clampedThresholdText(w("250"))), "100");
    EXPECT_EQ(narrow(clampedThresholdText(w(""))), "0");
    EXPECT_EQ(narrow(clampedThresholdText(w("42"))), "42");
}

// The added names alone come to 2890 characters. The lists are refused as a whole rather than cut
// short, and the record must keep the lists it had.
TEST_F(FontPageLists, ListsTooLongAreRefusedWhole) {
    for (int i = 0; i < 200; ++i) c.embed.push_back({w(("Font number " + std::to_string(i)).c_str()), false});
    const DriverDevmode before = dm;
    EXPECT_EQ(fontApply(c, dm.settings).refusal, static_cast<std::uint32_t>(IDS_REFUSE_LISTS_FULL));
    EXPECT_EQ(std::memcmp(&dm, &before, sizeof dm), 0);
}

// The rendering intent needs a conversion, which spaces 2 and 3 do; each of them enables its own
// profile list and not the other.
TEST(ColorPage, EnablingFollowsTheColorSpace) {
    const struct {
        int space;
        bool intent, rgb, cmyk;
    } cases[] = {{0, false, false, false}, {1, false, false, false}, {2, true, true, false}, {3, true, false, true}};
    for (const auto& c : cases) {
        const ColorEnabling e = colorEnabling(c.space);
        EXPECT_EQ(e.intent, c.intent) << c.space;
        EXPECT_EQ(e.rgb, c.rgb) << c.space;
        EXPECT_EQ(e.cmyk, c.cmyk) << c.space;
    }
}

// An item that merely continues the wanted name counts as a match, so index 1 wins over the exact
// entry at index 2. Without a match the first item is taken, and an empty list gives -1.
TEST(ColorPage, ProfileSelection) {
    const std::vector<std::string> items = {"Adobe RGB (1998)", "SRGB IEC61966-2.1 (display)", "sRGB IEC61966-2.1"};
    EXPECT_EQ(profileSelection(items, "sRGB IEC61966-2.1"), 1);  // first match, case ignored
    EXPECT_EQ(profileSelection(items, "Nothing like it"), 0);
    EXPECT_EQ(profileSelection({}, "sRGB IEC61966-2.1"), -1);
}

// An empty list means that no profiles were found, not that the user chose none. The names already
// in the record must then stay, even though the controls hold empty strings.
TEST(ColorPage, ApplyKeepsDescriptionsWhenTheListsAreEmpty) {
    DriverDevmode dm = defaults();
    ColorControls c = colorInit(dm.settings);
    EXPECT_EQ(c.colorSpace, 1);
    EXPECT_EQ(c.intent, 3);
    c.colorSpace = 3;
    c.intent = 0;
    c.rgbProfile.clear();
    c.cmykProfile.clear();
    ASSERT_TRUE(colorApply(c, dm.settings).ok());
    EXPECT_EQ(dm.settings.colorSpace, 3);
    EXPECT_EQ(dm.settings.renderingIntent, 0);
    EXPECT_EQ(poolAnsiString(dm.settings, PoolEntry::RgbProfile), "sRGB IEC61966-2.1");
    EXPECT_EQ(poolAnsiString(dm.settings, PoolEntry::CmykProfile), "U.S. Web Coated (SWOP) v2");

    // Only the CMYK list is now marked as filled, so its name is stored while the RGB name still
    // stays as it was.
    c.cmykListEmpty = false;
    c.cmykProfile = "Coated FOGRA39";
    ASSERT_TRUE(colorApply(c, dm.settings).ok());
    EXPECT_EQ(poolAnsiString(dm.settings, PoolEntry::CmykProfile), "Coated FOGRA39");
    EXPECT_EQ(poolAnsiString(dm.settings, PoolEntry::RgbProfile), "sRGB IEC61966-2.1");
}

// The permissions follow the owner password; the encryption method either
// password, since either one encrypts the file.
TEST(SecurityPage, GatingFollowsThePasswords) {
    const struct {
        bool user, owner, copy;
        bool userEdit, encryption, permissions, accessibility;
    } cases[] = {
        {false, false, false, false, false, false, false}, {true, false, true, true, true, false, false},
        {false, true, false, false, true, true, true},     {false, true, true, false, true, true, false},
        {true, true, false, true, true, true, true},
    };
    for (const auto& c : cases) {
        SecurityControls s;
        s.useUserPassword = c.user;
        s.useOwnerPassword = c.owner;
        s.allowCopy = c.copy;
        const SecurityEnabling e = securityEnabling(s);
        SCOPED_TRACE(::testing::Message() << "user " << c.user << " owner " << c.owner << " copy " << c.copy);
        EXPECT_EQ(e.userPassword, c.userEdit);
        EXPECT_EQ(e.encryption, c.encryption);
        EXPECT_EQ(e.permissions, c.permissions);
        EXPECT_EQ(e.accessibility, c.accessibility);
    }
}

// A new record chooses AES-256 (the byte's value in every record stored before
// the choice); RC4 is kept when applied; an unknown selection leaves the byte.
TEST(SecurityPage, EncryptionMethodFromAndIntoTheRecord) {
    DriverDevmode dm = defaults();
    EXPECT_EQ(securityInit(dm.settings).encryptionMethod, 0);
    SecurityControls c = securityInit(dm.settings);
    c.encryptionMethod = 1;
    ASSERT_TRUE(securityApply(c, dm.settings).ok());
    EXPECT_EQ(dm.settings.encryptionMethod, 1);
    EXPECT_EQ(securityInit(dm.settings).encryptionMethod, 1);
    for (int unknown : {-1, 2}) {
        c.encryptionMethod = unknown;
        ASSERT_TRUE(securityApply(c, dm.settings).ok());
        EXPECT_EQ(dm.settings.encryptionMethod, 1) << unknown;
    }
}

// Passwords are stored as single bytes in the code page. One that cannot be stored exactly is
// refused, because a replaced or cut character would leave the user with a password that does not
// open the document.
TEST(SecurityPage, ApplyStoresPasswordsAsTypedOrRefuses) {
    DriverDevmode dm = defaults();
    SecurityControls c = securityInit(dm.settings);
    c.useOwnerPassword = true;
    c.ownerPassword = w("owner");
    c.userPassword = WString{WCHAR(0xE9), WCHAR('t')};  // "é" is in the code page
    // Switching the box off must not erase the text, so the password is there again when the box
    // is turned back on.
    c.useUserPassword = false;
    c.printPermission = 2;
    c.changePermission = 4;
    c.allowCopy = true;
    ASSERT_TRUE(securityApply(c, dm.settings).ok());
    EXPECT_STREQ(dm.settings.ownerPassword, "owner");
    EXPECT_STREQ(dm.settings.userPassword, "\xE9t");  // kept while its box is off
    EXPECT_EQ(dm.settings.printPermission, 2);
    EXPECT_EQ(dm.settings.changePermission, 4);
    EXPECT_EQ(securityInit(dm.settings).userPassword, c.userPassword);

    // Best-fit conversion would turn the second password into a plain "L" without an error, so a
    // check for failed characters alone would not catch it. The third is one character over the
    // limit of 32.
    const struct {
        const char* name;
        WString password;
    } refused[] = {
        {"a character outside the code page", w("ab") + WString(1, WCHAR(0x4E2D))},
        {"a letter the code page only resembles", WString(1, WCHAR(0x0141))},  // "Ł", best fit "L"
        {"33 characters", WString(33, WCHAR('x'))},
    };
    for (const auto& r : refused) {
        // Taken anew for each row, so a row is compared with the record as it was just before its
        // own Apply.
        const DriverDevmode before = dm;
        SecurityControls s = securityInit(dm.settings);
        s.ownerPassword = r.password;
        EXPECT_EQ(securityApply(s, dm.settings).refusal, static_cast<std::uint32_t>(IDS_REFUSE_PASSWORD)) << r.name;
        EXPECT_EQ(std::memcmp(&dm, &before, sizeof dm), 0) << r.name;
    }
    SecurityControls s = securityInit(dm.settings);
    // The longest password that fits, the counterpart to the 33 characters refused above.
    s.ownerPassword = WString(32, WCHAR('x'));
    EXPECT_TRUE(securityApply(s, dm.settings).ok());
}


TEST(OutputPage, EnablingAndApply) {
    DriverDevmode dm = defaults();
    OutputControls c = outputInit(dm.settings);
    EXPECT_EQ(c.destinationMode, 0);
    EXPECT_FALSE(outputEnabling(c).folder || outputEnabling(c).file);
    c.destinationMode = 2;
    EXPECT_TRUE(outputEnabling(c).file);
    EXPECT_FALSE(outputEnabling(c).folder);

    c.file = w(testsupport::fullPath("C:\\out\\report.pdf", "/out/report.pdf"));
    c.existingFileAction = 3;
    c.attachments = {w("C:\\a.txt"), w("C:\\a.txt")};
    ASSERT_TRUE(outputApply(c, dm.settings).ok());
    EXPECT_EQ(dm.settings.destinationMode, 2);
    EXPECT_EQ(dm.settings.existingFileAction, 3);
    EXPECT_EQ(poolString(dm.settings, PoolEntry::OutputFile), c.file);
    EXPECT_EQ(poolList(dm.settings, PoolEntry::Attachments), c.attachments) << "the same file twice is kept twice";
    EXPECT_EQ(outputInit(dm.settings).attachments, c.attachments);
}

TEST(OutputPage, PdfaLevelFromAndIntoTheRecord) {
    DriverDevmode dm = defaults();
    EXPECT_EQ(outputInit(dm.settings).pdfaConformance, 0);
    OutputControls c = outputInit(dm.settings);
    c.pdfaConformance = 3;
    ASSERT_TRUE(outputApply(c, dm.settings).ok());
    EXPECT_EQ(dm.settings.pdfaConformance, 3);
    EXPECT_EQ(outputInit(dm.settings).pdfaConformance, 3);
    // A value the record does not know shows as none.
    dm.settings.pdfaConformance = 9;
    EXPECT_EQ(outputInit(dm.settings).pdfaConformance, 0);
}

// The password lives on the Document Security page and the level on Output
// Options: the sheet refuses the two together, whichever page set which.
TEST(OutputPage, SheetRefusesAPasswordWithAPdfaLevel) {
    const struct {
        int level;
        bool user, owner;
        std::uint32_t refusal;
    } cases[] = {
        {1, true, false, IDS_REFUSE_PDFA_PASSWORD}, {2, false, true, IDS_REFUSE_PDFA_PASSWORD},
        {3, true, true, IDS_REFUSE_PDFA_PASSWORD},  {0, true, true, 0},
        {2, false, false, 0},
    };
    for (const auto& c : cases) {
        DriverDevmode dm = defaults();
        dm.settings.pdfaConformance = static_cast<std::uint8_t>(c.level);
        dm.settings.useUserPassword = c.user;
        dm.settings.useOwnerPassword = c.owner;
        EXPECT_EQ(sheetApply(dm.settings).refusal, c.refusal) << c.level << c.user << c.owner;
    }
    // Passwords typed but switched off are no protection.
    DriverDevmode dm = defaults();
    dm.settings.pdfaConformance = 1;
    std::strcpy(dm.settings.ownerPassword, "kept");
    EXPECT_TRUE(sheetApply(dm.settings).ok());
}

TEST(OutputPage, ApplyRefusesAMissingDestination) {
    const struct {
        int mode;
        const char *folder, *file;
        std::uint32_t refusal;
    } cases[] = {
        {1, "", testsupport::fullPath("C:\\x.pdf", "/x.pdf"), IDS_REFUSE_FOLDER},
        {1, "  ", "", IDS_REFUSE_FOLDER},
        {2, testsupport::fullPath("C:\\out", "/out"), "", IDS_REFUSE_FILE},
        {0, "", "", 0},
        {1, testsupport::fullPath("C:\\out", "/out"), "", 0},
        {2, "", testsupport::fullPath("C:\\x.pdf", "/x.pdf"), 0},
        // A relative path would depend on the folder each program prints from.
        {1, "..\\..\\out", "", IDS_REFUSE_RELATIVE_FOLDER},
        {1, "../../out", "", IDS_REFUSE_RELATIVE_FOLDER},
        {2, "", "x.pdf", IDS_REFUSE_RELATIVE_FILE},
        // Not used in this mode: kept as it is.
        {0, "out", "x.pdf", 0},
    };
    for (const auto& c : cases) {
        DriverDevmode dm = defaults();
        OutputControls o = outputInit(dm.settings);
        o.destinationMode = c.mode;
        o.folder = w(c.folder);
        o.file = w(c.file);
        EXPECT_EQ(outputApply(o, dm.settings).refusal, c.refusal) << c.mode << " '" << c.folder << "'";
    }
    DriverDevmode dm = defaults();
    OutputControls o = outputInit(dm.settings);
    o.attachments.assign(40, WString(100, WCHAR('p')));
    EXPECT_EQ(outputApply(o, dm.settings).refusal, static_cast<std::uint32_t>(IDS_REFUSE_LISTS_FULL));
}

TEST(SheetRecord, StartsFromDefaultsWhenThePrinterCannotBeRead) {
    DriverDevmode dm;
    // Zeroed first, so a record that passes the checks below must have been built by the call.
    std::memset(&dm, 0, sizeof dm);
    DriverDevmode caller = defaults();
    // Marks the scale as the caller's one set field, so the merge has a single change to carry
    // over the defaults.
    caller.dm.dmFields = DM_SCALE;
    caller.dm.dmScale = 40;
    korvipdu::pages::sheetStartRecord(nullptr, &caller.dm, dm);
    EXPECT_TRUE(IsDriverDevmode(&dm.dm));
    EXPECT_EQ(dm.dm.dmScale, 40);
    EXPECT_EQ(dm.dm.dmPaperSize, 9);
}

// Two conditions must both hold: the sheet was confirmed, and the mode contains DM_COPY or
// DM_UPDATE. DM_PROMPT alone asks for no output, and a cancelled sheet writes nothing even with
// both output flags.
TEST(SheetRecord, HandedBackOnlyWhenConfirmedAndAsked) {
    DriverDevmode edited = defaults();
    edited.dm.dmScale = 42;
    const struct {
        bool confirmed;
        DWORD mode;
        bool copied;
    } cases[] = {{true, DM_COPY, true},   {true, DM_UPDATE, true}, {true, DM_PROMPT, false},
                 {false, DM_COPY, false}, {false, DM_UPDATE | DM_COPY, false}};
    for (const auto& c : cases) {
        DriverDevmode out;
        // The fill cannot be read as a scale of 42, so finding 42 afterwards proves that the
        // record was copied.
        std::memset(&out, 0xEE, sizeof out);
        DOCUMENTPROPERTYHEADER header{};
        header.pdmOut = &out.dm;
        header.fMode = c.mode;
        EXPECT_EQ(handBackRecord(edited, c.confirmed, header), c.copied);
        EXPECT_EQ(out.dm.dmScale == 42, c.copied);
    }
}

}  // namespace
