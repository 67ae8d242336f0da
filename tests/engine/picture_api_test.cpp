// Coded pictures through the engine's exports, as the driver hands them
// over: a JPEG kept byte for byte where nothing about it changes, decoded
// and written by the settings where something does, and the damaged data
// that must leave the file sound with nothing drawn.
#include "engine/api/drawing_calls.h"
#include "tests/engine/api_fixtures.h"
#include "tests/engine/image_fixtures.h"
#include "tests/engine/jpeg_fixtures.h"
#include "tests/engine/png_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace api = korvi::api;

namespace {

using jpegtest::Bytes;
using testsupport::quote;
using testsupport::run;

// The arguments are ints for easy calls, but method, compression and quality are narrowed to a
// byte, so they must stay within 0 to 255. Whatever isn't set here is zero.
ImageClassSettings settingsOf(int method, int target, int threshold, int compression, int quality = 80) {
    ImageClassSettings s{};
    s.method = static_cast<std::uint8_t>(method);
    s.target = target;
    s.threshold = threshold;
    s.compression = static_cast<std::uint8_t>(compression);
    s.quality = static_cast<std::uint8_t>(quality);
    return s;
}

// The fields are kind, left, top, width and height of the part taken, then the width and height to
// write, then the resampling mode. Equal sizes and mode 0 ask for the picture unchanged.
KorviPictureRequest wholeOf(int kind, const KorviPictureInfo& info) {
    return KorviPictureRequest{kind, 0, 0, info.width, info.height, info.width, info.height, 0};
}

// drawn adds up what drawPicture returned, so it counts the successful draws and is 0 when a
// picture was refused.
struct Drawn {
    std::string path;
    std::string bytes;
    int drawn = 0;
};

// One page with the picture drawn into 200 by 100 points at (10, 110), in
// the colour mode given, with Flate as every class's compression.
Drawn drawOne(const testsupport::ScratchDir& dir, const std::string& name, const Bytes& data,
              const KorviPictureRequest& request, int colorMode = 0, int times = 1) {
    // The name becomes the file name, so tests that draw several pictures into one directory
    // number theirs.
    Drawn d{dir.file(name + ".pdf"), "", 0};
    apitest::Options options;
    options.colorMode = colorMode;
    KORVI_HANDLE h = apitest::open(d.path, options);
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_NE(h, nullptr);
    api::beginPage(h, 300, 300);
    const ImageClassSettings flate = settingsOf(1, 150, 225, 1);
    const ImagePlacement place{200, 0, 0, 100, 10, 110};
    // All draws share one document and page, which is what lets a test see whether the second draw
    // stores the picture again.
    for (int k = 0; k < times; ++k)
        d.drawn += api::drawPicture(h, &request, data.data(), static_cast<uint32_t>(data.size()), &flate, &flate,
                                    &flate, &place);
    api::endPage(h);
    // Expected to succeed for damaged pictures too: a refused picture must not spoil the document.
    // The file is read back only after this call.
    EXPECT_EQ(api::finishDocument(h), 1);
    d.bytes = testsupport::readFile(d.path);
    return d;
}

// If the header can't be read the test is marked as failed but goes on, with info as the call left
// it.
KorviPictureInfo infoOf(const Bytes& jpeg) {
    KorviPictureInfo info{};
    EXPECT_EQ(api::readPictureHeader(KORVI_PICTURE_JPEG, jpeg.data(), static_cast<uint32_t>(jpeg.size()), &info), 1);
    return info;
}

// The options are the component count, progressive coding, components named R, G and B, and the
// quality. Colour mode 0 converts nothing, 1 uses the screen profile, 2 converts to sRGB and 3 to
// CMYK. Grey under mode 3 and CMYK under mode 2 are still kept, so a converting mode doesn't by
// itself force decoding.
TEST(JpegPictures, AreKeptByteForByteInTheirOwnColourSpace) {
    struct Case {
        const char* name;
        jpegtest::Options options;
        int colorMode;
        const char* colourSpace;
        bool decodeArray;
    } cases[] = {
        {"baseline RGB", {3, false, false, 90}, 0, "/DeviceRGB", false},
        {"progressive RGB", {3, true, false, 90}, 0, "/DeviceRGB", false},
        {"RGB, screen profile", {3, false, false, 90}, 1, "/ICCBased", false},
        {"grey, converting to CMYK", {1, false, false, 90}, 3, "/DeviceGray", false},
        {"Adobe CMYK", {4, false, false, 90}, 0, "/DeviceCMYK", true},
        {"Adobe CMYK, converting to sRGB", {4, true, false, 90}, 2, "/DeviceCMYK", true},
    };
    testsupport::ScratchDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes jpeg = jpegtest::makeJpeg(120, 80, c.options);
        const KorviPictureInfo info = infoOf(jpeg);
        EXPECT_EQ(info.components, c.options.components);
        // Eight bits for each component, so 8, 24 or 32 here.
        EXPECT_EQ(info.bitsPerPixel, c.options.components * 8);
        const std::string name = "keep" + std::to_string(n++);
        const Drawn d = drawOne(dir, name, jpeg, wholeOf(KORVI_PICTURE_JPEG, info), c.colorMode);
        // ASSERT, as the checks below would only repeat the failure if nothing was drawn.
        ASSERT_EQ(d.drawn, 1);
        EXPECT_EQ(run("qpdf --check " + quote(d.path)).exitCode, 0);
        EXPECT_NE(d.bytes.find("/DCTDecode"), std::string::npos);
        // Adobe CMYK stores its inks inverted, so the four pairs of 1 0 must be there for CMYK and
        // absent for the rest.
        EXPECT_EQ(d.bytes.find("/Decode [1 0 1 0 1 0 1 0]") != std::string::npos, c.decodeArray);
        // pdfimages -j gives back the very file.
        ASSERT_EQ(run("pdfimages -j " + quote(d.path) + " " + quote(dir.file(name))).exitCode, 0);
        // pdfimages numbers its output from 000 and the page has a single image; the name is
        // different for each case, so an older file can't be read by mistake.
        const std::string extracted = testsupport::readFile(dir.file(name + "-000.jpg"));
        // Compared inside EXPECT_TRUE so that a failure doesn't print two whole JPEGs as text.
        EXPECT_TRUE(extracted == std::string(jpeg.begin(), jpeg.end())) << "the stream is not the JPEG";
        EXPECT_NE(d.bytes.find(c.colourSpace), std::string::npos);
    }
}

