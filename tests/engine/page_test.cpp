// Content-stream operators and the page object.
#include "engine/api/korvicore.h"
#include "engine/color/color_manager.h"
#include "engine/page/content_operators.h"
#include "engine/page/document_resources.h"
#include "engine/page/page_content.h"
#include "engine/page/resources.h"
#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_stream.h"
#include "engine/pdf/standard_security.h"
#include "tests/engine/engine_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using enginetest::inflateAll;
using enginetest::MemoryFile;
using enginetest::objectText;
using enginetest::streamData;
using korvi::PageContent;
namespace ops = korvi::ops;

// One page (page tree 1; page 2, contents 3, length 4) with whatever draw() writes.
struct OnePage {
    // Members are built in declaration order (file, stream, writer, resources, colour), and each
    // later one takes an earlier one, so the fields below must keep that order. The page can only
    // be begun in the body, because beginPage needs colour, which is built last.
    explicit OnePage(double width, double height, const SecurityRecord* security = nullptr)
        : stream(file, 0), writer(stream, u"p.pdf", security, false), resources(writer), colour(writer, {}) {
        resources.beginPage(width, height, colour);
    }
    // Use it before finish(), which ends the page.
    PageContent& page() { return *resources.currentPage(); }
    // endPage comes first so that the contents, their length and the page object reach the stream
    // before it closes; the bytes are read after that. Call it once per OnePage.
    std::string finish() {
        resources.endPage(colour);
        stream.close();
        return file.bytes();
    }
    MemoryFile file;
    korvi::OutputStream stream;
    korvi::DocumentWriter writer;
    korvi::DocumentResources resources;
    korvi::ColorManager colour;
};

// Object 3 is the content stream, so the result is the operators as plain text. The height matters
// because y is measured from it: with 792, a y of 20 comes out as 772.
std::string contentOf(const std::function<void(PageContent&)>& draw, double height = 792) {
    OnePage p(612, height);
    draw(p.page());
    return inflateAll(streamData(p.finish(), 3));
}

struct OperatorCase {
    const char* name;
    std::function<void(PageContent&)> draw;
    const char* text;
};

// At namespace scope, so the captureless lambda of the dash case can name it.
const double kDash31[] = {3, 1};

