/*
 * Looks up colour profiles by opening the files of the platform's colour folder one after another
 * and comparing their descriptions. The screen's profile is found by its path instead, and its
 * description serves to keep it out of the RGB list that reportProfiles hands to its callbacks.
 */
#include "engine/color/profile_folder.h"

#include "engine/color/profile_list.h"

namespace korvi {

// When several files share the description, the first in the listing wins. The folder is read
// afresh on each call.
platform::ColorProfile findProfile(std::string_view description) {
    for (const WString& path : platform::listColorFolder()) {
        platform::ColorProfile profile = platform::ColorProfile::open(path);
        platform::ProfileSpace space;
        std::string text;
        if (profile.headerSpace(space) && space != platform::ProfileSpace::Other && profile.description(text) &&
            text == description)
            return profile;
    }
    return {};
}

platform::ColorProfile openScreenProfile() {
    WString path;
    if (!platform::screenProfilePath(path)) return {};
    return platform::ColorProfile::open(path);
}

// Leaves `out` untouched on failure.
bool screenProfileDescription(std::string& out) {
    std::string text;
    if (!openScreenProfile().description(text)) return false;
    out = std::move(text);
    return true;
}

bool reportProfiles(const ProfileReporter& rgb, const ProfileReporter& cmyk) {
    std::string screen;
    if (!screenProfileDescription(screen)) return false;
    for (const WString& path : platform::listColorFolder()) {
        platform::ColorProfile profile = platform::ColorProfile::open(path);
        platform::ProfileSpace space;
        std::string text;
        // A file whose header cannot be read is no profile to offer.
        if (!profile.headerSpace(space) || space == platform::ProfileSpace::Other || !profile.description(text))
            continue;
        // The screen is recognised by description, not by path, so another RGB file with the same
        // text is left out too. CMYK profiles are not compared with it.
        if (space == platform::ProfileSpace::Cmyk)
            cmyk(text);
        else if (text != screen)
            rgb(text);
    }
    return true;
}

}  // namespace korvi