TEST(JpegPictures, InvertedCmykShowsItsInkThroughTheDecodeArray) {
    // A page of pure cyan: a reader that ignored the decode array would show red.
    testsupport::ScratchDir dir;
    // Component 0 is cyan at full strength and the other three are empty.
    const Bytes jpeg = jpegtest::makeJpeg(80, 80, {4, false, false, 95},
                                          [](int, int, int c) { return c == 0 ? 255 : 0; });
    const Drawn d = drawOne(dir, "cyan", jpeg, wholeOf(KORVI_PICTURE_JPEG, infoOf(jpeg)));
    ASSERT_EQ(d.drawn, 1);
    // At 72 dots per inch a pixel is a point, so this takes the single pixel 60 across and 60
    // down. The picture covers 10 to 210 across and 10 to 110 down, the placement's 110 being its
    // lower edge, so the pixel is well inside it.
    const std::string ppm = run("pdftoppm -r 72 -x 60 -y 60 -W 1 -H 1 " + quote(d.path)).output;
    const imagetest::Raster pixel = imagetest::readNetpbm(ppm);
    // Three samples for one pixel; without this a failed rendering would be indexed past its end.
    ASSERT_EQ(pixel.pixels.size(), 3u);
    // The bounds are loose because JPEG loss and the reader's CMYK conversion both shift the
    // values; they only have to tell cyan from red.
    EXPECT_LT(pixel.pixels[0], 80) << "red";
    EXPECT_GT(pixel.pixels[1], 120) << "green";
    EXPECT_GT(pixel.pixels[2], 180) << "blue";
}

