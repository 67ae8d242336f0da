/*
 * Turns COLORREF colours, palettes and pixels into the numbers a PDF holds, and writes the
 * colour-space and profile objects that describe them. The constructor settles the profile and, in
 * the two converting modes, tries to open a transform; the later choices follow from mode_,
 * converting() and whether embedded_ is empty. Single colours pass through convert() and its cache
 * to compute(), while pixels go to the transform in bulk, with the same fallbacks. Object numbers
 * are handed out early and their contents written by writeObjects(), which must therefore come
 * after the last image has asked for a profile. Several const methods fill mutable caches, so one
 * manager cannot serve two threads at once without a lock.
 */
#include "engine/color/color_manager.h"

#include "engine/color/profile_folder.h"
#include "engine/pdf/document_writer.h"
#include "engine/pdf/number_writer.h"
#include "engine/pdf/output_stream.h"
#include "engine/pdf/stream_body.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace korvi {

namespace {

// Neighbouring byte levels lie about 0.00392 apart, so five decimals keep them distinct in the
// text. The text buffers below are sized from this same constant.
constexpr int kDecimals = 5;
constexpr double kByteScale = 0.00392156862745098;  // 1/255
// Past this many distinct colours the cache starts again rather than grow.
constexpr std::size_t kCacheLimit = 1 << 16;

// A null pointer gives an empty description, and a longer text is cut to its first 127 bytes.
std::string cut(const char* text) {
    if (!text) return {};
    return std::string(text, strnlen(text, ColorManager::kMaxDescription));
}

// A COLORREF holds red in its lowest byte: 0x00FF8000 is red 0, green 128, blue 255.
std::uint8_t red(std::uint32_t c) { return c & 0xFF; }
std::uint8_t green(std::uint32_t c) { return (c >> 8) & 0xFF; }
std::uint8_t blue(std::uint32_t c) { return (c >> 16) & 0xFF; }

// Takes the LCS flag values 1, 2, 4 and 8, not the stored index 0 to 3; lcsIntentFor makes that
// step first.
platform::RenderingIntent iccIntentOfLcs(int lcsIntent) {
    switch (lcsIntent) {
    case 1: return platform::RenderingIntent::Saturation;            // LCS_GM_BUSINESS
    case 2: return platform::RenderingIntent::RelativeColorimetric;  // LCS_GM_GRAPHICS
    case 4: return platform::RenderingIntent::Perceptual;            // LCS_GM_IMAGES
    default: return platform::RenderingIntent::AbsoluteColorimetric; // LCS_GM_ABS_COLORIMETRIC
    }
}

// A profile whose header cannot be read counts as a mismatch, so one test covers both a missing
// profile and one of the wrong kind.
bool isSpace(const platform::ColorProfile& profile, platform::ProfileSpace wanted) {
    platform::ProfileSpace space;
    return profile.headerSpace(space) && space == wanted;
}

// CMYK without a profile: black takes the common part, the inks the rest.
void formulaCmyk(std::uint8_t r, std::uint8_t g, std::uint8_t b, double out[4]) {
    const int top = std::max({r, g, b});
    // Pure black is handled apart because the ink formulas divide by top.
    if (top == 0) {
        out[0] = out[1] = out[2] = 0, out[3] = 1;
        return;
    }
    // Example: (100, 50, 0) has top 100, so cyan is 0, magenta 0.5, yellow 1, and black is 1 -
    // 100/255, about 0.61.
    out[0] = double(top - r) / top, out[1] = double(top - g) / top, out[2] = double(top - b) / top;
    out[3] = 1 - top * kByteScale;
}

// Adding 0.5 rounds to the nearest level, so 0.5 becomes 128. The clamp comes before the cast
// because a value outside the byte range could not be converted reliably.
std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::clamp(v * 255 + 0.5, 0.0, 255.0)); }

}  // namespace

// The header only declares this type, which keeps the platform transform out of it.
struct ColorManager::Engine {
    platform::ColorTransform transform;
};

