/*
 * Holds a picture's drawing objects by handle and answers lookups from two places: the map of
 * objects its records made, and one fixed array of stock objects for handles carrying
 * kStockObject. Adding, resizing and deleting keep running byte totals for pattern bitmaps and
 * palettes, and the limits are tested against those. The selected palette and its saved states are
 * held as handles, not copies, so each use looks the entries up afresh.
 */
#include "emf/object_table.h"

#include "emf/record_types.h"
#include "hostgdi/front/bitmap.h"

#include <array>

namespace emf {
namespace {

using hostgdi::Brush;
using hostgdi::Pen;

constexpr std::uint32_t kDefaultPalette = 15;  // DEFAULT_PALETTE's stock index

std::uint64_t bitmapBytes(const GdiObject& object) {
    const Brush* brush = std::get_if<Brush>(&object);
    // The 64-bit height makes the product 64-bit, so a large bitmap cannot wrap it to a small
    // figure.
    return brush && brush->pattern ? brush->pattern->stride() * std::uint64_t(brush->pattern->height()) : 0;
}

std::uint64_t paletteBytes(std::size_t entries) { return entries * sizeof(Palette::value_type); }

std::uint64_t paletteBytes(const GdiObject& object) {
    const Palette* palette = std::get_if<Palette>(&object);
    return palette ? paletteBytes(palette->size()) : 0;
}

// GDI's stock objects by index.
const std::array<std::optional<GdiObject>, 20>& stockObjects() {
    // Built once on first use and shared by every table, so pointers into it stay good for the
    // whole run.
    static const auto objects = [] {
        std::array<std::optional<GdiObject>, 20> o;
        const auto brush = [](UINT style, COLORREF c) { return GdiObject{Brush{style, c, 0, nullptr, false}}; };
        const auto pen = [](UINT style, COLORREF c) { return GdiObject{Pen{style, 0, c, false, {}}}; };
        o[0] = brush(hostgdi::BS_SOLID, 0xFFFFFF);
        o[1] = brush(hostgdi::BS_SOLID, 0xC0C0C0);
        o[2] = brush(hostgdi::BS_SOLID, 0x808080);
        o[3] = brush(hostgdi::BS_SOLID, 0x404040);
        o[4] = brush(hostgdi::BS_SOLID, 0);
        o[5] = brush(hostgdi::BS_NULL, 0);
        o[6] = pen(hostgdi::PS_SOLID, 0xFFFFFF);
        o[7] = pen(hostgdi::PS_SOLID, 0);
        o[8] = pen(hostgdi::PS_NULL, 0);
        // The fonts, OEM_FIXED_FONT to DEFAULT_GUI_FONT: the system's choice,
        // of fixed pitch where the font is.
        for (std::size_t index : {10, 11, 12, 13, 14, 16, 17}) {
            LOGFONTW font{};
            if (index == 10 || index == 11 || index == 16) font.lfPitchAndFamily = 1;
            o[index] = GdiObject{font};
        }
        const auto& stock = hostgdi::defaultPalette();
        o[kDefaultPalette] = GdiObject{Palette(stock.begin(), stock.end())};
        o[18] = brush(hostgdi::BS_SOLID, 0xFFFFFF);  // DC_BRUSH
        o[19] = pen(hostgdi::PS_SOLID, 0);           // DC_PEN
        return o;
    }();
    return objects;
}

}  // namespace

ObjectTable::ObjectTable() : selectedPalette_(kStockObject | kDefaultPalette) {}

const GdiObject* ObjectTable::find(std::uint32_t handle) const {
    if (handle & kStockObject) {
        const std::uint32_t index = handle & ~kStockObject;
        const auto& stock = stockObjects();
        // Index 9 is never filled, so it gives null just as an index of 20 or more does.
        return index < stock.size() && stock[index] ? &*stock[index] : nullptr;
    }
    const auto it = objects_.find(handle);
    return it != objects_.end() ? &it->second : nullptr;
}

bool ObjectTable::keep(std::uint32_t handle, GdiObject object, PlayLimits& limits) {
    // The old object goes first, so replacing one at a full table or near a byte limit counts only
    // the new one.
    erase(handle);
    if (objects_.size() >= kMaxObjects) return limits.passed(kObjectsLimit);
    // The total never exceeds the maximum, so this unsigned subtraction cannot wrap; adding first
    // and comparing after could.
    if (bitmapBytes(object) > kMaxBrushBytes - brushBytes_) return limits.passed(kBrushBytesLimit);
    if (paletteBytes(object) > kMaxPaletteBytes - paletteBytes_) return limits.passed(kPaletteBytesLimit);
    // Both sizes are taken before the move below empties the object.
    brushBytes_ += bitmapBytes(object);
    paletteBytes_ += paletteBytes(object);
    objects_.insert_or_assign(handle, std::move(object));
    return true;
}

void ObjectTable::erase(std::uint32_t handle) {
    if (auto it = objects_.find(handle); it != objects_.end()) {
        // This takes off the object's present size, which must equal what was added for it, or the
        // totals drift.
        brushBytes_ -= bitmapBytes(it->second);
        paletteBytes_ -= paletteBytes(it->second);
        objects_.erase(it);
    }
}

bool ObjectTable::select(std::uint32_t handle, hostgdi::DrawingContext& dc) const {
    const GdiObject* object = find(handle);
    if (!object) return false;
    if (const Pen* pen = std::get_if<Pen>(object)) dc.selectPen(*pen);
    else if (const Brush* brush = std::get_if<Brush>(object)) dc.selectBrush(*brush);
    else if (const LOGFONTW* font = std::get_if<LOGFONTW>(object)) dc.selectFont(*font);
    else return false;  // a palette is selected by SELECTPALETTE alone
    return true;
}

std::optional<Brush> ObjectTable::brush(std::uint32_t handle) const {
    const GdiObject* object = find(handle);
    const Brush* brush = object ? std::get_if<Brush>(object) : nullptr;
    return brush ? std::optional<Brush>(*brush) : std::nullopt;
}

// The pointer lasts until the handle is erased or kept anew; other insertions do not move the
// entry. Change the entry count only through resizePalette, which keeps paletteBytes_ in step.
Palette* ObjectTable::madePalette(std::uint32_t handle) {
    const auto it = objects_.find(handle);
    return it != objects_.end() && !(handle & kStockObject) ? std::get_if<Palette>(&it->second) : nullptr;
}

bool ObjectTable::resizePalette(std::uint32_t handle, std::size_t count, PlayLimits& limits) {
    Palette* palette = madePalette(handle);
    if (!palette) return false;
    // The palette's own old size is left out, so growing from 256 to 512 entries is tested as 2048
    // bytes beside the others, not 3072.
    const std::uint64_t others = paletteBytes_ - paletteBytes(palette->size());
    if (paletteBytes(count) > kMaxPaletteBytes - others) return limits.passed(kPaletteBytesLimit);
    palette->resize(count, 0);
    paletteBytes_ = others + paletteBytes(count);
    return true;
}

bool ObjectTable::selectPalette(std::uint32_t handle) {
    const GdiObject* object = find(handle);
    if (!object || !std::holds_alternative<Palette>(*object)) return false;
    selectedPalette_ = handle;
    return true;
}

const Palette& ObjectTable::selectedPalette() const {
    const GdiObject* object = find(selectedPalette_);
    const Palette* palette = object ? std::get_if<Palette>(object) : nullptr;
    // A handle since deleted, or reused for a pen, lands here.
    return palette ? *palette : std::get<Palette>(*stockObjects()[kDefaultPalette]);
}

std::uint32_t ObjectTable::resolve(std::uint32_t colorref) const {
    // A top byte of 1 marks a palette index: 0x01000003 gives entry 3, while 0x020000FF is plain
    // 0x0000FF.
    if ((colorref >> 24) != 1) return colorref & 0xFFFFFF;
    const Palette& palette = selectedPalette();
    const std::uint32_t index = colorref & 0xFFFF;
    // The first entry must exist: the palette records refuse a count of zero both when making and
    // resizing.
    return index < palette.size() ? palette[index] : palette.front();
}

void ObjectTable::save() { savedPalettes_.push_back(selectedPalette_); }

void ObjectTable::restore(int which) {
    // The drawing context's own arithmetic: a negative `which` counts back
    // from the last state saved, a positive one names a level.
    const long depth = static_cast<long>(savedPalettes_.size());
    // With three states saved, -1 gives index 2 and 2 gives index 1.
    const long index = which < 0 ? depth + which : which - 1;
    if (which == 0 || index < 0 || index >= depth) return;
    selectedPalette_ = savedPalettes_[std::size_t(index)];
    // The restored state and all saved after it are dropped, so restoring level 2 of three leaves
    // one.
    savedPalettes_.resize(std::size_t(index));
}

}  // namespace emf
