// Documents that claim PDF/A through the exported interface: when a claim is
// refused and why, metadata that mirrors the information dictionary (checked
// by the rules the PDF/A tests apply, tests/archive/pdfa_rules.py),
// attachments by level, JPEG 2000 at level 1, and a claim given up for a
// picture the output intent does not describe.
#include "tests/engine/api_fixtures.h"
#include "tests/engine/engine_fixtures.h"
#include "tests/engine/jpeg_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace api = korvi::api;

namespace {

using apitest::Options;
using testsupport::quote;
using testsupport::readFile;
using testsupport::ScratchDir;

// An empty part is found in every text, which the table of claims below relies on for the rows
// without a reason.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Claims `level` right after the document is opened; the result and the reason.
std::pair<int, std::string> claim(KORVI_HANDLE h, int level) {
    // The text is copied into the returned pair, so it outlives this buffer. A claim must come
    // before the first beginPage, or it is refused.
    char reason[256] = "x";
    const int claimed = api::claimArchiveLevel(h, level, reason, sizeof reason);
    return {claimed, reason};
}

// Runs the Python checker on a finished file. An empty result means it accepted the file;
// otherwise its output is returned, so that a comparison with "" prints the broken rules. Error
// output is joined in, so a crash of the script is shown as well.
std::string rules(int level, const std::string& file) {
    const auto r = testsupport::run("/usr/bin/python3 " + quote(VELMO_ARCHIVE_RULES) + " " + std::to_string(level) +
                                    " " + quote(file) + " 2>&1");
    return r.exitCode == 0 ? std::string() : r.output;
}

TEST(ArchiveClaim, RefusedWithTheReasonAndTheFileClaimsNothing) {
    ScratchDir dir;
    const struct {
        const char* name;
        // What a row leaves out keeps the defaults of Options: a whole document, PDF 1.4, colour
        // mode 0, no passwords and no object streams.
        Options options;
        int level;
        bool beginPageFirst;
        // Part of the expected text, not all of it. The row with object streams at level 1 has a
        // 1.5 header as well, so it also fixes which of the two reasons is told.
        const char* reason;  // "" when claimed
    } cases[] = {
        {"a password protects it", {.ownerPassword = "secret"}, 2, false, "a password protects it"},
        {"PDF/A-1 with object streams", {.versionMinor = 5, .objectStreams = true}, 1, false, "no object streams"},
        {"PDF/A-1 under a PDF 1.5 header", {.versionMinor = 5}, 1, false, "header says a later version"},
        {"after the first page", {}, 3, true, "pages were begun"},
        {"no such level", {}, 4, false, "no such PDF/A level"},
        {"no level at all", {}, 0, false, "no such PDF/A level"},
        {"not a whole document", {.fullDocument = 0}, 2, false, "not written whole"},
        {"a title XML cannot carry", {.title = std::string("bell \a")}, 2, false, "characters XML cannot carry"},
        {"the CMYK mode without its profile", {.colorMode = 3}, 1, false, "is not installed"},
        {"PDF/A-2 with object streams", {.versionMinor = 5, .objectStreams = true}, 2, false, ""},
        {"PDF/A-3 with a title of every kind", {.title = "R&D <draft> \xC3\xA9t\xC3\xA9"}, 3, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("claim.pdf");
        KORVI_HANDLE h = apitest::open(path, c.options);
        ASSERT_NE(h, nullptr);
        // The page is begun only to make the claim come too late. drawSamplePage then begins its
        // own page, which ends this one.
        if (c.beginPageFirst) api::beginPage(h, 100, 100);
        const auto [claimed, reason] = claim(h, c.level);
        apitest::drawSamplePage(h, 1);
        // A refused claim is not a failure of the document: it must still be written and finish as
        // complete.
        ASSERT_TRUE(apitest::finished(h));
        const std::string file = readFile(path);
        // The first character of the reason decides: a row with a reason expects 0, an empty one
        // expects 1.
        EXPECT_EQ(claimed, *c.reason ? 0 : 1);
        EXPECT_TRUE(has(reason, c.reason)) << reason;
        // A refused claim leaves the file as it would be without one.
        EXPECT_EQ(has(file, "/Metadata"), !*c.reason);
        EXPECT_EQ(has(file, "/OutputIntents"), !*c.reason);
        if (!*c.reason) {
            // Only files that were allowed to claim a level are held to its rules.
            EXPECT_EQ(rules(c.level, path), "");
        }
    }
}

// The metadata repeats the information dictionary exactly, markup and
// letters beyond ASCII and beyond the first plane included; empty texts are
// left out of both.
TEST(ArchiveMetadata, MirrorsTheInformationDictionary) {
    ScratchDir dir;
    const std::string path = dir.file("metadata.pdf");
    // The texts are copied into the record directly, because setText takes one byte for each
    // character and cannot carry letters beyond ASCII.
    DocInfoBlock info = apitest::infoFor(path);
    const std::u16string title = u"Q3 & Q4 <Bericht> \u00e9\u20ac \U0001F600";
    // No terminator is copied: infoFor returns a record filled with zeros, so a zero already
    // follows the text.
    std::copy(title.begin(), title.end(), info.title);
    const std::u16string author = u"Anna M\u00fcller, Bob";
    std::copy(author.begin(), author.end(), info.author);
    const std::u16string keywords = u"a, b; c";
    std::copy(keywords.begin(), keywords.end(), info.keywords);
    // Opened without a security record, so no password can stand in the way of the claim.
    KORVI_HANDLE h = api::openDocument(&info, 1, 4, 0, 0, 0, "", "", nullptr, 0);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(claim(h, 1).first, 1);
    apitest::drawSamplePage(h, 1);
    ASSERT_TRUE(apitest::finished(h));
    EXPECT_EQ(rules(1, path), "");
    const std::string file = readFile(path);
    // The ampersand and angle brackets are escaped for XML. The two letters take two and three
    // bytes in UTF-8, and the last character, a surrogate pair in the record, must become one
    // sequence of four bytes and not two of three.
    EXPECT_TRUE(has(file, "Q3 &amp; Q4 &lt;Bericht&gt; \xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80")) << "UTF-8, escaped";
    EXPECT_TRUE(has(file, "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"));
    // The record's subject was left empty. An empty element here would no longer match a
    // dictionary that has no such entry.
    EXPECT_FALSE(has(file, "<dc:description>")) << "no subject, no description";
    EXPECT_FALSE(has(file, "<pdf:Producer>"));
}

TEST(ArchiveAttachments, AssociatedFilesAtLevelThreeAndNoneBelow) {
    ScratchDir dir;
    testsupport::writeFile(dir.file("notes.TXT"), "some notes\n");
    testsupport::writeFile(dir.file("data.bin"), std::string(300, '\x01'));
    // Each name is followed by a zero and the whole list by another. The zeros are part of the
    // string, so its pointer can be handed over as it is.
    std::u16string list;
    for (const char* name : {"notes.TXT", "data.bin"}) {
        const std::string p = dir.file(name);
        list.append(p.begin(), p.end());
        list.push_back(0);
    }
    list.push_back(0);
    for (int level : {1, 2, 3}) {
        SCOPED_TRACE(level);
        const std::string path = dir.file("attached.pdf");
        KORVI_HANDLE h = apitest::open(path);
        // Claimed before the attachments are set, so the level is already known when they arrive.
        ASSERT_EQ(claim(h, level).first, 1);
        api::setAttachments(h, reinterpret_cast<const KORVI_WCHAR*>(list.c_str()));
        apitest::drawSamplePage(h, 1);
        ASSERT_TRUE(apitest::finished(h));
        const std::string file = readFile(path);
        // Below level 3 the attachments are left out and the claim stands: the document finishes,
        // and the rules of its level still pass.
        EXPECT_EQ(has(file, "/EmbeddedFiles"), level == 3);
        EXPECT_EQ(rules(level, path), "");
        if (level != 3) continue;
        // A slash inside a PDF name has to be written as #2F, so text/plain appears in this form.
        EXPECT_TRUE(has(file, "/Subtype /text#2Fplain")) << "the type by the extension, in any case";
        EXPECT_TRUE(has(file, "/Subtype /application#2Foctet-stream")) << "an unknown extension";
        EXPECT_TRUE(has(file, "/AFRelationship /Unspecified"));
    }
}

// Level 1 is PDF 1.4: the settings' JPEG 2000 gives way to JPEG; levels 2
// and 3 keep it.
TEST(ArchiveImages, JpegTakesJpeg2000sPlaceAtLevelOne) {
    ScratchDir dir;
    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        const std::string path = dir.file("image.pdf");
        // A claim of level 1 is refused under a 1.5 header, so the version follows the level.
        KORVI_HANDLE h = apitest::open(path, {.versionMinor = level == 1 ? 4 : 5});
        ASSERT_EQ(claim(h, level).first, 1);
        api::beginPage(h, 200, 200);
        ImageRequest request{};
        request.sourceWidth = request.targetWidth = request.sourceHeight = request.targetHeight = 96;
        request.bitsPerPixel = 24;
        // The same settings are passed for all three image classes, so the outcome does not depend
        // on the class the engine puts the picture in.
        const ImageClassSettings jpx{0, {}, 0, 0, 3, 80, {}};
        ASSERT_EQ(api::beginImage(h, &request, &jpx, &jpx, &jpx), 1);
        std::vector<unsigned char> row(96 * 3);
        for (int y = 0; y < 96; ++y) {
            // The product is cut to a byte, which gives a picture that changes from row to row:
            // row 0 is all zeros, and row 1 counts from 0 to 255 and then from 0 to 31.
            for (int x = 0; x < 96 * 3; ++x) row[x] = static_cast<unsigned char>(x * y);
            api::addImageRow(h, row.data(), static_cast<int32_t>(row.size()));
        }
        const ImagePlacement at{100, 0, 0, 100, 10, 110};
        api::placeImage(h, &at);
        api::endPage(h);
        ASSERT_TRUE(apitest::finished(h));
        const std::string file = readFile(path);
        // Together these two lines demand exactly one coder per level: the one that gave way must
        // not appear in the file at all.
        EXPECT_EQ(has(file, "/Filter/DCTDecode"), level == 1);
        EXPECT_EQ(has(file, "/Filter/JPXDecode"), level == 2);
        EXPECT_EQ(rules(level, path), "");
    }
}

// A CMYK picture kept as it came is device CMYK, which an RGB output intent
// does not describe: the file gives up its claim (its metadata stays).
TEST(ArchiveImages, CmykPictureInAnRgbModeGivesUpTheClaim) {
    ScratchDir dir;
    const std::string path = dir.file("cmyk.pdf");
    // The default colour mode 0 is device RGB, so the output intent of the claim describes RGB.
    KORVI_HANDLE h = apitest::open(path);
    ASSERT_EQ(claim(h, 2).first, 1);
    api::beginPage(h, 200, 200);
    // Four components make this a CMYK JPEG, which can go into the file as it is, without being
    // decoded.
    const jpegtest::Bytes jpeg = jpegtest::makeJpeg(80, 80, {.components = 4});
    const KorviPictureRequest picture{KORVI_PICTURE_JPEG, 0, 0, 80, 80, 80, 80, 0};
    const ImageClassSettings colour{0, {}, 0, 0, 2, 80, {}};
    const ImagePlacement at{100, 0, 0, 100, 10, 110};
    // The picture is accepted and drawn: it costs the file its claim, not its content.
    ASSERT_EQ(api::drawPicture(h, &picture, jpeg.data(), static_cast<uint32_t>(jpeg.size()), &colour, &colour,
                               &colour, &at),
              1);
    api::endPage(h);
    ASSERT_TRUE(apitest::finished(h));
    const std::string file = readFile(path);
    EXPECT_TRUE(has(file, "/DeviceCMYK"));
    EXPECT_TRUE(has(file, "/Metadata"));
    // This property is what states the PDF/A part, so without it the metadata no longer claims
    // conformance.
    EXPECT_FALSE(has(file, "pdfaid:part"));
}

// What the level does not allow, found while the file is written, gives up
// the claim: the metadata stays, without pdfaid.
TEST(ArchiveClaim, GivenUpForWhatTheLevelDoesNotAllow) {
    ScratchDir dir;
    const struct {
        const char* name;
        int level;
        // Adds to the path of an open page; the loop begins the page before it and fills the path
        // after it.
        std::function<void(KORVI_HANDLE)> draw;
        // Whether the finished file still claims its level.
        bool kept;
    } cases[] = {
        {"a number past 32767 at level 1", 1, [](KORVI_HANDLE h) { api::rectangle(h, 10, 10, 40000, 20); }, false},
        {"the same at level 2", 2, [](KORVI_HANDLE h) { api::rectangle(h, 10, 10, 40000, 20); }, true},
        {"a number within PDF 1.4's", 1, [](KORVI_HANDLE h) { api::rectangle(h, 10, 10, 32000, 20); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("given_up.pdf");
        KORVI_HANDLE h = apitest::open(path, {.versionMinor = c.level == 1 ? 4 : 5});
        // The claim is accepted in every row, since nothing has been drawn yet. It can be lost
        // only later, when the number is written.
        ASSERT_EQ(claim(h, c.level).first, 1);
        api::beginPage(h, 200, 200);
        c.draw(h);
        api::fillPath(h, 2);
        api::endPage(h);
        ASSERT_TRUE(apitest::finished(h));
        const std::string file = readFile(path);
        EXPECT_TRUE(has(file, "/Metadata"));
        // At level 1 a width of 40000 loses the claim and 32000 keeps it; at level 2 the same
        // 40000 is allowed. The document finishes as complete in each case.
        EXPECT_EQ(has(file, "pdfaid:part"), c.kept);
    }
}

}  // namespace