// Defined here because unique_ptr needs the complete Engine to delete it.
ColorManager::~ColorManager() = default;

int ColorManager::lcsIntentFor(int storedIntent) {
    switch (storedIntent) {
    case 1: return 1;  // LCS_GM_BUSINESS
    case 2: return 2;  // LCS_GM_GRAPHICS
    case 3: return 4;  // LCS_GM_IMAGES
    default: return 8; // LCS_GM_ABS_COLORIMETRIC
    }
}

// The RGB mode goes through the logical colour space's flags: stored 0 becomes 8 and then absolute
// colorimetric, stored 3 becomes 4 and then perceptual. The CMYK mode uses the stored index
// directly as the ICC intent, with 0 for an index out of range.
int ColorManager::transformIntent() const {
    if (mode_ == ColorMode::ConvertRgb) return static_cast<int>(iccIntentOfLcs(lcsIntentFor(intent_)));
    if (mode_ == ColorMode::ConvertCmyk) return intent_ >= 0 && intent_ <= 3 ? intent_ : 0;
    return -1;
}

// False in device RGB and screen-profile modes, which never create a transform, and in the
// converting modes when creating it failed.
bool ColorManager::converting() const { return engine_ && engine_->transform.isOpen(); }

// settingsRgbDescription_ copies rgbDescription_, so the header must keep declaring them in that
// order: members are initialised in declaration order.
ColorManager::ColorManager(DocumentWriter& writer, const ColorSettings& settings)
    : mode_(settings.mode >= 1 && settings.mode <= 3 ? static_cast<ColorMode>(settings.mode) : ColorMode::DeviceRgb),
      intent_(settings.renderingIntent),
      rgbDescription_(cut(settings.rgbProfileName.c_str())),
      cmykDescription_(cut(settings.cmykProfileName.c_str())),
      settingsRgbDescription_(rgbDescription_),
      engine_(std::make_unique<Engine>()) {
    // Device RGB leaves both object numbers 0 and embedded_ empty; writeObjects, imageProfile and
    // writeIntentProfile test for this.
    if (mode_ == ColorMode::DeviceRgb) return;

    platform::ColorProfile embed;
    switch (mode_) {
    case ColorMode::ScreenProfile: {
        platform::ColorProfile screen = openScreenProfile();
        std::string description;
        // The screen's profile is used only when it is RGB and its description can be read;
        // otherwise the profile named in the settings is tried, and last sRGB.
        if (isSpace(screen, platform::ProfileSpace::Rgb) && screen.description(description)) {
            rgbDescription_ = cut(description.c_str());
            embed = std::move(screen);
        } else {
            embed = findProfile(rgbDescription_);
        }
        if (!isSpace(embed, platform::ProfileSpace::Rgb)) embed = platform::ColorProfile::standardRgb();
        break;
    }
    case ColorMode::ConvertRgb: {
        // Incoming colours are taken as sRGB here, whereas the CMYK mode below takes them as the
        // screen's.
        const platform::ColorProfile source = platform::ColorProfile::standardRgb();
        platform::ColorProfile target = findProfile(rgbDescription_);
        if (isSpace(target, platform::ProfileSpace::Rgb))
            engine_->transform = platform::ColorTransform::create(
                source, target, static_cast<platform::RenderingIntent>(transformIntent()));
        // Without a transform the colours stay sRGB, and are labelled so.
        embed = engine_->transform.isOpen() ? std::move(target) : platform::ColorProfile::standardRgb();
        break;
    }
    // Only ConvertCmyk reaches this, since device RGB has already returned. If no transform opens,
    // embed stays closed and embedded_ empty, which later selects /DeviceCMYK.
    default: {
        platform::ColorProfile source = openScreenProfile();
        if (!isSpace(source, platform::ProfileSpace::Rgb)) source = platform::ColorProfile::standardRgb();
        platform::ColorProfile target = findProfile(cmykDescription_);
        if (isSpace(target, platform::ProfileSpace::Cmyk))
            engine_->transform = platform::ColorTransform::create(
                source, target, static_cast<platform::RenderingIntent>(transformIntent()));
        // Without a transform: the fixed formula, written as /DeviceCMYK.
        if (engine_->transform.isOpen()) embed = std::move(target);
        break;
    }
    }
    // Read now, so nothing the document refers to can go missing before its end.
    if (embed.isOpen() && !embed.bytes(embedded_)) embedded_.clear();
    colourSpaceObject_ = writer.newObject();
    profileObject_ = writer.newObject();
}