// The samples are pure red, (255, 0, 0). Taken for YCbCr they would come out near (76, 255, 28), a
// strong green, which fails both the red and the green bound below. /ColorTransform 0 is what
// tells a reader to leave the components as they are.
TEST(JpegPictures, RgbNamedByItsComponentsIsNotTakenForYCbCr) {
    testsupport::ScratchDir dir;
    const Bytes jpeg =
        jpegtest::makeJpeg(80, 80, {3, false, true, 95}, [](int, int, int c) { return c == 0 ? 255 : 0; });
    const Drawn d = drawOne(dir, "red", jpeg, wholeOf(KORVI_PICTURE_JPEG, infoOf(jpeg)));
    ASSERT_EQ(d.drawn, 1);
    EXPECT_NE(d.bytes.find("/ColorTransform 0"), std::string::npos);
    const imagetest::Raster pixel =
        imagetest::readNetpbm(run("pdftoppm -r 72 -x 60 -y 60 -W 1 -H 1 " + quote(d.path)).output);
    ASSERT_EQ(pixel.pixels.size(), 3u);
    EXPECT_GT(pixel.pixels[0], 230);
    EXPECT_LT(pixel.pixels[1], 30);
    EXPECT_LT(pixel.pixels[2], 30);
}

TEST(JpegPictures, TheSamePhotoTwiceIsStoredOnce) {
    testsupport::ScratchDir dir;
    const Bytes jpeg = jpegtest::makeJpeg(100, 70);
    const Drawn d = drawOne(dir, "twice", jpeg, wholeOf(KORVI_PICTURE_JPEG, infoOf(jpeg)), 0, 2);
    // Both draws must succeed, and yet just one image object may exist: the second draw reuses the
    // first one's.
    EXPECT_EQ(d.drawn, 2);
    const std::string list = run("pdfimages -list " + quote(d.path)).output;
    EXPECT_NE(list.find("jpeg"), std::string::npos);
    int images = 0;
    // Searching on from at + 1 steps past the match just counted, so the loop moves forward and
    // ends at npos.
    for (auto at = d.bytes.find("/Subtype/Image"); at != std::string::npos; at = d.bytes.find("/Subtype/Image", at + 1))
        ++images;
    EXPECT_EQ(images, 1);
}

TEST(JpegPictures, AreDecodedWhereTheyCannotStayAsTheyAre) {
    // Each is written by the settings (Flate here), at the size asked for.
    struct Case {
        // The reasons differ: an output size unlike the source, a part that can't be cut out of
        // the coded data, a conversion of RGB to sRGB (mode 2), and a CMYK picture that would have
        // been kept but for its new size.
        const char* name;
        jpegtest::Options options;
        KorviPictureRequest request;
        int colorMode;
        int width, height;
    } cases[] = {
        {"resampled", {3, false, false, 90}, {KORVI_PICTURE_JPEG, 0, 0, 160, 120, 80, 60, 1}, 0, 80, 60},
        {"a part of it", {3, true, false, 90}, {KORVI_PICTURE_JPEG, 40, 30, 100, 60, 100, 60, 0}, 0, 100, 60},
        {"RGB converted to sRGB", {3, false, false, 90}, {KORVI_PICTURE_JPEG, 0, 0, 160, 120, 160, 120, 0}, 2,
         160, 120},
        {"CMYK resampled", {4, false, false, 90}, {KORVI_PICTURE_JPEG, 0, 0, 160, 120, 40, 30, 2}, 0, 40, 30},
    };
    testsupport::ScratchDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes jpeg = jpegtest::makeJpeg(160, 120, c.options);
        const Drawn d = drawOne(dir, "decoded" + std::to_string(n++), jpeg, c.request, c.colorMode);
        ASSERT_EQ(d.drawn, 1);
        EXPECT_EQ(run("qpdf --check " + quote(d.path)).exitCode, 0);
        // This is the stronger of the two checks, as /FlateDecode also appears on the page's
        // content stream.
        EXPECT_EQ(d.bytes.find("/DCTDecode"), std::string::npos);
        EXPECT_NE(d.bytes.find("/FlateDecode"), std::string::npos);
        // The size written is the one asked for, not the source's: 160 by 120 taken down to 80 by
        // 60 must say 80 and 60.
        EXPECT_NE(d.bytes.find("/Width " + std::to_string(c.width) + "\r\n/Height " + std::to_string(c.height)),
                  std::string::npos);
    }
}

