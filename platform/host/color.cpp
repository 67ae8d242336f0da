// The host's colour engine: LittleCMS 2 over a colour folder of our own,
// <store>/color (the store of host/store_folder.h), seeded on first use with
// the profiles Debian ships. The screen's profile is the file named by
// $VELMOPDF_SCREEN_PROFILE, else the folder's sRGB.icc.
#include "platform/color.h"

#include "platform/files.h"
#include "platform/host/open_folder.h"
#include "platform/host/store_folder.h"
#include "platform/icc_data.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

namespace platform {

namespace {

// Larger files are not profiles anyone would embed in a printed page.
constexpr std::int64_t kMaxProfileBytes = 64 << 20;

struct Seed {
    const char* source;
    const char* name;
};
// sRGB, an Adobe RGB (1998) compatible space, two wide RGB spaces and the two
// CMYK printing profiles Debian has (SWOP coated, and a PostScript-style one).
constexpr Seed kSeeds[] = {
    {"/usr/share/color/icc/sRGB.icc", "sRGB.icc"},
    {"/usr/share/color/icc/compatibleWithAdobeRGB1998.icc", "AdobeRGB1998.icc"},
    {"/usr/share/color/icc/colord/ProPhotoRGB.icc", "ProPhotoRGB.icc"},
    {"/usr/share/color/icc/colord/ECI-RGBv2.icc", "eciRGB_v2.icc"},
    {"/usr/share/color/icc/ghostscript/default_cmyk.icc", "SWOP_Coated.icc"},
    {"/usr/share/color/icc/ghostscript/ps_cmyk.icc", "PS_CMYK.icc"},
};

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Empty and oversized files are refused before the buffer is sized, and a short read fails. On
// failure out may hold partial data, so callers drop it.
bool readWhole(const std::string& path, std::vector<std::uint8_t>& out) {
    File file = File::openRead(fromUtf8(path));
    const std::int64_t size = file.size();
    if (!file.isOpen() || size <= 0 || size > kMaxProfileBytes) return false;
    out.resize(static_cast<std::size_t>(size));
    return file.read(out.data(), static_cast<std::uint32_t>(size)) == size;
}

// A profile the system lacks is skipped. The target is closed before written is tested, so that a
// half-written copy can be deleted and does not turn up in the listing.
void copySeed(const Seed& seed, const std::string& folder) {
    std::vector<std::uint8_t> bytes;
    if (!readWhole(seed.source, bytes)) return;
    const WString target = fromUtf8(folder + "/" + seed.name);
    File out = File::createAlways(target);
    const bool written = out.isOpen() && out.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    if (!out.close() || !written) deleteFile(target);
}

// The colour folder, created and seeded the first time it is asked for.
std::string colorFolder() {
    const std::string folder = storeFolder() + "/color";
    // An existing folder is left as it is, so a profile removed from it does not come back. If the
    // folder cannot be made its path is still returned, and callers find no files there.
    if (isFolder(folder)) return folder;
    if (makeFolders(folder))
        for (const Seed& seed : kSeeds) copySeed(seed, folder);
    return folder;
}

// Treats whatever is not CMYK as RGB, so create() must have ruled out other colour spaces first.
cmsUInt32Number pixelType(cmsHPROFILE profile, bool floating) {
    const bool cmyk = cmsGetColorSpace(profile) == cmsSigCmykData;
    if (floating) return cmyk ? TYPE_CMYK_DBL : TYPE_RGB_DBL;
    return cmyk ? TYPE_CMYK_8 : TYPE_RGB_8;
}

}  // namespace

// Holds the profile's file bytes, which the ICC readers and bytes() use directly, and a LittleCMS
// handle made from them on the first open(). The destructor closes the handle.
struct ColorProfile::Impl {
    std::vector<std::uint8_t> bytes;
    cmsHPROFILE handle = nullptr;  // opened when a transform needs it

