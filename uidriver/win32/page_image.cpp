// The Image Compression page's dialog procedure: moves values between the
// controls and pages/image_page.h.
#include "uidriver/pages/image_page.h"
#include "uidriver/pages/page_text.h"
#include "uidriver/res/resource_ids.h"
#include "uidriver/win32/page_controls.h"

#include <commctrl.h>

using velmocommon::DriverDevmode;
using velmocommon::DriverSettings;

namespace korvipdu {

namespace {

using pages::ImageColumn;

// The controls of one column.
struct ColumnIds {
    // The six ids from aboveLabel to targetUnit form one group, which applyRules enables or
    // disables together.
    int compression, downsample, aboveLabel, threshold, thresholdUnit, targetLabel, target, targetUnit;
    int qualityLabel, quality;  // 0 for black and white
};

// The row order must match ImageColumn and ImageControls::columns, because one index is used for
// all three. The zeros in the last row make every step on the quality slider pass over that
// column.
constexpr ColumnIds kColumns[pages::kImageColumnCount] = {
    {IDC_IMG_COLOR_COMPRESSION, IDC_IMG_COLOR_DOWNSAMPLE, IDC_IMG_COLOR_ABOVE_LABEL, IDC_IMG_COLOR_THRESHOLD,
     IDC_IMG_COLOR_THRESHOLD_UNIT, IDC_IMG_COLOR_TARGET_LABEL, IDC_IMG_COLOR_TARGET, IDC_IMG_COLOR_TARGET_UNIT,
     IDC_IMG_COLOR_QUALITY_LABEL, IDC_IMG_COLOR_QUALITY},
    {IDC_IMG_GRAY_COMPRESSION, IDC_IMG_GRAY_DOWNSAMPLE, IDC_IMG_GRAY_ABOVE_LABEL, IDC_IMG_GRAY_THRESHOLD,
     IDC_IMG_GRAY_THRESHOLD_UNIT, IDC_IMG_GRAY_TARGET_LABEL, IDC_IMG_GRAY_TARGET, IDC_IMG_GRAY_TARGET_UNIT,
     IDC_IMG_GRAY_QUALITY_LABEL, IDC_IMG_GRAY_QUALITY},
    {IDC_IMG_MONO_COMPRESSION, IDC_IMG_MONO_DOWNSAMPLE, IDC_IMG_MONO_ABOVE_LABEL, IDC_IMG_MONO_THRESHOLD,
     IDC_IMG_MONO_THRESHOLD_UNIT, IDC_IMG_MONO_TARGET_LABEL, IDC_IMG_MONO_TARGET, IDC_IMG_MONO_TARGET_UNIT, 0, 0},
};

// The two lists give their row values and the edits their raw text. For black and white, quality
// keeps whatever ImageColumnControls starts with, as there is no slider to read.
pages::ImageControls readControls(HWND page) {
    pages::ImageControls c;
    for (int i = 0; i < pages::kImageColumnCount; ++i) {
        const ColumnIds& ids = kColumns[i];
        pages::ImageColumnControls& col = c.columns[i];
        col.compression = selectedListValue(page, ids.compression);
        col.downsample = selectedListValue(page, ids.downsample);
        col.threshold = itemText(page, ids.threshold);
        col.target = itemText(page, ids.target);
        if (ids.quality) col.quality = static_cast<int>(SendDlgItemMessageW(page, ids.quality, TBM_GETPOS, 0, 0));
    }
    c.ultraCompression = isChecked(page, IDC_IMG_ULTRA_COMPRESSION);
    return c;
}

// Two separate rules for one column: the compression decides whether the quality slider is
// visible, and the downsampling method decides whether the resolution controls are enabled. Both
// are read from the lists, so these need their selection first.
void applyRules(HWND page, int column) {
    const ColumnIds& ids = kColumns[column];
    if (ids.quality)
        showItems(page, {ids.quality, ids.qualityLabel},
                  pages::qualityShown(static_cast<ImageColumn>(column), selectedListValue(page, ids.compression)));
    enableItems(page, {ids.aboveLabel, ids.threshold, ids.thresholdUnit, ids.targetLabel, ids.target, ids.targetUnit},
                pages::resolutionsEnabled(selectedListValue(page, ids.downsample)));
}

void init(HWND page, const DriverSettings& s) {
    const pages::ImageControls c = pages::imageInit(s);
    for (int i = 0; i < pages::kImageColumnCount; ++i) {
        const ColumnIds& ids = kColumns[i];
        const pages::ImageColumnControls& col = c.columns[i];
        // Off takes value 0, so the names added next count from 1. The numbers differ by column: 2
        // is JPEG for color and gray but CCITT Group 4 for black and white.
        addListStrings(page, ids.compression, {IDS_OFF});
        if (static_cast<ImageColumn>(i) == ImageColumn::Mono) {
            int value = 1;
            for (const wchar_t* name : {L"CCITT Group 3", L"CCITT Group 4", L"Run Length", L"ZIP"})
                addListItem(page, ids.compression, name, value++);
        } else {
            int value = 1;
            for (const wchar_t* name : {L"ZIP", L"JPEG", L"JPEG2000 (PDF 1.5)"})
                addListItem(page, ids.compression, name, value++);
        }
        // Values by position: 0 off, 1 average, 2 subsample, 3 bicubic.
        addListStrings(page, ids.downsample,
                       {IDS_OFF, IDS_DOWNSAMPLE_AVERAGE, IDS_DOWNSAMPLE_SUBSAMPLE, IDS_DOWNSAMPLE_BICUBIC});
        selectListValue(page, ids.compression, col.compression);
        selectListValue(page, ids.downsample, col.downsample);
        // Four characters allow typed resolutions up to 9999; anything narrower is left to the
        // page rules in imageApply.
        for (int edit : {ids.threshold, ids.target}) SendDlgItemMessageW(page, edit, EM_LIMITTEXT, 4, 0);
        setItemText(page, ids.threshold, col.threshold);
        setItemText(page, ids.target, col.target);
        if (ids.quality) {
            // The range goes in before the position, because a trackbar holds its position within
            // the current range. MAKELPARAM takes the minimum first, then the maximum.
            SendDlgItemMessageW(page, ids.quality, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
            SendDlgItemMessageW(page, ids.quality, TBM_SETTICFREQ, 10, 0);
            SendDlgItemMessageW(page, ids.quality, TBM_SETPOS, TRUE, col.quality);
        }
        // Comes after the column's selections, which it reads back to set the first visible and
        // enabled state.
        applyRules(page, i);
    }
    setChecked(page, IDC_IMG_ULTRA_COMPRESSION, c.ultraCompression);
}

}  // namespace

// Hidden and disabled controls are read like the others, so imageApply receives their values too
// and decides what to do with them.
pages::PageResult applyImagePage(HWND page, DriverDevmode& record) {
    return pages::imageApply(readControls(page), record.settings);
}

INT_PTR CALLBACK imagePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        if (SheetContext* context = attachPage(page, lParam, kImagePage)) init(page, context->record.settings);
        return TRUE;
    case WM_COMMAND:
        // Finds the column that owns the changed list and refreshes that one only. Edits and
        // sliders affect no other control; their values are picked up by readControls at apply
        // time.
        if (commandCode(wParam) == CBN_SELCHANGE)
            for (int i = 0; i < pages::kImageColumnCount; ++i)
                if (commandId(wParam) == kColumns[i].compression || commandId(wParam) == kColumns[i].downsample)
                    applyRules(page, i);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace korvipdu
