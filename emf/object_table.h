// The objects a picture makes, by the handles its records give them: pens,
// brushes, fonts and logical palettes in one table, with GDI's stock objects
// behind the handles that carry kStockObject. Selecting and deleting are done
// here for every kind; so is the selected palette, which SaveDC and RestoreDC
// keep with the rest of the state, and the colours that name its entries.
#pragma once

#include "emf/play_limits.h"
#include "hostgdi/front/drawing_context.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

namespace emf {

// A logical palette's entries, red in the low byte.
using Palette = std::vector<std::uint32_t>;
using GdiObject = std::variant<hostgdi::Pen, hostgdi::Brush, LOGFONTW, Palette>;

class ObjectTable {
public:
    ObjectTable();

    // Keeps an object made by a record under `handle`, in place of whatever
    // the handle held. False (and `limits` names the limit; the handle holds
    // nothing then) past kMaxObjects objects, or for a pattern brush past
    // kMaxBrushBytes or a palette past kMaxPaletteBytes.
    bool keep(std::uint32_t handle, GdiObject object, PlayLimits& limits);
    void erase(std::uint32_t handle);

    // Selects the pen, brush or font of a handle (or a stock one) into `dc`;
    // false when the handle names none of them.
    bool select(std::uint32_t handle, hostgdi::DrawingContext& dc) const;
    // The brush of a handle (or a stock brush), or nothing.
    std::optional<hostgdi::Brush> brush(std::uint32_t handle) const;

    // A palette the picture made, to change its entries; null for any other handle.
    Palette* madePalette(std::uint32_t handle);
    // Gives a palette the picture made `count` entries (new ones black);
    // false for any other handle, or (`limits` naming it) past kMaxPaletteBytes.
    bool resizePalette(std::uint32_t handle, std::size_t count, PlayLimits& limits);
    // Selects the palette of a handle (DEFAULT_PALETTE included); false when it is none.
    bool selectPalette(std::uint32_t handle);
    // The selected palette's entries: the default palette until another is
    // selected, or when the selected one is deleted.
    const Palette& selectedPalette() const;
    // A COLORREF with PALETTEINDEX resolved through the selected palette (its
    // first entry past its end), PALETTERGB taken as the colour it names.
    std::uint32_t resolve(std::uint32_t colorref) const;

    // With SaveDC and RestoreDC (after the drawing context did the same):
    // the selected palette saved and restored. `which` as RestoreDC takes it.
    void save();
    void restore(int which);

private:
    const GdiObject* find(std::uint32_t handle) const;

    std::unordered_map<std::uint32_t, GdiObject> objects_;
    std::uint64_t brushBytes_ = 0;    // of the pattern brushes in objects_
    std::uint64_t paletteBytes_ = 0;  // of the palettes in objects_
    std::uint32_t selectedPalette_;
    std::vector<std::uint32_t> savedPalettes_;
};

}  // namespace emf
