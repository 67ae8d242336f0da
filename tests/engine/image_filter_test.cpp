// The filter table of each image class, and the image memory's bound.
#include "engine/image/image_filter.h"
#include "engine/image/image_memory.h"

#include <gtest/gtest.h>

namespace {

// The choice rests on depth, grey flag, compression number and size together. For 24-bit JPEG both
// sides must be over 64 pixels: 65 by 65 gives Dct, while 64 by 100 and 100 by 64 give Flate.
TEST(ImageFilter, FollowsTheTableOfEachClass) {
    using korvi::FilterMode;
    struct Case {
        int bits;
        // Separates the two kinds of 8-bit image: with compression 2 a grey one gives Dct even at
        // 10 by 10, the other gives Flate at 100 by 100.
        bool gray;
        // The compression number has meaning only within its class: 2 is Dct for 24 bits but
        // CcittGroup4 for 1 bit, and 4-bit images get Flate even with 0.
        int compression, width, height;
        FilterMode expected;
    };
    const Case cases[] = {
        {24, false, 0, 100, 100, FilterMode::Plain},     {24, false, 1, 100, 100, FilterMode::Flate},
        {24, false, 2, 100, 100, FilterMode::Dct},       {24, false, 3, 100, 100, FilterMode::Jpx},
        {24, false, 4, 100, 100, FilterMode::Flate},     {24, false, 2, 64, 100, FilterMode::Flate},
        {24, false, 2, 100, 64, FilterMode::Flate},      {24, false, 2, 65, 65, FilterMode::Dct},
        {24, false, 3, 64, 64, FilterMode::Flate},       {32, false, 3, 100, 100, FilterMode::Dct},
        {32, false, 2, 100, 100, FilterMode::Dct},       {32, false, 2, 64, 100, FilterMode::Flate},
        {8, true, 2, 10, 10, FilterMode::Dct},           {8, true, 3, 10, 10, FilterMode::Jpx},
        {8, true, 0, 10, 10, FilterMode::Plain},         {1, false, 0, 10, 10, FilterMode::Plain},
        {1, false, 1, 10, 10, FilterMode::CcittGroup3},  {1, false, 2, 10, 10, FilterMode::CcittGroup4},
        {1, false, 3, 10, 10, FilterMode::RunLength},    {1, false, 4, 10, 10, FilterMode::Flate},
        {4, false, 0, 100, 100, FilterMode::Flate},      {4, false, 2, 100, 100, FilterMode::Flate},
        {8, false, 2, 100, 100, FilterMode::Flate},      {16, false, 0, 100, 100, FilterMode::Flate},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(korvi::chooseImageFilter(c.bits, c.gray, c.compression, c.width, c.height), c.expected)
            << c.bits << " bits, gray " << c.gray << ", compression " << c.compression << ", " << c.width << "x"
            << c.height;
    }
}

// The pictures people print are coded as they come: the bound reduces only
// images far wider than any page at any resolution a printer offers.
TEST(ImageMemory, ThePicturesPeoplePrintFitAsTheyCome) {
    using korvi::FilterMode;
    struct Case {
        const char* name;
        FilterMode filter;
        int bits, components, width;
        bool resampled;
    };
    // Page widths are the sheet's short side in pixels: A3 is 297 mm, and 297 / 25.4 * 600 gives
    // 7016. The banner is 200 * 600 = 120000, and 65500 is the largest side libjpeg accepts.
    const Case cases[] = {
        {"A3 at 600 dpi, JPEG 2000", FilterMode::Jpx, 24, 3, 7016, false},
        {"A3 at 600 dpi, JPEG", FilterMode::Dct, 24, 3, 7016, true},
        {"A0 at 1200 dpi, grey JPEG 2000", FilterMode::Jpx, 8, 1, 39732, false},
        {"A0 at 600 dpi, JPEG 2000, resampled", FilterMode::Jpx, 24, 3, 19866, true},
        {"JPEG's widest, CMYK", FilterMode::Dct, 32, 4, 65500, true},
        {"a banner 200 inches at 600 dpi, Flate", FilterMode::Flate, 24, 3, 120000, true},
        {"A0 at 2400 dpi, black and white", FilterMode::CcittGroup4, 1, 1, 79464, true},
    };
    for (const Case& c : cases) {
        const korvi::ImageWork work{c.filter, c.bits, c.components, c.width, c.resampled};
        // Getting the same width back means no reduction. The byte check that follows is needed
        // too, since a function that returned its input unchanged would pass this one.
        EXPECT_EQ(korvi::widestWithinImageMemory(work), c.width) << c.name;
        EXPECT_LE(korvi::imageWorkingBytes(work), korvi::kMostImageMemory) << c.name;
    }
}

}  // namespace
