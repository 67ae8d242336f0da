// Brushes: DrvRealizeBrush stores a brush's pattern as a BrushTile in the
// engine's brush allocation; painting sets the fill colour of a brush, or
// makes its hatch or tile the fill pattern.
#include "gfxdriver/draw_image.h"
#include "gfxdriver/draw_pieces.h"
#include "platform/entry_guard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace api = korvi::api;

namespace korvipdf {

namespace {

constexpr FLONG BMF_TOPDOWN_FLAG = 1;

int bitsPerPixel(ULONG format) {
    switch (format) {
        case BMF_1BPP: return 1;
        case BMF_4BPP: return 4;
        case BMF_8BPP: return 8;
        case BMF_16BPP:
        case BMF_24BPP:
        case BMF_32BPP: return 24;
        default: return 0;
    }
}

std::size_t rowBytes(std::int64_t width, int bpp) { return static_cast<std::size_t>((width * bpp + 31) / 32 * 4); }

const unsigned char* tileBits(const BrushTile& tile) { return reinterpret_cast<const unsigned char*>(&tile + 1); }

const std::uint32_t* tilePalette(const BrushTile& tile) {
    return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const unsigned char*>(&tile) + tile.paletteOffset);
}

// Stores the pattern's rows in the tile: 16- and 32-bit pixels translated to
// red, green, blue; 24-bit rows reordered from the surface's blue, green, red
// to the red, green, blue the engine reads; other formats as they are.
bool storePattern(BrushTile& tile, SURFOBJ& pattern, XLATEOBJ* xlate, std::size_t size) {
    auto* out = reinterpret_cast<unsigned char*>(&tile + 1);
    const LONG width = pattern.sizlBitmap.cx, height = pattern.sizlBitmap.cy;
    tile.width = width;
    tile.height = height;
    tile.flags = pattern.fjBitmap;
    const ULONG format = pattern.iBitmapFormat;
    if (format == BMF_16BPP || format == BMF_32BPP || format == BMF_24BPP) {
        const std::size_t stride = rowBytes(width, 24);
        const int inBytes = format == BMF_16BPP ? 2 : format == BMF_24BPP ? 3 : 4;
        const auto needed = static_cast<std::int64_t>(width) * inBytes;
        if (!pattern.pvScan0 || std::llabs(pattern.lDelta) < needed) return false;
        for (LONG y = 0; y < height; ++y) {
            const auto* in = static_cast<const unsigned char*>(pattern.pvScan0) + static_cast<std::ptrdiff_t>(y) * pattern.lDelta;
            unsigned char* row = out + stride * y;
            for (LONG x = 0; x < width; ++x) {
                const unsigned char* px = in + x * inBytes;
                std::uint32_t rgb;
                if (format == BMF_24BPP) {
                    rgb = px[2] | (px[1] << 8) | (px[0] << 16);
                } else {
                    ULONG value = format == BMF_16BPP ? ULONG(px[0] | (px[1] << 8))
                                                      : ULONG(px[0] | (px[1] << 8) | (px[2] << 16) | (ULONG(px[3]) << 24));
                    rgb = pixelColour(format == BMF_16BPP ? 16 : 32, value, xlate);
                }
                row[3 * x] = rgb & 0xFF;
                row[3 * x + 1] = (rgb >> 8) & 0xFF;
                row[3 * x + 2] = (rgb >> 16) & 0xFF;
            }
        }
        tile.flags |= BMF_TOPDOWN_FLAG;
        tile.format = BMF_24BPP;
        return true;
    }
    // Never read past the surface's bits.
    if (!pattern.pvBits || pattern.cjBits < size) return false;
    tile.format = format;
    std::memcpy(out, pattern.pvBits, size);
    return true;
}

BOOL realizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, XLATEOBJ* pxlo, ULONG iHatch) {
    if (!deviceOf(psoTarget) || !pbo) return FALSE;
    std::size_t size = 0;
    if (iHatch >= HS_DDI_MAX) {
        if (!psoPattern || psoPattern->sizlBitmap.cx <= 0 || psoPattern->sizlBitmap.cy <= 0) return FALSE;
        const int bpp = bitsPerPixel(psoPattern->iBitmapFormat);
        if (bpp == 0) return FALSE;
        size = rowBytes(psoPattern->sizlBitmap.cx, bpp) * static_cast<std::size_t>(psoPattern->sizlBitmap.cy);
    }
    const ULONG paletteCount = pxlo && (pxlo->flXlate & XO_TABLE) && pxlo->pulXlate ? pxlo->cEntries : 0;
    const std::size_t total = sizeof(BrushTile) + size + paletteCount * sizeof(std::uint32_t);
    if (total > 0x7FFFFFFF) return FALSE;
    auto* tile = static_cast<BrushTile*>(BRUSHOBJ_pvAllocRbrush(pbo, static_cast<ULONG>(total)));
    if (!tile) return FALSE;
    std::memset(tile, 0, total);
    tile->hatch = iHatch;
    tile->paletteCount = paletteCount;
    tile->paletteOffset = static_cast<std::uint32_t>(sizeof(BrushTile) + size);
    if (paletteCount)
        std::memcpy(reinterpret_cast<unsigned char*>(tile) + tile->paletteOffset, pxlo->pulXlate,
                    paletteCount * sizeof(std::uint32_t));
    if (iHatch >= HS_DDI_MAX && !storePattern(*tile, *psoPattern, pxlo, size)) return FALSE;
    return TRUE;
}