ColorComponents ColorManager::compute(std::uint32_t colour) const {
    ColorComponents c;
    const std::uint8_t r = red(colour), g = green(colour), b = blue(colour);
    if (converting()) {
        const double in[3] = {r * kByteScale, g * kByteScale, b * kByteScale};
        // If the conversion fails, control falls through and both the count and the values are set
        // again by the formula or the plain scaling below.
        c.count = engine_->transform.outputComponents();
        if (engine_->transform.convert(in, c.value)) return c;
    }
    if (mode_ == ColorMode::ConvertCmyk) {
        c.count = 4;
        formulaCmyk(r, g, b, c.value);
        return c;
    }
    c.count = 3;
    c.value[0] = r * kByteScale, c.value[1] = g * kByteScale, c.value[2] = b * kByteScale;
    return c;
}

ColorComponents ColorManager::convert(std::uint32_t colour) const {
    // The top byte of a COLORREF is no part of the colour; dropping it lets equal colours share
    // one cache entry.
    colour &= 0xFFFFFF;
    // Without a transform the components are a few multiplications: cheaper
    // than the cache, which is for the transforms.
    if (!converting()) return compute(colour);
    auto found = cache_.find(colour);
    if (found != cache_.end()) return found->second;
    // Clearing comes before the insertion, so the entry returned below is still in the map when it
    // is copied out.
    if (cache_.size() >= kCacheLimit) cache_.clear();
    return cache_.emplace(colour, compute(colour)).first->second;
}

void ColorManager::writePatternComponents(OutputStream& stream, std::uint32_t colour) const {
    const ColorComponents c = convert(colour);
    // Built on the stack: every fill and stroke colour of a page comes here.
    char text[std::size(ColorComponents{}.value) * (maxRealChars(kDecimals) + 1)];
    std::size_t n = 0;
    // The buffer has room for four components, each with one separating blank, so the loop is
    // bounded by the array as well as by count.
    for (int i = 0; i < c.count && i < int(std::size(c.value)); ++i) {
        if (i) text[n++] = ' ';
        n += writeRealText(text + n, c.value[i], kDecimals);
    }
    stream.write(text, n);
}

void ColorManager::writeColour(OutputStream& stream, std::uint32_t colour, bool stroke) const {
    // The space must be selected before the components, because cs and CS reset the current colour
    // to the space's initial value. The rg and RG operators select device RGB themselves.
    if (mode_ != ColorMode::DeviceRgb) stream.write(stroke ? "/Cs1 CS " : "/Cs1 cs ");
    writePatternComponents(stream, colour);
    if (mode_ == ColorMode::DeviceRgb)
        stream.write(stroke ? " RG\r\n" : " rg\r\n");
    else
        stream.write(stroke ? " SCN\r\n" : " scn\r\n");
}

void ColorManager::writeFill(OutputStream& out, std::uint32_t colour) const { writeColour(out, colour, false); }

void ColorManager::writeStroke(OutputStream& out, std::uint32_t colour) const { writeColour(out, colour, true); }

std::vector<std::uint8_t> ColorManager::convertPalette(const std::uint32_t* palette, int count) const {
    std::vector<std::uint8_t> table;
    if (!palette || count <= 0) return table;
    table.reserve(std::size_t(count) * components());
    for (int i = 0; i < count; ++i) {
        // Without conversion the bytes are copied as they are, red first, with no rounding through
        // doubles.
        if (!convertsImages()) {
            table.insert(table.end(), {red(palette[i]), green(palette[i]), blue(palette[i])});
            continue;
        }
        const ColorComponents c = convert(palette[i]);
        for (int k = 0; k < c.count; ++k) table.push_back(toByte(c.value[k]));
    }
    return table;
}

