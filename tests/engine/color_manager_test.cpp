// The colour manager: colour operators of the four modes, intents, the
// profile objects, image colour spaces, and what happens when profiles are
// missing. Converted values are checked against LittleCMS's own transicc.
#include "engine/color/color_manager.h"
#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_stream.h"
#include "tests/engine/color_fixtures.h"
#include "tests/engine/engine_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>

namespace {

using colortest::ColorStore;
using colortest::systemProfile;
using enginetest::inflateAll;
using enginetest::MemoryFile;
using enginetest::objectText;
using korvi::ColorManager;
using korvi::ColorMode;

// A PDF in memory for one test. The writer's initialiser is a comma expression: it first puts the
// 16 header bytes into the stream, then hands the stream on, so the header precedes whatever the
// writer emits. The 16 are 9 up to the first \r and 7 for the second line.
struct Document {
    Document() : stream(file, 0), writer((stream.write("%PDF-1.4\r%\xE2\xE3\xCF\xD3\r\n", 16), stream), u"x.pdf", nullptr, false) {}
    // Everything written so far.
    std::string bytes() {
        // The stream is closed before the file is read, so this belongs after the last write: a
        // test calls writeObjects or writeImageColourSpace first and then takes the bytes once.
        stream.close();
        return file.bytes();
    }
    // The order of these three matters. Members are built in the order declared, the stream refers
    // to the file and the writer to the stream, and destruction runs the other way round.
    MemoryFile file;
    korvi::OutputStream stream;
    korvi::DocumentWriter writer;
};

// What one call writes into a plain stream.
template <typename Write>
std::string written(Write write) {
    // There is no PDF header and no writer here, so the result is exactly the text the call
    // produced and can be compared whole.
    MemoryFile file;
    korvi::OutputStream out(file, 0);
    write(out);
    out.close();
    return file.bytes();
}

// Picks the operands out of a content-stream fragment or a line of tool output. Words are split at
// white space and kept if they start with a digit or a minus, so "/Cs1 cs 0 0.50000 scn" gives 0
// and 0.5. A number written as ".5" would be dropped, and a lone "-" would make std::stod throw.
std::vector<double> numbersIn(const std::string& text) {
    std::vector<double> values;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        if (!word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-'))
            values.push_back(std::stod(word));
    return values;
}

// Red sits in the low byte and blue in the third, so rgb(128, 64, 200) is 0xC84080. Nothing is
// masked: a component outside 0..255 would spill into its neighbours.
std::uint32_t rgb(int r, int g, int b) { return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16; }

// Modes 0 and 1 write the same component values and differ only in the operators and the /Cs1
// selection. A component is its byte over 255 with five decimals, 128 becoming 0.50196, but zero
// is written as a bare 0. Upper-case operators set the stroke colour, lower-case ones the fill.
TEST(ColorManager, FillAndStrokeOperatorsOfTheUnconvertedModes) {
    ColorStore store({colortest::kSrgb});
    struct Case {
        int mode;
        std::uint32_t colour;
        bool stroke;
        const char* text;
    } cases[] = {
        {0, 0x0000FF, false, "1.00000 0 0 rg\r\n"},
        {0, 0x000000, false, "0 0 0 rg\r\n"},
        {0, 0xFF0000FF, true, "1.00000 0 0 RG\r\n"},  // the high byte is ignored
        {0, rgb(0, 128, 255), false, "0 0.50196 1.00000 rg\r\n"},
        {1, 0x0000FF, false, "/Cs1 cs 1.00000 0 0 scn\r\n"},
        {1, 0x000000, true, "/Cs1 CS 0 0 0 SCN\r\n"},
        {7, 0x0000FF, false, "1.00000 0 0 rg\r\n"},  // an unknown mode is device RGB
    };
    for (const Case& c : cases) {
        Document doc;
        // The settings are, in order, the mode, the stored intent, the RGB profile's description
        // and the CMYK profile's description. Profiles are chosen by description, not by file
        // name.
        const ColorManager colour(doc.writer, {c.mode, 0, "sRGB", ""});
        const std::string text = written([&](korvi::OutputStream& out) {
            c.stroke ? colour.writeStroke(out, c.colour) : colour.writeFill(out, c.colour);
        });
        EXPECT_EQ(text, c.text) << "mode " << c.mode << " colour " << std::hex << c.colour;
    }
}

// The numbers are claimed as soon as the manager is constructed, so pages can refer to them long
// before writeObjects fills them in. They are consecutive: with n objects before, the colour space
// is n + 1 and its profile n + 2. Device RGB claims none and reports 0 for both.
TEST(ColorManager, ReservesItsTwoObjectsOutsideDeviceRgb) {
    ColorStore store({colortest::kSrgb});
    for (int mode : {0, 1, 2, 3}) {
        Document doc;
        // Must be read before the manager is built, since the constructor itself raises the count.
        const std::int32_t before = doc.writer.count();
        const ColorManager colour(doc.writer, {mode, 0, "sRGB", colortest::kSwopDescription});
        if (mode == 0) {
            EXPECT_EQ(colour.colourSpaceObject(), 0);
            EXPECT_EQ(colour.profileObject(), 0);
            EXPECT_EQ(doc.writer.count(), before);
        } else {
            EXPECT_EQ(colour.colourSpaceObject(), before + 1) << mode;
            EXPECT_EQ(colour.profileObject(), before + 2) << mode;
        }
    }
}

// One stored setting means different things in the two converting modes. Stored 3 goes through
// lcsIntentFor to 4 and ends as ICC intent 0 for RGB, while CMYK passes the 3 on unchanged. The
// unknown value 9 acts like 0 in both.
TEST(ColorManager, IntentsAsGivenToTheColourEngine) {
    struct Case {
        int stored;
        int lcsIntent;       // RGB conversion: the logical colour space's intent
        int rgbTransform;    // ... and the ICC intent it stands for
        int cmykTransform;   // CMYK conversion: the stored value itself
    } cases[] = {
        {0, 8, 3, 0}, {1, 1, 2, 1}, {2, 2, 1, 2}, {3, 4, 0, 3}, {9, 8, 3, 0},
    };
    ColorStore store({colortest::kSrgb, colortest::kAdobe, colortest::kSwop});
    for (const Case& c : cases) {
        EXPECT_EQ(ColorManager::lcsIntentFor(c.stored), c.lcsIntent) << c.stored;
        Document doc;
        const ColorManager rgbMode(doc.writer, {2, c.stored, colortest::kAdobeDescription, ""});
        const ColorManager cmykMode(doc.writer, {3, c.stored, "", colortest::kSwopDescription});
        EXPECT_EQ(rgbMode.transformIntent(), c.rgbTransform) << c.stored;
        EXPECT_EQ(cmykMode.transformIntent(), c.cmykTransform) << c.stored;
    }
}

// transicc's values for the colours, scaled to 0..1 (RGB is given 0..255, CMYK 0..100).
std::vector<std::vector<double>> transicc(const std::string& options, const std::vector<std::uint32_t>& colours,
                                          double scale) {
    // One line per colour, unpacked from the low byte up: 0xC84080 goes in as "128 64 200".
    std::string input;
    for (std::uint32_t c : colours)
        input += std::to_string(c & 0xFF) + " " + std::to_string((c >> 8) & 0xFF) + " " +
                 std::to_string((c >> 16) & 0xFF) + "\n";
    testsupport::ScratchDir dir;
    testsupport::writeFile(dir.file("in.txt"), input);
    const auto result = testsupport::run("transicc -n " + options + " < " + testsupport::quote(dir.file("in.txt")));
    std::vector<std::vector<double>> rows;
    std::istringstream lines(result.output);
    std::string line;
    // Accepts only lines made up wholly of two or more decimal numbers, which leaves out other
    // text the tool prints. If the tool fails there are simply no rows, so callers have to check
    // the count before indexing.
    const std::regex row(R"(^\s*-?[0-9]+\.[0-9]+(\s+-?[0-9]+\.[0-9]+)+\s*$)");
    while (std::getline(lines, line))
        if (std::regex_match(line, row)) {
            rows.push_back(numbersIn(line));
            for (double& v : rows.back()) v /= scale;
        }
    return rows;
}

// The colours cover black, white, the three primaries, a grey and some mixed tones. Each case
// names the same profiles and intent to both sides. The intent after -t is the converted one for
// RGB, where stored 0 becomes -t3, but the stored one for CMYK.
TEST(ColorManager, ConvertedColoursAgreeWithLittleCmsWithinOneStep) {
    if (!testsupport::haveTool("transicc")) GTEST_SKIP() << "transicc is not installed";
    ColorStore store({colortest::kSrgb, colortest::kAdobe, colortest::kSwop});
    const std::vector<std::uint32_t> colours = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, rgb(128, 64, 200),
                                                rgb(10, 200, 90),  rgb(250, 240, 5), rgb(77, 77, 77)};
    struct Case {
        int mode;
        int intent;
        std::string transicc;  // the same profiles and intent
        double scale;
    } cases[] = {
        // RGB conversion starts from the built-in sRGB; stored intent 0 is absolute colorimetric.
        {2, 0, colortest::standardRgbOption() + " -o" + systemProfile(colortest::kAdobe) + " -t3", 255},
        {2, 3, colortest::standardRgbOption() + " -o" + systemProfile(colortest::kAdobe) + " -t0", 255},
        // CMYK conversion starts from the screen's profile, else the built-in sRGB.
        {3, 0, colortest::screenRgbOption() + " -o" + systemProfile(colortest::kSwop) + " -t0", 100},
        {3, 1, colortest::screenRgbOption() + " -o" + systemProfile(colortest::kSwop) + " -t1", 100},
    };
    for (const Case& c : cases) {
        Document doc;
        const ColorManager colour(doc.writer, {c.mode, c.intent, colortest::kAdobeDescription, colortest::kSwopDescription});
        // Without a transform the manager would write unconverted or formula values, and comparing
        // those with the tool would say nothing about the conversion.
        ASSERT_TRUE(colour.converting()) << c.transicc;
        const auto expected = transicc(c.transicc, colours, c.scale);
        // Fatal on purpose: the loops below index expected[i], which would run past the end if the
        // tool had printed fewer rows.
        ASSERT_EQ(expected.size(), colours.size()) << c.transicc;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const std::vector<double> got = numbersIn(
                written([&](korvi::OutputStream& out) { colour.writePatternComponents(out, colours[i]); }));
            // Three components for RGB and four for CMYK; the check also guards expected[i][k]
            // below.
            ASSERT_EQ(got.size(), expected[i].size()) << c.transicc;
            for (std::size_t k = 0; k < got.size(); ++k)
                EXPECT_NEAR(got[k], expected[i][k], 1.0 / 255) << c.transicc << " colour " << i << " component " << k;
        }
    }
}

