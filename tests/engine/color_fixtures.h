// A colour folder for the test: on the host a scratch store holding just the
// profiles the test names, with the screen's profile chosen by the
// environment; under Wine the system's colour folder, to which the profiles
// are added.
#pragma once

#include "tests/common/store_env.h"
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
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

// The profile's Linux path, as the checking tools take it.
inline std::string systemProfile(const std::string& name) { return kIccFolder + name; }
// The profile's bytes.
inline std::string profileBytes(const std::string& name) {
    return testsupport::readFile(testsupport::systemFile(systemProfile(name)));
}

inline std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

#ifdef _WIN32

// The system's colour folder.
inline std::string systemColorFolder() {
    const char* root = std::getenv("SystemRoot");
    return std::string(root ? root : "C:\\windows") + "\\system32\\spool\\drivers\\color";
}

// Under wine64 the screen has no colour profile (there is no display), so a
// document's screen profile is the one the test names, or none.
inline const char* screenProfileOr(const char* named) { return named; }

// transicc's input profile for the engine's built-in sRGB: the system's own,
// which Wine keeps in its colour folder.
inline std::string standardRgbOption() {
    return "-i" + testsupport::quote(systemColorFolder() + "\\srgb color space profile.icm");
}
// ... and for the screen's profile, which falls back to the built-in sRGB.
inline std::string screenRgbOption() { return standardRgbOption(); }

class ColorStore {
public:
    // The system's colour folder is shared by every test program of the Wine
    // prefix, so profiles are added under names of their own and left there;
    // each is put in place whole (written elsewhere, then renamed).
    explicit ColorStore(const std::vector<std::string>& profiles) {
        std::filesystem::create_directories(testsupport::utf8Path(folder()));
        for (const std::string& p : profiles) {
            const std::string target = folder() + "\\velmo-test-" + baseName(p);
            const std::string bytes = profileBytes(p);
            if (testsupport::readFile(target) == bytes) continue;
            const std::string part = dir.file(baseName(p));
            testsupport::writeFile(part, bytes);
            std::error_code ec;
            std::filesystem::rename(testsupport::utf8Path(part), testsupport::utf8Path(target), ec);
            EXPECT_EQ(testsupport::readFile(target), bytes) << target;
        }
    }
    static std::string folder() { return systemColorFolder(); }
    // Only "no screen profile" can be had, and is already so.
    void screen(const std::string& path) { EXPECT_EQ(path, "") << "the screen's profile can be chosen on the host only"; }

    testsupport::ScratchDir dir;
    std::vector<std::string> copies;  // none of the folder's files are the test's own
};

#else

// The screen's profile unless the test removes it (ColorStore::screen).
inline const char* screenProfileOr(const char*) { return kSrgb; }

// transicc's input profile for the engine's built-in sRGB (LittleCMS's, as
// transicc's default), and for the screen's profile.
inline std::string standardRgbOption() { return ""; }
inline std::string screenRgbOption() { return "-i" + systemProfile(kSrgb); }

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
            ++n;
            const std::string name = (n < 10 ? "0" : "") + std::to_string(n) + "-" + baseName(p);
            testsupport::writeFile(folder() + "/" + name, profileBytes(p));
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

#endif

}  // namespace colortest
