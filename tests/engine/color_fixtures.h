// A colour folder of the test's own: a scratch store holding the profiles the
// test names, and the screen's profile chosen by the environment.
#pragma once

#include "tests/common/store_env.h"
#include "tests/support/tool.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace colortest {

constexpr char kIccFolder[] = "/usr/share/color/icc/";
// Profiles Debian ships, by their path under kIccFolder, and their descriptions.
constexpr char kSrgb[] = "sRGB.icc";                                // "sRGB"
constexpr char kAdobe[] = "compatibleWithAdobeRGB1998.icc";         // "Compatible with Adobe RGB (1998)"
constexpr char kSwop[] = "ghostscript/default_cmyk.icc";            // "Artifex CMYK SWOP Profile"
constexpr char kPsCmyk[] = "ghostscript/ps_cmyk.icc";               // "Artifex PS CMYK Profile"
constexpr char kAdobeDescription[] = "Compatible with Adobe RGB (1998)";
constexpr char kSwopDescription[] = "Artifex CMYK SWOP Profile";

inline std::string systemProfile(const std::string& name) { return kIccFolder + name; }

class ColorStore {
public:
    // The folder exists already, so it is not seeded: it holds just `profiles`,
    // copied as 01-<name>, 02-<name>... to keep the listing order. The screen's
    // profile is the copy of sRGB.icc unless screen() says otherwise.
    explicit ColorStore(const std::vector<std::string>& profiles) {
        env.set("VELMOPDF_HOME", dir.path());
        std::filesystem::create_directories(folder());
        int n = 0;
        for (const std::string& p : profiles) {
            const std::string base = p.substr(p.rfind('/') + 1);
            ++n;
            const std::string name = (n < 10 ? "0" : "") + std::to_string(n) + "-" + base;
            testsupport::writeFile(folder() + "/" + name, testsupport::readFile(systemProfile(p)));
            copies.push_back(folder() + "/" + name);
        }
        screen(systemProfile(kSrgb));
    }
    std::string folder() const { return dir.path() + "/color"; }
    // The screen's profile file; an empty path means a file that does not exist.
    void screen(const std::string& path) {
        env.set("VELMOPDF_SCREEN_PROFILE", path.empty() ? dir.file("no-screen.icc") : path);
    }

    testsupport::ScratchDir dir;
    pooltest::ScopedEnv env;
    std::vector<std::string> copies;  // the profile files in the folder, in order
};

}  // namespace colortest