TEST(ColorManager, CmykModeWritesFourComponentsAndConvertsImages) {
    ColorStore store({colortest::kSrgb, colortest::kSwop});
    Document doc;
    const ColorManager colour(doc.writer, {3, 0, "", colortest::kSwopDescription});
    const std::string fill = written([&](korvi::OutputStream& out) { colour.writeFill(out, rgb(128, 64, 200)); });
    // Only the form is checked here, four operands between the colour-space selection and scn,
    // because the values depend on the profile.
    EXPECT_TRUE(std::regex_match(fill, std::regex(R"(/Cs1 cs (\S+ ){4}scn\r\n)"))) << fill;

    // Whole images agree with single colours, one byte apart at most.
    const std::vector<std::uint32_t> colours = {0xFFFFFF, 0x000000, rgb(128, 64, 200), rgb(10, 200, 90)};
    std::vector<std::uint8_t> pixels;
    // The image data is laid out as red, green, blue bytes; each narrowing cast keeps just the low
    // eight bits of the shifted colour.
    for (std::uint32_t c : colours) pixels.insert(pixels.end(), {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16)});
    // Four bytes come out for every three that go in. The count passed to convertPixels is in
    // pixels, so 4 colours read 12 bytes and fill these 16.
    std::vector<std::uint8_t> out(colours.size() * 4);
    colour.convertPixels(pixels.data(), out.data(), colours.size());
    // The palette route takes packed colours instead of bytes and returns its own buffer, which
    // gives a second result to hold the pixel route against.
    const std::vector<std::uint8_t> palette = colour.convertPalette(colours.data(), int(colours.size()));
    ASSERT_EQ(palette.size(), out.size());
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], palette[i], 1) << i;
}

