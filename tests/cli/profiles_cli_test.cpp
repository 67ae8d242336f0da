// velmopdf profiles, run as a user would on a colour folder of its own.
#include "tests/support/tool.h"

#include <gtest/gtest.h>

namespace {

using testsupport::quote;

// Runs the command with both variables set for that one process. The trailing 2>&1 puts error
// lines into the captured output, so a test can compare the whole of it.
testsupport::ToolResult profiles(const std::string& home, const std::string& screen) {
    return testsupport::run("VELMOPDF_HOME=" + quote(home) + " VELMOPDF_SCREEN_PROFILE=" + quote(screen) + " " +
                            quote(testsupport::buildDir() + "/cli/velmopdf") + " profiles 2>&1");
}

TEST(VelmopdfProfiles, ListsTheSeededFolderWithoutTheScreensOwn) {
    testsupport::ScratchDir dir;
    const auto r = profiles(dir.path(), "");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::size_t rgb = r.output.find("\nRGB:\n"), cmyk = r.output.find("\nCMYK:\n");
    ASSERT_NE(rgb, std::string::npos);
    ASSERT_NE(cmyk, std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this line must come
    // first.
    EXPECT_EQ(r.output.rfind("Screen: sRGB\n", 0), 0u) << r.output;
    // Cut from one heading to the next, so the "Screen: sRGB" line above cannot count as a list
    // entry below.
    const std::string rgbList = r.output.substr(rgb, cmyk - rgb);
    EXPECT_NE(rgbList.find("  Compatible with Adobe RGB (1998)\n"), std::string::npos) << r.output;
    EXPECT_EQ(rgbList.find("  sRGB\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("  Artifex CMYK SWOP Profile\n", cmyk), std::string::npos) << r.output;
}

TEST(VelmopdfProfiles, AScreenWithoutAProfileIsOneClearError) {
    testsupport::ScratchDir dir;
    // Nothing creates none.icc, so the path names a file that does not exist.
    const auto r = profiles(dir.path(), dir.file("none.icc"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "velmopdf: the screen has no readable colour profile\n");
}

}  // namespace
