// The colour seam: reading profile headers and descriptions from bytes, the
// host's colour folder and its first-use seeding, the screen's profile.
#include "platform/color.h"
#include "platform/files.h"
#include "platform/icc_data.h"
#include "tests/common/store_env.h"
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using platform::ProfileSpace;

// Writes v high byte first, as ICC files store numbers: the shifts are 24, 16, 8 and 0, so
// 0x01020304 becomes 01 02 03 04. A string that is too short is first extended with zero bytes; a
// longer one is patched in place, which the damaged profiles below rely on.
void put32(std::string& s, std::size_t at, std::uint32_t v) {
    if (s.size() < at + 4) s.resize(at + 4);
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// A profile of `space` with one 'desc' tag holding `tag`.
std::string profileWith(const char* space, const std::string& tag) {
    // The layout is a 128-byte header, the tag count at 128, then one 12-byte entry at 132 holding
    // signature, offset and size. The tag's data therefore starts at 128 + 4 + 12 = 144.
    std::string p(128, '\0');
    // `space` must have exactly four characters, hence the blank in "RGB "; another length would
    // shift everything after it.
    p.replace(16, 4, space);
    p.replace(36, 4, "acsp");
    put32(p, 128, 1);
    put32(p, 132, platform::kIccDescTag);
    put32(p, 136, 144);
    put32(p, 140, static_cast<std::uint32_t>(tag.size()));
    p += tag;
    // The total size goes in last, because it is known only once the tag has been appended.
    put32(p, 0, static_cast<std::uint32_t>(p.size()));
    return p;
}

// The count at offset 8 includes the terminating zero, so "x" is stored with a count of 2. Its
// whole tag takes 12 + 1 + 1 + 79 = 93 bytes.
std::string descTag(const std::string& text) {
    std::string t = "desc";
    put32(t, 4, 0);
    put32(t, 8, static_cast<std::uint32_t>(text.size() + 1));
    return t + text + '\0' + std::string(79, '\0');
}

// 'mluc' with records (language, UTF-16 text as bytes).
std::string mlucTag(const std::vector<std::pair<std::string, std::u16string>>& records) {
    std::string t = "mluc";
    put32(t, 4, 0);
    put32(t, 8, static_cast<std::uint32_t>(records.size()));
    put32(t, 12, 12);
    std::string texts;
    // Text offsets count from the start of the tag: 16 bytes of head and 12 for each record. With
    // two records the texts start at 40; "Deutsch" takes 14 bytes there, so "English" starts at
    // 54.
    std::size_t offset = 16 + 12 * records.size();
    for (std::size_t r = 0; r < records.size(); ++r) {
        std::string text;
        // Each UTF-16 unit is stored high byte first, so U+00E7 becomes 00 E7.
        for (char16_t u : records[r].second) text += {char(u >> 8), char(u & 0xFF)};
        // A two-letter language and "US" fill the record's first four bytes. The append lands in
        // the right place because the two put32 calls leave the string ending at 28 + 12 * r,
        // where the next record begins.
        t += records[r].first + "US";
        put32(t, 20 + 12 * r, static_cast<std::uint32_t>(text.size()));
        put32(t, 24 + 12 * r, static_cast<std::uint32_t>(offset + texts.size()));
        texts += text;
    }
    return t + texts;
}

// Succeeds only if the tag is found and its text can be read, so damage to the tag table and
// damage inside the tag both show up as false.
bool describe(const std::string& profile, std::string& out) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(profile.data());
    const std::uint8_t* tag = nullptr;
    std::size_t n = 0;
    return platform::iccFindTag(data, profile.size(), platform::kIccDescTag, tag, n) &&
           platform::iccDescriptionText(tag, n, out);
}

// The damaged cases start from a good profile and overwrite one number in it, so that number alone
// can be the cause of the refusal. In the French case the ç, which is outside ASCII, is expected
// as a question mark.
TEST(IccData, DescriptionsOfBothTagTypes) {
    struct Case {
        const char* name;
        std::string profile;
        bool readable;
        std::string text;
    } cases[] = {
        {"desc", profileWith("RGB ", descTag("sRGB IEC61966-2.1")), true, "sRGB IEC61966-2.1"},
        {"mluc, English preferred", profileWith("RGB ", mlucTag({{"de", u"Deutsch"}, {"en", u"English"}})), true, "English"},
        {"mluc, first record", profileWith("RGB ", mlucTag({{"fr", u"Fran\u00E7ais"}})), true, "Fran?ais"},
        {"count beyond the tag", [] {
             std::string p = profileWith("RGB ", descTag("x"));
             // Overwrites the text count inside the tag: 5000 characters are claimed in a tag of
             // 93 bytes.
             put32(p, 144 + 8, 5000);
             return p;
         }(), false, ""},
        {"tag beyond the file", [] {
             std::string p = profileWith("RGB ", descTag("x"));
             // Overwrites the size in the tag's entry: 1,048,576 bytes are claimed in a file of
             // 144 + 93 = 237.
             put32(p, 140, 1 << 20);
             return p;
         }(), false, ""},
        {"tag table beyond the file", [] {
             std::string p = profileWith("RGB ", descTag("x"));
             // Overwrites the tag count: 268,435,456 entries of 12 bytes would need about 3.2 GB.
             put32(p, 128, 0x10000000);
             return p;
         }(), false, ""},
        {"mluc record beyond the tag", [] {
             std::string p = profileWith("RGB ", mlucTag({{"en", u"abc"}}));
             // Overwrites the first record's text offset, which was 28, with one far beyond the 34
             // bytes of the tag.
             put32(p, 144 + 24, 9999);
             return p;
         }(), false, ""},
        {"unknown tag type", profileWith("RGB ", "text" + std::string(20, 'a')), false, ""},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(describe(c.profile, text), c.readable) << c.name;
        if (c.readable) {
            EXPECT_EQ(text, c.text) << c.name;
        }
    }
}

