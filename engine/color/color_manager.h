// The document's colour mode: how fill, stroke, pattern and image colours are
// written (device RGB, labelled with the screen's profile, converted to a
// chosen RGB profile, or converted to CMYK), and the colour-space and profile
// objects the pages and images refer to.
#pragma once

#include "engine/color/image_space.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvi {

class DocumentWriter;
class OutputStream;

enum class ColorMode : std::uint8_t {
    DeviceRgb = 0,      // "Keep Device Color in RGB"
    ScreenProfile = 1,  // "Keep System Color in sRGB"
    ConvertRgb = 2,     // "Convert to sRGB Color Space"
    ConvertCmyk = 3,    // "Convert to CMYK Color Space"
};

// A colour as written: 3 or 4 components from 0 to 1.
struct ColorComponents {
    double value[4] = {};
    int count = 3;
};

// What the settings ask for: mode (0 to 3 as ColorMode), rendering intent
// (the stored index 0 to 3) and the two profile descriptions (8-bit text).
struct ColorSettings {
    std::int32_t mode = 0;
    std::int32_t renderingIntent = 0;
    std::string rgbProfileName;
    std::string cmykProfileName;
};

class ColorManager {
public:
    static constexpr std::size_t kMaxDescription = 127;

    // Chooses the profiles and the transform for the mode and intent (a mode
    // outside 0..3 is device RGB); outside device RGB numbers the colour-space
    // array and the profile stream at once, so that later objects keep their
    // numbers. A profile that cannot be found falls back to sRGB (and CMYK
    // without a profile to a fixed formula and /DeviceCMYK), so the output is
    // always complete.
    ColorManager(DocumentWriter& writer, const ColorSettings& settings);
    ~ColorManager();
    ColorManager(const ColorManager&) = delete;
    ColorManager& operator=(const ColorManager&) = delete;

    std::int32_t mode() const { return static_cast<std::int32_t>(mode_); }
    int intent() const { return intent_; }
    // The object that pages name /Cs1 and the profile stream; 0 in device RGB.
    std::int32_t colourSpaceObject() const { return colourSpaceObject_; }
    std::int32_t profileObject() const { return profileObject_; }
    // Components of every colour written: 4 when converting to CMYK.
    int components() const { return mode_ == ColorMode::ConvertCmyk ? 4 : 3; }
    const std::string& rgbDescription() const { return rgbDescription_; }
    const std::string& cmykDescription() const { return cmykDescription_; }
    // True when colours are really converted through a profile transform.
    bool converting() const;
    // True when CMYK is written without a profile (/DeviceCMYK).
    bool deviceCmyk() const { return mode_ == ColorMode::ConvertCmyk && !converting(); }

    // The logical colour space's intent for the stored intent (RGB conversion).
    static int lcsIntentFor(int storedIntent);
    // The ICC intent the transform of the current mode uses (-1 without one).
    int transformIntent() const;

    // One COLORREF as written in the current mode (cached: documents repeat colours).
    ColorComponents convert(std::uint32_t colour) const;
    // "rg"/"RG" in device RGB, else "/Cs1 cs ... scn" ("CS"/"SCN").
    void writeFill(OutputStream& out, std::uint32_t colour) const;
    void writeStroke(OutputStream& out, std::uint32_t colour) const;
    // The components alone, separated by blanks, for an uncoloured pattern.
    void writePatternComponents(OutputStream& out, std::uint32_t colour) const;

    // Image colours. Bytes per palette entry and per converted pixel: 4 in CMYK, else 3.
    std::vector<std::uint8_t> convertPalette(const std::uint32_t* palette, int count) const;
    // Whether RGB samples are converted (and, in CMYK, become four components).
    bool convertsImages() const { return mode_ == ColorMode::ConvertRgb || mode_ == ColorMode::ConvertCmyk; }
    // count pixels of three bytes (red, green, blue) into 3 (RGB) or 4 (CMYK)
    // bytes per pixel; the buffers must not overlap.
    void convertPixels(const std::uint8_t* rgb, std::uint8_t* out, std::size_t count) const;
    // One image row in place: `pixels` RGB pixels at its start become the
    // mode's samples (4 bytes each in CMYK: the row must have room for them).
    void convertRow(std::uint8_t* row, std::size_t pixels) const;

    // The colour-space object `number` of an image: direct when the palette
    // is empty, else indexed over its first 256 entries. In the document's
    // space 1 component is grey and colours are converted to the mode's
    // space; an image's own space is written as it is.
    void writeImageColourSpace(DocumentWriter& writer, std::int32_t number, const ImageSpace& space,
                               const std::vector<std::uint32_t>& palette) const;
    // The stream of an image's own ICC profile for `components` samples:
    // the document's profile when it has the same bytes, else one stream per
    // distinct profile, numbered now and written with writeObjects.
    std::int32_t imageProfile(DocumentWriter& writer, const std::vector<std::uint8_t>& bytes, int components);
    // In every mode, the stream of the CMYK profile the settings name, for
    // CMYK samples that come without one (imageProfile's); 0 when the colour
    // folder has no CMYK profile of that description.
    std::int32_t settingsCmykProfile(DocumentWriter& writer);
    // The /Cs1 array and the embedded profile, at the end of the document.
    void writeObjects(DocumentWriter& writer) const;

    // The profile bytes that will be embedded (empty in device RGB).
    const std::vector<std::uint8_t>& embeddedProfile() const { return embedded_; }

    // The profile a PDF/A output intent names: the RGB profile of the
    // settings (sRGB when it is not installed), or in the CMYK mode the CMYK
    // profile the colours are converted to. Found when first asked; empty
    // bytes in the CMYK mode without its profile, when no output intent can
    // describe the colours.
    struct IntentProfile {
        std::vector<std::uint8_t> bytes;
        std::string description;
        int components = 3;
    };
    const IntentProfile& intentProfile() const;
    // Why the colours cannot claim `part` of PDF/A (1, 2 or 3), "" when they can.
    std::string archiveRefusal(int part) const;
    // Whether a profile of the images' own is of an ICC version past 2, which
    // PDF 1.4 (and so PDF/A-1) does not know.
    bool imagesNameLaterProfiles() const;
    // The output intent's profile stream, when it is not the embedded
    // profile itself; its object number either way.
    std::int32_t writeIntentProfile(DocumentWriter& writer) const;

private:
    ColorComponents compute(std::uint32_t colour) const;
    void writeColour(OutputStream& out, std::uint32_t colour, bool stroke) const;

    struct Engine;
    ColorMode mode_ = ColorMode::DeviceRgb;
    int intent_ = 0;
    std::int32_t colourSpaceObject_ = 0;
    std::int32_t profileObject_ = 0;
    std::string rgbDescription_;
    std::string cmykDescription_;
    std::string settingsRgbDescription_;  // before the screen's replaces it
    mutable std::unique_ptr<IntentProfile> intentProfile_;
    std::vector<std::uint8_t> embedded_;
    struct ImageProfile {
        std::vector<std::uint8_t> bytes;
        int components;
        std::int32_t object;
    };
    std::vector<ImageProfile> imageProfiles_;
    std::optional<std::int32_t> settingsCmyk_;  // looked for once
    std::unique_ptr<Engine> engine_;
    mutable std::unordered_map<std::uint32_t, ColorComponents> cache_;
    mutable std::vector<std::uint8_t> rowScratch_;
};

}  // namespace korvi
