/*
 * Translates between the public DEVMODE fields with the driver's own settings and the texts and
 * indexes of the General page, and computes the paper preview. generalInit fills the controls,
 * generalApply validates them and writes them back, and previewPaper feeds previewLayout straight
 * from the controls, before anything is applied. Paper indexes count rows of paperListRows, not
 * paper ids, so the functions here must share that one list. Sizes are in tenths of a millimetre
 * once read from text.
 */
#include "uidriver/pages/general_page.h"

#include "common/paper_table.h"
#include "uidriver/pages/page_text.h"
#include "uidriver/res/resource_ids.h"

#include <algorithm>
#include <cmath>

using velmocommon::PaperTable;

using velmocommon::DriverDevmode;
using velmocommon::PaperSize;

namespace korvipdu::pages {

namespace {
constexpr std::int16_t kUserDefinedPaper = 256;
constexpr int kA4Row = 2;  // "A4" in the paper list
// 6.3 mm, used by the preview for listed papers; the stored margin is not consulted there.
constexpr std::int32_t kStandardMargin = 63;
// The sheet takes three fifths of the frame's tighter side.
constexpr double kPreviewShrink = 1.6666666666666667;
}  // namespace

// Must stay in ascending order, because resolutionIndex takes the first entry that is not below
// the quality.
const std::int16_t kResolutionDpi[kResolutionCount] = {150, 300, 600, 1200, 2400};

const std::vector<const PaperSize*>& paperListRows() {
    // Built once, on the first call, with pointers into PaperTable. The table ends at a row with
    // an empty name; rows with id 0 are skipped, so a list index can differ from the table index.
    static const std::vector<const PaperSize*> rows = [] {
        std::vector<const PaperSize*> r;
        for (const PaperSize* p = PaperTable; p->name[0] != '\0'; ++p)
            if (p->id != 0) r.push_back(p);
        return r;
    }();
    return rows;
}

// Positive values are dots per inch and round up to the next entry: 400 gives index 2 (600). The
// loop leaves out the last entry, which takes whatever exceeds 1200, so 5000 gives 4. The negative
// Windows codes -1 to -3 map to 0 to 2; 0, other negatives and an unset field give 3.
int resolutionIndex(const DEVMODEW& dm) {
    if (!(dm.dmFields & DM_PRINTQUALITY)) return 3;
    const int q = dm.dmPrintQuality;
    if (q > 0) {
        for (int i = 0; i < kResolutionCount - 1; ++i)
            if (q <= kResolutionDpi[i]) return i;
        return kResolutionCount - 1;
    }
    if (q >= -3 && q <= -1) return -q - 1;
    return 3;
}

std::int16_t qualityForIndex(int index) {
    if (index < 0 || index >= kResolutionCount) return 1200;
    return kResolutionDpi[index];
}

GeneralControls generalInit(const DriverDevmode& record) {
    const DEVMODEW& dm = record.dm;
    GeneralControls c;
    const auto& rows = paperListRows();
    // Three cases follow. A listed paper checks the paper size radio; an unset, zero or
    // user-defined paper checks the custom one; an id the list lacks checks neither, which tells
    // generalApply to keep the stored paper.
    if ((dm.dmFields & DM_PAPERSIZE) && dm.dmPaperSize != 0 && dm.dmPaperSize != kUserDefinedPaper) {
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const PaperSize* p) { return p->id == dm.dmPaperSize; });
        if (row != rows.end()) {
            c.paperIndex = static_cast<int>(row - rows.begin());
            c.paperSize = true;
            c.width = tenthsText((*row)->width);
            c.length = tenthsText((*row)->length);
            c.margin = tenthsText(record.settings.pageMargin);
        }
    } else {
        c.customSize = true;
        c.margin = tenthsText(record.settings.pageMargin);
        // Missing dimensions fall back to A4, 210 by 297 mm, each on its own.
        c.width = dm.dmPaperWidth > 0 ? tenthsText(dm.dmPaperWidth) : widen("210");
        c.length = dm.dmPaperLength > 0 ? tenthsText(dm.dmPaperLength) : widen("297");
        // Gives the disabled list a valid row, so switching to a standard size does not start
        // without a selection.
        c.paperIndex = kA4Row;
    }
    c.landscape = (dm.dmFields & DM_ORIENTATION) && dm.dmOrientation == DMORIENT_LANDSCAPE;
    c.resolution = resolutionIndex(dm);
    c.scale = (dm.dmFields & DM_SCALE) ? decimalText(dm.dmScale) : widen("100");
    c.openAfterCreate = record.settings.openAfterCreate != 0;
    return c;
}

