// What the settings dialog asks of the colour folder, without the platform's
// types (the export file includes korvicore.h).
#pragma once

#include <functional>
#include <string>

namespace korvi {

// The description of the screen's colour profile; false when the screen has
// no profile or its description cannot be read.
bool screenProfileDescription(std::string& out);

using ProfileReporter = std::function<void(const std::string& description)>;
// Reports each RGB and CMYK profile of the colour folder by description,
// once per file in the order of the listing, never the screen's own in the
// RGB list. Files that are not readable profiles are skipped silently.
// False (and nothing reported) when the screen's description is unavailable.
bool reportProfiles(const ProfileReporter& rgb, const ProfileReporter& cmyk);

}  // namespace korvi