TEST(ColorManager, EmbedsTheProfileOfItsMode) {
    struct Case {
        int mode;
        const char* profile;  // the file whose bytes are embedded
        int components;
    } cases[] = {
        {1, colortest::screenProfileOr(colortest::kAdobe), 3},  // the screen's profile, else the named one
        {2, colortest::kAdobe, 3},
        {3, colortest::kSwop, 4},
    };
    for (const Case& c : cases) {
        // A fresh store for each case, since the copies are deleted further down and the next
        // manager must find them again.
        ColorStore store({colortest::kAdobe, colortest::kSwop});
        Document doc;
        const ColorManager colour(doc.writer, {c.mode, 0, colortest::kAdobeDescription, colortest::kSwopDescription});
        // The folder may lose the file before the end: what was chosen is still embedded.
        for (const std::string& copy : store.copies) std::remove(copy.c_str());
        colour.writeObjects(doc.writer);
        const std::string file = doc.bytes();
        // The colour space is a one-line object that points at the profile by number, so both must
        // carry the numbers reserved at construction.
        EXPECT_EQ(objectText(file, colour.colourSpaceObject()),
                  std::to_string(colour.colourSpaceObject()) + " 0 obj\r\n[/ICCBased " +
                      std::to_string(colour.profileObject()) + " 0 R]\r\nendobj\r\n");
        const std::string profile = objectText(file, colour.profileObject());
        EXPECT_NE(profile.find("/N " + std::to_string(c.components) + ">>stream"), std::string::npos) << profile;
        // The stream is compared byte for byte after inflating: the profile is embedded as the
        // file held it, not rebuilt from its contents.
        EXPECT_EQ(inflateAll(enginetest::streamData(file, colour.profileObject())),
                  colortest::profileBytes(c.profile))
            << c.mode;
    }
}