void ColorManager::convertPixels(const std::uint8_t* rgb, std::uint8_t* out, std::size_t count) const {
    // If the bulk conversion fails, the loop starts again at the first pixel and overwrites
    // whatever was written to out.
    if (converting() && engine_->transform.convertPixels(rgb, out, count)) return;
    for (std::size_t i = 0; i < count; ++i, rgb += 3) {
        if (mode_ != ColorMode::ConvertCmyk) {
            *out++ = rgb[0], *out++ = rgb[1], *out++ = rgb[2];
            continue;
        }
        double cmyk[4];
        formulaCmyk(rgb[0], rgb[1], rgb[2], cmyk);
        for (double v : cmyk) *out++ = toByte(v);
    }
}

void ColorManager::convertRow(std::uint8_t* row, std::size_t pixels) const {
    // Returns early where the samples would come out unchanged.
    if (!convertsImages() || (mode_ == ColorMode::ConvertRgb && !converting())) return;
    // The conversion needs a second buffer because CMYK output outgrows its input: 100 pixels are
    // read as 300 bytes and written as 400, which in place would overwrite pixels not yet read.
    // The buffer is kept from row to row.
    rowScratch_.resize(pixels * components());
    convertPixels(row, rowScratch_.data(), pixels);
    std::memcpy(row, rowScratch_.data(), rowScratch_.size());
}

namespace {

// An indexed space's lookup table: a Flate stream with an indirect length.
void writeLookupTable(DocumentWriter& writer, std::int32_t number, const std::vector<std::uint8_t>& table) {
    OutputStream& stream = writer.stream();
    // Stream objects pass false here and plain arrays pass true: PDF does not allow a stream
    // inside an object stream.
    writer.beginObject(number, false);
    // The compressed size is unknown while the dictionary is written, so the length gets an object
    // number of its own, which StreamBody receives too.
    const std::int32_t length = writer.newObject();
    stream.printf("<<\r\n/Length %d 0 R\r\n/Filter /FlateDecode\r\n>>\r\nstream\r\n", length);
    StreamBody body(writer, number, length, FilterMode::Flate);
    stream.write(table.data(), table.size());
    body.end();
}

}  // namespace

std::int32_t ColorManager::imageProfile(DocumentWriter& writer, const std::vector<std::uint8_t>& bytes,
                                       int components) {
    // Matching needs equal component counts and equal bytes. A match with the embedded profile
    // adds nothing to the list, as writeObjects writes that stream anyway.
    if (profileObject_ != 0 && components == this->components() && bytes == embedded_) return profileObject_;
    for (const ImageProfile& kept : imageProfiles_)
        if (kept.components == components && kept.bytes == bytes) return kept.object;
    imageProfiles_.push_back({bytes, components, writer.newObject()});
    return imageProfiles_.back().object;
}

std::int32_t ColorManager::settingsCmykProfile(DocumentWriter& writer) {
    if (!settingsCmyk_) {
        // Stored before the search, so a failed search is remembered as 0 and not repeated; an
        // empty optional means not yet looked for.
        settingsCmyk_ = 0;
        std::vector<std::uint8_t> bytes;
        const platform::ColorProfile profile =
            cmykDescription_.empty() ? platform::ColorProfile() : findProfile(cmykDescription_);
        if (isSpace(profile, platform::ProfileSpace::Cmyk) && profile.bytes(bytes) && !bytes.empty())
            settingsCmyk_ = imageProfile(writer, bytes, 4);
    }
    return *settingsCmyk_;
}