const BrushTile* realizedTile(BRUSHOBJ* brush) {
    return brush ? static_cast<const BrushTile*>(BRUSHOBJ_pvGetRbrush(brush)) : nullptr;
}

// A hatch cell is 8 by 8 pixels of a 96-dpi screen (6 points), its line one
// pixel wide, as a screen shows it, whatever the printer's resolution.
constexpr int kHatchSide = 8;
constexpr double kHatchCellPoints = 6.0;

// The 8 by 8 tile of a hatch style: 0 where the line is, 1 elsewhere (a
// stencil paints its 0 bits; a plain tile's palette has the line colour
// first). Rows of 4 bytes, top row first.
std::vector<unsigned char> hatchRows(ULONG style) {
    std::vector<unsigned char> rows(4 * kHatchSide, 0);
    for (int y = 0; y < kHatchSide; ++y) {
        unsigned line = 0;
        if (style == 0 || style == 4) line |= y == 0 ? 0xFF : 0;                 // horizontal, cross
        if (style == 1 || style == 4) line |= 0x80;                              // vertical, cross
        if (style == 2 || style == 5) line |= 0x80u >> y;                        // top-left to bottom-right
        if (style == 3 || style == 5) line |= 0x80u >> (kHatchSide - 1 - y);    // bottom-left to top-right
        rows[4 * y] = static_cast<unsigned char>(~line);
    }
    return rows;
}

// The request TransferGDIToPDF takes: the record, the palette, the rows.
std::vector<unsigned char> tileRequest(std::int32_t width, std::int32_t height, int bits,
                                       const std::uint32_t* palette, std::uint32_t paletteCount,
                                       const unsigned char* rows, bool bottomUp) {
    const std::size_t stride = rowBytes(width, bits);
    std::vector<unsigned char> out(sizeof(ImageRequest) + paletteCount * 4 + stride * height);
    ImageRequest r{};
    r.sourceWidth = r.targetWidth = width;
    r.sourceHeight = r.targetHeight = height;
    r.bitsPerPixel = static_cast<std::uint8_t>(bits);
    r.paletteCount = static_cast<std::int32_t>(paletteCount);
    std::memcpy(out.data(), &r, sizeof r);
    if (paletteCount) std::memcpy(out.data() + sizeof r, palette, paletteCount * 4);
    unsigned char* to = out.data() + sizeof r + paletteCount * 4;
    for (std::int32_t y = 0; y < height; ++y)
        std::memcpy(to + stride * y, rows + stride * (bottomUp ? height - 1 - y : y), stride);
    return out;
}

const ImageRequest* asRequest(const std::vector<unsigned char>& bytes) {
    return reinterpret_cast<const ImageRequest*>(bytes.data());
}