// Callers give y downwards from the top and the operators write height minus y. Numbers have five
// decimals, cut and not rounded: 1.234567 gives 1.23456. An exact zero is written as 0, while 792
// - 792.000001 is cut to -0. A rectangle keeps its width but negates its height, as it grows
// downwards from the flipped corner. A matrix passes through unflipped.
TEST(ContentOperators, TextOfEachOperator) {
    // Fill modes and clip modes are numbered differently: for fill, 2 is the winding rule and both
    // 1 and 0 give the even-odd f*, whereas for clip 1 is winding (W) and 0 even-odd (W*). A
    // restore with no open save writes nothing, and saves still open at the end of the page get
    // their Q then.
    const OperatorCase cases[] = {
        {"move", [](PageContent& p) { ops::moveTo(p, 10, 20); }, "10.00000 772.00000 m\r\n"},
        {"move to the corner", [](PageContent& p) { ops::moveTo(p, 0, 792); }, "0 0 m\r\n"},
        {"just below the page", [](PageContent& p) { ops::moveTo(p, 0, 792.000001); }, "0 -0 m\r\n"},
        {"line", [](PageContent& p) { ops::lineTo(p, 1.234567, 0.5); }, "1.23456 791.50000 l\r\n"},
        {"curve", [](PageContent& p) { ops::curveTo(p, 1, 2, 3, 4, 5, 6); },
         "1.00000 790.00000 3.00000 788.00000 5.00000 786.00000 c\r\n"},
        {"rectangle", [](PageContent& p) { ops::rectangle(p, 10, 20, 100, 50); },
         "10.00000 772.00000 100.00000 -50.00000 re\r\n"},
        {"close", [](PageContent& p) { ops::closePath(p); }, "h\r\n"},
        {"fill winding", [](PageContent& p) { ops::fill(p, 2); }, "f\r\n"},
        {"fill alternate", [](PageContent& p) { ops::fill(p, 1); }, "f*\r\n"},
        {"fill other", [](PageContent& p) { ops::fill(p, 0); }, "f*\r\n"},
        {"fill and stroke", [](PageContent& p) { ops::fillAndStroke(p, 2); ops::fillAndStroke(p, 1); },
         "B\r\nB*\r\n"},
        {"stroke", [](PageContent& p) { ops::stroke(p); }, "S\r\n"},
        {"end path", [](PageContent& p) { ops::endPath(p); }, "n\r\n"},
        {"clip", [](PageContent& p) { ops::clip(p, 1); ops::clip(p, 0); }, "W n\r\nW* n\r\n"},
        {"save restore", [](PageContent& p) { p.save(); p.restore(); }, "q\r\nQ\r\n"},
        {"restore without save", [](PageContent& p) { p.restore(); p.save(); p.restore(); p.restore(); },
         "q\r\nQ\r\n"},
        {"levels left open are closed", [](PageContent& p) { p.save(); p.save(); ops::stroke(p); },
         "q\r\nq\r\nS\r\nQ\r\nQ\r\n"},
        {"matrix unflipped",
         [](PageContent& p) { ops::concatMatrix(p, PdfMatrix{1, 0, 0, -1, 0, 792}); },
         "1.00000 0 0 -1.00000 0 792.00000 cm\r\n"},
        {"miter join",
         [](PageContent& p) { ops::setLineStyle(p, LineStyle{0, 2, 10, 0.5, 0, nullptr, 0}); },
         "0 j 2 J\r\n10.00000 M\r\n0.50000 w\r\n"},
        {"round join has no miter limit",
         [](PageContent& p) { ops::setLineStyle(p, LineStyle{1, 1, 10, 2, 0, nullptr, 0}); },
         "1 j 1 J\r\n2.00000 w\r\n"},
        {"dashes",
         [](PageContent& p) { ops::setLineStyle(p, LineStyle{2, 0, 10, 1, 2, kDash31, 0}); },
         "2 j 0 J\r\n1.00000 w\r\n[ 3.00000 1.00000 ] 0 d\r\n"},
        {"dash count without dashes",
         [](PageContent& p) { ops::setLineStyle(p, LineStyle{2, 0, 10, 1, 2, nullptr, 0}); },
         "2 j 0 J\r\n1.00000 w\r\n"},
    };
    // Each case gets a page of its own from contentOf, so a save level or line style left by one
    // case can't reach the next.
    for (const OperatorCase& c : cases) EXPECT_EQ(contentOf(c.draw), c.text) << c.name;
}

// Red is the lowest byte: 0x0000FF is pure red. In 0xFF804020 red is 0x20 (32/255 = 0.12549),
// green 0x40 (0.25098) and blue 0x80 (0.50196); the top byte has no effect.
TEST(ContentOperators, DeviceRgbColours) {
    OnePage p(612, 792);
    ops::setFillColour(p.page(), p.colour, 0x0000FF);
    ops::setStrokeColour(p.page(), p.colour, 0xFF804020);
    EXPECT_EQ(inflateAll(streamData(p.finish(), 3)), "1.00000 0 0 rg\r\n0.12549 0.25098 0.50196 RG\r\n");
}

TEST(PageObject, EmptyPageWithItsMediaBox) {
    OnePage p(595.27559, 841.88976);
    const std::string file = p.finish();
    // 64 characters are the 62 of the dictionary and the stream keyword plus the first two bytes
    // of data, which are a zlib header: even an empty page has a real compressed stream.
    EXPECT_EQ(objectText(file, 3).substr(0, 64),
              "3 0 obj\r\n<<\r\n/Length 4 0 R\r\n/Filter /FlateDecode\r\n>>\r\nstream\r\n"
              "\x78\x9c");
    EXPECT_EQ(inflateAll(streamData(file, 3)), "");
    // With nothing drawn, the resources hold the procedure set alone, with no empty font or image
    // dictionaries.
    EXPECT_EQ(objectText(file, 2),
              "2 0 obj\r\n<<\r\n/Type /Page\r\n/Parent 1 0 R\r\n/Resources\r\n<<\r\n/ProcSet [ /PDF ]\r\n>>\r\n"
              "/Contents 3 0 R\r\n/MediaBox[ 0 0 595.27559 841.88976 ]\r\n>>\r\nendobj\r\n");
    // Contents, its length, then the page.
    EXPECT_LT(file.find("3 0 obj"), file.find("4 0 obj"));
    EXPECT_LT(file.find("4 0 obj"), file.find("2 0 obj"));
}

