// The system colour engine (mscms): profiles of the system's colour folder,
// the screen's profile from the display's device context, and transforms
// through CreateMultiProfileTransform and TranslateColors.
#include "platform/color.h"

#include "platform/icc_data.h"
#include "platform/win32/folder_search.h"

#include <icm.h>

#include <algorithm>

namespace platform {

namespace {

constexpr DWORD kProfileFlags = ENABLE_GAMUT_CHECKING | BEST_MODE;
// The toolchain spells these as multi-character constants.
constexpr DWORD kSrgbSpace = 0x73524742;  // LCS_sRGB
constexpr DWORD kRgbData = 0x52474220;    // SPACE_RGB
constexpr DWORD kCmykData = 0x434D594B;   // SPACE_CMYK
// Pixels handed to the engine in one call; this bounds the two buffers of convertPixels whatever
// the size of the image.
constexpr std::size_t kPixelChunk = 4096;

HPROFILE openProfileFile(const WString& path) {
    PROFILE profile{};
    profile.dwType = PROFILE_FILENAME;
    profile.pProfileData = const_cast<WCHAR*>(path.c_str());
    // The size is in bytes and includes the terminating null.
    profile.cbDataSize = static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR));
    return ::OpenColorProfileW(&profile, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

// Asks twice: the call without a buffer only reports the size, the second one copies the profile.
// A size still 0 after the first call means failure.
bool profileBytes(HPROFILE handle, std::vector<std::uint8_t>& out) {
    DWORD size = 0;
    ::GetColorProfileFromHandle(handle, nullptr, &size);
    if (size == 0) return false;
    out.resize(size);
    return ::GetColorProfileFromHandle(handle, out.data(), &size) != 0;
}

}  // namespace

// Owns the system handle, which is closed when the ColorProfile that holds it is destroyed or
// assigned over.
struct ColorProfile::Impl {
    HPROFILE handle = nullptr;
    ~Impl() {
        if (handle) ::CloseColorProfile(handle);
    }
};

// These are defaulted here, after Impl is defined, because unique_ptr must see the whole type to
// delete it.
ColorProfile::ColorProfile() = default;
ColorProfile::~ColorProfile() = default;
ColorProfile::ColorProfile(ColorProfile&&) noexcept = default;
ColorProfile& ColorProfile::operator=(ColorProfile&&) noexcept = default;
ColorProfile::ColorProfile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ColorProfile ColorProfile::open(WStringView path) {
    auto impl = std::make_unique<Impl>();
    impl->handle = openProfileFile(WString(path));
    // A profile that cannot be opened is returned without an Impl; the methods below test for that
    // and return false.
    if (!impl->handle) return {};
    return ColorProfile(std::move(impl));
}

ColorProfile ColorProfile::standardRgb() {
    WCHAR path[MAX_PATH + 1] = {};
    // This call counts the buffer in bytes, unlike GetICMProfileW in screenProfilePath, which
    // counts characters.
    DWORD size = sizeof path;
    if (!::GetStandardColorSpaceProfileW(nullptr, kSrgbSpace, path, &size)) return {};
    return open(path);
}

// Leaves `out` as it was when it returns false. Callers also use it to learn whether a profile is
// open at all.
bool ColorProfile::headerSpace(ProfileSpace& out) const {
    PROFILEHEADER header{};
    if (!impl_ || !::GetColorProfileHeader(impl_->handle, &header)) return false;
    out = header.phDataColorSpace == kRgbData    ? ProfileSpace::Rgb
          : header.phDataColorSpace == kCmykData ? ProfileSpace::Cmyk
                                                 : ProfileSpace::Other;
    return true;
}

bool ColorProfile::description(std::string& out) const {
    if (!impl_) return false;
    DWORD size = 0;
    BOOL reference = FALSE;
    ::GetColorProfileElement(impl_->handle, kIccDescTag, 0, &size, nullptr, &reference);
    if (size == 0) return false;
    std::vector<std::uint8_t> tag(size);
    if (!::GetColorProfileElement(impl_->handle, kIccDescTag, 0, &size, tag.data(), &reference)) return false;
    // The second call may change `size`, so the parser is never given more than the buffer holds.
    return iccDescriptionText(tag.data(), std::min<std::size_t>(size, tag.size()), out);
}

bool ColorProfile::bytes(std::vector<std::uint8_t>& out) const { return impl_ && profileBytes(impl_->handle, out); }

std::vector<WString> listColorFolder() {
    std::vector<WString> paths;
    WCHAR system[MAX_PATH + 1] = {};
    const UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
    // When the buffer is too small the result is the length needed, so a value above MAX_PATH
    // means there is no usable path.
    if (n == 0 || n > MAX_PATH) return paths;
    const WString folder = WString(system) + L"\\spool\\drivers\\color\\";
    WIN32_FIND_DATAW found;
    const detail::FolderSearch search = detail::findFirst(folder + L"*.*", found);
    if (!search) return paths;
    do {
        // Subfolders are skipped, which also drops "." and ".."; files are listed whether or not
        // they are profiles.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) paths.push_back(folder + found.cFileName);
    } while (::FindNextFileW(search.get(), &found));
    return paths;
}

bool screenProfilePath(WString& out) {
    // The display's own device context, not the desktop window's: only gdi32 is needed.
    HDC screen = ::CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
    if (!screen) return false;
    WCHAR path[1024] = {};
    DWORD size = 1024;
    const BOOL ok = ::GetICMProfileW(screen, &size, path);
    ::DeleteDC(screen);
    // The call can succeed without naming a profile; an empty path counts as none.
    if (!ok || !path[0]) return false;
    out = path;
    return true;
}

struct ColorTransform::Impl {
    HTRANSFORM handle = nullptr;
    // Values per output pixel: 3 for RGB, 4 for CMYK. It sets both the format asked of
    // TranslateColors and the step through the caller's output.
    int components = 3;
    ~Impl() {
        if (handle) ::DeleteColorTransform(handle);
    }
};

ColorTransform::ColorTransform() = default;
ColorTransform::~ColorTransform() = default;
ColorTransform::ColorTransform(ColorTransform&&) noexcept = default;
ColorTransform& ColorTransform::operator=(ColorTransform&&) noexcept = default;
ColorTransform::ColorTransform(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ColorTransform ColorTransform::create(const ColorProfile& source, const ColorProfile& destination,
                                      RenderingIntent intent) {
    ProfileSpace in, out;
    // Only RGB sources are accepted, because both conversions below pass their input as COLOR_RGB.
    // headerSpace fails for a profile without an Impl, so the handles can be read after this test.
    if (!source.headerSpace(in) || !destination.headerSpace(out) || in != ProfileSpace::Rgb ||
        out == ProfileSpace::Other)
        return {};
    HPROFILE profiles[2] = {source.impl()->handle, destination.impl()->handle};
    // The enumeration value goes to the system as a number, so RenderingIntent has to keep the
    // numbering of the system's intents.
    DWORD intents[1] = {static_cast<DWORD>(intent)};
    auto impl = std::make_unique<Impl>();
    impl->components = out == ProfileSpace::Cmyk ? 4 : 3;
    impl->handle = ::CreateMultiProfileTransform(profiles, 2, intents, 1, kProfileFlags, 0);
    if (!impl->handle) return {};
    return ColorTransform(std::move(impl));
}

int ColorTransform::outputComponents() const { return impl_ ? impl_->components : 0; }

// Converts one colour with channels from 0 to 1. `out` needs room for outputComponents() values
// and is not written on failure.
bool ColorTransform::convert(const double rgb[3], double* out) const {
    if (!impl_) return false;
    COLOR input{}, output{};
    // Clamps first, since a value outside 0 to 1 would not fit a WORD, then rounds to nearest: 0.5
    // becomes 32767.5 + 0.5 = 32768.
    const auto word = [](double v) { return WORD(std::clamp(v, 0.0, 1.0) * 65535 + 0.5); };
    input.rgb.red = word(rgb[0]), input.rgb.green = word(rgb[1]), input.rgb.blue = word(rgb[2]);
    const bool cmyk = impl_->components == 4;
    if (!::TranslateColors(impl_->handle, &input, 1, COLOR_RGB, &output, cmyk ? COLOR_CMYK : COLOR_RGB))
        return false;
    // COLOR is a union whose RGB and CMYK members are consecutive WORDs, so one loop reads either:
    // red, green, blue or cyan, magenta, yellow, black.
    const WORD* c = reinterpret_cast<const WORD*>(&output);
    for (int i = 0; i < impl_->components; ++i) out[i] = c[i] / 65535.0;
    return true;
}

// Converts packed 8-bit pixels in chunks: 10000 pixels go as 4096, 4096 and 1808. `out` needs
// count × outputComponents() bytes. If a chunk fails, the chunks before it have already been
// written.
bool ColorTransform::convertPixels(const std::uint8_t* rgb, std::uint8_t* out, std::size_t count) const {
    if (!impl_) return false;
    const bool cmyk = impl_->components == 4;
    std::vector<COLOR> input(std::min(count, kPixelChunk)), output(input.size());
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(kPixelChunk, count - done);
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint8_t* p = rgb + (done + k) * 3;
            // Multiplying by 257 repeats the byte in both halves of the word, so 255 reaches the
            // full 65535 and 128 becomes 0x8080.
            input[k].rgb.red = WORD(p[0] * 257), input[k].rgb.green = WORD(p[1] * 257), input[k].rgb.blue = WORD(p[2] * 257);
        }
        if (!::TranslateColors(impl_->handle, input.data(), DWORD(n), COLOR_RGB, output.data(),
                               cmyk ? COLOR_CMYK : COLOR_RGB))
            return false;
        std::uint8_t* o = out + done * impl_->components;
        for (std::size_t k = 0; k < n; ++k) {
            const WORD* c = reinterpret_cast<const WORD*>(&output[k]);
            // The high byte undoes the widening: 0x8080 gives 128 again.
            for (int i = 0; i < impl_->components; ++i) *o++ = std::uint8_t(c[i] >> 8);
        }
        done += n;
    }
    return true;
}

}  // namespace platform