    ~Impl() {
        if (handle) cmsCloseProfile(handle);
    }
    cmsHPROFILE open() {
        if (!handle) handle = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
        return handle;
    }
};

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
ColorProfile::ColorProfile() = default;
ColorProfile::~ColorProfile() = default;
ColorProfile::ColorProfile(ColorProfile&&) noexcept = default;
ColorProfile& ColorProfile::operator=(ColorProfile&&) noexcept = default;
ColorProfile::ColorProfile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Reads the bytes without parsing them: a file that is no profile still gives an object with data,
// and fails later, in ColorTransform::create().
ColorProfile ColorProfile::open(WStringView path) {
    auto impl = std::make_unique<Impl>();
    if (!readWhole(toUtf8(path), impl->bytes)) return {};
    return ColorProfile(std::move(impl));
}

ColorProfile ColorProfile::standardRgb() {
    auto impl = std::make_unique<Impl>();
    impl->handle = cmsCreate_sRGBProfile();
    // Version 2 of the ICC format, as Windows' own sRGB profile: every PDF
    // reader takes it, and PDF 1.4 (and so PDF/A-1) knows no later version.
    if (impl->handle) cmsSetProfileVersion(impl->handle, 2.1);
    cmsUInt32Number size = 0;
    if (!impl->handle || !cmsSaveProfileToMem(impl->handle, nullptr, &size) || size == 0) return {};
    impl->bytes.resize(size);
    if (!cmsSaveProfileToMem(impl->handle, impl->bytes.data(), &size) || size < 128) return {};
    // The header's creation date is the moment of saving: a fixed one keeps
    // two prints of the same document the same bytes (1 January 2000, as
    // six big-endian 16-bit numbers from byte 24).
    constexpr std::uint8_t kDate[12] = {0x07, 0xD0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    std::copy(std::begin(kDate), std::end(kDate), impl->bytes.begin() + 24);
    return ColorProfile(std::move(impl));
}

bool ColorProfile::headerSpace(ProfileSpace& out) const {
    return impl_ && iccHeaderSpace(impl_->bytes.data(), impl_->bytes.size(), out);
}

bool ColorProfile::description(std::string& out) const {
    const std::uint8_t* tag = nullptr;
    std::size_t length = 0;
    return impl_ && iccFindTag(impl_->bytes.data(), impl_->bytes.size(), kIccDescTag, tag, length) &&
           iccDescriptionText(tag, length, out);
}

bool ColorProfile::bytes(std::vector<std::uint8_t>& out) const {
    if (!impl_) return false;
    out = impl_->bytes;
    return true;
}

std::vector<WString> listColorFolder() {
    const std::string folder = colorFolder();
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list; isFile() drops the entries for the
    // folder itself and its parent.
    if (const detail::OpenFolder dir = detail::openFolder(folder))
        while (const dirent* entry = ::readdir(dir.get()))
            if (isFile(folder + "/" + entry->d_name)) names.push_back(entry->d_name);
    // The listing order of a host folder is arbitrary; name order is repeatable.
    std::sort(names.begin(), names.end());
    std::vector<WString> paths;
    for (const std::string& name : names) paths.push_back(fromUtf8(folder + "/" + name));
    return paths;
}

bool screenProfilePath(WString& out) {
    const char* named = std::getenv("VELMOPDF_SCREEN_PROFILE");
    // An empty variable counts as unset. One that names no regular file makes the call fail; the
    // folder's sRGB.icc is not tried instead.
    const std::string path = named && *named ? std::string(named) : colorFolder() + "/sRGB.icc";
    if (!isFile(path)) return false;
    out = fromUtf8(path);
    return true;
}

struct ColorTransform::Impl {
    cmsHTRANSFORM colour = nullptr;  // floating-point RGB -> output (single colours are few)
    cmsHTRANSFORM pixels = nullptr;  // 8-bit RGB -> 8-bit output
    int components = 3;

    ~Impl() {
        if (colour) cmsDeleteTransform(colour);
        if (pixels) cmsDeleteTransform(pixels);
    }
};

ColorTransform::ColorTransform() = default;
ColorTransform::~ColorTransform() = default;
ColorTransform::ColorTransform(ColorTransform&&) noexcept = default;
ColorTransform& ColorTransform::operator=(ColorTransform&&) noexcept = default;
ColorTransform::ColorTransform(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ColorTransform ColorTransform::create(const ColorProfile& source, const ColorProfile& destination,
                                      RenderingIntent intent) {
    if (!source.isOpen() || !destination.isOpen()) return {};
    cmsHPROFILE in = source.impl()->open();
    cmsHPROFILE out = destination.impl()->open();
    // Input must be RGB and output RGB or CMYK, since pixelType() and the component count cover no
    // other space.
    if (!in || !out || cmsGetColorSpace(in) != cmsSigRgbData) return {};
    const cmsColorSpaceSignature outSpace = cmsGetColorSpace(out);
    if (outSpace != cmsSigRgbData && outSpace != cmsSigCmykData) return {};
    auto impl = std::make_unique<Impl>();
    impl->components = outSpace == cmsSigCmykData ? 4 : 3;
    // The enumerator's number is handed to LittleCMS as it is, so RenderingIntent has to keep the
    // ICC numbering.
    const auto icc = static_cast<cmsUInt32Number>(intent);
    impl->colour = cmsCreateTransform(in, TYPE_RGB_DBL, out, pixelType(out, true), icc, 0);
    impl->pixels = cmsCreateTransform(in, TYPE_RGB_8, out, pixelType(out, false), icc, 0);
    // One missing transform fails the whole, so convert() and convertPixels() need not test them.
    // Leaving here deletes the one that was made.
    if (!impl->colour || !impl->pixels) return {};
    return ColorTransform(std::move(impl));
}

int ColorTransform::outputComponents() const { return impl_ ? impl_->components : 0; }

// Takes red, green and blue from 0 to 1; out needs room for outputComponents() values.
bool ColorTransform::convert(const double rgb[3], double* out) const {
    if (!impl_) return false;
    cmsDoTransform(impl_->colour, rgb, out, 1);
    // Floating-point CMYK counts ink in percent.
    if (impl_->components == 4)
        for (int i = 0; i < 4; ++i) out[i] /= 100;
    // The division has to come first: 50 percent ink becomes 0.5, while clamping 50 would give 1.
    for (int i = 0; i < impl_->components; ++i) out[i] = std::clamp(out[i], 0.0, 1.0);
    return true;
}

bool ColorTransform::convertPixels(const std::uint8_t* rgb, std::uint8_t* out, std::size_t count) const {
    if (!impl_) return false;
    // cmsDoTransform counts pixels in 32 bits.
    constexpr std::size_t kChunk = 1u << 30;
    const std::size_t outBytes = static_cast<std::size_t>(impl_->components);
    // A count of 2^32 would become 0 in 32 bits; here it takes four passes of 2^30 pixels. Each
    // pass moves on by 3 bytes of input and 3 or 4 of output per pixel. A count of 0 converts
    // nothing and succeeds.
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(kChunk, count - done);
        cmsDoTransform(impl_->pixels, rgb + done * 3, out + done * outBytes, static_cast<cmsUInt32Number>(n));
        done += n;
    }
    return true;
}

}  // namespace platform
