/*
 * Puts KEY=VALUE assignments through applySetting on a DriverDevmode in memory and looks at what
 * they did to it. Accepted ones are read back from the struct members or the string pool, and the
 * pool must still be packed afterwards. Refused ones must give a one-line error and leave the
 * record's bytes as they were. Both tables start each case from fresh defaults, so their cases do
 * not depend on order. The last test reads the same record through describeSettings, where a
 * password may appear only as set or not set.
 */
#include "common/settings_fields.h"
#include "common/string_pool.h"
#include "pool_fixture.h"

#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using velmocommon::DriverDevmode;
using velmocommon::PoolEntry;
using velmocommon::SettingText;
using velmocommon::applySetting;
using velmocommon::describeSettings;
using velmocommon::isPoolPacked;
using velmocommon::poolAnsiString;
using velmocommon::poolList;
using velmocommon::poolString;
using velmocommon::settableKeys;

using namespace pooltest;

namespace {


// Searches the described settings for one key. A missing key gives "<missing>" and not an empty
// string, because an empty string is a real value, as for an empty embedList.
std::string shown(const DriverDevmode& dm, const std::string& key) {
    for (const SettingText& s : describeSettings(dm))
        if (s.key == key) return s.value;
    return "<missing>";
}

TEST(SettingsText, AcceptedAssignments) {
    // Each check reads the record directly and not through describeSettings, so a mistake in the
    // display text cannot hide a wrong value.
    struct Case {
        const char* assignment;
        std::function<void(const DriverDevmode&)> check;
    };
    // Many values sit on the edge of their range: scale 1, quality 100, threshold 9999. The table
    // of refused assignments holds neighbours just outside, such as scale 0 and 101. A paper size
    // may be a name, as A3 giving 8, or an id, as 256.
    const Case cases[] = {
        {"dmScale=1", [](const DriverDevmode& dm) { EXPECT_EQ(dm.dm.dmScale, 1); }},
        {"dmOrientation=2",
         [](const DriverDevmode& dm) {
             EXPECT_EQ(dm.dm.dmOrientation, 2);
             // In a DEVMODE, dmFields tells which public members are in use, so the member's bit
             // must be on along with its value.
             EXPECT_TRUE(dm.dm.dmFields & DM_ORIENTATION);
         }},
        {"dmPaperSize=A3", [](const DriverDevmode& dm) { EXPECT_EQ(dm.dm.dmPaperSize, 8); }},
        {"dmPaperSize=256", [](const DriverDevmode& dm) { EXPECT_EQ(dm.dm.dmPaperSize, 256); }},
        {"dmPaperWidth=1000",
         [](const DriverDevmode& dm) {
             EXPECT_EQ(dm.dm.dmPaperWidth, 1000);
             EXPECT_TRUE(dm.dm.dmFields & DM_PAPERWIDTH);
         }},
        {"dmPrintQuality=2400", [](const DriverDevmode& dm) { EXPECT_EQ(dm.dm.dmPrintQuality, 2400); }},
        {"pageMargin=0", [](const DriverDevmode& dm) { EXPECT_EQ(dm.settings.pageMargin, 0); }},
        {"monoCompression=4", [](const DriverDevmode& dm) { EXPECT_EQ(dm.settings.monoCompression, 4); }},
        {"colorQuality=100", [](const DriverDevmode& dm) { EXPECT_EQ(dm.settings.colorQuality, 100); }},
        {"monoDownsampleThreshold=9999",
         [](const DriverDevmode& dm) { EXPECT_EQ(dm.settings.monoDownsampleThreshold, 9999); }},
        {"ultraCompression=1", [](const DriverDevmode& dm) { EXPECT_EQ(dm.settings.ultraCompression, 1); }},
        {"encryptionMethod=1", [](const DriverDevmode& dm) { EXPECT_EQ(dm.settings.encryptionMethod, 1); }},
        {"userPassword=s3cret pass",
         [](const DriverDevmode& dm) { EXPECT_STREQ(dm.settings.userPassword, "s3cret pass"); }},
        {"ownerPassword=12345678901234567890123456789012",
         [](const DriverDevmode& dm) {
             // 32 characters is the longest password taken; the other table refuses 33. Building a
             // string reads up to the terminator, so this also shows that the array has room for
             // it after a full password.
             EXPECT_EQ(std::string(dm.settings.ownerPassword), "12345678901234567890123456789012");
         }},
        {testsupport::fullPath("outputFolder=C:\\Users\\me\\PDF files", "outputFolder=/home/me/PDF files"),
         [](const DriverDevmode& dm) {
             // The assignment and the expected text each come as a drive path and a slash path,
             // and the two must match. Relative paths are refused, so a plain name would not do
             // here.
             EXPECT_EQ(poolString(dm.settings, PoolEntry::OutputFolder),
                       WString(testsupport::fullPath(UTF16("C:\\Users\\me\\PDF files"), UTF16("/home/me/PDF files"))));
         }},
        {testsupport::fullPath("outputFile=\\\\server\\pdf\\Bericht \xC3\xBC.pdf", "outputFile=/tmp/Bericht \xC3\xBC.pdf"),
         [](const DriverDevmode& dm) {
             // The two UTF-8 bytes C3 BC go in and the single UTF-16 unit 00FC comes out, so the
             // text is converted and not copied byte by byte.
             EXPECT_EQ(poolString(dm.settings, PoolEntry::OutputFile),
                       WString(testsupport::fullPath(UTF16("\\\\server\\pdf\\Bericht \u00FC.pdf"), UTF16("/tmp/Bericht \u00FC.pdf"))));
         }},
        {"outputFolder=",
         [](const DriverDevmode& dm) { EXPECT_TRUE(poolString(dm.settings, PoolEntry::OutputFolder).empty()); }},
        {"rgbProfile=Adobe RGB (1998)",
         [](const DriverDevmode& dm) {
             // Profile names are read back as narrow text, unlike the paths above, and non-ASCII
             // names are refused.
             EXPECT_EQ(poolAnsiString(dm.settings, PoolEntry::RgbProfile), "Adobe RGB (1998)");
         }},
        {"noEmbedList=Arial,Times New Roman",
         [](const DriverDevmode& dm) {
             // Only commas separate names: the spaces inside "Times New Roman" stay, and so does
             // the order.
             EXPECT_EQ(poolList(dm.settings, PoolEntry::NoEmbedList),
                       (std::vector<WString>{UTF16("Arial"), UTF16("Times New Roman")}));
         }},
        {"noEmbedList=",
         [](const DriverDevmode& dm) { EXPECT_TRUE(poolList(dm.settings, PoolEntry::NoEmbedList).empty()); }},
        {"attachments=/a.txt,/b.png",
         [](const DriverDevmode& dm) { EXPECT_EQ(poolList(dm.settings, PoolEntry::Attachments).size(), 2u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        DriverDevmode dm = defaults();
        std::string error;
        ASSERT_TRUE(applySetting(dm, c.assignment, error)) << error;
        c.check(dm);
        // Has to hold after a pool text was replaced by another or by an empty one, and just as
        // well after an assignment that concerns no pool text.
        EXPECT_TRUE(isPoolPacked(dm.settings));
    }
}

TEST(SettingsText, RefusedAssignmentsLeaveTheRecord) {
    struct Case {
        const char* assignment;
        const char* errorMentions;
    };
    // Eight names of the longest length take more than the pool has left.
    std::string longList = "embedList=";
    // A comma follows a to g but not h. One at the end would add an empty name, which is refused
    // for a different reason than the size.
    for (char c = 'a'; c < 'i'; ++c) longList += std::string(259, c) + (c < 'h' ? "," : "");
    // One character over the limit of 259 for a single name, so this fails on the name and not on
    // the room left in the pool.
    const std::string longName = "embedList=" + std::string(260, 'a');
    const std::string longFolder = "outputFolder=" + std::string(260, 'f');
    // Some cases point into the strings built above, which must therefore outlive the table and
    // stay unchanged. "User Define" is refused as a name and 0 as its id, although 'caps' lists
    // that paper. title is a known key that belongs to the job, while initialized is reported as
    // unknown.
    const Case cases[] = {
        {"dmScale=0", "1 to 100"},
        {"dmScale=101", "1 to 100"},
        {"dmScale=50%", "1 to 100"},
        {"dmScale=", "1 to 100"},
        {"dmPrintQuality=720", "one of 150, 300, 600, 1200, 2400"},
        {"dmPaperSize=0", "paper id"},
        {"dmPaperSize=User Define", "paper id"},
        {"dmPaperSize=99", "paper id"},
        {"colorCompression=4", "0 to 3"},
        {"monoCompression=-1", "0 to 4"},
        {"openAfterCreate=2", "0 or 1"},
        {"encryptionMethod=2", "0 to 1"},
        {"subsetThreshold=255", "0 to 100"},
        {"colorDownsampleTarget=10000", "0 to 9999"},
        {"userPassword=123456789012345678901234567890123", "32"},
        {"ownerPassword=p\xC3\xA4ss", "ASCII"},
        {"cmykProfile=Caf\xC3\xA9", "ASCII"},
        {longFolder.c_str(), "259"},
        // Taken from the folder a program runs in, they would land wherever it prints from.
        {"outputFolder=../../x", "must be a full path"},
        {"outputFolder=PDF", "must be a full path"},
        {"outputFile=out.pdf", "must be a full path"},
        {longName.c_str(), "259"},
        {"embedList=Arial,,Tahoma", "every name"},
        {longList.c_str(), "does not fit"},
        {"title=Report", "each job"},
        {"writePath=/tmp/x.pdf", "each job"},
        {"colourCompression=1", "unknown setting 'colourCompression'"},
        {"initialized=0", "unknown setting"},
        {"dmScale", "KEY=VALUE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        DriverDevmode dm = defaults();
        // Taken per case, after the defaults are set and before the call, as the state to return
        // to.
        const Bytes before = recordBytes(dm);
        std::string error;
        EXPECT_FALSE(applySetting(dm, c.assignment, error));
        EXPECT_NE(error.find(c.errorMentions), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        // Covers the record as bytes, so a change made before the refusal shows too, such as the
        // first names of a list that then runs out of room.
        EXPECT_EQ(recordBytes(dm), before);
    }
}

TEST(SettingsText, ShowsValuesButNeverPasswords) {
    // One record serves the whole test, so the checks on default values must come before the
    // password is set.
    DriverDevmode dm = defaults();
    EXPECT_EQ(shown(dm, "dmPaperSize"), "9 (A4)");
    EXPECT_EQ(shown(dm, "colorCompression"), "2 (JPEG)");
    EXPECT_EQ(shown(dm, "encryptionMethod"), "0 (AES-256)");
    EXPECT_EQ(shown(dm, "rgbProfile"), "\"sRGB IEC61966-2.1\"");
    // A list is shown without quotes, so an empty one is an empty string; a single text such as
    // title is quoted and shows two quote marks when empty.
    EXPECT_EQ(shown(dm, "embedList"), "");
    // 19 is the length of "Arial,Arial Narrow,": 6 characters for the first name with its comma
    // and 13 for the second.
    EXPECT_EQ(shown(dm, "noEmbedList").substr(0, 19), "Arial,Arial Narrow,");
    EXPECT_EQ(shown(dm, "userPassword"), "(not set)");
    EXPECT_EQ(shown(dm, "title"), "\"\"");

    std::string error;
    ASSERT_TRUE(applySetting(dm, "userPassword=hunter2", error));
    // Searches the values of all keys, since the password must not turn up under another one
    // either.
    for (const SettingText& s : describeSettings(dm)) EXPECT_EQ(s.value.find("hunter2"), std::string::npos) << s.key;
    EXPECT_EQ(shown(dm, "userPassword"), "(set)");

    // Per-job fields show but are not settable; every settable key shows.
    std::vector<std::string> keys = settableKeys();
    // Also proves that the list is not empty; otherwise the loop below would pass without checking
    // anything.
    EXPECT_NE(std::find(keys.begin(), keys.end(), "outputFolder"), keys.end());
    EXPECT_EQ(std::find(keys.begin(), keys.end(), "title"), keys.end());
    for (const std::string& key : keys) EXPECT_NE(shown(dm, key), "<missing>") << key;
}

}  // namespace
