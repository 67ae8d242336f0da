#include "gfxdriver/draw_image.h"

#include "gfxdriver/draw_picture.h"
#include "gfxdriver/draw_pieces.h"
#include "gfxdriver/image_target.h"
#include "gfxdriver/picture_support.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace api = korvi::api;

namespace korvipdf {

namespace {

// How the rows of a source reach the engine.
enum class Conversion {
    None,       // bytes as they are (palette indices, or 24 bits already red, green, blue)
    DropFourth, // 32 bits whose first three bytes are red, green, blue
    SwapFirstAndThird,   // 24 or 32 bits in blue, green, red order
    Translate,  // every pixel through the translation (or the default masks)
};

// Bits per pixel in the source and in the rows handed to the engine. A zero `in` marks a format
// that cannot be read.
struct Depth {
    int in = 0;
    int out = 0;
};

Depth depthOf(ULONG format) {
    switch (format) {
        case BMF_1BPP: return {1, 1};
        case BMF_4BPP: return {4, 4};
        case BMF_8BPP: return {8, 8};
        case BMF_16BPP: return {16, 24};
        case BMF_24BPP: return {24, 24};
        case BMF_32BPP: return {32, 24};
        default: return {};
    }
}

// Finds the cheapest row conversion by translating one pure channel at a time. If 0xFF comes back
// as 0xFF0000 and the reverse, with green unchanged, the first and third bytes merely trade places
// and no pixel needs a call of its own. 16-bit pixels skip the probe, since their channels do not
// fill whole bytes.
Conversion conversionOf(int in, XLATEOBJ* translation) {
    if (in <= 8) return Conversion::None;
    if (!translation) return in == 24 ? Conversion::None : Conversion::Translate;
    if (in == 16) return Conversion::Translate;
    const auto to = [&](ULONG v) { return XLATEOBJ_iXlate(translation, v); };
    const ULONG alpha = to(0xFF000000);
    // The fourth byte may vanish or stay in the top byte; either way it does not reach red, green
    // or blue.
    const bool alphaDropped = alpha == 0 || alpha == 0xFF000000;
    if (to(0xFF) == 0xFF && to(0xFF00) == 0xFF00 && to(0xFF0000) == 0xFF0000 && alphaDropped)
        return in == 24 ? Conversion::None : Conversion::DropFourth;
    if (to(0xFF) == 0xFF0000 && to(0xFF0000) == 0xFF && to(0xFF00) == 0xFF00) return Conversion::SwapFirstAndThird;
    return Conversion::Translate;
}

// Copies the red, green and blue of each pixel of `InBytes` bytes, from
// the byte positions R, G and B.
template <int InBytes, int R, int G, int B>
void reorderRow(const unsigned char* in, unsigned char* out, LONG width) {
    for (LONG x = 0; x < width; ++x, in += InBytes, out += 3) out[0] = in[R], out[1] = in[G], out[2] = in[B];
}

// Needs a source of 16, 24 or 32 bits; the caller hands rows that need no conversion straight to
// the engine. The general path assembles each pixel low byte first and writes its colour out as
// red, green, blue.
void convertRow(const unsigned char* in, unsigned char* out, LONG width, int inBits, Conversion mode,
                XLATEOBJ* translation) {
    const int inBytes = inBits / 8;
    if (mode == Conversion::DropFourth) return reorderRow<4, 0, 1, 2>(in, out, width);
    if (mode == Conversion::SwapFirstAndThird)
        return inBytes == 4 ? reorderRow<4, 2, 1, 0>(in, out, width) : reorderRow<3, 2, 1, 0>(in, out, width);
    for (LONG x = 0; x < width; ++x) {
        const unsigned char* p = in + static_cast<std::size_t>(x) * inBytes;
        unsigned char* q = out + static_cast<std::size_t>(x) * 3;
        ULONG value = p[0] | p[1] << 8;
        if (inBytes >= 3) value |= ULONG(p[2]) << 16;
        if (inBytes == 4) value |= ULONG(p[3]) << 24;
        const ULONG c = pixelColour(inBits, value, translation);
        q[0] = c & 0xFF, q[1] = (c >> 8) & 0xFF, q[2] = (c >> 16) & 0xFF;
    }
}

// Shifts a row of packed pixels left by `bits` (1 to 7), so that a source
// area starting inside a byte begins at bit 0.
void shiftRow(const unsigned char* in, unsigned char* out, std::size_t outBytes, std::size_t inBytes, int bits) {
    for (std::size_t k = 0; k < outBytes; ++k) {
        // The last byte may have no successor in the source, so zeros are shifted in rather than
        // reading past the row. With 3 bits, 10110011 followed by 01000000 becomes 10011010.
        const unsigned hi = in[k], lo = k + 1 < inBytes ? in[k + 1] : 0;
        out[k] = static_cast<unsigned char>((hi << bits) | (lo >> (8 - bits)));
    }
}

// The source's palette: the translation's table, at most one entry per index.
std::vector<std::uint32_t> paletteOf(XLATEOBJ* translation, int in) {
    std::vector<std::uint32_t> out;
    if (in > 8 || !translation || !(translation->flXlate & XO_TABLE) || !translation->pulXlate) return out;
    // An index of `in` bits cannot reach further: 1, 4 and 8 bits allow 2, 16 and 256 entries.
    const ULONG count = std::min<ULONG>(translation->cEntries, 1u << in);
    out.assign(translation->pulXlate, translation->pulXlate + count);
    return out;
}

// What a 1-bit source's raster operation makes of it.
struct OneBitUse {
    std::vector<std::uint32_t> palette;  // as written: the stencil's colour alone for a stencil
    bool stencil = false;
    bool invertRows = false;  // the stencil paints index 1: its rows are inverted so that 0 paints
    bool nothing = false;     // white on white: nothing is painted
};

OneBitUse oneBitUse(std::vector<std::uint32_t> palette, ROP4 rop) {
    constexpr std::uint32_t kWhite = 0xFFFFFF;
    // Indices without a table are black and white.
    if (palette.size() < 2) palette = {0x000000, kWhite};
    palette.resize(2);
    for (std::uint32_t& c : palette) c &= kWhite;
    OneBitUse use;
    switch (rop & 0xFF) {
        case 0x33:  // NOTSRCCOPY
            for (std::uint32_t& c : palette) c = ~c & kWhite;
            break;
        case 0x88:  // SRCAND: white leaves the page as it is
            if (palette[0] == kWhite && palette[1] == kWhite) use.nothing = true;
            if ((palette[0] == kWhite) != (palette[1] == kWhite)) {
                use.stencil = true;
                use.invertRows = palette[0] == kWhite;
                palette = {use.invertRows ? palette[1] : palette[0]};
            }
            break;
        default: break;
    }
    use.palette = std::move(palette);
    return use;
}

// True when each index is its own grey level, as with 0x808080 at index 128, so the indices can
// serve directly as grey samples. An empty palette does not count.
bool isGreyRamp(const std::vector<std::uint32_t>& palette) {
    if (palette.empty()) return false;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const std::uint32_t c = palette[i] & 0xFFFFFF;
        if (c != (i | i << 8 | i << 16)) return false;
    }
    return true;
}

// Whether every row the transfer reads lies inside the surface's bits.
bool rowsReadable(const SURFOBJ& source, LONG y, LONG height, std::size_t firstByte, std::size_t bytes) {
    if (!source.pvScan0 || source.lDelta == 0) return false;
    if (!source.pvBits || source.cjBits == 0) return true;  // the engine vouches for the scan lines
    const auto* base = static_cast<const unsigned char*>(source.pvBits);
    // Rows are evenly spaced, so if the first and last lie inside the buffer, those between do
    // too. This also holds for a negative lDelta, where later rows have lower addresses.
    for (const LONG row : {y, y + height - 1}) {
        const auto* start = static_cast<const unsigned char*>(source.pvScan0) +
                            static_cast<std::ptrdiff_t>(row) * source.lDelta + firstByte;
        if (start < base || start + bytes > base + source.cjBits) return false;
    }
    return true;
}

}  // namespace