void ColorManager::writeImageColourSpace(DocumentWriter& writer, std::int32_t number, const ImageSpace& space,
                                         const std::vector<std::uint32_t>& palette) const {
    OutputStream& stream = writer.stream();
    // An image's own space, and the document's: the profile or the device
    // space with the same components.
    std::string own;
    if (space.kind == ImageSpace::Kind::Icc) {
        own = "[/ICCBased " + std::to_string(space.profileObject) + " 0 R]";
    } else if (space.kind == ImageSpace::Kind::Lab) {
        own = "[/Lab << /WhitePoint [";
        for (const double v : space.white) {
            char text[maxRealChars(kDecimals) + 1];
            own.append(text, writeRealText(text, v, kDecimals)) += ' ';
        }
        // Replaces the blank left after the last white-point number with the closing bracket.
        own.back() = ']';
        own += " /Range [-128 127 -128 127] >>]";
    }
    // In the document's space a palette's entries are converted to the mode's colours.
    const int components = space.kind == ImageSpace::Kind::Document && !palette.empty() ? this->components()
                                                                                       : space.components;
    // A grey image without a palette in the document's space gets /DeviceGray even when a profile
    // is embedded, since its 1 component does not match the profile's 3 or 4. A palette in the
    // CMYK mode counts as 4 components whatever the image gave.
    const char* deviceName = components == 1 ? "/DeviceGray" : components == 4 ? "/DeviceCMYK" : "/DeviceRGB";
    const bool documentProfile =
        space.kind == ImageSpace::Kind::Document && !embedded_.empty() && components == this->components();
    if (palette.empty()) {
        writer.beginObject(number, true);
        if (!own.empty())
            stream.printf("%s\r\n", own.c_str());
        else if (documentProfile)
            stream.printf("[/ICCBased %d 0 R]\r\n", profileObject_);
        else
            stream.printf("%s\r\n", deviceName);
        writer.endObject();
        return;
    }
    // An indexed space has at most 256 entries; an image's own space keeps
    // its entries as they are.
    const int entries = static_cast<int>(std::min<std::size_t>(palette.size(), 256));
    std::vector<std::uint8_t> table;
    if (space.kind == ImageSpace::Kind::Document) {
        table = convertPalette(palette.data(), entries);
    } else {
        for (int i = 0; i < entries; ++i) table.insert(table.end(), {red(palette[i]), green(palette[i]), blue(palette[i])});
    }
    // Both numbers are taken before the array that refers to them is begun; their contents follow
    // after it ends, one object at a time.
    const std::int32_t base = documentProfile ? writer.newObject() : 0;
    const std::int32_t lookup = writer.newObject();
    writer.beginObject(number, true);
    if (!own.empty())
        stream.printf("[ /Indexed %s %d %d 0 R ]\r\n", own.c_str(), entries - 1, lookup);
    else if (documentProfile)
        stream.printf("[ /Indexed %d 0 R %d %d 0 R ]\r\n", base, entries - 1, lookup);
    else
        stream.printf("[ /Indexed %s %d %d 0 R ]\r\n", deviceName, entries - 1, lookup);
    writer.endObject();
    if (documentProfile) {
        writer.beginObject(base, true);
        stream.printf("[/ICCBased %d 0 R]\r\n", profileObject_);
        writer.endObject();
    }
    writeLookupTable(writer, lookup, table);
}

namespace {

void writeProfile(DocumentWriter& writer, std::int32_t number, const std::vector<std::uint8_t>& bytes, int components) {
    OutputStream& stream = writer.stream();
    writer.beginObject(number, false);
    const std::int32_t length = writer.newObject();
    // /N must equal the number of components in the profile, so callers pass the count together
    // with the bytes.
    stream.printf("<</Length %d 0 R/Filter/FlateDecode/N %d>>stream\r\n", length, components);
    StreamBody body(writer, number, length, FilterMode::Flate);
    stream.write(bytes.data(), bytes.size());
    body.end();
}

}  // namespace

