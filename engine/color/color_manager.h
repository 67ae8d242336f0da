// The document's colour handling: the colour mode and rendering intent the
// settings ask for, the colour-space objects they need, and the colour
// operators of the content streams.
#pragma once

#include <cstdint>
#include <string>

namespace korvi {

class DocumentWriter;
class OutputStream;

struct ColorSettings {
    std::int32_t mode = 0;  // 0 device RGB, 1 ICC-based (screen profile), 2 RGB profile, 3 CMYK profile
    std::int32_t renderingIntent = 0;
    std::string rgbProfileName;   // profile descriptions, 8-bit text
    std::string cmykProfileName;
};

class ColorManager {
public:
    // Every mode but device RGB numbers its colour-space array and its profile
    // stream at once, so that later objects keep their numbers.
    ColorManager(DocumentWriter& writer, ColorSettings settings);
    ColorManager(const ColorManager&) = delete;
    ColorManager& operator=(const ColorManager&) = delete;

    const ColorSettings& settings() const { return settings_; }
    std::int32_t mode() const { return settings_.mode; }
    // The object that pages name /Cs1, or 0 while pages draw in device RGB.
    std::int32_t colourSpaceObject() const { return 0; }
    // The numbers reserved for the colour-space array and the profile stream
    // (0 in device RGB).
    std::int32_t reservedColourSpace() const { return colourSpaceNumber_; }
    std::int32_t reservedProfile() const { return profileNumber_; }

    // The non-stroking ("rg") or stroking ("RG") colour of a COLORREF.
    void writeFill(OutputStream& out, std::uint32_t colour) const;
    void writeStroke(OutputStream& out, std::uint32_t colour) const;

    // The colour-space objects, at the end of the document.
    void writeObjects(DocumentWriter& writer);

private:
    ColorSettings settings_;
    std::int32_t colourSpaceNumber_ = 0;
    std::int32_t profileNumber_ = 0;
};

}  // namespace korvi