// The cell of a tile: its pixels at `pixelsPerInch`, from the brush origin.
void setCell(DriverDevice& device, std::int32_t width, std::int32_t height, double pixelsPerInch,
             const POINTL* brushOrigin) {
    const DeviceToPoints to(device);
    const POINTL o = brushOrigin ? *brushOrigin : POINTL{0, 0};
    api::setPatternCell(device.engine, width / pixelsPerInch * 72.0, height / pixelsPerInch * 72.0, to.atDevice(o.x),
                   to.atDevice(o.y));
}

// A hatch as a pattern: a stencil in the hatch colour over what lies below
// (one colour: a transparent background), or a plain tile of line and
// background colours (two: opaque). The application's transparent colour,
// when armed, is set aside for it and armed again afterwards.
void hatchPattern(DriverDevice& device, const BrushTile& tile, const POINTL* brushOrigin) {
    const std::uint32_t* palette = tilePalette(tile);
    const bool opaque = tile.paletteCount >= 2;
    const std::uint32_t colours[2] = {tile.paletteCount ? palette[0] & 0xFFFFFF : 0,
                                      opaque ? palette[1] & 0xFFFFFF : 0};
    const std::vector<unsigned char> rows = hatchRows(tile.hatch);
    const auto request = tileRequest(kHatchSide, kHatchSide, 1, colours, opaque ? 2 : 0, rows.data(), false);
    setCell(device, kHatchSide, kHatchSide, kHatchSide * 72.0 / kHatchCellPoints, brushOrigin);
    KORVI_HANDLE h = device.engine;
    if (opaque && device.transparencyArmed) api::disarmTransparentColour(h);
    if (!opaque) api::armTransparentColour(h, colours[0]);
    api::fillWithPattern(h, asRequest(request));
    if (device.transparencyArmed)
        api::armTransparentColour(h, device.transparentColour);
    else if (!opaque)
        api::disarmTransparentColour(h);
}

// A pattern brush's tile as a pattern, its pixels at the device's resolution.
bool tilePattern(DriverDevice& device, const BrushTile& tile, const POINTL* brushOrigin) {
    int bits;
    switch (tile.format) {
        case BMF_1BPP: bits = 1; break;
        case BMF_4BPP: bits = 4; break;
        case BMF_8BPP: bits = 8; break;
        case BMF_24BPP: bits = 24; break;
        default: return false;
    }
    const std::uint32_t count = std::min<std::uint32_t>(tile.paletteCount, bits <= 8 ? 1u << bits : 0u);
    const auto request = tileRequest(tile.width, tile.height, bits, tilePalette(tile), count, tileBits(tile),
                                     !(tile.flags & BMF_TOPDOWN_FLAG));
    const DeviceToPoints to(device);
    setCell(device, tile.width, tile.height, to.resolution() > 0 ? to.resolution() : 600, brushOrigin);
    api::fillWithPattern(device.engine, asRequest(request));
    return true;
}

}  // namespace

bool paintWithBrush(DriverDevice& device, BRUSHOBJ* brush, FLONG fillMode, bool withOperator,
                    const POINTL* brushOrigin) {
    if (!brush) return false;
    if (brush->iSolidColor != kNoSolidColor) {
        api::setFillColour(device.engine, brush->iSolidColor);
    } else {
        const BrushTile* tile = realizedTile(brush);
        if (!tile) return false;
        if (tile->hatch < HS_DDI_MAX) {
            hatchPattern(device, *tile, brushOrigin);
        } else if (tile->hatch == HS_DDI_MAX) {
            // The second entry of the colour table, the first when there is
            // only one, black when there is none: never past the table.
            const std::uint32_t* palette = tilePalette(*tile);
            api::setFillColour(device.engine,
                               tile->paletteCount >= 2 ? palette[1] : tile->paletteCount == 1 ? palette[0] : 0);
        } else if (!tilePattern(device, *tile, brushOrigin)) {
            return false;
        }
    }
    if (withOperator) api::fillPath(device.engine, fillMode == FP_WINDINGMODE ? 2 : 1);
    return true;
}

}  // namespace korvipdf

// The entry points are C functions of the global namespace.
using namespace korvipdf;

extern "C" {

BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ* pxlo,
                              ULONG iHatch) {
    return velmo::guardEntry<BOOL>(FALSE, [&] { return realizeBrush(pbo, psoTarget, psoPattern, pxlo, iHatch); });
}

}  // extern "C"