TEST(PageObject, LengthObjectHoldsTheStreamLength) {
    OnePage p(612, 792);
    // The y values vary so that the rectangles don't compress to almost nothing; the size check
    // below confirms that the length has several digits to get right.
    for (int k = 0; k < 2000; ++k) ops::rectangle(p.page(), k, k * 0.37, 3, 4);
    const std::string file = p.finish();
    const std::string data = streamData(file, 3);
    EXPECT_GT(data.size(), 1000u);
    EXPECT_EQ(objectText(file, 4), "4 0 obj\r\n" + std::to_string(data.size()) + "\r\nendobj\r\n");
}

// Under either method; the length object counts the encrypted bytes (with
// AES-256 the vector and the padding too).
TEST(PageObject, EncryptedContentStream) {
    for (auto method : {korvi::EncryptionMethod::Aes256, korvi::EncryptionMethod::Rc4}) {
        SecurityRecord r{};
        r.useUserPassword = 1;
        r.encryptionMethod = static_cast<std::uint8_t>(method);
        std::snprintf(r.userPassword, sizeof r.userPassword, "pw");
        // r is declared before p, so it outlives the page and writer that were given its address.
        OnePage p(612, 792, &r);
        ops::stroke(p.page());
        // Taken while the stream is still open, since finish() closes it.
        const korvi::EncryptionKey key = p.stream.encryptionKey();
        const std::string file = p.finish();
        const std::string data = streamData(file, 3);
        EXPECT_EQ(objectText(file, 4), "4 0 obj\r\n" + std::to_string(data.size()) + "\r\nendobj\r\n");
        // Compression comes before encryption, so reading goes the other way: decrypt, then
        // inflate. The object number is passed because RC4 in PDF uses a key derived for each
        // object.
        EXPECT_EQ(inflateAll(enginetest::decryptObject(key, 3, data)), "S\r\n");
    }
}

}  // namespace

