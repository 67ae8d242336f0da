// The Image Compression page without its window: three columns of the same
// shape (colour, grey, black-and-white images).
#pragma once

#include "common/driver_devmode.h"
#include "uidriver/pages/page_result.h"

#include <array>

namespace korvipdu::pages {

enum class ImageColumn { Color, Gray, Mono };
constexpr int kImageColumnCount = 3;

// Items of the compression list of a column (4 for colour and grey, 5 for
// black and white) and of every downsampling list.
int compressionCount(ImageColumn column);
constexpr int kDownsampleCount = 4;

struct ImageColumnControls {
    int compression = 0;  // list index; -1 when nothing is selected
    int downsample = 0;
    WString threshold, target;
    int quality = 0;  // track bar position; not shown for black and white
};

struct ImageControls {
    std::array<ImageColumnControls, kImageColumnCount> columns;
    bool ultraCompression = false;
};

ImageControls imageInit(const velmocommon::DriverSettings& s);

// The quality track bar and its label are shown for JPEG and JPEG 2000.
bool qualityShown(ImageColumn column, int compression);
// The two resolutions and their four labels are enabled unless downsampling is off.
bool resolutionsEnabled(int downsample);

// Writes the controls into `s`. A column that downsamples needs resolutions of
// at least 1, and a threshold at least as high as the target; a list without
// a selection keeps its stored value.
PageResult imageApply(const ImageControls& c, velmocommon::DriverSettings& s);

}  // namespace korvipdu::pages
