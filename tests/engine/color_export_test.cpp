// The colour-profile exports of the settings dialog: the screen profile's
// description, and the RGB and CMYK lists.
#include "engine/api/drawing_calls.h"
#include "tests/engine/color_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace api = korvi::api;

namespace {

using colortest::ColorStore;

struct Lists {
    std::vector<std::string> rgb, cmyk;
};
Lists* g_lists = nullptr;
std::uint32_t g_context = 0;

void KORVIAPI addRgb(uint32_t context, const char* description) {
    g_context = context;
    g_lists->rgb.push_back(description);
}
void KORVIAPI addCmyk(uint32_t context, const char* description) {
    g_context = context;
    g_lists->cmyk.push_back(description);
}

Lists listProfiles(int32_t& result) {
    Lists lists;
    g_lists = &lists;
    result = api::listColourProfiles(addRgb, addCmyk, 0x1234);
    g_lists = nullptr;
    return lists;
}

TEST(ColorExports, ListsRgbAndCmykInFolderOrderWithoutTheScreensOwn) {
    ColorStore store({colortest::kAdobe, colortest::kSrgb, colortest::kSwop, colortest::kSrgb, colortest::kPsCmyk,
                      "Gray.icc"});
    // A file whose header cannot be read is passed over without a word.
    testsupport::writeFile(store.folder() + "/00-broken.icc", "this is no profile");
    int32_t result = 0;
    const Lists lists = listProfiles(result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(g_context, 0x1234u);
    // The screen's profile is sRGB: neither copy of it is offered.
    EXPECT_EQ(lists.rgb, std::vector<std::string>{colortest::kAdobeDescription});
    EXPECT_EQ(lists.cmyk, (std::vector<std::string>{colortest::kSwopDescription, "Artifex PS CMYK Profile"}));
}

TEST(ColorExports, NothingIsListedWithoutAScreenProfile) {
    ColorStore store({colortest::kAdobe, colortest::kSwop});
    store.screen("");
    int32_t result = 1;
    const Lists lists = listProfiles(result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(lists.rgb.empty() && lists.cmyk.empty());
}

TEST(ColorExports, NullCallbacksAreSkipped) {
    ColorStore store({colortest::kAdobe, colortest::kSwop});
    EXPECT_EQ(api::listColourProfiles(nullptr, nullptr, 0), 1);
}

TEST(ColorExports, ScreenProfileDescription) {
    ColorStore store({});
    char out[128];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(api::screenProfileDescription(out), 1);
    EXPECT_STREQ(out, "sRGB");

    store.screen(colortest::systemProfile(colortest::kAdobe));
    EXPECT_EQ(api::screenProfileDescription(out), 1);
    EXPECT_STREQ(out, colortest::kAdobeDescription);

    // No screen profile, or one without a description: the buffer stays as it was.
    for (const std::string& screen : {std::string(), store.dir.file("junk.icc")}) {
        testsupport::writeFile(store.dir.file("junk.icc"), std::string(300, 'j'));
        store.screen(screen);
        std::strcpy(out, "unchanged");
        EXPECT_EQ(api::screenProfileDescription(out), 0) << screen;
        EXPECT_STREQ(out, "unchanged");
    }
    EXPECT_EQ(api::screenProfileDescription(nullptr), 0);
}

}  // namespace