// Gray is a readable header whose space is reported as Other. 127 bytes are one short of a header,
// while the 200 bytes of x are long enough but lack the "acsp" signature at offset 36.
TEST(IccData, HeaderSpace) {
    struct Case {
        std::string bytes;
        bool readable;
        ProfileSpace space;
    } cases[] = {
        {profileWith("RGB ", descTag("a")), true, ProfileSpace::Rgb},
        {profileWith("CMYK", descTag("a")), true, ProfileSpace::Cmyk},
        {profileWith("GRAY", descTag("a")), true, ProfileSpace::Other},
        {profileWith("RGB ", descTag("a")).substr(0, 127), false, ProfileSpace::Other},
        {std::string(200, 'x'), false, ProfileSpace::Other},
    };
    for (const Case& c : cases) {
        ProfileSpace space = ProfileSpace::Other;
        EXPECT_EQ(platform::iccHeaderSpace(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), space),
                  c.readable);
        if (c.readable) {
            EXPECT_EQ(space, c.space);
        }
    }
}

// Points the program's home at an empty scratch directory, so it must be constructed before a
// test's first call into the platform. Members are destroyed in reverse order, so env goes before
// the directory that its variable names.
struct HostStore {
    testsupport::ScratchDir dir;
    pooltest::ScopedEnv env;
    HostStore() {
        env.set("VELMOPDF_HOME", dir.path());
        env.set("VELMOPDF_SCREEN_PROFILE", std::nullopt);
    }
};

// Description and class of every profile the folder lists.
std::map<std::string, ProfileSpace> folderProfiles() {
    std::map<std::string, ProfileSpace> found;
    for (const WString& path : platform::listColorFolder()) {
        platform::ColorProfile profile = platform::ColorProfile::open(path);
        ProfileSpace space;
        std::string text;
        // A file whose header or description cannot be read is left out without an error, and of
        // two profiles with the same description the later one stays.
        if (profile.headerSpace(space) && profile.description(text)) found[text] = space;
    }
    return found;
}

TEST(ColorFolder, SeededOnFirstUseWithRgbAndCmykProfiles) {
    HostStore store;
    // Listing the folder is what seeds it, so this must come before the byte comparison at the end
    // of the test.
    const auto found = folderProfiles();
    const std::map<std::string, ProfileSpace> expected = {
        {"sRGB", ProfileSpace::Rgb},
        {"Compatible with Adobe RGB (1998)", ProfileSpace::Rgb},
        {"Artifex CMYK SWOP Profile", ProfileSpace::Cmyk},
        {"Artifex PS CMYK Profile", ProfileSpace::Cmyk},
    };
    // Only the expected profiles are looked up; others in the folder do not fail the test. The
    // ASSERT keeps at() from throwing when one is absent.
    for (const auto& [description, space] : expected) {
        ASSERT_TRUE(found.count(description)) << description;
        EXPECT_EQ(found.at(description), space) << description;
    }
    // The seed copies are whole: the same bytes as the packaged profile.
    EXPECT_EQ(testsupport::readFile(store.dir.file("color/sRGB.icc")),
              testsupport::readFile(testsupport::systemFile("/usr/share/color/icc/sRGB.icc")));
}

TEST(ColorFolder, AnExistingFolderIsTheUsersAndIsNotSeededAgain) {
    HostStore store;
    // The folder has to exist before the first listing, or it would be seeded. b.icc is written
    // before a.icc, so the order checked below is that of the names and not of creation.
    ASSERT_TRUE(std::filesystem::create_directory(store.dir.file("color")));
    testsupport::writeFile(store.dir.file("color/b.icc"), "not a profile");
    testsupport::writeFile(store.dir.file("color/a.icc"), testsupport::readFile(testsupport::systemFile("/usr/share/color/icc/sRGB.icc")));
    const std::vector<WString> paths = platform::listColorFolder();
    // Two entries mean that nothing was seeded and that the listing does not filter out the file
    // that is no profile. The ASSERT also guards the indexing below.
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(platform::toUtf8(paths[0]), store.dir.file("color/a.icc"));
    // A file that is not a profile opens, but has no header to read.
    platform::ColorProfile junk = platform::ColorProfile::open(paths[1]);
    ProfileSpace space;
    EXPECT_FALSE(junk.headerSpace(space));
}

