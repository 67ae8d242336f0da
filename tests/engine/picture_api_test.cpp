// Coded pictures through the engine's exports, as the driver hands them
// over: a JPEG kept byte for byte where nothing about it changes, decoded
// and written by the settings where something does, and the damaged data
// that must leave the file sound with nothing drawn.
#include "engine/api/drawing_calls.h"
#include "tests/engine/api_fixtures.h"
#include "tests/engine/image_fixtures.h"
#include "tests/engine/jpeg_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace api = korvi::api;

namespace {

using jpegtest::Bytes;
using testsupport::quote;
using testsupport::run;

ImageClassSettings settingsOf(int method, int target, int threshold, int compression, int quality = 80) {
    ImageClassSettings s{};
    s.method = static_cast<std::uint8_t>(method);
    s.target = target;
    s.threshold = threshold;
    s.compression = static_cast<std::uint8_t>(compression);
    s.quality = static_cast<std::uint8_t>(quality);
    return s;
}

KorviPictureRequest wholeOf(int kind, const KorviPictureInfo& info) {
    return KorviPictureRequest{kind, 0, 0, info.width, info.height, info.width, info.height, 0};
}

struct Drawn {
    std::string path;
    std::string bytes;
    int drawn = 0;
};

// One page with the picture drawn into 200 by 100 points at (10, 110), in
// the colour mode given, with Flate as every class's compression.
Drawn drawOne(const testsupport::ScratchDir& dir, const std::string& name, const Bytes& data,
              const KorviPictureRequest& request, int colorMode = 0, int times = 1) {
    Drawn d{dir.file(name + ".pdf"), "", 0};
    apitest::Options options;
    options.colorMode = colorMode;
    KORVI_HANDLE h = apitest::open(d.path, options);
    EXPECT_NE(h, nullptr);
    api::beginPage(h, 300, 300);
    const ImageClassSettings flate = settingsOf(1, 150, 225, 1);
    const ImagePlacement place{200, 0, 0, 100, 10, 110};
    for (int k = 0; k < times; ++k)
        d.drawn += api::drawPicture(h, &request, data.data(), static_cast<uint32_t>(data.size()), &flate, &flate,
                                    &flate, &place);
    api::endPage(h);
    EXPECT_EQ(api::finishDocument(h), 1);
    d.bytes = testsupport::readFile(d.path);
    return d;
}

KorviPictureInfo infoOf(const Bytes& jpeg) {
    KorviPictureInfo info{};
    EXPECT_EQ(api::readPictureHeader(KORVI_PICTURE_JPEG, jpeg.data(), static_cast<uint32_t>(jpeg.size()), &info), 1);
    return info;
}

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
        EXPECT_EQ(info.bitsPerPixel, c.options.components * 8);
        const std::string name = "keep" + std::to_string(n++);
        const Drawn d = drawOne(dir, name, jpeg, wholeOf(KORVI_PICTURE_JPEG, info), c.colorMode);
        ASSERT_EQ(d.drawn, 1);
        EXPECT_EQ(run("qpdf --check " + quote(d.path)).exitCode, 0);
        EXPECT_NE(d.bytes.find("/DCTDecode"), std::string::npos);
        EXPECT_EQ(d.bytes.find("/Decode [1 0 1 0 1 0 1 0]") != std::string::npos, c.decodeArray);
        // pdfimages -j gives back the very file.
        ASSERT_EQ(run("pdfimages -j " + quote(d.path) + " " + quote(dir.file(name))).exitCode, 0);
        const std::string extracted = testsupport::readFile(dir.file(name + "-000.jpg"));
        EXPECT_TRUE(extracted == std::string(jpeg.begin(), jpeg.end())) << "the stream is not the JPEG";
        EXPECT_NE(d.bytes.find(c.colourSpace), std::string::npos);
    }
}

