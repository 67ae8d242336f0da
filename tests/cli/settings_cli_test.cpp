// velmopdf settings and caps, run as a user would, on a settings store in a
// scratch folder.
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::quote;
using testsupport::readFile;

namespace {

struct Result {
    int exitCode;
    std::string out;
    std::string err;
};

class VelmopdfSettings : public ::testing::Test {
protected:
    testsupport::ScratchDir scratch;
    std::string home = scratch.path() + "/store";

    Result velmopdf(const std::string& args) {
        const std::string errFile = scratch.file("stderr.txt");
        const std::string command = "(VELMOPDF_HOME=" + quote(home) + " " +
                                    quote(testsupport::buildDir() + "/cli/velmopdf") + " " + args + " 2>" +
                                    quote(errFile) + ")";
        testsupport::ToolResult r = testsupport::run(command);
        return {r.exitCode, r.output, readFile(errFile)};
    }
    std::string stored() { return readFile(home + "/printers/VelmoPDF Pro/devmode"); }
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(VelmopdfSettings, FreshStoreShowsTheDefaults) {
    Result r = velmopdf("settings show");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* line : {"dmPaperSize = 9 (A4)\n", "dmPrintQuality = 600\n", "colorCompression = 2 (JPEG)\n",
                             "cmykProfile = \"U.S. Web Coated (SWOP) v2\"\n", "userPassword = (not set)\n",
                             "outputFolder = \"\"\n", "attachments = \n"})
        EXPECT_TRUE(has(r.out, line)) << line;
    EXPECT_TRUE(has(r.out, "noEmbedList = Arial,Arial Narrow,Arial Unicode MS,"));
    EXPECT_EQ(velmopdf("settings").out, r.out) << "show is the default action";
}

TEST_F(VelmopdfSettings, SetShowReset) {
    const std::string fresh = velmopdf("settings show").out;
    Result set = velmopdf("settings set colorCompression=3 'outputFolder=/tmp/my pdfs' noEmbedList=Arial,Tahoma "
                          "userPassword=hunter2 dmPaperSize=Legal");
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(set.out + set.err, "");
    EXPECT_EQ(stored().size(), 4552u);

    Result show = velmopdf("settings show");
    for (const char* line : {"colorCompression = 3 (JPEG 2000)\n", "outputFolder = \"/tmp/my pdfs\"\n",
                             "noEmbedList = Arial,Tahoma\n", "userPassword = (set)\n", "dmPaperSize = 5 (Legal)\n"})
        EXPECT_TRUE(has(show.out, line)) << line;
    EXPECT_FALSE(has(show.out, "hunter2"));

    Result reset = velmopdf("settings reset");
    ASSERT_EQ(reset.exitCode, 0) << reset.err;
    EXPECT_EQ(velmopdf("settings show").out, fresh);
}

TEST_F(VelmopdfSettings, ErrorsLeaveTheStoredRecord) {
    ASSERT_EQ(velmopdf("settings set dmScale=80 attachments=/tmp/a.txt").exitCode, 0);
    const std::string before = stored();
    ASSERT_EQ(before.size(), 4552u);
    std::string longList = "embedList=";
    for (char c = 'a'; c < 'i'; ++c) longList += std::string(259, c) + (c < 'h' ? "," : "");
    struct Case {
        std::string args;
        std::string mentions;
    };
    const Case cases[] = {
        {"settings set colourCompression=1", "unknown setting 'colourCompression'"},
        {"settings set colorQuality=101", "colorQuality must be 0 to 100"},
        {"settings set dmPrintQuality=720", "dmPrintQuality must be one of 150, 300, 600, 1200, 2400"},
        {"settings set dmScale=50 colorQuality=101", "colorQuality"},
        {"settings set " + quote(longList), "embedList does not fit"},
        {"settings set title=Report", "title is set by the printer for each job"},
        {"settings set dmScale", "'dmScale' is not KEY=VALUE"},
        {"settings set", "needs at least one KEY=VALUE"},
        {"settings frobnicate", "unknown settings action 'frobnicate'"},
        {"settings reset now", "'settings reset' takes no arguments"},
        {"caps everything", "'caps' takes no arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Result r = velmopdf(c.args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("velmopdf: ", 0), 0u) << r.err;
        EXPECT_TRUE(has(r.err, c.mentions)) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_EQ(stored(), before);
    }
}

TEST_F(VelmopdfSettings, StoreThatCannotBeUsed) {
    testsupport::writeFile(home, "a file where the store folder should be");
    Result r = velmopdf("settings show");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(has(r.err, "cannot open the printer \"VelmoPDF Pro\"")) << r.err;
    EXPECT_EQ(readFile(home), "a file where the store folder should be");
}

TEST_F(VelmopdfSettings, Help) {
    for (const char* args : {"settings --help", "settings set --help", "caps --help"}) {
        SCOPED_TRACE(args);
        Result r = velmopdf(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out.rfind("Usage: velmopdf ", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(VelmopdfSettings, Capabilities) {
    Result r = velmopdf("caps");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* line : {"DC_FIELDS            0x14E1F\n", "DC_PAPERS            42\n", "DC_MAXEXTENT         -1\n",
                             "DC_EXTRA             4332\n", "DC_VERSION           0x401\n", "DC_COLORDEVICE       -1\n",
                             "      1  Letter               215.9 x 279.4\n",
                             "      0  User Define          210.0 x 297.0\n", "    256  AUTO\n", "  2400 x 2400\n"})
        EXPECT_TRUE(has(r.out, line)) << line;
}

}  // namespace
