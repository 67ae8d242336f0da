// Logical palettes: CREATEPALETTE, SELECTPALETTE, SETPALETTEENTRIES,
// RESIZEPALETTE and REALIZEPALETTE, kept in the object table, which resolves
// the colours that name palette entries (PALETTEINDEX, PALETTERGB,
// DIB_PAL_COLORS tables) through the selected one as GDI resolves them for a
// printer. Every count is checked against the record.
#include "emf/record_handlers.h"

namespace emf {
namespace {

// The stock DEFAULT_PALETTE's handle in a picture.
constexpr std::uint32_t kDefaultPalette = kStockObject | 15;
// A LOGPALETTE counts its entries in 16 bits.
constexpr std::uint32_t kMaxEntries = 0xFFFF;

// `count` PALETTEENTRY (red, green, blue, flags) at `at`, or nothing when
// they do not fit in the record.
bool readEntries(const RecordReader& r, std::size_t at, std::uint32_t count, Palette& out) {
    if (count > r.size() / 4 || !r.has(at, std::size_t(count) * 4)) return false;
    out.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        std::uint32_t entry;
        r.u32(at + 4 * k, entry);
        out[k] = entry & 0xFFFFFF;
    }
    return true;
}

bool createPalette(Playback& p, const RecordReader& r) {
    // The LOGPALETTE's version (0x300) is not checked: some producers write 0.
    std::uint32_t handle;
    std::int16_t count;
    Palette entries;
    if (!r.u32(8, handle) || !r.i16(14, count) || count == 0 || handle == kDefaultPalette ||
        !readEntries(r, 16, std::uint16_t(count), entries))
        return false;
    return p.objects.keep(handle, std::move(entries), p.limits);
}

bool setPaletteEntries(Playback& p, const RecordReader& r) {
    std::uint32_t handle, start, count;
    Palette entries;
    if (!r.u32(8, handle) || !r.u32(12, start) || !r.u32(16, count) || !readEntries(r, 20, count, entries))
        return false;
    Palette* palette = p.objects.madePalette(handle);
    if (!palette) return false;
    // Entries past the palette's end are left out, as GDI leaves them.
    for (std::size_t k = 0; k < entries.size() && start + k < palette->size(); ++k) (*palette)[start + k] = entries[k];
    return true;
}

bool resizePalette(Playback& p, const RecordReader& r) {
    std::uint32_t handle, count;
    return r.u32(8, handle) && r.u32(12, count) && count > 0 && count <= kMaxEntries &&
           p.objects.resizePalette(handle, count, p.limits);
}

constexpr RecordHandler kHandlers[] = {
    {EMR_CREATEPALETTE, createPalette},
    {EMR_SELECTPALETTE,
     [](Playback& p, const RecordReader& r) {
         std::uint32_t handle;
         return r.u32(8, handle) && p.objects.selectPalette(handle);
     }},
    {EMR_SETPALETTEENTRIES, setPaletteEntries},
    {EMR_RESIZEPALETTE, resizePalette},
    // A printer has no hardware palette to map to.
    {EMR_REALIZEPALETTE, [](Playback&, const RecordReader&) { return true; }},
};

}  // namespace

std::span<const RecordHandler> paletteRecords() { return kHandlers; }

}  // namespace emf
