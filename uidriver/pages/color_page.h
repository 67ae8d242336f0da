// The Color Space page without its window.
#pragma once

#include "common/driver_devmode.h"
#include "uidriver/pages/page_result.h"

#include <string>
#include <vector>

namespace korvipdu::pages {

constexpr int kColorSpaceCount = 4;
constexpr int kIntentCount = 4;

struct ColorControls {
    int colorSpace = 0;  // list index; -1 when nothing is selected
    int intent = 0;
    // The chosen profile descriptions (8-bit); each list may be empty when
    // the engine or the screen's profile is missing.
    std::string rgbProfile, cmykProfile;
    bool rgbListEmpty = true, cmykListEmpty = true;
};

// The indexes and the stored descriptions (the profile lists are filled by
// the engine; see profileSelection).
ColorControls colorInit(const velmocommon::DriverSettings& s);

// The item to select in a profile list: the first that begins with the
// stored description, ignoring ASCII case; else 0; -1 for an empty list.
int profileSelection(const std::vector<std::string>& items, std::string_view stored);

struct ColorEnabling {
    bool intent;  // the list and its label
    bool rgb;
    bool cmyk;
};
ColorEnabling colorEnabling(int colorSpace);

// Writes the controls into `s`. An empty profile list keeps the stored
// description.
PageResult colorApply(const ColorControls& c, velmocommon::DriverSettings& s);

}  // namespace korvipdu::pages