TEST(JpegPictures, InvertedCmykShowsItsInkThroughTheDecodeArray) {
    // A page of pure cyan: a reader that ignored the decode array would show red.
    testsupport::ScratchDir dir;
    const Bytes jpeg = jpegtest::makeJpeg(80, 80, {4, false, false, 95},
                                          [](int, int, int c) { return c == 0 ? 255 : 0; });
    const Drawn d = drawOne(dir, "cyan", jpeg, wholeOf(KORVI_PICTURE_JPEG, infoOf(jpeg)));
    ASSERT_EQ(d.drawn, 1);
    const std::string ppm = run("pdftoppm -r 72 -x 60 -y 60 -W 1 -H 1 " + quote(d.path)).output;
    const imagetest::Raster pixel = imagetest::readNetpbm(ppm);
    ASSERT_EQ(pixel.pixels.size(), 3u);
    EXPECT_LT(pixel.pixels[0], 80) << "red";
    EXPECT_GT(pixel.pixels[1], 120) << "green";
    EXPECT_GT(pixel.pixels[2], 180) << "blue";
}

TEST(JpegPictures, RgbNamedByItsComponentsIsNotTakenForYCbCr) {
    testsupport::ScratchDir dir;
    const Bytes jpeg = jpegtest::makeJpeg(80, 80, {3, false, true, 95}, [](int, int, int c) { return c == 0 ? 255 : 0; });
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
    EXPECT_EQ(d.drawn, 2);
    const std::string list = run("pdfimages -list " + quote(d.path)).output;
    EXPECT_NE(list.find("jpeg"), std::string::npos);
    int images = 0;
    for (auto at = d.bytes.find("/Subtype/Image"); at != std::string::npos; at = d.bytes.find("/Subtype/Image", at + 1))
        ++images;
    EXPECT_EQ(images, 1);
}

TEST(JpegPictures, AreDecodedWhereTheyCannotStayAsTheyAre) {
    // Each is written by the settings (Flate here), at the size asked for.
    struct Case {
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
        EXPECT_EQ(d.bytes.find("/DCTDecode"), std::string::npos);
        EXPECT_NE(d.bytes.find("/FlateDecode"), std::string::npos);
        EXPECT_NE(d.bytes.find("/Width " + std::to_string(c.width) + "\r\n/Height " + std::to_string(c.height)),
                  std::string::npos);
    }
}

TEST(JpegPictures, ADecodedPartShowsThatPartOfThePhoto) {
    // The picture's right half is white, its left half black; the part drawn
    // is the right half alone.
    testsupport::ScratchDir dir;
    const Bytes jpeg = jpegtest::makeJpeg(128, 64, {1, false, false, 95}, [](int x, int, int) { return x < 64 ? 0 : 255; });
    const Drawn d = drawOne(dir, "half", jpeg, {KORVI_PICTURE_JPEG, 64, 0, 64, 64, 64, 64, 0});
    ASSERT_EQ(d.drawn, 1);
    const imagetest::Raster image = imagetest::popplerImage(dir, d.path);
    ASSERT_EQ(image.width, 64);
    ASSERT_FALSE(image.pixels.empty());
    for (const std::uint8_t v : image.pixels) ASSERT_GT(v, 240);
}

TEST(JpegPictures, DamagedDataDrawsNothingAndLeavesTheFileSound) {
    const Bytes good = jpegtest::makeJpeg(64, 64);
    Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    const Bytes noise(500, 0x5A);
    const KorviPictureInfo info = infoOf(good);
    struct Case {
        const char* name;
        const Bytes* data;
        KorviPictureRequest request;
    } cases[] = {
        {"cut short", &cut, wholeOf(KORVI_PICTURE_JPEG, info)},
        {"not a JPEG", &noise, wholeOf(KORVI_PICTURE_JPEG, info)},
        {"a part outside it", &good, {KORVI_PICTURE_JPEG, 32, 0, 64, 64, 64, 64, 0}},
        {"an unknown kind", &good, {7, 0, 0, 64, 64, 64, 64, 0}},
    };
    testsupport::ScratchDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KorviPictureInfo none{};
        EXPECT_EQ(api::readPictureHeader(KORVI_PICTURE_JPEG, c.data->data(), static_cast<uint32_t>(c.data->size()),
                                         &none),
                  c.data == &good ? 1 : 0);
        const Drawn d = drawOne(dir, "bad" + std::to_string(n++), *c.data, c.request);
        EXPECT_EQ(d.drawn, 0);
        EXPECT_EQ(run("qpdf --check " + quote(d.path)).exitCode, 0);
        EXPECT_EQ(d.bytes.find("/Subtype/Image"), std::string::npos);
    }
}

}  // namespace
