// The colour folder as the engine sees it: profiles found by their
// description and the screen's profile. Sees the platform: not for files
// that include korvicore.h.
#pragma once

#include "platform/color.h"

#include <string>
#include <string_view>

namespace korvi {

// The first RGB or CMYK profile of the colour folder whose description is
// `description` (byte for byte); closed when there is none.
platform::ColorProfile findProfile(std::string_view description);
// The screen's profile; closed when the screen has none or it does not open.
platform::ColorProfile openScreenProfile();

}  // namespace korvi