void ColorManager::writeObjects(DocumentWriter& writer) const {
    for (const ImageProfile& profile : imageProfiles_) writeProfile(writer, profile.object, profile.bytes, profile.components);
    // Images can bring their own profiles in device RGB too, so those are written before this
    // return.
    if (colourSpaceObject_ == 0) return;
    OutputStream& stream = writer.stream();
    if (embedded_.empty()) {
        // Pages refer to both numbers: name the device space, leave the profile null.
        writer.beginObject(colourSpaceObject_, true);
        stream.printf("%s\r\n", mode_ == ColorMode::ConvertCmyk ? "/DeviceCMYK" : "/DeviceRGB");
        writer.endObject();
        writer.beginObject(profileObject_, true);
        stream.printf("null\r\n");
        writer.endObject();
        return;
    }
    writer.beginObject(colourSpaceObject_, true);
    stream.printf("[/ICCBased %d 0 R]\r\n", profileObject_);
    writer.endObject();
    writeProfile(writer, profileObject_, embedded_, components());
}

const ColorManager::IntentProfile& ColorManager::intentProfile() const {
    if (intentProfile_) return *intentProfile_;
    // Stored before it is filled, so an empty result is also kept and the search runs once.
    intentProfile_ = std::make_unique<IntentProfile>();
    IntentProfile& p = *intentProfile_;
    if (mode_ == ColorMode::ConvertCmyk) {
        // Without the profile the colours are device CMYK, which no RGB intent describes.
        if (converting()) {
            p.bytes = embedded_;
            p.description = cmykDescription_;
            p.components = 4;
        }
        return p;
    }
    // Uses the description from the settings, because rgbDescription_ may by now name the screen's
    // profile.
    platform::ColorProfile profile = findProfile(settingsRgbDescription_);
    if (!isSpace(profile, platform::ProfileSpace::Rgb)) profile = platform::ColorProfile::standardRgb();
    // Both the bytes and the description are needed; if either fails the bytes are cleared, which
    // archiveRefusal reports as no readable profile.
    if (!profile.bytes(p.bytes) || !profile.description(p.description)) p.bytes.clear();
    return p;
}

namespace {

// PDF 1.4 knows colour profiles up to version 2 of the ICC format.
bool version4(const std::vector<std::uint8_t>& bytes) {
    constexpr std::size_t kVersionByte = 8;
    // The major version is byte 8 of the ICC header: 2 passes and 4 does not. Data too short to
    // hold that byte counts as not later.
    return bytes.size() > kVersionByte && bytes[kVersionByte] > 2;
}

}  // namespace

// An image profile equal to the embedded one is not in this list; archiveRefusal checks that one
// through embedded_.
bool ColorManager::imagesNameLaterProfiles() const {
    return std::any_of(imageProfiles_.begin(), imageProfiles_.end(),
                       [](const ImageProfile& p) { return version4(p.bytes); });
}

std::string ColorManager::archiveRefusal(int part) const {
    const IntentProfile& intent = intentProfile();
    // Tested for each part, while the version tests apply to part 1 alone.
    if (intent.bytes.empty())
        return mode_ == ColorMode::ConvertCmyk ? "the CMYK profile \"" + cmykDescription_ + "\" is not installed"
                                               : "no RGB profile can be read for its output intent";
    if (part == 1 && version4(intent.bytes))
        return "PDF/A-1 takes colour profiles of ICC version 2, and \"" + intent.description + "\" is version 4";
    // Checked separately, since in screen-profile mode the embedded profile can differ from the
    // intent's.
    if (part == 1 && version4(embedded_))
        return "PDF/A-1 takes colour profiles of ICC version 2, and the colour space's profile is version 4";
    return {};
}

std::int32_t ColorManager::writeIntentProfile(DocumentWriter& writer) const {
    const IntentProfile& intent = intentProfile();
    // When the bytes match, only the number is returned, and writeObjects supplies the stream. In
    // device RGB the number is 0, so a new stream is written at once.
    if (profileObject_ != 0 && intent.bytes == embedded_) return profileObject_;
    const std::int32_t number = writer.newObject();
    writeProfile(writer, number, intent.bytes, intent.components);
    return number;
}

}  // namespace korvi