TEST(JpegPictures, ADecodedPartShowsThatPartOfThePhoto) {
    // The picture's right half is white, its left half black; the part drawn
    // is the right half alone.
    testsupport::ScratchDir dir;
    // The edge at x = 64 lies on a boundary of the 8-pixel JPEG blocks, so no block holds both
    // colours and black can't blur into the white half.
    const Bytes jpeg =
        jpegtest::makeJpeg(128, 64, {1, false, false, 95}, [](int x, int, int) { return x < 64 ? 0 : 255; });
    const Drawn d = drawOne(dir, "half", jpeg, {KORVI_PICTURE_JPEG, 64, 0, 64, 64, 64, 64, 0});
    ASSERT_EQ(d.drawn, 1);
    const imagetest::Raster image = imagetest::popplerImage(dir, d.path);
    ASSERT_EQ(image.width, 64);
    // An empty image would let the loop below pass without checking anything.
    ASSERT_FALSE(image.pixels.empty());
    // Above 240 and not exactly 255, since JPEG is lossy. A part taken from the wrong offset would
    // bring in black and fail at once.
    for (const std::uint8_t v : image.pixels) ASSERT_GT(v, 240);
}

TEST(JpegPictures, DamagedDataDrawsNothingAndLeavesTheFileSound) {
    const Bytes good = jpegtest::makeJpeg(64, 64);
    Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    const Bytes noise(500, 0x5A);
    // A small progressive stream whose frame claims 40000 pixels a side:
    // decoded (it is resampled), it would ask for gigabytes of coefficients.
    Bytes huge = jpegtest::makeJpeg(16, 16, {3, true, false, 90});
    // From the marker's first byte, the two marker bytes, two of length and one of precision put
    // the height at offset 5 and the width at offset 7. 0xC2 marks a progressive frame, matching
    // the options above.
    const std::size_t sof = static_cast<std::size_t>(jpegtest::markerAt(huge, 0xC2));
    // Both are big-endian: 0x9C40 is 156 * 256 + 64 = 40000.
    for (const std::size_t at : {sof + 5, sof + 7}) huge[at] = 0x9C, huge[at + 1] = 0x40;
    // The sound picture's 64 by 64 also serves the cut and noise cases, whose own headers can't be
    // read.
    const KorviPictureInfo info = infoOf(good);
    // The part outside starts at 32 and is 64 wide, so it would end at 96 in a picture of 64. Kind
    // 7 is none that the engine knows, though the bytes under it are a good JPEG.
    struct Case {
        const char* name;
        const Bytes* data;
        KorviPictureRequest request;
    } cases[] = {
        {"cut short", &cut, wholeOf(KORVI_PICTURE_JPEG, info)},
        {"not a JPEG", &noise, wholeOf(KORVI_PICTURE_JPEG, info)},
        {"a part outside it", &good, {KORVI_PICTURE_JPEG, 32, 0, 64, 64, 64, 64, 0}},
        {"an unknown kind", &good, {7, 0, 0, 64, 64, 64, 64, 0}},
        {"a huge frame over a few bytes", &huge, {KORVI_PICTURE_JPEG, 0, 0, 40000, 40000, 400, 400, 1}},
    };
    testsupport::ScratchDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KorviPictureInfo none{};
        // The header reads well for the good and the huge data, because their trouble lies in the
        // request or in the claimed size and shows only when drawing; the cut and noise data fail
        // here already.
        EXPECT_EQ(api::readPictureHeader(KORVI_PICTURE_JPEG, c.data->data(), static_cast<uint32_t>(c.data->size()),
                                         &none),
                  c.data == &good || c.data == &huge ? 1 : 0);
        const Drawn d = drawOne(dir, "bad" + std::to_string(n++), *c.data, c.request);
        EXPECT_EQ(d.drawn, 0);
        EXPECT_EQ(run("qpdf --check " + quote(d.path)).exitCode, 0);
        // No image object may be left behind either, not even one that nothing refers to.
        EXPECT_EQ(d.bytes.find("/Subtype/Image"), std::string::npos);
    }
}