GeneralEnabling generalEnabling(const GeneralControls& c) { return {!c.customSize, c.customSize}; }

WString clampedScaleText(WStringView text) { return decimalText(clampedNumber(text, 1, 100)); }

// Writes into the record directly, without a copy. This works because the refusals in both
// branches come before the first assignment; a new check must keep to that order.
PageResult generalApply(const GeneralControls& c, DriverDevmode& record) {
    DEVMODEW& dm = record.dm;
    const auto& rows = paperListRows();
    if (c.paperSize) {
        if (c.paperIndex < 0 || c.paperIndex >= static_cast<int>(rows.size()))
            return PageResult::refused(IDS_REFUSE_NO_PAPER);
        dm.dmFields |= DM_PAPERSIZE;
        // Explicit length and width flags would override the paper id, so those of an earlier
        // custom size must be cleared.
        dm.dmFields &= ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
        dm.dmPaperSize = rows[c.paperIndex]->id;
    } else if (c.customSize) {
        const std::int32_t width = tenthsFromText(c.width), length = tenthsFromText(c.length);
        const std::int32_t margin = tenthsFromText(c.margin);
        // The public fields are 16-bit.
        if (width <= 0 || length <= 0 || width > 0x7FFF || length > 0x7FFF)
            return PageResult::refused(IDS_REFUSE_PAPER_SIZE);
        // The margin is taken from both sides: on a sheet 2100 wide and 2970 long, 1050 is refused
        // and 1049 passes. Doubling in 64 bits keeps a huge margin from overflowing.
        if (2 * static_cast<std::int64_t>(margin) >= std::min(width, length))
            return PageResult::refused(IDS_REFUSE_MARGIN);
        dm.dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
        dm.dmPaperSize = kUserDefinedPaper;
        dm.dmPaperWidth = static_cast<short>(width);
        dm.dmPaperLength = static_cast<short>(length);
        record.settings.pageMargin = margin;
    }
    // From here on the steps also run when neither radio is checked, so the other settings are
    // stored even if the paper is kept.
    dm.dmFields |= DM_ORIENTATION | DM_PRINTQUALITY | DM_SCALE;
    dm.dmOrientation = c.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    dm.dmPrintQuality = qualityForIndex(c.resolution);
    dm.dmScale = static_cast<short>(clampedNumber(c.scale, 1, 100));
    record.settings.openAfterCreate = c.openAfterCreate ? 1 : 0;
    return PageResult::applied();
}

PreviewPaper previewPaper(const GeneralControls& c) {
    PreviewPaper p;
    if (c.customSize) {
        p.width = tenthsFromText(c.width);
        p.length = tenthsFromText(c.length);
        p.margin = tenthsFromText(c.margin);
    } else {
        const auto& rows = paperListRows();
        // Without a valid row the size stays 0, and previewLayout then returns nothing.
        if (c.paperIndex >= 0 && c.paperIndex < static_cast<int>(rows.size())) {
            p.width = rows[c.paperIndex]->width;
            p.length = rows[c.paperIndex]->length;
        }
        p.margin = kStandardMargin;
    }
    if (c.landscape) std::swap(p.width, p.length);
    return p;
}

std::optional<PreviewLayout> previewLayout(const PreviewPaper& paper, const PreviewRect& frame) {
    if (paper.width <= 0 || paper.length <= 0 || frame.width() <= 0 || frame.height() <= 0) return std::nullopt;
    // The scale is in paper units per frame unit. The larger ratio wins so that the sheet fits
    // both ways. For 2100 by 2970 in a frame of 101 by 101, s is about 49.01, which gives a sheet
    // of 42 by 60 at left 29 and top 20, and a margin of 63 insets it by 1.
    const double s = kPreviewShrink * std::max(static_cast<double>(paper.width) / frame.width(),
                                               static_cast<double>(paper.length) / frame.height());
    const int w = static_cast<int>(paper.width / s), h = static_cast<int>(paper.length / s);
    PreviewLayout out;
    out.page.left = frame.left + (frame.width() - w) / 2;
    out.page.top = frame.top + (frame.height() - h) / 2;
    out.page.right = out.page.left + w;
    out.page.bottom = out.page.top + h;
    // A margin of half the sheet or more leaves no printable area: a line in the middle.
    const int inset = std::min(static_cast<int>(std::max(0, paper.margin) / s), std::min(w, h) / 2);
    out.printable = {out.page.left + inset, out.page.top + inset, out.page.right - inset, out.page.bottom - inset};
    return out;
}

}  // namespace korvipdu::pages
