/*
 * Carries the colour space, rendering intent and two profile descriptions between the driver
 * settings and the page's controls. colorInit leaves both list-empty flags true, so whoever fills
 * the profile lists must clear them, or colorApply keeps the stored descriptions. profileSelection
 * then turns a stored description into a list row.
 */
#include "uidriver/pages/color_page.h"

#include "common/string_pool.h"
#include "uidriver/res/resource_ids.h"

#include <algorithm>

using velmocommon::DriverSettings;
using velmocommon::PoolEntry;
using velmocommon::poolAnsiString;
using velmocommon::setPoolAnsiString;

namespace korvipdu::pages {

namespace {

constexpr std::size_t kMaxDescription = 259;

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool beginsWith(std::string_view text, std::string_view prefix) {
    // This test must come first: std::equal reads as many characters of text as prefix has.
    if (prefix.size() > text.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
}

}  // namespace

ColorControls colorInit(const DriverSettings& s) {
    ColorControls c;
    c.colorSpace = s.colorSpace;
    c.intent = s.renderingIntent;
    c.rgbProfile = poolAnsiString(s, PoolEntry::RgbProfile);
    c.cmykProfile = poolAnsiString(s, PoolEntry::CmykProfile);
    return c;
}

// With the items "Alpha" and "Beta RGB", a stored "beta" gives 1 and "gamma" gives 0. An empty
// stored description also gives 0, as it is a prefix of the first item.
int profileSelection(const std::vector<std::string>& items, std::string_view stored) {
    if (items.empty()) return -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (beginsWith(items[i], stored)) return static_cast<int>(i);
    return 0;
}

ColorEnabling colorEnabling(int colorSpace) {
    return {colorSpace != 0 && colorSpace != 1, colorSpace == 2, colorSpace == 3};
}

PageResult colorApply(const ColorControls& c, DriverSettings& s) {
    // The changes go into a copy, so a refusal after the first profile was written leaves s as it
    // was.
    DriverSettings next = s;
    // An index of -1, nothing selected, keeps the stored value.
    if (c.colorSpace >= 0 && c.colorSpace < kColorSpaceCount) next.colorSpace = static_cast<std::uint8_t>(c.colorSpace);
    if (c.intent >= 0 && c.intent < kIntentCount) next.renderingIntent = static_cast<std::uint8_t>(c.intent);
    if (!c.rgbListEmpty &&
        !setPoolAnsiString(next, PoolEntry::RgbProfile, std::string_view(c.rgbProfile).substr(0, kMaxDescription)))
        return PageResult::refused(IDS_REFUSE_LISTS_FULL);
    if (!c.cmykListEmpty &&
        !setPoolAnsiString(next, PoolEntry::CmykProfile, std::string_view(c.cmykProfile).substr(0, kMaxDescription)))
        return PageResult::refused(IDS_REFUSE_LISTS_FULL);
    s = next;
    return PageResult::applied();
}

}  // namespace korvipdu::pages
