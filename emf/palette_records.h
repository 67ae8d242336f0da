// The EMF player's logical palettes: CREATEPALETTE, SELECTPALETTE,
// SETPALETTEENTRIES, RESIZEPALETTE and REALIZEPALETTE, and the colours that
// name palette entries (PALETTEINDEX, PALETTERGB, DIB_PAL_COLORS tables),
// resolved through the selected palette as GDI resolves them for a printer.
// Every count is checked against the record.
#pragma once

#include "emf/emf_file.h"

#include <unordered_map>
#include <vector>

namespace emf {

class PaletteRecords {
public:
    PaletteRecords();

    static bool handles(std::uint32_t type);
    // Plays a record of a type `handles` names; false when it is malformed.
    bool play(std::uint32_t type, const RecordReader& r);
    void erase(std::uint32_t handle);

    // The selected palette's entries (red in the low byte): the default
    // palette until another is selected.
    const std::vector<std::uint32_t>& selected() const;
    // A COLORREF with PALETTEINDEX resolved through the selected palette (its
    // first entry past its end) and PALETTERGB taken as the colour it names.
    std::uint32_t resolve(std::uint32_t colorref) const;

private:
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> palettes_;
    std::uint32_t selected_;
};

}  // namespace emf
