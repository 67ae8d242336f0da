#include "emf/palette_records.h"

#include "hostgdi/front/bitmap.h"

namespace emf {
namespace {

enum : std::uint32_t {
    SELECTPALETTE = 48, CREATEPALETTE = 49, SETPALETTEENTRIES = 50, RESIZEPALETTE = 51, REALIZEPALETTE = 52,
};
// The stock DEFAULT_PALETTE's handle in a picture.
constexpr std::uint32_t kDefaultPalette = 0x80000000 | 15;
// A LOGPALETTE counts its entries in 16 bits.
constexpr std::uint32_t kMaxEntries = 0xFFFF;

// `count` PALETTEENTRY (red, green, blue, flags) at `at`, or nothing when
// they do not fit in the record.
bool readEntries(const RecordReader& r, std::size_t at, std::uint32_t count, std::vector<std::uint32_t>& out) {
    if (count > r.size() / 4 || !r.has(at, std::size_t(count) * 4)) return false;
    out.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        std::uint32_t entry;
        r.u32(at + 4 * k, entry);
        out[k] = entry & 0xFFFFFF;
    }
    return true;
}

}  // namespace

PaletteRecords::PaletteRecords() : selected_(kDefaultPalette) {
    const auto& stock = hostgdi::defaultPalette();
    palettes_[kDefaultPalette].assign(stock.begin(), stock.end());
}

bool PaletteRecords::handles(std::uint32_t type) { return type >= SELECTPALETTE && type <= REALIZEPALETTE; }

bool PaletteRecords::play(std::uint32_t type, const RecordReader& r) {
    std::uint32_t handle;
    if (type == REALIZEPALETTE) return true;  // a printer has no hardware palette to map to
    if (!r.u32(8, handle)) return false;
    switch (type) {
        case SELECTPALETTE:
            if (!palettes_.count(handle)) return false;
            selected_ = handle;
            return true;
        case CREATEPALETTE: {
            // The LOGPALETTE's version (0x300) is not checked: some producers write 0.
            std::int16_t count;
            std::vector<std::uint32_t> entries;
            if (!r.i16(14, count) || count == 0 || handle == kDefaultPalette ||
                !readEntries(r, 16, std::uint16_t(count), entries))
                return false;
            palettes_[handle] = std::move(entries);
            return true;
        }
        case SETPALETTEENTRIES: {
            std::uint32_t start, count;
            std::vector<std::uint32_t> entries;
            if (!r.u32(12, start) || !r.u32(16, count) || !readEntries(r, 20, count, entries)) return false;
            auto it = palettes_.find(handle);
            if (it == palettes_.end() || handle == kDefaultPalette) return false;
            // Entries past the palette's end are left out, as GDI leaves them.
            for (std::size_t k = 0; k < entries.size() && start + k < it->second.size(); ++k)
                it->second[start + k] = entries[k];
            return true;
        }
        case RESIZEPALETTE: {
            std::uint32_t count;
            auto it = palettes_.find(handle);
            if (!r.u32(12, count) || count == 0 || count > kMaxEntries || it == palettes_.end() ||
                handle == kDefaultPalette)
                return false;
            it->second.resize(count, 0);  // new entries are black
            return true;
        }
        default:
            return false;
    }
}

void PaletteRecords::erase(std::uint32_t handle) {
    if (handle != kDefaultPalette) palettes_.erase(handle);
}

const std::vector<std::uint32_t>& PaletteRecords::selected() const {
    const auto it = palettes_.find(selected_);
    return it != palettes_.end() ? it->second : palettes_.at(kDefaultPalette);
}

std::uint32_t PaletteRecords::resolve(std::uint32_t colorref) const {
    if ((colorref >> 24) != 1) return colorref & 0xFFFFFF;
    const std::vector<std::uint32_t>& palette = selected();
    const std::uint32_t index = colorref & 0xFFFF;
    return index < palette.size() ? palette[index] : palette.front();
}

}  // namespace emf
