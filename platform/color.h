// Colour profiles and transforms as the engine needs them: list the colour
// folder, open a profile, read its header class and description, find the
// screen's profile, convert colours and pixels from one profile to another.
// On win32 this is the system colour engine (mscms); on the host LittleCMS 2
// over a colour folder of our own.
#pragma once

#include "platform/wintypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The data colour space named in a profile's header.
enum class ProfileSpace { Rgb, Cmyk, Other };

// ICC rendering intents; the colour engines of both targets number them alike.
enum class RenderingIntent : int {
    Perceptual = 0,
    RelativeColorimetric = 1,
    Saturation = 2,
    AbsoluteColorimetric = 3,
};

class ColorProfile {
public:
    ColorProfile();
    ~ColorProfile();
    ColorProfile(ColorProfile&& other) noexcept;
    ColorProfile& operator=(ColorProfile&& other) noexcept;

    // A profile file, read-only; closed when the file cannot be opened.
    static ColorProfile open(WStringView path);
    // The system's sRGB profile (built into LittleCMS on the host).
    static ColorProfile standardRgb();

    bool isOpen() const { return impl_ != nullptr; }
    // False when the header cannot be read (not a profile at all).
    bool headerSpace(ProfileSpace& out) const;
    // The 8-bit text of the 'desc' tag; false when there is none.
    bool description(std::string& out) const;
    // The whole profile as it is stored, for embedding.
    bool bytes(std::vector<std::uint8_t>& out) const;

    struct Impl;
    Impl* impl() const { return impl_.get(); }

private:
    explicit ColorProfile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The files of the colour folder, full paths, in the order of the listing.
std::vector<WString> listColorFolder();
// The file of the screen's colour profile; false when the screen has none.
bool screenProfilePath(WString& out);

// A transform from an RGB profile to an RGB or CMYK profile.
class ColorTransform {
public:
    ColorTransform();
    ~ColorTransform();
    ColorTransform(ColorTransform&& other) noexcept;
    ColorTransform& operator=(ColorTransform&& other) noexcept;

    // Closed when the profiles are not RGB to RGB/CMYK or the colour engine
    // refuses them.
    static ColorTransform create(const ColorProfile& source, const ColorProfile& destination,
                                 RenderingIntent intent);

    bool isOpen() const { return impl_ != nullptr; }
    // 3 (RGB) or 4 (CMYK) output components.
    int outputComponents() const;
    // One colour, as exactly as the colour engine can: red, green, blue from
    // 0 to 1 in; outputComponents values from 0 to 1 out.
    bool convert(const double rgb[3], double* out) const;
    // count pixels of three bytes (red, green, blue) in; 3 or 4 bytes per
    // pixel out. The buffers must not overlap.
    bool convertPixels(const std::uint8_t* rgb, std::uint8_t* out, std::size_t count) const;

    struct Impl;

private:
    explicit ColorTransform(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