// ---- PNG ----

namespace png_pictures {

using pngtest::Image;

KorviPictureInfo pngInfo(const Bytes& png) {
    KorviPictureInfo info{};
    EXPECT_EQ(api::readPictureHeader(KORVI_PICTURE_PNG, png.data(), static_cast<uint32_t>(png.size()), &info), 1);
    return info;
}

// The 127 rounds to the nearest value. Colour 40 at alpha 128 gives (5120 + 32385 + 127) / 255 =
// 147; alpha 0 gives 255 whatever the colour, and alpha 255 gives the colour itself.
unsigned overWhite(unsigned colour, unsigned alpha) { return (colour * alpha + 255u * (255u - alpha) + 127u) / 255u; }

// The samples the engine writes of the image: indices as they are, 16 bits
// cut to their high byte, alpha over white.
std::string expectedSamples(const Image& im) {
    std::string out;
    // Grey below 8 bits counts as indexed too: the engine writes it with a colour table, as it
    // does a palette.
    const bool indexed = im.colourType == 3 || (im.colourType == 0 && im.depth < 8);
    for (int y = 0; y < im.height; ++y) {
        if (indexed) {
            // Each row starts on a fresh byte: 29 pixels of 4 bits take 123 / 8 = 15 bytes, 29 of
            // 1 bit take 4. The zero fill matters, as the pixels are ORed in and the spare bits
            // stay 0.
            std::string row((im.width * im.depth + 7) / 8, '\0');
            // The first pixel goes into the highest bits. At depth 4, pixel 0 shifts by 4 and
            // pixel 1 by 0; at depth 1, pixel 10 lands in byte 1, shifted by 8 - 1 - 2 = 5.
            for (int x = 0; x < im.width; ++x)
                row[x * im.depth / 8] |= static_cast<char>(im.sample(x, y, 0) << (8 - im.depth - x * im.depth % 8));
            out += row;
            continue;
        }
        for (int x = 0; x < im.width; ++x) {
            // The cut to the high byte comes before any blending, so 0x1234 counts as 0x12 and a
            // 16-bit alpha is reduced as well.
            const auto at = [&](int c) { return im.depth == 16 ? im.sample(x, y, c) >> 8 : im.sample(x, y, c); };
            switch (im.colourType) {
                case 0: out += static_cast<char>(at(0)); break;
                case 4: out += static_cast<char>(overWhite(at(0), at(1))); break;
                case 2:
                    for (int c = 0; c < 3; ++c) out += static_cast<char>(at(c));
                    break;
                // Type 6, RGB with alpha; type 3 has already left through the indexed branch.
                default:
                    for (int c = 0; c < 3; ++c) out += static_cast<char>(overWhite(at(c), at(3)));
                    break;
            }
        }
    }
    return out;
}

// Six entries, as used here, run up to (200, 105, 90). From the eighth on, k * 40 passes 255 and
// wraps.
Bytes paletteOf(int entries) {
    Bytes plte;
    for (int k = 0; k < entries; ++k) plte.insert(plte.end(), {std::uint8_t(k * 40), std::uint8_t(255 - k * 30), 90});
    return plte;
}

TEST(PngPictures, DecodeOnceToExactlyTheirSamples) {
    // Spreads over the full 16 bits, so that taking the low byte in place of the high one would
    // show.
    const auto wide = [](int x, int y, int c) { return unsigned(x * 2111 + y * 977 + c * 13007) % 65536; };
    // Component 1 is the alpha of grey and 3 that of RGB; in RGB, component 1 is green and simply
    // shares the pattern.
    const auto alpha = [](int x, int y, int c) {
        return c == 1 || c == 3 ? unsigned(x * 37 + y) % 256 : unsigned(x * 9 + c * 80) % 256;
    };
    // Stays within 0 to 5, the entries that paletteOf(6) provides.
    const auto index4 = [](int x, int y, int) { return unsigned(x + y) % 6; };
    const auto bit = [](int x, int y, int) { return unsigned(x / 3 + y) % 2; };
    struct Case {
        const char* name;
        Image image;
        const char* colourSpace;
        int bits;
    } cases[] = {
        {"RGB", {33, 17, 8, 2, false}, "/DeviceRGB", 24},
        {"RGB, interlaced", {33, 17, 8, 2, true}, "/DeviceRGB", 24},
        {"RGB of 16 bits", {20, 9, 16, 2, false, wide}, "/DeviceRGB", 24},
        {"grey", {30, 12, 8, 0, false}, "/DeviceGray", 8},
        {"grey of 16 bits, interlaced", {30, 12, 16, 0, true, wide}, "/DeviceGray", 8},
        {"grey and alpha", {25, 10, 8, 4, false, alpha}, "/DeviceGray", 8},
        {"RGB and alpha", {25, 10, 8, 6, false, alpha}, "/DeviceRGB", 24},
        {"RGBA of 16 bits, interlaced", {11, 13, 16, 6, true, wide}, "/DeviceRGB", 24},
        {"1-bit grey", {29, 11, 1, 0, false, bit}, "/Indexed", 1},
        {"4-bit palette", {29, 11, 4, 3, false, index4, {{"PLTE", paletteOf(6)}}}, "/Indexed", 4},
        {"4-bit palette, interlaced", {29, 11, 4, 3, true, index4, {{"PLTE", paletteOf(6)}}}, "/Indexed", 4},
    };
    testsupport::ScratchDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes png = pngtest::makePng(c.image);
        const KorviPictureInfo info = pngInfo(png);
        // The bits are those the engine writes, not the file's: 16-bit RGB and RGBA both report
        // 24, grey with alpha 8.
        EXPECT_EQ(info.bitsPerPixel, c.bits);
        const Drawn d = drawOne(dir, "png" + std::to_string(n++), png, wholeOf(KORVI_PICTURE_PNG, info));
        ASSERT_EQ(d.drawn, 1);
        EXPECT_EQ(run("qpdf --check " + quote(d.path)).exitCode, 0);
        // Predictor 15 means that PNG row filters are in use on the stream. A resampled PNG has
        // none, as the test further down shows.
        EXPECT_NE(d.bytes.find("/Predictor 15"), std::string::npos);
        EXPECT_NE(d.bytes.find(c.colourSpace), std::string::npos);
        EXPECT_TRUE(imagetest::decodedImageSamples(d.path, d.bytes) == expectedSamples(c.image))
            << "the samples differ";
    }
}