TEST(ColorManager, ScreenProfileDescriptionReplacesTheRgbOneOnlyWhenThereIsAScreenProfile) {
    ColorStore store({colortest::kAdobe});
    Document doc;
    const ColorManager withScreen(doc.writer, {1, 0, colortest::kAdobeDescription, ""});
    EXPECT_EQ(withScreen.rgbDescription(), "sRGB");

    // Changes the setting before the second manager is built, so that one has to fall back on the
    // description named in its settings.
    store.screen("");
    const ColorManager without(doc.writer, {1, 0, colortest::kAdobeDescription, ""});
    EXPECT_EQ(without.rgbDescription(), colortest::kAdobeDescription);
    const std::string adobe = colortest::profileBytes(colortest::kAdobe);
    // The fallback covers the profile's bytes as well as its description; a label from one profile
    // on the data of another would misstate the colours.
    EXPECT_EQ(without.embeddedProfile(), std::vector<std::uint8_t>(adobe.begin(), adobe.end()));
}

// A profile named in the settings that is not in the folder.
TEST(ColorManager, MissingProfilesFallBackToWellDefinedOutput) {
    // The store holds a profile, but not one with either description asked for below, so the
    // lookup runs and finds no match.
    ColorStore store({colortest::kSrgb});
    store.screen("");  // and no screen profile either
    struct Case {
        int mode;
        std::uint32_t colour;
        const char* fill;            // the colour as written
        const char* colorSpace;      // the /Cs1 object's body
        bool embedsProfile;
    } cases[] = {
        // sRGB stays sRGB, labelled with the built-in sRGB profile.
        {1, rgb(255, 0, 0), "/Cs1 cs 1.00000 0 0 scn\r\n", "[/ICCBased", true},
        {2, rgb(255, 0, 0), "/Cs1 cs 1.00000 0 0 scn\r\n", "[/ICCBased", true},
        // CMYK without a profile: black takes the common part, written as /DeviceCMYK.
        {3, rgb(255, 0, 0), "/Cs1 cs 0 1.00000 1.00000 0 scn\r\n", "/DeviceCMYK", false},
        {3, rgb(0, 0, 0), "/Cs1 cs 0 0 0 1.00000 scn\r\n", "/DeviceCMYK", false},
        {3, rgb(255, 255, 255), "/Cs1 cs 0 0 0 0 scn\r\n", "/DeviceCMYK", false},
        {3, rgb(128, 64, 0), "/Cs1 cs 0 0.50000 1.00000 0.49803 scn\r\n", "/DeviceCMYK", false},
    };
    // The CMYK figures follow from the complement. For rgb(128, 64, 0) it is 127, 191, 255; black
    // takes the smallest, 127/255 = 0.498039, written 0.49803. The rest is rescaled by what black
    // leaves: (191 - 127) / 128 = 0.5 and (255 - 127) / 128 = 1. Pure black leaves nothing to
    // divide by and must still give 0 0 0 1.
    for (const Case& c : cases) {
        Document doc;
        const ColorManager colour(doc.writer, {c.mode, 0, "No such RGB profile", "No such CMYK profile"});
        EXPECT_FALSE(colour.converting());
        EXPECT_EQ(written([&](korvi::OutputStream& out) { colour.writeFill(out, c.colour); }), c.fill);
        colour.writeObjects(doc.writer);
        colour.writeImageColourSpace(doc.writer, doc.writer.newObject(), {korvi::ImageSpace::Kind::Document, 3}, {});
        const std::string file = doc.bytes();
        const std::string space = objectText(file, colour.colourSpaceObject());
        EXPECT_NE(space.find(c.colorSpace), std::string::npos) << space;
        // Every number the pages refer to is written, as an object a reader can parse.
        const std::string profileText = objectText(file, colour.profileObject());
        ASSERT_NE(profileText, "") << c.mode;
        if (!c.embedsProfile) {
            const std::string n = std::to_string(colour.colourSpaceObject());
            // The body is the bare name, so a page's /Cs1 still resolves to a usable space, while
            // the reserved profile number is filled with null.
            EXPECT_EQ(space, n + " 0 obj\r\n/DeviceCMYK\r\nendobj\r\n");
            EXPECT_EQ(profileText, std::to_string(colour.profileObject()) + " 0 obj\r\nnull\r\nendobj\r\n");
        }
        if (c.embedsProfile) {
            const std::string profile = inflateAll(enginetest::streamData(file, colour.profileObject()));
            // An ICC header is 128 bytes long. Checked first because substr throws when its start
            // lies beyond the end; offset 16 holds the data colour space and offset 36 the profile
            // signature.
            ASSERT_GE(profile.size(), 128u);
            EXPECT_EQ(profile.substr(16, 4), "RGB ");
            EXPECT_EQ(profile.substr(36, 4), "acsp");
        }
    }
}

