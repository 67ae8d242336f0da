// velmopdf profiles: the colour profiles the settings dialog offers, listed
// the way its Color Space page shows them, through the engine's own export.
#include "cli/commands.h"
#include "engine/api/drawing_calls.h"

#include <cstdio>
#include <string>
#include <vector>

namespace api = korvi::api;

namespace cli {

namespace {

const char kUsage[] =
    "Usage: velmopdf profiles\n\n"
    "Lists the RGB and CMYK colour profiles of the colour folder by description\n"
    "($VELMOPDF_HOME/color, seeded on first use), as the settings dialog offers\n"
    "them; the screen's own profile ($VELMOPDF_SCREEN_PROFILE, else sRGB) is\n"
    "shown apart and never in the RGB list.\n";

struct Lists {
    std::vector<std::string> rgb, cmyk;
};
// The callbacks below receive no pointer to the lists, so they reach them through this one. It is
// set only while listColourProfiles runs, and two listings cannot overlap.
Lists* g_lists = nullptr;

// Storing a std::string copies the text, so the list does not depend on the engine's buffer after
// the callback returns.
void KORVIAPI addRgb(uint32_t, const char* description) { g_lists->rgb.push_back(description); }
void KORVIAPI addCmyk(uint32_t, const char* description) { g_lists->cmyk.push_back(description); }

}  // namespace

int runProfiles(const Args& args) {
    if (wantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A lone "--" counts as no arguments.
    if (!args.empty() && args != Args{"--"}) return usageError("profiles takes no arguments (see 'velmopdf profiles --help')");
    char screen[128] = {};
    if (!api::screenProfileDescription(screen)) return fail("the screen has no readable colour profile");
    Lists lists;
    g_lists = &lists;
    const int32_t listed = api::listColourProfiles(addRgb, addCmyk, 0);
    // Cleared before the result is checked, so that a failed listing leaves no pointer to the
    // local lists either.
    g_lists = nullptr;
    if (!listed) return fail("the colour profiles could not be listed");
    // Printing starts only after both engine calls have succeeded; a failure leaves standard
    // output empty.
    std::printf("Screen: %s\n\nRGB:\n", screen);
    for (const std::string& d : lists.rgb) std::printf("  %s\n", d.c_str());
    std::printf("\nCMYK:\n");
    for (const std::string& d : lists.cmyk) std::printf("  %s\n", d.c_str());
    return 0;
}

}  // namespace cli
