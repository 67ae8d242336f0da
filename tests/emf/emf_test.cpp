// The EMF reader and player: pictures that are not EMF, malformed records
// that must be skipped without reading past them, and what the records draw
// through the driver.
#include "emf_builder.h"
#include "tests/gfxdriver/drawing_job.h"

#include "emf/emf_print.h"
#include "emf/record_handlers.h"

#include <set>

namespace {

using emftest::EmfBuilder;
using gfxtest::countLines;

// Takes the bytes by value and moves them on, so a caller that passes a named vector keeps its own
// intact. On failure the optional is empty and the reason is in `error`.
std::optional<emf::Picture> parse(std::vector<std::uint8_t> bytes, std::string& error) {
    return emf::Picture::parse(std::move(bytes), error);
}

// The player's table takes one handler a record type: a second one for a
// type would be dropped without a word.
TEST(EmfPlayer, EachRecordTypeHasOneHandler) {
    // One set spans the handlers of every module, so a type claimed twice is caught whether both
    // claims sit in one module or in two.
    std::set<std::uint32_t> handled;
    for (std::span<const emf::RecordHandler> module : emf::handlerModules())
        for (const emf::RecordHandler& h : module) {
            EXPECT_LT(h.type, emf::kRecordTypeEnd);
            // insert() reports false in `second` when the type is already in the set, which is how
            // the duplicate shows; the message gives the record's name.
            EXPECT_TRUE(handled.insert(h.type).second) << emf::recordName(h.type) << " has two handlers";
        }
    // Without this the test would pass on an empty list of modules, where the loops above check
    // nothing.
    EXPECT_GT(handled.size(), 1u);
}

TEST(EmfPicture, FilesThatAreNotPicturesGiveOneReason) {
    // The smallest picture the builder makes: an 88-byte header and a 20-byte end-of-file record,
    // 108 bytes in all. The cases below are mostly spoiled copies of it.
    std::vector<std::uint8_t> good = EmfBuilder().bytes();
    // Overwrites one 32-bit word in a copy, so the cases stay independent. The offsets are bytes
    // into the header: 4 is the record's size, 32 the frame's right edge, 40 the signature and 80
    // the reference device's width in millimetres.
    auto patched = [&](std::size_t offset, std::uint32_t value) {
        std::vector<std::uint8_t> b = good;
        std::memcpy(b.data() + offset, &value, 4);
        return b;
    };
    // The reason is a fragment of the expected message, not the whole of it. The "too short" case
    // keeps 40 bytes and so ends just before the signature. An empty frame comes from a right edge
    // of 0, equal to the left edge the builder writes.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"empty", {}, "the file is empty"},
        {"a PDF", std::vector<std::uint8_t>(100, '%'), "not an EMF file"},
        {"too short", std::vector<std::uint8_t>(good.begin(), good.begin() + 40), "too short"},
        {"wrong signature", patched(40, 0x12345678), "not an EMF file"},
        {"header size past the file", patched(4, 0x7FFFFFF0), "wrong size"},
        {"header size not in words", patched(4, 90), "wrong size"},
        {"reference device without size", patched(80, 0), "no size"},
        {"empty frame", patched(32, 0), "frame"},
        {"huge frame", patched(32, 0x7FFFFFFF), "frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(parse(c.bytes, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // The reason has to be a single line, without a trailing line break either.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    // The unspoiled picture must parse; otherwise the refusals above might come from the builder's
    // header and not from the word each case changes.
    std::string error;
    EXPECT_TRUE(parse(good, error)) << error;
}

// Bytes take the path playBytes, parse, playPage, drawPage, and the player runs inside drawPage's
// callback. The report and the page's content come out of the same run, so a test can compare what
// was counted with what was drawn.
class EmfPlay : public gfxtest::DrawingJob {
protected:
    // Plays the picture onto the whole 720-point page.
    std::string playPage(const emf::Picture& picture, emf::PlayReport& report) {
        // The report is filled by reference from inside the callback, so it means something only
        // once drawPage has returned. The drawing context lives no longer than the callback.
        return drawPage([&](hostgdi::PrinterDC& dc, SURFOBJ*) {
            hostgdi::DrawingContext context(dc);
            report = emf::play(picture, context, emf::Destination{0, 0, 720, 720});
        });
    }
    emf::PlayReport playBytes(std::vector<std::uint8_t> bytes, std::string* content = nullptr) {
        std::string error;
        auto picture = parse(std::move(bytes), error);
        // An EXPECT and not an ASSERT, because gtest's fatal assertions need a function that
        // returns void. After a failed parse the caller gets a default report and `content` is
        // left as it was.
        EXPECT_TRUE(picture) << error;
        emf::PlayReport report;
        if (!picture) return report;
        std::string page = playPage(*picture, report);
        if (content) *content = page;
        return report;
    }
};

// Counts near 2^32 are there for the arithmetic: 0xFFFFFFFF points of 8 bytes after 28 bytes of
// fields come to 20 in 32 bits, which would seem to fit the 36-byte record. The second
// poly-polygon case does the same for the number of polygons, while the first has counts 2 and 5
// adding up to 7 against 3 points.
TEST_F(EmfPlay, MalformedRecordsAreSkippedNeverRead) {
    // The builder is held by value: add() returns a reference to the temporary it was called on,
    // and that temporary is gone at the end of the declaration.
    const struct {
        const char* name;
        EmfBuilder emf;
        std::size_t malformed;
    } cases[] = {
        {"polygon count beyond the record", EmfBuilder().add(emftest::kPolygon, {0, 0, 10, 10, 1000, 1, 1, 5, 5}), 1},
        {"polygon count near 2^32", EmfBuilder().add(emftest::kPolygon, {0, 0, 10, 10, 0xFFFFFFFF, 1, 1}), 1},
        {"poly-polygon counts beyond the points",
         EmfBuilder().add(emftest::kPolyPolygon, {0, 0, 10, 10, 2, 3, 2, 5, 1, 1, 5, 5, 9, 9}), 1},
        {"poly-polygon count of polygons near 2^32",
         EmfBuilder().add(emftest::kPolyPolygon, {0, 0, 10, 10, 0xFFFFFFFF, 3, 3, 1, 1, 5, 5, 9, 9}), 1},
        {"clip region count beyond the record",
         EmfBuilder().add(emftest::kExtSelectClipRgn, {48, 1, 32, 1, 50, 0, 0, 0, 0, 0, 0, 10, 10}), 1},
        {"clip region size beyond the record", EmfBuilder().add(emftest::kExtSelectClipRgn, {0x7FFFFFFF, 1, 32, 1}), 1},
        {"rectangle without its corners", EmfBuilder().add(emftest::kRectangle, {1, 2}), 1},
        {"pen without colour", EmfBuilder().add(emftest::kCreatePen, {1, 0}), 1},
        {"select of an object never made", EmfBuilder().add(emftest::kSelectObject, {77}), 1},
        {"world transform not a number", EmfBuilder().add(emftest::kSetWorldTransform, {0x7FC00000, 0, 0, 0, 0, 0}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const emf::PlayReport report = playBytes(c.emf.bytes());
        // Exactly one malformed record and no truncation: the spoiled record's own size is right,
        // so the player can step over it and reach the end of the file.
        EXPECT_EQ(report.malformed, c.malformed);
        EXPECT_FALSE(report.truncated);
    }
}

TEST_F(EmfPlay, TruncatedAtEveryRecordBoundaryPlaysWhatIsWhole) {
    EmfBuilder emf;
    emf.add(emftest::kRectangle, {10, 10, 100, 100})
        .add(emftest::kEllipse, {100, 100, 300, 200})
        .add(emftest::kMoveTo, {0, 0})
        .add(emftest::kLineTo, {500, 500});
    const std::vector<std::uint8_t> whole = emf.bytes();
    // The records start at bytes 88, 112, 136 and 152, and the end-of-file record at 168, so the
    // last round cuts into that one too.
    const std::vector<std::size_t> starts = emf.recordStarts();
    for (std::size_t k = 0; k < starts.size(); ++k) {
        // Three cuts a record: right at its start, after its type but before its size, and inside
        // its payload. The shortest record has 16 bytes, so a cut at 12 never completes one. For k
        // = 2 the cuts are 136, 140 and 148, and each leaves the header, the rectangle and the
        // ellipse: 3 played.
        for (std::size_t cut : {starts[k], starts[k] + 4, starts[k] + 12}) {
            SCOPED_TRACE(cut);
            const emf::PlayReport report =
                playBytes(std::vector<std::uint8_t>(whole.begin(), whole.begin() + std::min(cut, whole.size())));
            EXPECT_EQ(report.played, 1 + k);  // the header and the whole records
            // A file that stops exactly between two records does not count as truncated, even
            // though its end-of-file record is gone.
            EXPECT_EQ(report.truncated, cut != starts[k]);
        }
    }
    // A record whose size is not whole words, or smaller than its own fields.
    for (std::uint32_t size : {6u, 13u, 0u}) {
        std::vector<std::uint8_t> b = whole;
        // Replaces the size of the second added record, the ellipse. The size is the one link to
        // the next record, so nothing after a bad one can be found, and a size of 0 would never
        // move the player forward.
        std::memcpy(b.data() + starts[1] + 4, &size, 4);
        const emf::PlayReport report = playBytes(b);
        EXPECT_TRUE(report.truncated);
        // The header and the rectangle before the bad size still play.
        EXPECT_EQ(report.played, 2u);
    }
}

TEST_F(EmfPlay, RecordsNotPlayedAreCountedByType) {
    EmfBuilder emf;
    constexpr std::uint32_t kInvertRgn = 73;  // inverting the page has no PDF equivalent
    // The two INVERTRGN records differ in length but share one count, and neither counts as
    // malformed. A type with no name is reported by its number.
    emf.add(kInvertRgn, {0, 0, 0, 0}).add(kInvertRgn, {0, 0}).add(200, {1, 2, 3});
    const emf::PlayReport report = playBytes(emf.bytes());
    EXPECT_EQ(report.skipped.at("INVERTRGN"), 2u);
    EXPECT_EQ(report.skipped.at("type 200"), 1u);
    EXPECT_EQ(report.malformed, 0u);
}

TEST_F(EmfPlay, ShapesReachThePageAsGdiBuildsThem) {
    // The frame is 100 by 80 mm at 10 pixels per millimetre onto 720 by 720
    // points: x scales by 0.72, y by 0.9.
    std::string content;
    const emf::PlayReport report = playBytes(EmfBuilder()
                                                 .add(emftest::kCreateBrush, {1, 0, 0x0000FF, 0})
                                                 .add(emftest::kSelectObject, {1})
                                                 .add(emftest::kSelectObject, {0x80000008})  // the null pen
                                                 .add(emftest::kRectangle, {100, 100, 200, 200})
                                                 .add(emftest::kEllipse, {300, 300, 500, 400})
                                                 .bytes(),
                                             &content);
    EXPECT_EQ(report.malformed + report.skippedTotal(), 0u);
    // In points from the page's bottom: x is 100 * 0.72 = 72, y is 720 - 100 * 0.9 = 630, and the
    // height is negative because the rectangle runs downwards. The colour 0x0000FF is red, as the
    // low byte holds red. The ellipse starts at (500, 350), which becomes 360 and 720 - 315 = 405.
    EXPECT_NE(content.find("72.00000 630.00000 72.00000 -90.00000 re\nh\n1.00000 0 0 rg\nf*\n"), std::string::npos)
        << content;
    // The ellipse: four curves from its rightmost point, closed.
    EXPECT_NE(content.find("360.00000 405.00000 m\n"), std::string::npos);
    EXPECT_EQ(countLines(content, "h"), 2);
    std::size_t curves = 0;
    for (std::size_t at = 0; (at = content.find(" c\n", at)) != std::string::npos; ++at) ++curves;
    EXPECT_EQ(curves, 4u);
}

TEST_F(EmfPlay, ClippingFollowsSaveAndRestore) {
    std::string content;
    // Restoring with 0xFFFFFFFF, which is -1, goes back to the latest saved state and so drops the
    // rectangular clip. Mode 5 makes the path the new clip instead of combining it with the old
    // one.
    playBytes(EmfBuilder()
                  .add(emftest::kSelectObject, {0x80000004})  // black brush
                  .add(emftest::kSelectObject, {0x80000008})  // null pen
                  .add(emftest::kSaveDC, {})
                  .add(emftest::kIntersectClip, {0, 0, 150, 150})
                  .add(emftest::kRectangle, {100, 100, 200, 200})  // cut by the clip
                  .add(emftest::kRestoreDC, {0xFFFFFFFF})
                  .add(emftest::kRectangle, {100, 100, 200, 200})  // whole
                  .add(emftest::kBeginPath, {})
                  .add(emftest::kEllipse, {0, 0, 400, 400})
                  .add(emftest::kEndPath, {})
                  .add(emftest::kSelectClipPath, {5})
                  .add(emftest::kRectangle, {0, 0, 400, 400})  // under a complex clip
                  .bytes(),
              &content);
    // The rectangular clip, then the complex one: the ellipse as bands.
    EXPECT_NE(content.find("0 720.00000 108.00000 -135.00000 re\nW* n\n"), std::string::npos) << content;
    // One clip is written for the rectangle and one for the ellipse; the rectangle drawn whole
    // between them adds none.
    EXPECT_EQ(countLines(content, "W* n"), 2);
    std::size_t bands = 0;
    for (std::size_t at = 0; (at = content.find(" re\nh\n", at)) != std::string::npos; ++at) ++bands;
    // The rectangles drawn can end in the same operators as the bands, but there are just three of
    // them, so a count above 20 needs the ellipse to be cut into many bands.
    EXPECT_GT(bands, 20u);
}

TEST_F(EmfPlay, PrintedPagesTakeTheirPapersFromTheFrames) {
    std::string error;
    // 5000 by 3000 hundredths of a millimetre are 50 by 30 mm, or 141.732 by 85.0394 points. The
    // tall picture has no drawing records at all and must still get a page of its own size.
    auto small = parse(EmfBuilder(5000, 3000).add(emftest::kRectangle, {10, 10, 100, 100}).bytes(), error);
    auto tall = parse(EmfBuilder(10000, 20000).bytes(), error);
    ASSERT_TRUE(small && tall);
    emf::PrintRequest request{hostgdi::defaultPrintJob(), {emf::pictureSource(*small), emf::pictureSource(*tall)},
                              std::nullopt};
    const std::string path = scratch().file("two.pdf");
    // The output path has to be in the job before printPictures runs, as the request carries the
    // job with it.
    korvipdu::handOverAtStart(request.job, platform::fromUtf8(path));
    std::vector<emf::PlayReport> reports;
    ASSERT_TRUE(emf::printPictures(library(), request, reports, error)) << error;
    EXPECT_EQ(reports.size(), 2u);
    const auto info = testsupport::run("pdfinfo -f 1 -l 2 " + testsupport::quote(path));
    EXPECT_NE(info.output.find("Page    1 size:  141.732 x 85.0394 pts"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Page    2 size:  283.465 x 566.929 pts"), std::string::npos) << info.output;
}


// A picture printed on its own frame has the whole frame as its page, whatever
// margin is stored; a frame below the smallest paper prints at its own size,
// top left. The picture is a black rectangle over its whole frame, on a
// reference device of 1000 pixels per millimetre.
TEST_F(EmfPlay, PicturesOnTheirFramesKeepNoMargin) {
    // The page is the frame in tenths of a millimetre, within the paper limits. A frame of 400000
    // by 200000 is 40000 by 20000 tenths; the width is brought down to 32767 and the height by the
    // same factor, to 16383.
    const struct {
        const char* name;
        std::int32_t width, height;     // the frame, hundredths of a millimetre
        double pageWidth, pageHeight;   // the page, tenths of a millimetre
    } cases[] = {
        {"5 by 5 mm", 500, 500, 50, 50},
        {"14.6 by 10 mm", 1460, 1000, 146, 100},
        {"the largest paper", 327670, 327670, 32767, 32767},
        {"a frame larger than the largest paper", 400000, 200000, 32767, 16383},
        {"below the smallest paper", 5, 12, 2, 2},
    };
    constexpr double kPointsPerTenth = 72 / 254.0;
    for (const auto& c : cases)
        for (int margin : {63, 300}) {
            SCOPED_TRACE(std::string(c.name) + ", margin " + std::to_string(margin));
            std::vector<std::uint8_t> bytes =
                EmfBuilder(c.width, c.height)
                    .add(emftest::kSelectObject, {0x80000004})  // black brush
                    .add(emftest::kSelectObject, {0x80000008})  // null pen
                    .add(emftest::kRectangle, {0, 0, std::uint32_t(c.width * 10), std::uint32_t(c.height * 10)})
                    .bytes();
            // At the builder's 10 pixels a millimetre a frame 5 hundredths wide would be half a
            // pixel, which whole coordinates cannot express. With 1000 a millimetre it is 50
            // pixels, hence the factor of 10 in the rectangle above.
            for (std::size_t at : {72, 76}) {  // the reference device: 100000 pixels on 100 mm
                const std::uint32_t pixels = 100000;
                std::memcpy(bytes.data() + at, &pixels, 4);
            }
            std::string error;
            auto picture = parse(bytes, error);
            ASSERT_TRUE(picture) << error;
            emf::PrintRequest request{hostgdi::defaultPrintJob(), {emf::pictureSource(*picture)}, std::nullopt};
            // The same page and rectangle are expected for both margins, so a margin that had any
            // effect would show in the checks below.
            request.job.devmode.settings.pageMargin = margin;
            const std::string path = scratch().file("frame.pdf");
            korvipdu::handOverAtStart(request.job, platform::fromUtf8(path));
            std::vector<emf::PlayReport> reports;
            ASSERT_TRUE(emf::printPictures(library(), request, reports, error)) << error;
            const double w = c.pageWidth * kPointsPerTenth, h = c.pageHeight * kPointsPerTenth;
            const auto info = testsupport::run("pdfinfo " + testsupport::quote(path));
            const std::size_t sizeAt = info.output.find("Page size:");
            ASSERT_NE(sizeAt, std::string::npos) << info.output;
            double pw = 0, ph = 0;
            ASSERT_EQ(std::sscanf(info.output.c_str() + sizeAt, "Page size: %lf x %lf", &pw, &ph), 2) << info.output;
            EXPECT_NEAR(pw, w, 0.001 * w);
            EXPECT_NEAR(ph, h, 0.001 * h);
            // The rectangle from the page's top-left corner over the frame's share of it.
            const std::string content = gfxtest::firstPageContent(path, path);
            double x = -1, y = -1, rw = 0, rh = 0;
            const std::size_t re = content.find(" re\n");
            ASSERT_NE(re, std::string::npos) << content;
            // Steps back from the first rectangle operator to the start of its line, where its
            // four operands stand. If no line break precedes it, npos + 1 wraps to 0, the start of
            // the content.
            const std::size_t line = content.rfind('\n', re) + 1;
            ASSERT_EQ(std::sscanf(content.c_str() + line, "%lf %lf %lf %lf", &x, &y, &rw, &rh), 4) << content;
            // The share of the page the frame covers, at most 1. The smallest case is 0.5 by 1.2
            // tenths on a page of 2 by 2, so the rectangle covers 0.25 of the width and 0.6 of the
            // height.
            const double fx = std::min(1.0, c.width / 10.0 / c.pageWidth), fy = std::min(1.0, c.height / 10.0 / c.pageHeight);
            // Within a dot of the default 600 dots per inch, a little more on the largest paper.
            const double tolerance = std::max(72 / 600.0 + 0.01, 0.0002 * std::max(w, h));
            EXPECT_NEAR(x, 0, tolerance);
            // PDF measures y from the bottom, so a rectangle that begins at the top edge has y
            // equal to the page's height and a negative height of its own.
            EXPECT_NEAR(y, h, tolerance);
            EXPECT_NEAR(rw, w * fx, tolerance);
            EXPECT_NEAR(rh, -h * fy, tolerance);
        }
}

}  // namespace