// Only a missing CMYK profile leads to plain /DeviceCMYK. A missing screen profile affects just
// the source side, where sRGB steps in, and the transform is still made.
TEST(ColorManager, CmykConversionWithoutAScreenProfileStartsFromSrgb) {
    ColorStore store({colortest::kSwop});
    store.screen("");
    Document doc;
    const ColorManager colour(doc.writer, {3, 0, "", colortest::kSwopDescription});
    EXPECT_TRUE(colour.converting());
    EXPECT_FALSE(colour.deviceCmyk());
}

// The palette has two colours, so the highest index in each /Indexed array is 1. Its table takes 2
// x 3 = 6 bytes as RGB and 2 x 4 = 8 once CMYK mode has converted it.
TEST(ColorManager, ImageColourSpaces) {
    const std::vector<std::uint32_t> palette = {rgb(255, 0, 0), rgb(0, 0, 255)};
    using Kind = korvi::ImageSpace::Kind;
    struct Case {
        int mode;
        Kind kind;  // an image's own space: its profile is object 99 (Icc)
        int components;
        bool indexed;
        const char* space;  // the image's colour-space object (regex)
        std::size_t tableBytes;
    } cases[] = {
        {0, Kind::Document, 3, false, R"(/DeviceRGB\r\n)", 0},
        {0, Kind::Document, 3, true, R"(\[ /Indexed /DeviceRGB 1 (\d+) 0 R \]\r\n)", 6},
        {0, Kind::Document, 4, false, R"(/DeviceCMYK\r\n)", 0},
        {1, Kind::Document, 3, false, R"(\[/ICCBased \d+ 0 R\]\r\n)", 0},
        {1, Kind::Document, 1, false, R"(/DeviceGray\r\n)", 0},
        {1, Kind::Document, 3, true, R"(\[ /Indexed (\d+) 0 R 1 (\d+) 0 R \]\r\n)", 6},
        {3, Kind::Document, 4, false, R"(\[/ICCBased \d+ 0 R\]\r\n)", 0},
        {3, Kind::Document, 3, true, R"(\[ /Indexed (\d+) 0 R 1 (\d+) 0 R \]\r\n)", 8},
        // An image's own space is written as it is, in every mode, its table unconverted.
        {1, Kind::Icc, 1, false, R"(\[/ICCBased 99 0 R\]\r\n)", 0},
        {3, Kind::Icc, 3, true, R"(\[ /Indexed \[/ICCBased 99 0 R\] 1 (\d+) 0 R \]\r\n)", 6},
        {3, Kind::Lab, 3, false,
         R"(\[/Lab << /WhitePoint \[0.96420 1.00000 0.82490\] /Range \[-128 127 -128 127\] >>\]\r\n)", 0},
    };
    for (const Case& c : cases) {
        ColorStore store({colortest::kSrgb, colortest::kSwop});
        Document doc;
        const ColorManager colour(doc.writer, {c.mode, 0, "sRGB", colortest::kSwopDescription});
        const std::int32_t number = doc.writer.newObject();
        korvi::ImageSpace space{c.kind, c.components};
        // The number 99 is only echoed into the array; no such object is written in this document.
        if (c.kind == Kind::Icc) space.profileObject = 99;
        if (c.kind == Kind::Lab) space.white = {0.9642, 1.0, 0.8249};
        // An empty palette asks for the plain space, a filled one for an /Indexed space over it.
        colour.writeImageColourSpace(doc.writer, number, space, c.indexed ? palette : std::vector<std::uint32_t>());
        const std::string file = doc.bytes();
        const std::string object = objectText(file, number);
        const std::string head = std::to_string(number) + " 0 obj\r\n";
        ASSERT_EQ(object.rfind(head, 0), 0u) << c.mode;
        // Strips the object's head and the 8 characters of "endobj\r\n", leaving just the body for
        // the pattern.
        const std::string body = object.substr(head.size(), object.size() - head.size() - 8);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(body, m, std::regex(c.space))) << c.mode << ": " << body;
        if (!c.indexed) continue;
        // The lookup stream is the last number captured in every indexed pattern, whether or not
        // the base space is captured before it.
        const int lookup = std::stoi(m[m.size() - 1]);
        const std::string table = inflateAll(enginetest::streamData(file, lookup));
        EXPECT_EQ(table.size(), c.tableBytes) << c.mode;
        // Red then blue, as plain RGB bytes. The length 6 has to be given, as the string would
        // otherwise end at its first zero byte. The converted CMYK table is checked by size alone.
        if (c.mode < 2 || c.kind != Kind::Document) {
            EXPECT_EQ(table, std::string("\xFF\0\0\0\0\xFF", 6));
        }
        // Size 3 is the whole match plus two groups, so the base space is a reference. The object
        // it names must already be in the file, although this test makes no call to writeObjects.
        if (m.size() == 3 && c.kind == Kind::Document) {
            EXPECT_EQ(objectText(file, std::stoi(m[1])),
                      m[1].str() + " 0 obj\r\n[/ICCBased " + std::to_string(colour.profileObject()) + " 0 R]\r\nendobj\r\n");
        }
    }
}