TEST(ColorFolder, ScreenProfileIsSrgbUnlessTheUserNamesAnother) {
    HostStore store;
    WString path;
    ASSERT_TRUE(platform::screenProfilePath(path));
    EXPECT_EQ(platform::toUtf8(path), store.dir.file("color/sRGB.icc"));

    // The variable is changed within one process, so it must be read again at each call.
    store.env.set("VELMOPDF_SCREEN_PROFILE", "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc");
    ASSERT_TRUE(platform::screenProfilePath(path));
    EXPECT_EQ(platform::toUtf8(path), "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc");

    // A named profile that does not exist gives a failure, not a return to sRGB.
    store.env.set("VELMOPDF_SCREEN_PROFILE", store.dir.file("missing.icc"));
    EXPECT_FALSE(platform::screenProfilePath(path));
}

// Debian's profiles read alike through LittleCMS and through mscms (wine64).
TEST(ColorProfile, HeaderDescriptionAndBytesOfProfileFiles) {
    testsupport::ScratchDir dir;
    testsupport::writeFile(dir.file("junk.icc"), std::string(300, 'j'));
    struct Case {
        std::string path;
        bool readable;
        ProfileSpace space;
        // Null means that the description is not checked.
        const char* description;
    } cases[] = {
        {testsupport::systemFile("/usr/share/color/icc/sRGB.icc"), true, ProfileSpace::Rgb, "sRGB"},
        {testsupport::systemFile("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc"), true, ProfileSpace::Rgb,
         "Compatible with Adobe RGB (1998)"},
        {testsupport::systemFile("/usr/share/color/icc/ghostscript/default_cmyk.icc"), true, ProfileSpace::Cmyk,
         "Artifex CMYK SWOP Profile"},
        {testsupport::systemFile("/usr/share/color/icc/Gray.icc"), true, ProfileSpace::Other, nullptr},
        // Not a profile: either it does not open or its header cannot be read.
        {dir.file("junk.icc"), false, ProfileSpace::Other, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const platform::ColorProfile profile = platform::ColorProfile::open(platform::fromUtf8(c.path));
        ProfileSpace space = ProfileSpace::Other;
        EXPECT_EQ(profile.headerSpace(space), c.readable);
        if (!c.readable) continue;
        EXPECT_EQ(space, c.space);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(profile.bytes(bytes));
        // The comparison is inside EXPECT_TRUE so that a failure does not print two whole binary
        // files.
        EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == testsupport::readFile(c.path)) << "not the file's bytes";
        if (!c.description) continue;
        std::string text;
        EXPECT_TRUE(profile.description(text));
        EXPECT_EQ(text, c.description);
    }
}

// The built-in sRGB is the same bytes each time it is made (its header's
// date is fixed), so two prints of one document are the same file.
TEST(ColorProfile, BuiltInStandardRgbIsTheSameEachTime) {
    std::vector<std::uint8_t> first, second;
    ASSERT_TRUE(platform::ColorProfile::standardRgb().bytes(first));
    ASSERT_TRUE(platform::ColorProfile::standardRgb().bytes(second));
    EXPECT_EQ(first, second);
    ASSERT_GE(first.size(), 36u);
    // The date is six 16-bit numbers, high byte first: 07 D0 is the year 2000, then month 1, day 1
    // and a time of 0:00:00.
    EXPECT_EQ(std::vector<std::uint8_t>(first.begin() + 24, first.begin() + 36),
              (std::vector<std::uint8_t>{0x07, 0xD0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}));
}

TEST(ColorTransform, RefusesWhatIsNotRgbToRgbOrCmyk) {
    const auto open = [](const char* path) {
        return platform::ColorProfile::open(platform::fromUtf8(testsupport::systemFile(path)));
    };
    const platform::ColorProfile srgb = platform::ColorProfile::standardRgb();
    const platform::ColorProfile cmyk = open("/usr/share/color/icc/ghostscript/default_cmyk.icc");
    const platform::ColorProfile gray = open("/usr/share/color/icc/Gray.icc");
    const auto intent = platform::RenderingIntent::Perceptual;
    // A transform counts the components it writes: four for CMYK, three for RGB.
    EXPECT_EQ(platform::ColorTransform::create(srgb, cmyk, intent).outputComponents(), 4);
    EXPECT_EQ(platform::ColorTransform::create(srgb, srgb, intent).outputComponents(), 3);
    // create reports a refusal by returning a transform that is not open. Refused here are a
    // source that is not RGB, a gray destination and a profile that was never opened.
    EXPECT_FALSE(platform::ColorTransform::create(cmyk, srgb, intent).isOpen());
    EXPECT_FALSE(platform::ColorTransform::create(srgb, gray, intent).isOpen());
    EXPECT_FALSE(platform::ColorTransform::create(srgb, platform::ColorProfile(), intent).isOpen());
}

}  // namespace
