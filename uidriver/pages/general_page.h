// The General Settings page without its window: what its controls show for a
// record, which of them are enabled, the paper preview's geometry, and the
// Apply step that writes the controls back.
#pragma once

#include "common/driver_devmode.h"
#include "common/paper_table.h"
#include "uidriver/pages/page_result.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace korvipdu::pages {

// The rows of the paper list, in table order (every row with a non-zero id).
const std::vector<const velmocommon::PaperSize*>& paperListRows();

// The resolution list's items and the quality each stands for.
constexpr int kResolutionCount = 5;
extern const std::int16_t kResolutionDpi[kResolutionCount];
// The list index shown for a record's print quality (dmFields considered).
int resolutionIndex(const DEVMODEW& dm);
// The quality stored for a list index; 1200 for anything unknown.
std::int16_t qualityForIndex(int index);

struct GeneralControls {
    int paperIndex = -1;  // into paperListRows(); -1 when nothing is selected
    bool paperSize = false;   // "Paper Size:" checked
    bool customSize = false;  // "Custom Size:" checked
    WString width, length, margin;
    bool landscape = false;
    int resolution = 3;
    WString scale;
    bool openAfterCreate = false;
};

GeneralControls generalInit(const velmocommon::DriverDevmode& dm);

// The list is enabled with "Paper Size:", the three size edits with "Custom Size:".
struct GeneralEnabling {
    bool paperList;
    bool sizeEdits;
};
GeneralEnabling generalEnabling(const GeneralControls& c);

// The scale edit's text when it loses the focus: 1 to 100.
WString clampedScaleText(WStringView text);

// Writes the controls into `dm`. A user-defined size of zero or a margin of
// half the page or more is refused, and so is a standard size with no row
// chosen; with neither radio checked (a stored paper the list does not know)
// the stored paper is kept.
PageResult generalApply(const GeneralControls& c, velmocommon::DriverDevmode& dm);

// ---- Preview ---------------------------------------------------------------

struct PreviewRect {
    int left, top, right, bottom;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// The paper the preview shows, in tenths of a millimetre, as oriented.
struct PreviewPaper {
    std::int32_t width = 0, length = 0, margin = 0;
};
PreviewPaper previewPaper(const GeneralControls& c);

struct PreviewLayout {
    PreviewRect page;       // the sheet, centred in the frame
    PreviewRect printable;  // inset by the margin
};
// Where the sheet goes in `frame`; nothing when the paper or the frame has no
// size (nothing is drawn then but the empty frame).
std::optional<PreviewLayout> previewLayout(const PreviewPaper& paper, const PreviewRect& frame);

}  // namespace korvipdu::pages