TEST(PngPictures, TransparentColoursAndEntriesShowWhitePaper) {
    // A grey key, an RGB key and a palette entry of alpha 0: each pixel of
    // them shows white.
    const auto twoValues = [](int x, int, int) { return unsigned(x % 2 ? 200 : 40); };
    // Pixels at even x are 40 and at odd x 200, and the key is 200, so pixel 1 is the first to
    // turn white: offset 1 in grey, offset 3 in RGB. The tRNS chunk keeps each key value in two
    // bytes, hence the zeros.
    struct Case {
        const char* name;
        Image image;
        int whiteAt;  // a sample offset that must be white
    } cases[] = {
        {"grey key", {8, 2, 8, 0, false, twoValues, {{"tRNS", {0, 200}}}}, 1},
        {"RGB key", {8, 2, 8, 2, false, twoValues, {{"tRNS", {0, 200, 0, 200, 0, 200}}}}, 3},
    };
    testsupport::ScratchDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes png = pngtest::makePng(c.image);
        const Drawn d = drawOne(dir, "key" + std::to_string(n++), png, wholeOf(KORVI_PICTURE_PNG, pngInfo(png)));
        ASSERT_EQ(d.drawn, 1);
        const std::string samples = imagetest::decodedImageSamples(d.path, d.bytes);
        ASSERT_GT(samples.size(), std::size_t(c.whiteAt));
        EXPECT_EQ(static_cast<unsigned char>(samples[c.whiteAt]), 255);
        // The pixel beside it isn't the key and must keep its value.
        EXPECT_EQ(static_cast<unsigned char>(samples[0]), 40);
    }
    // The palette's entry 1 is transparent: its colour in the lookup table is white.
    Image palette{4, 1, 8, 3, false, [](int x, int, int) { return unsigned(x % 2); },
                  {{"PLTE", {10, 20, 30, 40, 50, 60}}, {"tRNS", {255, 0}}}};
    const Bytes png = pngtest::makePng(palette);
    const Drawn d = drawOne(dir, "entry", png, wholeOf(KORVI_PICTURE_PNG, pngInfo(png)));
    ASSERT_EQ(d.drawn, 1);
    // Rewrites the file with its streams uncompressed, so that the colour table can be found as
    // plain bytes.
    run("qpdf --qdf --object-streams=disable " + quote(d.path) + " " + quote(dir.file("qdf.pdf")));
    const std::string qdf = testsupport::readFile(dir.file("qdf.pdf"));
    // Entry 0 is still 10, 20, 30 (0A 14 1E); entry 1 was 40, 50, 60 and has alpha 0, so it reads
    // FF FF FF.
    EXPECT_NE(qdf.find(std::string("\x0A\x14\x1E\xFF\xFF\xFF", 6)), std::string::npos) << "entry 1 is not white";
}

