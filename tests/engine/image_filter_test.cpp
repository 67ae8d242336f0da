// The filter table of each image class.
#include "engine/image/image_filter.h"

#include <gtest/gtest.h>

namespace {

// Runs chooseImageFilter over a table of image classes and compares its answer with the filter
// each row expects. The same compression number leads to different filters by depth: 2 gives Dct
// for 24-bit colour but CcittGroup4 for one bit. A mismatch does not end the loop, so the message
// prints the inputs to tell which row failed.
TEST(ImageFilter, FollowsTheTableOfEachClass) {
    using korvi::FilterMode;
    struct Case {
        int bits;
        bool gray;
        int compression, width, height;
        FilterMode expected;
    };
    // The size rows pin the edge: with compression 2, a 24-bit image of 64x100 or 100x64 falls
    // back to Flate while 65x65 gets Dct. Gray 8-bit images keep Dct even at 10x10.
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

}  // namespace
