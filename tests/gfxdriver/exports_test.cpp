// The host library exports what korvipdf.def lists for the DLL, and nothing else.
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

TEST(DriverExports, OnlyTheThreeEntryPoints) {
    if (!testsupport::haveTool("nm")) GTEST_SKIP() << "nm needed";
    const auto listed = testsupport::run("nm -D --defined-only " + testsupport::quote(KORVIPDF_LIBRARY));
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    std::set<std::string> names;
    std::istringstream lines(listed.output);
    for (std::string address, type, name; lines >> address >> type >> name;) names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"DrvDisableDriver", "DrvEnableDriver", "DrvQueryDriverInfo"}));
}

}  // namespace