namespace {

// Resources as the text and image code will add them, reduced to what a page
// object reads from them.
struct FakeFont final : korvi::FontResource {
    // The index becomes the resource name (1 gives /TT1) and n the object it refers to.
    // writeObjects does nothing, so the file holds only the reference.
    FakeFont(std::int32_t i, std::int32_t n) : i_(i), n_(n) {}
    std::int32_t objectNumber() const override { return n_; }
    std::int32_t index() const override { return i_; }
    void writeObjects(korvi::DocumentWriter&) override {}
    bool programEmbedded() const override { return true; }
    std::int32_t i_, n_;
};

// The two flags steer the procedure set: grey adds /ImageB, a colour table adds /ImageI.
struct FakeImage final : korvi::ImageResource {
    FakeImage(std::int32_t i, std::int32_t n, bool gray, bool table) : i_(i), n_(n), gray_(gray), table_(table) {}
    std::int32_t objectNumber() const override { return n_; }
    std::int32_t index() const override { return i_; }
    bool isGray() const override { return gray_; }
    bool hasColourTable() const override { return table_; }
    void writeObjects(korvi::DocumentWriter&) override {}
    std::int32_t i_, n_;
    bool gray_, table_;
};

// A masked pattern needs a colour space object of its own; a plain one uses the bare /Pattern
// space.
struct FakePattern final : korvi::PatternResource {
    FakePattern(std::int32_t p, std::int32_t n, korvi::PatternKind k) : p_(p), n_(n), k_(k) {}
    std::int32_t objectNumber() const override { return n_; }
    std::int32_t patternNumber() const override { return p_; }
    korvi::PatternKind kind() const override { return k_; }
    void writeObjects(korvi::DocumentWriter&) override {}
    std::int32_t p_, n_;
    korvi::PatternKind k_;
};

// Relies on /Contents following the resources in the page object. If /Resources is missing, substr
// throws and the test fails; if only /Contents is missing, the rest of the object is returned and
// the comparison fails.
std::string resourcesOf(const std::string& pageObject) {
    const auto a = pageObject.find("/Resources");
    const auto b = pageObject.find("/Contents");
    return pageObject.substr(a, b - a);
}

TEST(PageResources, DictionaryFromWhatThePageUsed) {
    // Object numbers from 40 up stay clear of the low ones the page and its colour space take.
    FakeFont f1(1, 40), f2(2, 41);
    FakeImage gray(1, 50, true, false), indexed(2, 51, false, true), rgb(3, 52, false, false);
    FakePattern plain(1, 60, korvi::PatternKind::Plain), masked(2, 61, korvi::PatternKind::Masked);
    const struct {
        const char* name;
        std::function<void(PageContent&)> use;
        const char* resources;
    } cases[] = {
        {"nothing", [](PageContent&) {}, "/Resources\r\n<<\r\n/ProcSet [ /PDF ]\r\n>>\r\n"},
        {"a font used twice is listed once",
         [&](PageContent& p) {
             p.useFont(f2);
             p.useFont(f1);
             p.useFont(f2);
         },
         "/Resources\r\n<<\r\n/ProcSet [ /PDF /Text ]\r\n/Font\r\n<<\r\n/TT2 41 0 R\r\n/TT1 40 0 R\r\n>>\r\n>>\r\n"},
        {"grey image", [&](PageContent& p) { p.useImage(gray); },
         "/Resources\r\n<<\r\n/ProcSet [ /PDF /ImageB /ImageC ]\r\n/XObject\r\n<<\r\n/Im1 50 0 R\r\n>>\r\n>>\r\n"},
        {"indexed and colour images",
         [&](PageContent& p) {
             p.useImage(indexed);
             p.useImage(rgb);
             p.useImage(indexed);
         },
         "/Resources\r\n<<\r\n/ProcSet [ /PDF /ImageC /ImageI ]\r\n/XObject\r\n<<\r\n/Im2 51 0 R\r\n/Im3 52 0 R\r\n>>"
         "\r\n>>\r\n"},
        {"plain pattern", [&](PageContent& p) { p.usePattern(plain); },
         "/Resources\r\n<<\r\n/ProcSet [ /PDF ]\r\n/ColorSpace\r\n<<\r\n/Cs0 /Pattern\r\n>>\r\n/Pattern\r\n<<\r\n"
         "/P1 60 0 R\r\n>>\r\n>>\r\n"},
        {"masked pattern numbers its colour space",
         [&](PageContent& p) { p.usePattern(masked); },
         "/Resources\r\n<<\r\n/ProcSet [ /PDF ]\r\n/ColorSpace\r\n<<\r\n/Cs2 5 0 R\r\n>>\r\n/Pattern\r\n<<\r\n"
         "/P2 61 0 R\r\n>>\r\n>>\r\n"},
    };
    // Entries come in order of first use, not of index: f2, f1, f2 lists TT2 before TT1, once
    // each.
    for (const auto& c : cases) {
        OnePage p(100, 100);
        c.use(p.page());
        EXPECT_EQ(resourcesOf(objectText(p.finish(), 2)), c.resources) << c.name;
    }
}

// The page refers to object 5, the next number after its own four, before that object is written;
// the object must then really follow.
TEST(PageResources, MaskedPatternColourSpaceFollowsThePage) {
    FakePattern masked(1, 61, korvi::PatternKind::Masked);
    OnePage p(100, 100);
    p.page().usePattern(masked);
    p.page().usePattern(masked);
    const std::string file = p.finish();
    EXPECT_EQ(objectText(file, 5), "5 0 obj\r\n[/Pattern /DeviceRGB]\r\nendobj\r\n");
    EXPECT_LT(file.find("2 0 obj"), file.find("5 0 obj"));
}

}  // namespace
