// The host clock follows TZ as libc reads it at each call.
#include "platform/clock.h"
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(Clock, StandardBiasFollowsTimeZone) {
    struct Case {
        const char* tz;
        int bias;
    } cases[] = {{"UTC0", 0}, {"CET-1CEST,M3.5.0,M10.5.0/3", -60}, {"EST5EDT,M3.2.0,M11.1.0", 300}};
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    for (const Case& c : cases) {
        testsupport::setEnv("TZ", c.tz);
        EXPECT_EQ(platform::standardBiasMinutes(), c.bias) << c.tz;
    }
    testsupport::setEnv("TZ", old ? saved.c_str() : nullptr);
}

}  // namespace