TEST(PngPictures, APartOfAOneBitScanStartsInsideAByte) {
    const auto bit = [](int x, int, int) { return unsigned(x % 5 == 0); };
    Image scan{40, 4, 1, 0, false, bit};
    const Bytes png = pngtest::makePng(scan);
    testsupport::ScratchDir dir;
    // Starting at x = 3 means that every output byte joins bits of two source bytes, and y = 1
    // skips a row.
    const Drawn d = drawOne(dir, "part", png, {KORVI_PICTURE_PNG, 3, 1, 20, 2, 20, 2, 0});
    ASSERT_EQ(d.drawn, 1);
    // Expected samples come from the same pattern moved by (3, 1): the part's x = 2 is the scan's
    // x = 5, which is set.
    Image part{20, 2, 1, 0, false, [&](int x, int y, int c) { return bit(x + 3, y + 1, c); }};
    EXPECT_TRUE(imagetest::decodedImageSamples(d.path, d.bytes) == expectedSamples(part));
}

TEST(PngPictures, AResampledPngTakesTheClassSettings) {
    testsupport::ScratchDir dir;
    const Bytes png = pngtest::makePng({160, 120, 8, 2, false});
    const Drawn d = drawOne(dir, "resampled", png, {KORVI_PICTURE_PNG, 0, 0, 160, 120, 80, 60, 1});
    ASSERT_EQ(d.drawn, 1);
    // Resampling makes new samples, so the stream is written by the class settings and not in the
    // PNG's own row-filtered form.
    EXPECT_EQ(d.bytes.find("/Predictor"), std::string::npos);
    EXPECT_NE(d.bytes.find("/Width 80\r\n/Height 60"), std::string::npos);
}

TEST(PngPictures, DamagedImageDataDrawsNothingAndLeavesTheFileSound) {
    // Sound chunks around image data that does not inflate.
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const Bytes good = pngtest::makePng({16, 16, 8, 2, false});
    // After the 8-byte signature, the header chunk takes 25 bytes: length 4, type 4, data 13,
    // checksum 4. Its size therefore agrees with the 16 by 16 requested.
    png.insert(png.end(), good.begin() + 8, good.begin() + 33);  // the header chunk
    // A zlib stream must have 8 in the low four bits of its first byte; 0x77 has 7, so inflating
    // fails at the very start.
    pngtest::chunk(png, "IDAT", Bytes(60, 0x77));
    pngtest::chunk(png, "IEND", {});
    testsupport::ScratchDir dir;
    const Drawn d = drawOne(dir, "damaged", png, {KORVI_PICTURE_PNG, 0, 0, 16, 16, 16, 16, 0});
    // The failure comes up only once the picture is being drawn, and the file must still close as
    // a sound one without an image object.
    EXPECT_EQ(d.drawn, 0);
    EXPECT_EQ(run("qpdf --check " + quote(d.path)).exitCode, 0);
    EXPECT_EQ(d.bytes.find("/Subtype/Image"), std::string::npos);
}

}  // namespace png_pictures

}  // namespace
