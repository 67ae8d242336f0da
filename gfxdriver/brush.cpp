// Brushes: DrvRealizeBrush stores a brush's pattern as a BrushTile in the
// engine's brush allocation; painting sets the fill colour of a brush, or
// draws its hatch.
#include "gfxdriver/draw_pieces.h"
#include "platform/entry_guard.h"

#include <cmath>
#include <cstring>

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

// The colour of one pixel of a tile's rows.
std::uint32_t tilePixel(const BrushTile& tile, const unsigned char* row, std::int32_t x) {
    const auto paletteEntry = [&](std::uint32_t index) {
        return index < tile.paletteCount ? tilePalette(tile)[index] : 0u;
    };
    switch (tile.format) {
        case BMF_1BPP: return paletteEntry((row[x / 8] >> (7 - x % 8)) & 1);
        case BMF_4BPP: return paletteEntry(x % 2 ? row[x / 2] & 0xF : row[x / 2] >> 4);
        case BMF_8BPP: return paletteEntry(row[x]);
        default: {
            const unsigned char* p = row + 3 * x;  // red, green, blue
            return p[0] | (p[1] << 8) | (p[2] << 16);
        }
    }
}

// Until the engine takes tiles as patterns, a pattern brush fills with the
// average colour of its tile, so its areas keep their tone and no path is left
// without a painting operator.
std::uint32_t averageColour(const BrushTile& tile) {
    const int bpp = bitsPerPixel(tile.format);
    if (tile.width <= 0 || tile.height <= 0 || bpp == 0) return kMiddleGrey;
    const std::size_t stride = rowBytes(tile.width, bpp);
    double sum[3] = {0, 0, 0};
    for (std::int32_t y = 0; y < tile.height; ++y) {
        const unsigned char* row = tileBits(tile) + stride * y;
        for (std::int32_t x = 0; x < tile.width; ++x) {
            const std::uint32_t c = tilePixel(tile, row, x);
            for (int k = 0; k < 3; ++k) sum[k] += (c >> (8 * k)) & 0xFF;
        }
    }
    const double n = static_cast<double>(tile.width) * tile.height;
    std::uint32_t out = 0;
    for (int k = 0; k < 3; ++k) out |= static_cast<std::uint32_t>(std::lround(sum[k] / n)) << (8 * k);
    return out;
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
                    rgb = xlate ? XLATEOBJ_iXlate(xlate, value) : value;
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

// A tile's hatch colour is the first entry of its colour table, black without one.
std::uint32_t hatchColour(const BrushTile& tile) { return tile.paletteCount > 0 ? tilePalette(tile)[0] : 0; }

}  // namespace

bool paintWithBrush(DriverDevice& device, BRUSHOBJ* brush, FLONG fillMode, bool withOperator) {
    if (!brush) return false;
    if (brush->iSolidColor != kNoSolidColor) {
        EndPaintDraw(device.engine, brush->iSolidColor);
    } else {
        const BrushTile* tile = realizedTile(brush);
        if (!tile) return false;
        if (tile->hatch < HS_DDI_MAX) {
            // The callers draw hatches with fillWithHatch; a hatch reaching
            // here paints in its colour rather than leave the path open.
            EndPaintDraw(device.engine, hatchColour(*tile));
        } else if (tile->hatch == HS_DDI_MAX) {
            // The second entry of the colour table, the first when there is
            // only one, black when there is none: never past the table.
            const std::uint32_t* palette = tilePalette(*tile);
            EndPaintDraw(device.engine, tile->paletteCount >= 2 ? palette[1] : tile->paletteCount == 1 ? palette[0] : 0);
        } else {
            EndPaintDraw(device.engine, averageColour(*tile));
        }
    }
    if (withOperator) SetPath(device.engine, fillMode == FP_WINDINGMODE ? 2 : 1);
    return true;
}

const BrushTile* hatchTile(BRUSHOBJ* brush) {
    if (!brush || brush->iSolidColor != kNoSolidColor) return nullptr;
    const BrushTile* tile = realizedTile(brush);
    return tile && tile->hatch < HS_DDI_MAX ? tile : nullptr;
}

bool fillWithHatch(DriverDevice& device, PATHOBJ* path, const BrushTile& tile, POINTL* brushOrigin, FLONG fillMode) {
    KORVI_HANDLE h = device.engine;
    DrawSave(h);
    if (!emitPath(device, path)) {
        ReleaseResourceEx(h);
        EndRepaint(h);
        return false;
    }
    EndDraw(h, fillMode == FP_WINDINGMODE ? 1 : 0);
    const DeviceToPoints to(device);
    const RECTL b = pathDrawBounds(path);
    if (tile.paletteCount >= 2) {  // an opaque background
        EndPaintDraw(h, tilePalette(tile)[1]);
        StartRepaint(h, to.atDevice(b.left), to.atDevice(b.top), to.lengthAtDevice(b.right - b.left),
                     to.lengthAtDevice(b.bottom - b.top));
        SetPath(h, 2);
    }
    // Hatch lines 6 points apart and 3/4 point wide, as a screen draws them
    // (8 pixels apart, 1 pixel wide at 96 dpi), anchored at the brush origin.
    const double r = to.resolution() > 0 ? to.resolution() : 600;
    const double step = r / 12.0;
    const LineStyle line{0, 0, 10.0, 0.75, 0, nullptr, 0};
    FinalizeConvert(h, &line);
    GetInMemBuffer(h, hatchColour(tile));
    const double ox = brushOrigin ? brushOrigin->x : 0, oy = brushOrigin ? brushOrigin->y : 0;
    const double left = b.left - step, right = b.right + step, top = b.top - step, bottom = b.bottom + step;
    auto segment = [&](double x1, double y1, double x2, double y2) {
        GDICommEx(h, to.atDevice(x1), to.atDevice(y1));
        GDIFuncEx(h, to.atDevice(x2), to.atDevice(y2));
    };
    auto first = [&](double from, double origin) { return origin + std::floor((from - origin) / step) * step; };
    const ULONG style = tile.hatch;
    const bool horizontal = style == 0 || style == 4, vertical = style == 1 || style == 4;
    const bool down = style == 2 || style == 5, up = style == 3 || style == 5;
    if (horizontal)
        for (double y = first(top, oy); y <= bottom; y += step) segment(left, y, right, y);
    if (vertical)
        for (double x = first(left, ox); x <= right; x += step) segment(x, top, x, bottom);
    const double height = bottom - top;
    if (down)  // x - y constant: from top-left to bottom-right
        for (double c = first(left - height - top, ox - oy); c <= right - top; c += step)
            segment(c + top, top, c + bottom, bottom);
    if (up)  // x + y constant: from bottom-left to top-right
        for (double c = first(left + top, ox + oy); c <= right + bottom; c += step)
            segment(c - bottom, bottom, c - top, top);
    DropColor(h);
    EndRepaint(h);
    return true;
}

extern "C" {

BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ* pxlo,
                              ULONG iHatch) {
    return velmo::guardEntry<BOOL>(FALSE, [&] { return realizeBrush(pbo, psoTarget, psoPattern, pxlo, iHatch); });
}

}  // extern "C"