// An image's own profile is stored once however many images carry it, and
// not at all when it is the document's own.
TEST(ColorManager, ImageProfilesAreStoredOnce) {
    ColorStore store({colortest::kSrgb, colortest::kAdobe});
    Document doc;
    ColorManager colour(doc.writer, {1, 0, "sRGB", ""});
    const std::string bytes = colortest::profileBytes(colortest::kAdobe);
    const std::vector<std::uint8_t> adobe(bytes.begin(), bytes.end());
    // Stored profiles are told apart by their bytes together with the component count, since the
    // count goes into the stream's /N entry.
    const std::int32_t first = colour.imageProfile(doc.writer, adobe, 3);
    EXPECT_EQ(colour.imageProfile(doc.writer, adobe, 3), first);
    EXPECT_NE(colour.imageProfile(doc.writer, adobe, 1), first) << "another count of components is another stream";
    // Bytes equal to the document's own profile yield the number reserved at construction, so no
    // second copy is made.
    EXPECT_EQ(colour.imageProfile(doc.writer, colour.embeddedProfile(), 3), colour.profileObject());
    colour.writeObjects(doc.writer);
    const std::string file = doc.bytes();
    // The number handed out earlier must lead to the complete profile in the finished file, not
    // merely to a reserved object.
    EXPECT_EQ(inflateAll(enginetest::streamData(file, first)), bytes);
}

}  // namespace