ULONG pixelColour(int bits, ULONG value, XLATEOBJ* translation) {
    if (translation) return XLATEOBJ_iXlate(translation, value);
    if (bits == 16) {
        // Widens 5 bits to 8 with rounding: 0 stays 0, 16 becomes 132 and 31 becomes 255.
        const auto five = [](ULONG v) { return (v * 255 + 15) / 31; };
        return five((value >> 10) & 31) | five((value >> 5) & 31) << 8 | five(value & 31) << 16;
    }
    return ((value >> 16) & 0xFF) | (value & 0xFF00) | (value & 0xFF) << 16;
}

bool drawImage(DriverDevice& device, CLIPOBJ* clip, SURFOBJ& source, POINTL origin, LONG width, LONG height,
               const RECTL& target, XLATEOBJ* translation, ROP4 rop) {
    if (pictureKindOf(source.iBitmapFormat)) return drawPicture(device, clip, source, origin, width, height, target);
    // Only the part of the source that exists is drawn; the target stays.
    SourceArea area;
    if (!sourceInside(origin, width, height, source.sizlBitmap, area)) return true;
    const LONG x = area.x, y = area.y, w = area.width, h = area.height;

    const Depth depth = depthOf(source.iBitmapFormat);
    if (depth.in == 0) return false;
    const std::size_t firstBit = static_cast<std::size_t>(x) * depth.in;
    const std::size_t inBytes = (static_cast<std::size_t>(w) * depth.in + firstBit % 8 + 7) / 8;
    if (!rowsReadable(source, y, h, firstBit / 8, inBytes)) return false;
    const Conversion mode = conversionOf(depth.in, translation);

    std::vector<std::uint32_t> palette = paletteOf(translation, depth.in);
    OneBitUse use;
    if (depth.in == 1) {
        use = oneBitUse(std::move(palette), rop);
        if (use.nothing) return true;
        palette = use.palette;
    }
    std::vector<unsigned char> requestBytes(sizeof(ImageRequest) + palette.size() * 4);
    ImageRequest request{};
    request.flags = use.stencil ? KORVI_IMAGE_STENCIL : 0;
    request.sourceWidth = w;
    request.sourceHeight = h;
    request.bitsPerPixel = static_cast<std::uint8_t>(depth.out);
    request.isGray = depth.out == 8 && isGreyRamp(palette) ? 1 : 0;
    request.paletteCount = static_cast<std::int32_t>(palette.size());
    const DeviceClassSettings settings = classSettingsOf(device);
    const DownsamplePlan plan = planFor(
        device, *(request.isGray ? settings.grey : request.bitsPerPixel == 1 ? settings.mono : settings.colour), area,
        target);
    request.targetWidth = plan.targetWidth;
    request.targetHeight = plan.targetHeight;
    request.downsampleMethod = plan.method;
    std::memcpy(requestBytes.data(), &request, sizeof request);
    if (!palette.empty()) std::memcpy(requestBytes.data() + sizeof request, palette.data(), palette.size() * 4);

    const std::size_t outBytes = (static_cast<std::size_t>(w) * depth.out + 7) / 8;
    std::vector<unsigned char> row(outBytes);  // the one row buffer of the call

    device.block.open(device.engine, BlockKind::BitmapTransfer);
    const RECTL bounds = orderedBounds(target);
    emitClip(device, clip, &bounds);
    if (!api::beginImage(device.engine, reinterpret_cast<const ImageRequest*>(requestBytes.data()), settings.colour,
                         settings.grey, settings.mono)) {
        device.block.close(device.engine);
        return false;
    }
    for (LONG k = 0; k < h; ++k) {
        const auto* in = static_cast<const unsigned char*>(source.pvScan0) +
                         static_cast<std::ptrdiff_t>(y + k) * source.lDelta + firstBit / 8;
        const unsigned char* handed = in;
        if (firstBit % 8 != 0) {
            shiftRow(in, row.data(), outBytes, inBytes, static_cast<int>(firstBit % 8));
            handed = row.data();
        } else if (mode != Conversion::None) {
            convertRow(in, row.data(), w, depth.in, mode, translation);
            handed = row.data();
        }
        if (use.invertRows) {
            if (handed != row.data()) std::memcpy(row.data(), handed, outBytes);
            for (unsigned char& b : row) b = static_cast<unsigned char>(~b);
            handed = row.data();
        }
        api::addImageRow(device.engine, handed, static_cast<std::int32_t>(outBytes));
    }
    const ImagePlacement place = placementOf(device, target);
    api::placeImage(device.engine, &place);
    device.block.close(device.engine);
    return true;
}

}  // namespace korvipdf
