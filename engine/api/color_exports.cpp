// The colour-profile exports the settings dialog calls. They need no engine
// handle; like every export they let no exception out.
#include "engine/api/korvicore.h"

#include "engine/color/color_manager.h"
#include "engine/color/profile_list.h"

#include <cstring>
#include <string>

extern "C" {

int32_t KORVIAPI SetICCProfileDir(char* out) {
    if (!out) return 0;
    try {
        std::string description;
        if (!korvi::screenProfileDescription(description)) return 0;
        // The caller's buffer is a description field: 127 characters and the NUL.
        const std::size_t n = strnlen(description.c_str(), korvi::ColorManager::kMaxDescription);
        std::memcpy(out, description.c_str(), n);
        out[n] = 0;
        return 1;
    } catch (...) {
        return 0;
    }
}

int32_t KORVIAPI AddColorProfile(KorviProfileCallback rgbCallback, KorviProfileCallback cmykCallback,
                                 uint32_t context) {
    try {
        const auto reporter = [context](KorviProfileCallback callback) {
            return [callback, context](const std::string& description) {
                if (callback) callback(context, description.c_str());
            };
        };
        return korvi::reportProfiles(reporter(rgbCallback), reporter(cmykCallback)) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
