// Images through the engine's exports: the filter chosen per class, pixels
// that decode back as sent, reuse of identical images, and the bad inputs
// that must still give a sound file.
#include "engine/api/drawing_calls.h"
#include "tests/engine/api_fixtures.h"
#include "tests/engine/image_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace api = korvi::api;

namespace {

using imagetest::Bytes;
using testsupport::quote;
using testsupport::run;

// An ImageRequest with its palette behind it.
struct Request {
    // The palette entries follow the header directly, four bytes apiece, with paletteCount telling
    // how many there are: two colours make the buffer sizeof(ImageRequest) + 8 bytes long. Target
    // and source sizes start out equal, so a test that wants resampling changes the target through
    // get().
    explicit Request(int width, int height, int bits, std::vector<std::uint32_t> palette = {}, bool gray = false)
        : bytes(sizeof(ImageRequest) + palette.size() * 4) {
        ImageRequest r{};
        r.sourceWidth = r.targetWidth = width;
        r.sourceHeight = r.targetHeight = height;
        r.bitsPerPixel = static_cast<std::uint8_t>(bits);
        r.isGray = gray ? 1 : 0;
        r.paletteCount = static_cast<int32_t>(palette.size());
        std::memcpy(bytes.data(), &r, sizeof r);
        if (!palette.empty()) std::memcpy(bytes.data() + sizeof r, palette.data(), palette.size() * 4);
    }
    // The reference points into `bytes`, so a change made through it, such as a new targetWidth,
    // is in the very memory that beginImage is given. It is valid as long as the Request lives.
    ImageRequest& get() { return *reinterpret_cast<ImageRequest*>(bytes.data()); }
    std::vector<unsigned char> bytes;
};

// The same compression number selects different filters by image class: in the ImageFiles cases 2
// gives DCTDecode for a large enough colour image, Group 4 for a one-bit image and Flate for a
// four-bit one.
ImageClassSettings classSettings(int compression, int quality = 75) {
    ImageClassSettings s{};
    s.compression = static_cast<std::uint8_t>(compression);
    s.quality = static_cast<std::uint8_t>(quality);
    return s;
}

// Entry i has i in all three colour bytes, for example 0x808080 at 128, so an eight-bit index is
// its own grey level.
std::vector<std::uint32_t> greyRamp() {
    std::vector<std::uint32_t> p;
    for (std::uint32_t i = 0; i < 256; ++i) p.push_back(i | i << 8 | i << 16);
    return p;
}

// Sends one image and places it at the top left, 100 points square.
void sendImage(KORVI_HANDLE h, Request& request, const std::vector<Bytes>& rows, int compression,
               int quality = 75) {
    // The three class arguments get the same settings, so the chosen compression applies whichever
    // class the engine puts the image in.
    const ImageClassSettings s = classSettings(compression, quality);
    // A failed ASSERT returns from this helper alone. The calling test goes on and fails again at
    // its own checks.
    ASSERT_EQ(api::beginImage(h, &request.get(), &s, &s, &s), 1);
    for (const Bytes& row : rows) api::addImageRow(h, row.data(), static_cast<int32_t>(row.size()));
    // The last two numbers are the position, with y counted down from the top of the page. On a
    // page 300 points high, 110 becomes 300 - 110 = 190 in the content stream, which the reuse
    // test looks for.
    const ImagePlacement place{100, 0, 0, 100, 10, 110};
    api::placeImage(h, &place);
}

struct Written {
    std::string path;
    std::string bytes;
    int finished = 0;
};

// Opens a document, lets `draw` work between beginPage and endPage, and finishes it. The file is
// read back after finishDocument, when it is complete. The result is kept in `finished` instead of
// being checked here, so that a test can state its own expectation.
Written onePage(const testsupport::ScratchDir& dir, const std::string& name,
                const std::function<void(KORVI_HANDLE)>& draw) {
    Written w{dir.file(name + ".pdf"), "", 0};
    KORVI_HANDLE h = apitest::open(w.path);
    EXPECT_NE(h, nullptr);
    api::beginPage(h, 300, 300);
    draw(h);
    api::endPage(h);
    w.finished = api::finishDocument(h);
    w.bytes = testsupport::readFile(w.path);
    return w;
}

// The search resumes one character after the last hit, not after its end, so overlapping matches
// would count separately.
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The rows of `pixels` packed at `bits` per pixel from values 0..(2^bits - 1).
std::vector<Bytes> packedRows(int width, int height, int bits, const std::function<int(int, int)>& value) {
    std::vector<Bytes> rows;
    const int perPixel = bits == 24 ? 3 : 1;
    for (int y = 0; y < height; ++y) {
        // Rows are rounded up to whole bytes without further padding: 33 one-bit pixels take (33 +
        // 7) / 8 = 5 bytes and 33 pixels of 24 bits take 99. The zero fill matters, because the
        // narrow depths are ORed into the row.
        Bytes row(bits >= 8 ? std::size_t(width * perPixel) : std::size_t((width * bits + 7) / 8), 0);
        for (int x = 0; x < width; ++x) {
            const int v = value(x, y);
            if (bits == 24) {
                // The lowest byte of the value goes first and is red, as in a COLORREF: 0xFF0000
                // is stored as 00 00 FF and shows blue.
                row[3 * x] = std::uint8_t(v), row[3 * x + 1] = std::uint8_t(v >> 8), row[3 * x + 2] = std::uint8_t(v >> 16);
            } else if (bits == 8) {
                row[x] = std::uint8_t(v);
            } else {
                // The leftmost pixel takes the highest bits. At four bits, x = 0 is shifted by 4
                // and x = 1 by 0 within byte 0; at one bit, x = 10 is shifted by 8 - 1 - 2 = 5 in
                // byte 1. A value wider than `bits` would spill into the neighbouring pixel, so
                // the callers keep theirs in range.
                const int shift = 8 - bits - (x * bits) % 8;
                row[x * bits / 8] |= std::uint8_t(v << shift);
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// ---- the filter as written ----

struct FileCase {
    const char* name;
    int bits;
    bool gray;
    int compression;
    int width, height;
    const char* filterText;  // "" for no /Filter at all
    const char* encoding;    // pdfimages -list "enc" column
};

class ImageFiles : public ::testing::TestWithParam<FileCase> {};

// Sends one image per case and checks it from two sides: the filter text in the raw bytes, and the
// size and encoding that pdfimages reports.
TEST_P(ImageFiles, CarryTheChosenFilterAndDecode) {
    const FileCase& c = GetParam();
    testsupport::ScratchDir dir;
    std::vector<std::uint32_t> palette;
    if (c.gray) palette = greyRamp();
    // Four entries for a depth that could address sixteen: the four-bit samples below are taken
    // modulo 4, so no index falls outside the palette.
    if (c.bits == 4) palette = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    if (c.bits == 1) palette = {0x000000, 0xFFFFFF};
    Request request(c.width, c.height, c.bits, palette, c.gray);
    const auto rows = packedRows(c.width, c.height, c.bits, [&](int x, int y) {
        if (c.bits == 24) return (x * 255 / c.width) | ((y * 255 / c.height) << 8) | (((x + y) % 256) << 16);
        if (c.bits == 8) return (x + 2 * y) % 256;
        if (c.bits == 4) return (x / 5 + y / 7) % 4;
        return (x / 3 + y / 2) % 2;
    });
    const Written w = onePage(dir, c.name, [&](KORVI_HANDLE h) { sendImage(h, request, rows, c.compression); });
    EXPECT_EQ(w.finished, 1);
    EXPECT_EQ(run("qpdf --check " + quote(w.path)).exitCode, 0);
    if (*c.filterText) {
        EXPECT_NE(w.bytes.find(c.filterText), std::string::npos) << c.filterText;
    } else {
        const auto image = w.bytes.find("/Subtype/Image");
        ASSERT_NE(image, std::string::npos);
        // Equal positions mean that the first /Filter after the image's start ends a plain Flate
        // dictionary, which is not how an image's own filter is written. Without any later /Filter
        // both searches give npos, which also passes.
        EXPECT_EQ(w.bytes.find("/Filter", image), w.bytes.find("/Filter /FlateDecode\r\n>>\r\nstream", image))
            << "compression off writes no filter (only the lookup table is compressed)";
    }
    const std::string list = run("pdfimages -list " + quote(w.path)).output;
    std::smatch m;
    // The groups are width, height and encoding; colour space, component count and bit depth are
    // skipped between them. pdfimages reports "image" for Flate and run-length data as well as for
    // unfiltered data, so those cases are told apart by the filter text above.
    ASSERT_TRUE(std::regex_search(list, m, std::regex("image +(\\d+) +(\\d+) +\\w+ +\\d +\\d+ +(\\w+)"))) << list;
    EXPECT_EQ(std::stoi(m[1]), c.width);
    EXPECT_EQ(std::stoi(m[2]), c.height);
    EXPECT_EQ(m[3].str(), c.encoding);
}

// The two colour JPEG sizes mark the limit: 65 by 65 is coded as JPEG, while 64 by 80 falls back
// to Flate because of one side. Grey has no such limit here, as 10 by 10 is still JPEG. /K 0
// stands for one-dimensional Group 3 coding and /K -1 for Group 4.
INSTANTIATE_TEST_SUITE_P(
    Classes, ImageFiles,
    ::testing::Values(FileCase{"ColourJpeg", 24, false, 2, 65, 65, "/Filter/DCTDecode", "jpeg"},
                      FileCase{"ColourJpegSmall", 24, false, 2, 64, 80, "/Filter /FlateDecode", "image"},
                      FileCase{"ColourJpx", 24, false, 3, 90, 70, "/Filter/JPXDecode", "jpx"},
                      FileCase{"ColourOff", 24, false, 0, 30, 20, "", "image"},
                      FileCase{"GreyJpegTiny", 8, true, 2, 10, 10, "/Filter/DCTDecode", "jpeg"},
                      FileCase{"GreyJpx", 8, true, 3, 10, 10, "/Filter/JPXDecode", "jpx"},
                      FileCase{"PaletteFourBitsAlwaysFlate", 4, false, 2, 33, 17, "/Filter /FlateDecode", "image"},
                      FileCase{"MonoGroup3", 1, false, 1, 33, 17, "/K 0\r\n/Columns 33", "ccitt"},
                      FileCase{"MonoGroup4", 1, false, 2, 33, 17, "/K -1\r\n/Columns 33", "ccitt"},
                      FileCase{"MonoRunLength", 1, false, 3, 33, 17, "/Filter/RunLengthDecode", "image"},
                      FileCase{"MonoZip", 1, false, 4, 33, 17, "/Filter /FlateDecode", "image"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- lossless pixels ----

TEST(ImagePixels, LosslessImagesDecodeToThePixelsSent) {
    testsupport::ScratchDir dir;
    struct Case {
        int bits, compression, width, height;
    };
    // The widths sit around byte limits: 7 and 9 pixels are one short of a byte and one over, 1 is
    // the least possible, and 1001 = 125 * 8 + 1 leaves a single one-bit pixel in the last byte.
    // Errors in row padding show there first.
    for (const Case c : {Case{1, 0, 1001, 23}, Case{1, 1, 9, 40}, Case{1, 2, 1001, 23}, Case{1, 3, 7, 40},
                         Case{1, 4, 1, 40}, Case{8, 1, 9, 40}, Case{8, 0, 7, 9}, Case{24, 1, 1001, 9},
                         Case{24, 0, 1, 30}}) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, compression " + std::to_string(c.compression) + ", width " +
                     std::to_string(c.width));
        const bool gray = c.bits == 8;
        // No palette is passed, so one-bit and eight-bit samples are grey levels and can be
        // compared directly with what the raster holds.
        Request request(c.width, c.height, c.bits, {}, gray);
        auto value = [&](int x, int y) {
            if (c.bits == 1) return ((x * 7 + y * 3) / 5 + (x == y)) % 2;
            return c.bits == 8 ? (x * 31 + y * 17) % 256 : ((x * 13) % 256) | ((y * 5 % 256) << 8) | (((x ^ y) & 255) << 16);
        };
        const auto rows = packedRows(c.width, c.height, c.bits, value);
        const Written w =
            onePage(dir, "px" + std::to_string(c.bits) + "_" + std::to_string(c.compression) + "_" +
                             std::to_string(c.width),
                    [&](KORVI_HANDLE h) { sendImage(h, request, rows, c.compression); });
        ASSERT_EQ(w.finished, 1);
        const imagetest::Raster r = imagetest::popplerImage(dir, w.path);
        ASSERT_EQ(r.width, c.width);
        ASSERT_EQ(r.height, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                int got;
                // Zero channels means a packed bitmap with rows of (width + 7) / 8 bytes. A set
                // bit is black there, while a sample of 1 was sent as white, so the bit is turned
                // round before comparing.
                if (r.channels == 0) got = (r.pixels[std::size_t(y * ((c.width + 7) / 8) + x / 8)] >> (7 - x % 8)) & 1 ? 0 : 1;
                else if (r.channels == 1) got = r.pixels[std::size_t(y * c.width + x)];
                else {
                    const std::size_t i = std::size_t(3 * (y * c.width + x));
                    got = r.pixels[i] | r.pixels[i + 1] << 8 | r.pixels[i + 2] << 16;
                    // A grey image may come back as RGB. One of its three bytes is then enough to
                    // compare with the eight-bit sample.
                    if (c.bits == 8) got &= 0xFF;
                }
                // ASSERT stops at the first wrong pixel; a broken coder would otherwise print a
                // message for thousands of them.
                ASSERT_EQ(got, value(x, y)) << "pixel " << x << "," << y;
            }
    }
}

TEST(ImagePixels, LossyImagesStayAboveThirtyDecibels) {
    testsupport::ScratchDir dir;
    for (const int compression : {2, 3}) {
        // Both sides are above 64, so compression 2 really produces a JPEG here and not the
        // lossless fallback for small colour images.
        const int width = 160, height = 120;
        Request request(width, height, 24);
        const auto rows = packedRows(width, height, 24, [](int x, int y) {
            return (128 + int(100 * std::sin(x / 9.0))) | (int(2 * y) << 8) | ((x + y) % 200) << 16;
        });
        const Written w = onePage(dir, "lossy" + std::to_string(compression),
                                  [&](KORVI_HANDLE h) { sendImage(h, request, rows, compression, 75); });
        Bytes sent;
        for (const Bytes& r : rows) sent.insert(sent.end(), r.begin(), r.end());
        const imagetest::Raster r = imagetest::popplerImage(dir, w.path);
        // With the usual peak of 255, 30 dB corresponds to a mean squared error of about 65, or
        // roughly 8 levels per sample.
        EXPECT_GT(imagetest::psnr(r.pixels, sent), 30.0) << "compression " << compression;
    }
}

TEST(ImagePages, ProcSetNamesTheKindsOfImagesOnThePage) {
    testsupport::ScratchDir dir;
    struct Case {
        const char* name;
        int bits;
        bool gray;
        bool palette;
        const char* procSet;
    };
    // The grey ramp counts as a grey image despite its palette, and four-bit indices without a
    // palette are grey levels too, so both give ImageB. A colour palette gives ImageI.
    for (const Case& c : {Case{"grey", 8, true, true, "/ProcSet [ /PDF /ImageB ]"},
                          Case{"rgb", 24, false, false, "/ProcSet [ /PDF /ImageC ]"},
                          Case{"indexed", 4, false, true, "/ProcSet [ /PDF /ImageI ]"},
                          Case{"noPalette", 4, false, false, "/ProcSet [ /PDF /ImageB ]"}}) {
        Request request(8, 8, c.bits, c.palette ? (c.gray ? greyRamp() : std::vector<std::uint32_t>{1, 2}) : std::vector<std::uint32_t>{},
                        c.gray);
        const auto rows = packedRows(8, 8, c.bits, [](int x, int) { return x % 2; });
        const Written w = onePage(dir, c.name, [&](KORVI_HANDLE h) { sendImage(h, request, rows, 1); });
        EXPECT_NE(w.bytes.find(c.procSet), std::string::npos) << c.name;
        EXPECT_NE(w.bytes.find("/XObject\r\n<<\r\n/Im1 "), std::string::npos) << c.name;
    }
}

// ---- reuse ----

TEST(ImageReuse, TheSameBitmapIsStoredOnceAndNamedOnEveryPage) {
    testsupport::ScratchDir dir;
    const std::string path = dir.file("reuse.pdf");
    KORVI_HANDLE h = apitest::open(path);
    const auto rows = packedRows(70, 70, 24, [](int x, int y) { return x * y; });
    for (int page = 0; page < 2; ++page) {
        api::beginPage(h, 300, 300);
        // Two drawings on the first page and one on the second cover reuse within a page and
        // across pages. The request is built and the rows are sent in full for each, so the engine
        // has to find the repeats itself.
        for (int i = 0; i < (page == 0 ? 2 : 1); ++i) {
            Request request(70, 70, 24);
            sendImage(h, request, rows, 2);
        }
        api::endPage(h);
    }
    ASSERT_TRUE(apitest::finished(h));
    const std::string bytes = testsupport::readFile(path);
    EXPECT_EQ(count(bytes, "/Subtype/Image"), 1);
    const std::string list = run("pdfimages -list " + quote(path)).output;
    // Each line: page, num, type, ..., object ID (the 11th column): three uses of one object.
    std::set<std::string> objects;
    std::set<std::string> pages;
    int uses = 0;
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
        // Skips the heading and the ruled line, and guards the access to f[10] below.
        if (f.size() < 11 || f[2] != "image") continue;
        ++uses;
        pages.insert(f[0]);
        objects.insert(f[10]);
    }
    EXPECT_EQ(uses, 3) << list;
    EXPECT_EQ(objects.size(), 1u) << list;
    EXPECT_EQ(pages.size(), 2u) << list;
    // The three drawings name the one image, each inside its own save level.
    ASSERT_EQ(run("qpdf --qdf --object-streams=disable " + quote(path) + " " + quote(dir.file("qdf.pdf"))).exitCode, 0);
    const std::string expanded = testsupport::readFile(dir.file("qdf.pdf"));
    // qpdf's expanded form makes the content streams searchable as text. 190 is the page height
    // 300 less the 110 that sendImage passes.
    EXPECT_EQ(count(expanded, "q\n100.00000 0 0 100.00000 10.00000 190.00000 cm\n/Im1 Do\nQ"), 3);
}

TEST(ImageReuse, ImagesDifferingInOnePaletteEntryAreBothKept) {
    testsupport::ScratchDir dir;
    // The indices run from 0 to 2, so the pixels do use entry 1, the one that differs. Since the
    // rows are identical, the palettes alone must keep the two images apart.
    const auto rows = packedRows(20, 20, 4, [](int x, int y) { return (x + y) % 3; });
    const Written w = onePage(dir, "palettes", [&](KORVI_HANDLE h) {
        Request first(20, 20, 4, {0x000000, 0x808080, 0xFFFFFF});
        Request second(20, 20, 4, {0x000000, 0x808081, 0xFFFFFF});
        sendImage(h, first, rows, 1);
        sendImage(h, second, rows, 1);
    });
    EXPECT_EQ(count(w.bytes, "/Subtype/Image"), 2);
    EXPECT_EQ(run("qpdf --check " + quote(w.path)).exitCode, 0);
}

TEST(ImageReuse, FiveHundredPagesOfOneImageHoldItOnce) {
    testsupport::ScratchDir dir;
    const std::string path = dir.file("many.pdf");
    KORVI_HANDLE h = apitest::open(path);
    const auto rows = packedRows(80, 80, 24, [](int x, int y) { return x * 3 + y * 700; });
    // The pixels are sent again for each page, so 500 full copies have to come down to one stored
    // object.
    for (int page = 0; page < 500; ++page) {
        api::beginPage(h, 100, 100);
        Request request(80, 80, 24);
        sendImage(h, request, rows, 1);
        api::endPage(h);
    }
    ASSERT_TRUE(apitest::finished(h));
    EXPECT_EQ(count(testsupport::readFile(path), "/Subtype/Image"), 1);
    EXPECT_EQ(run("qpdf --check " + quote(path)).exitCode, 0);
}

TEST(ImageDocuments, EncryptedAndObjectStreamFilesCarryImagesSoundly) {
    testsupport::ScratchDir dir;
    struct Case {
        const char* name;
        apitest::Options options;
        std::string password;
    };
    apitest::Options encrypted;
    encrypted.userPassword = "user";
    encrypted.ownerPassword = "owner";
    apitest::Options streams;
    streams.objectStreams = true;
    // Object streams came with PDF 1.5, so the version is raised along with the option.
    streams.versionMinor = 5;
    for (const Case& c : {Case{"encrypted", encrypted, "user"}, Case{"objectstreams", streams, ""}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".pdf");
        KORVI_HANDLE h = apitest::open(path, c.options);
        ASSERT_NE(h, nullptr);
        api::beginPage(h, 200, 200);
        const auto rows = packedRows(30, 20, 4, [](int x, int y) { return (x + y) % 3; });
        Request request(30, 20, 4, {0x0000FF, 0x00FF00, 0xFF0000});
        sendImage(h, request, rows, 1);
        api::endPage(h);
        ASSERT_TRUE(apitest::finished(h));
        const std::string password = c.password.empty() ? "" : " --password=" + c.password;
        const auto check = run("qpdf --check" + password + " " + quote(path));
        EXPECT_EQ(check.exitCode, 0) << check.output;
        const std::string upw = c.password.empty() ? "" : " -upw " + c.password;
        // The lookup table decrypts and decodes: index 2 is blue (0xFF0000 is blue in COLORREF order).
        const auto ppm = run("pdfimages" + upw + " " + quote(path) + " " + quote(dir.file(std::string(c.name) + "p")));
        const imagetest::Raster r = imagetest::readNetpbm(testsupport::readFile(dir.file(std::string(c.name) + "p-000.ppm")));
        ASSERT_EQ(r.width, 30) << ppm.output;
        // pixel (2, 0) has index 2
        EXPECT_EQ(r.pixels[6], 0);
        // Pixel 2 starts at byte 3 * 2 = 6, so byte 6 is its red and byte 8 its blue. A lookup
        // table left encrypted or wrongly decoded would give other colours even though the indices
        // were right.
        EXPECT_EQ(r.pixels[8], 255);
    }
}

// ---- bad input ----

TEST(ImageFaults, AJpegTheLibraryRefusesIsWrittenWithFlate) {
    testsupport::ScratchDir dir;
    const int width = 70000;  // beyond what JPEG can describe
    // 66 rows keep the image above the small-size limit for colour JPEG. With 64 rows Flate would
    // be chosen anyway and the refusal would go untested.
    Request request(width, 66, 24);
    const auto rows = packedRows(width, 66, 24, [](int x, int) { return x % 251; });
    const Written w = onePage(dir, "wide", [&](KORVI_HANDLE h) { sendImage(h, request, rows, 2); });
    EXPECT_EQ(w.finished, 1);
    // The fallback keeps the full width: the image is neither dropped nor narrowed.
    EXPECT_NE(w.bytes.find("/Filter /FlateDecode\r\n/Width 70000"), std::string::npos);
    EXPECT_EQ(run("qpdf --check " + quote(w.path)).exitCode, 0);
}

// An image too wide to code within the image memory (a resampled image of
// more than half a million pixels across) is written at the widest size that
// fits, its height in proportion, and still shows what was sent.
TEST(ImageMemory, AnImageTooWideIsWrittenNarrower) {
    testsupport::ScratchDir dir;
    const int width = 600000, height = 4, stripe = 6000, asked = width - 1000;
    Request request(width, height, 1, {0x000000, 0xFFFFFF});
    // Asking for 599000 of 600000 pixels makes this a resampled image while changing the picture
    // very little.
    request.get().targetWidth = asked;
    request.get().downsampleMethod = 1;
    const auto rows = packedRows(width, height, 1, [&](int x, int) { return x / stripe % 2; });
    const Written w = onePage(dir, "wide", [&](KORVI_HANDLE h) { sendImage(h, request, rows, 2); });
    ASSERT_EQ(w.finished, 1);
    EXPECT_EQ(run("qpdf --check " + quote(w.path)).exitCode, 0);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(w.bytes, m, std::regex("/Columns (\\d+)\r\n")));
    const int written = std::stoi(m[1]);
    EXPECT_LT(written, asked);
    EXPECT_GT(written, asked / 2);
    const imagetest::Raster r = imagetest::popplerImage(dir, w.path);
    ASSERT_EQ(r.width, written);
    // The height shrinks by the same ratio, rounded down. If 400000 columns were written, 4 *
    // 400000 / 599000 would give 2 rows.
    ASSERT_EQ(r.height, height * written / asked);
    ASSERT_EQ(r.channels, 0);
    // The middle of every stripe keeps its colour (PBM marks black with 1).
    for (int k = 0; k < width / stripe; ++k) {
        // Maps the middle of stripe k from source to written columns. The product needs 64 bits:
        // for the last stripe it is 597000 times the written width. The bit is then read from the
        // first row.
        const int x = int(std::int64_t(k * stripe + stripe / 2) * written / width);
        const bool black = (r.pixels[std::size_t(x / 8)] >> (7 - x % 8)) & 1;
        EXPECT_EQ(black, k % 2 == 0) << "stripe " << k;
    }
}

TEST(ImageFaults, AnUnwritableTemporaryFolderKeepsTheDataInMemory) {
    testsupport::ScratchDir dir;
    // Grey samples kept as they are, more than a spool holds in memory by choice.
    const int side = 1100;
    Request request(side, side, 8, {}, true);
    const auto rows = packedRows(side, side, 8, [](int x, int y) { return x * 20 + y; });
    // Declared outside the block so that it outlives the folder setting, which is meant to cover
    // the writing alone.
    Written w;
    {
        testsupport::TemporaryFolder missing(dir.path() + "/no/such/folder");
        w = onePage(dir, "memory", [&](KORVI_HANDLE h) { sendImage(h, request, rows, 0); });
    }
    EXPECT_EQ(w.finished, 1);
    const imagetest::Raster r = imagetest::popplerImage(dir, w.path);
    ASSERT_EQ(r.width, side);
    // Looks at pixel (3, 2), which was sent as 3 * 20 + 2 = 62. Multiplying by the channel count
    // finds it in a grey raster (byte 2203) and in an RGB one (byte 6609).
    EXPECT_EQ(r.pixels[std::size_t(r.channels * (2 * side + 3))], (3 * 20 + 2) & 0xFF);
}

// Memory stands in for the temporary folder only so far: past the bound the
// document fails, and says the folder and the cause.
TEST(ImageFaults, MemoryInPlaceOfTheTemporaryFolderIsBounded) {
    testsupport::ScratchDir dir;
    const std::string folder = dir.path() + "/no/such/folder";
    testsupport::TemporaryFolder missing(folder);
    KORVI_HANDLE h = apitest::open(dir.file("big.pdf"));
    ASSERT_NE(h, nullptr);
    api::beginPage(h, 300, 300);
    // Uncoded samples, each image larger than the bound's half.
    const int side = 6000;
    const Bytes row(std::size_t(3 * side), 0x5A);
    const ImageClassSettings plain = classSettings(0);
    for (int k = 0; k < 2; ++k) {
        Request request(side, side, 24);
        // Expected to succeed for the second image too: the failure is reported by finishDocument,
        // not when an image is begun.
        ASSERT_EQ(api::beginImage(h, &request.get(), &plain, &plain, &plain), 1);
        for (int y = 0; y < side; ++y) api::addImageRow(h, row.data(), static_cast<int32_t>(row.size()));
        const ImagePlacement place{100, 0, 0, 100, 10, 110.0 + 100 * k};
        api::placeImage(h, &place);
    }
    api::endPage(h);
    char reason[256] = {};
    EXPECT_EQ(api::finishDocument(h, reason, sizeof reason), 0);
    // The folder and the system's words for the cause differ between the
    // platforms (separators, "Path not found"); the shape does not.
    const std::string said(reason);
    EXPECT_EQ(said.rfind("the temporary folder ", 0), 0u) << said;
    EXPECT_NE(said.find("such"), std::string::npos) << said;
    EXPECT_NE(said.find(" takes no image data ("), std::string::npos) << said;
    const std::string tail = "), and the 128 MiB of memory that may hold it instead are used up";
    // Compares the end of the message. The size check comes first because the subtraction would
    // wrap round for a message shorter than the tail.
    EXPECT_TRUE(said.size() > tail.size() && said.compare(said.size() - tail.size(), tail.size(), tail) == 0) << said;
}

TEST(ImageFaults, TemporaryFilesAreTheJobsOwnAndGoWithTheDocument) {
    testsupport::ScratchDir dir;
    testsupport::ScratchDir temporary;
    // Held in an optional so that the setting can be ended by reset() before the files are
    // checked, while the folder itself remains.
    std::optional<testsupport::TemporaryFolder> inFolder(std::in_place, temporary.path());
    // ls -A also lists names that begin with a dot, so hidden temporary files are counted as well.
    auto files = [&] {
        return run("ls -A " + quote(temporary.path()) + " | wc -l").output;
    };
    // Samples kept as they are: 600 by 600 pixels pass what a spool holds in
    // memory, 66 by 66 do not.
    const auto image = [](int side, int k) { return packedRows(side, side, 24, [k](int x, int y) { return x * 1000 + y + k; }); };
    // Two documents at once, each with two large images and a repeat of one
    // of them, and two small ones: a file per kept large image while they
    // are open, none afterwards.
    KORVI_HANDLE a = apitest::open(dir.file("a.pdf"));
    KORVI_HANDLE b = apitest::open(dir.file("b.pdf"));
    for (KORVI_HANDLE h : {a, b}) {
        api::beginPage(h, 200, 200);
        // k is added to the sample values, so equal pairs are equal images: the third is the
        // repeat of the first. The large ones hold 600 * 600 * 3 = 1,080,000 bytes, the small ones
        // 13,068.
        for (const auto& [side, k] : {std::pair{600, 0}, {600, 1}, {600, 0}, {66, 0}, {66, 1}}) {
            Request request(side, side, 24);
            sendImage(h, request, image(side, k), 0);
        }
        api::endPage(h);
    }
    const std::string during = files();
    EXPECT_TRUE(apitest::finished(a));
    EXPECT_TRUE(apitest::finished(b));
    const std::string after = files();
    inFolder.reset();
    // Two documents with two distinct large images each make four files. The repeat leaves none
    // behind, and a file name shared by the documents would lower the count.
    EXPECT_EQ(std::stoi(during), 4);
    EXPECT_EQ(std::stoi(after), 0);
    for (const char* name : {"a.pdf", "b.pdf"}) {
        EXPECT_EQ(count(testsupport::readFile(dir.file(name)), "/Subtype/Image"), 4) << name;
        EXPECT_EQ(run("qpdf --check " + quote(dir.file(name))).exitCode, 0) << name;
    }
}

TEST(ImageFaults, IndicesWithoutAPaletteAreGreyLevels) {
    testsupport::ScratchDir dir;
    struct Case {
        int bits;
        int maxValue;
    };
    for (const Case c : {Case{1, 1}, Case{4, 15}, Case{8, 255}}) {
        Request request(16, 4, c.bits);
        // Spreads the ramp over 16 pixels: steps of 17 at eight bits, steps of 1 at four bits, and
        // at one bit 0 everywhere except the last pixel.
        const auto rows = packedRows(16, 4, c.bits, [&](int x, int) { return x * c.maxValue / 15; });
        const Written w = onePage(dir, "nopalette" + std::to_string(c.bits),
                                  [&](KORVI_HANDLE h) { sendImage(h, request, rows, 1); });
        EXPECT_NE(w.bytes.find("/DeviceGray"), std::string::npos) << c.bits;
        EXPECT_EQ(w.bytes.find("/Indexed"), std::string::npos) << c.bits;
        const imagetest::Raster r = imagetest::popplerImage(dir, w.path);
        ASSERT_EQ(r.width, 16);
        // A one-bit raster may be packed eight pixels to a byte, so the per-pixel offsets below do
        // not suit it.
        if (c.bits > 1) {
            // the darkest and the lightest pixel of the ramp
            EXPECT_EQ(r.pixels[0], 0) << c.bits;
            // The four-bit maximum 15 has to come out as full white, 255, just like the eight-bit
            // one.
            EXPECT_EQ(r.pixels[std::size_t(15 * (r.channels ? r.channels : 1))], 255) << c.bits;
        }
    }
}

TEST(ImageFaults, NullArgumentsAndStrayCallsAreIgnored) {
    testsupport::ScratchDir dir;
    Request request(4, 4, 24);
    const ImageClassSettings s = classSettings(1);
    EXPECT_EQ(api::beginImage(nullptr, &request.get(), &s, &s, &s), 0);
    const Written w = onePage(dir, "stray", [&](KORVI_HANDLE h) {
        EXPECT_EQ(api::beginImage(h, nullptr, &s, &s, &s), 0);
        Request sixteen(4, 4, 16);
        // The refused begin must leave no image open, which makes the row sent next a stray call.
        EXPECT_EQ(api::beginImage(h, &sixteen.get(), &s, &s, &s), 0) << "a depth PDF samples cannot take";
        const Bytes row(12, 1);
        api::addImageRow(h, row.data(), 12);  // no image begun
        api::placeImage(h, nullptr);
        // Missing class settings are accepted, unlike a missing request or handle.
        EXPECT_EQ(api::beginImage(h, &request.get(), nullptr, nullptr, nullptr), 1);
        api::addImageRow(h, nullptr, 12);
        api::addImageRow(h, row.data(), -1);
        // 12 bytes are exactly one row of four 24-bit pixels. The two calls before it, with a null
        // pointer and a negative length, must not disturb the image.
        api::addImageRow(h, row.data(), 12);  // one of four rows; the rest are blank
        const ImagePlacement place{10, 0, 0, 10, 0, 10};
        api::placeImage(h, &place);
    });
    EXPECT_EQ(w.finished, 1);
    EXPECT_EQ(run("qpdf --check " + quote(w.path)).exitCode, 0);
    // The refused images leave no object in the file; the one that was begun and placed is there
    // despite its missing rows.
    EXPECT_EQ(count(w.bytes, "/Subtype/Image"), 1);
}

TEST(ImageDownsampling, ATargetLargerThanTheSourceIsClamped) {
    testsupport::ScratchDir dir;
    Request request(100, 80, 24);
    request.get().targetWidth = 300;
    request.get().targetHeight = 40;
    request.get().downsampleMethod = 1;
    const auto rows = packedRows(100, 80, 24, [](int x, int y) { return x + y; });
    const Written w = onePage(dir, "clamp", [&](KORVI_HANDLE h) { sendImage(h, request, rows, 1); });
    // Each side is limited separately: the width of 300 is cut to the source's 100, while 40 is
    // below the source's 80 and stays, though the proportions change.
    EXPECT_NE(w.bytes.find("/Width 100\r\n/Height 40\r\n"), std::string::npos);
    EXPECT_EQ(run("qpdf --check " + quote(w.path)).exitCode, 0);
}

}  // namespace
