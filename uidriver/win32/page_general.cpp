// The General Settings page's dialog procedure: moves values between the
// controls and pages/general_page.h.
#include "uidriver/pages/general_page.h"
#include "uidriver/pages/page_text.h"
#include "uidriver/res/resource_ids.h"
#include "uidriver/win32/module.h"
#include "uidriver/win32/page_controls.h"
#include "uidriver/win32/page_preview.h"

using velmocommon::DriverDevmode;

namespace korvipdu {

namespace {

using pages::GeneralControls;

// Edits are taken as raw text, half-typed numbers included. Enabling, painting and applying all
// start from this snapshot, so they see the same values.
GeneralControls readControls(HWND page) {
    GeneralControls c;
    c.paperIndex = selectedListValue(page, IDC_GEN_PAPER_LIST);
    c.paperSize = isChecked(page, IDC_GEN_PAPER_SIZE);
    c.customSize = isChecked(page, IDC_GEN_CUSTOM_SIZE);
    c.width = itemText(page, IDC_GEN_WIDTH);
    c.length = itemText(page, IDC_GEN_LENGTH);
    c.margin = itemText(page, IDC_GEN_MARGIN);
    c.landscape = isChecked(page, IDC_GEN_LANDSCAPE);
    c.resolution = selectedListValue(page, IDC_GEN_RESOLUTION);
    c.scale = itemText(page, IDC_GEN_SCALE);
    c.openAfterCreate = isChecked(page, IDC_GEN_OPEN_AFTER_CREATE);
    return c;
}

// The decision comes from the controls as they stand, so the size buttons must already be set when
// this runs.
void applyEnabling(HWND page) {
    const pages::GeneralEnabling e = pages::generalEnabling(readControls(page));
    enableItems(page, {IDC_GEN_PAPER_LIST}, e.paperList);
    enableItems(page, {IDC_GEN_WIDTH, IDC_GEN_LENGTH, IDC_GEN_MARGIN}, e.sizeEdits);
}

void showOrientation(HWND page) {
    const bool landscape = isChecked(page, IDC_GEN_LANDSCAPE);
    // LoadIconW returns a shared icon, which must not be destroyed when the other one takes its
    // place.
    HICON icon = LoadIconW(driverModule(), MAKEINTRESOURCEW(landscape ? IDI_LANDSCAPE : IDI_PORTRAIT));
    SendDlgItemMessageW(page, IDC_GEN_ORIENTATION_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

// Marks only the preview's frame, without erasing its background. The drawing itself happens in
// WM_PAINT, which reads the controls again; when previewFrame gives no frame nothing is repainted.
void repaintPreview(HWND page) {
    RECT frame;
    if (previewFrame(page, frame)) InvalidateRect(page, &frame, FALSE);
}

void init(HWND page, const DriverDevmode& record) {
    // A row's value is its index in paperListRows(), the same number that paperIndex carries.
    for (std::size_t i = 0; i < pages::paperListRows().size(); ++i)
        addListItem(page, IDC_GEN_PAPER_LIST, pages::widen(pages::paperListRows()[i]->name), static_cast<int>(i));
    const GeneralControls c = pages::generalInit(record);
    selectListValue(page, IDC_GEN_PAPER_LIST, c.paperIndex);
    setChecked(page, IDC_GEN_PAPER_SIZE, c.paperSize);
    setChecked(page, IDC_GEN_CUSTOM_SIZE, c.customSize);
    setItemText(page, IDC_GEN_WIDTH, c.width);
    setItemText(page, IDC_GEN_LENGTH, c.length);
    setItemText(page, IDC_GEN_MARGIN, c.margin);
    // The limit holds for typing only, so it does not shorten the texts set just before.
    for (int id : {IDC_GEN_WIDTH, IDC_GEN_LENGTH, IDC_GEN_MARGIN}) SendDlgItemMessageW(page, id, EM_LIMITTEXT, 6, 0);
    applyEnabling(page);
    setChecked(page, IDC_GEN_LANDSCAPE, c.landscape);
    setChecked(page, IDC_GEN_PORTRAIT, !c.landscape);
    showOrientation(page);
    // Rows carry the index into kResolutionDpi and not the DPI figure: the first row has value 0
    // whatever its label says.
    for (int i = 0; i < pages::kResolutionCount; ++i)
        addListItem(page, IDC_GEN_RESOLUTION, pages::decimalText(pages::kResolutionDpi[i]) + L" DPI", i);
    selectListValue(page, IDC_GEN_RESOLUTION, c.resolution);
    SendDlgItemMessageW(page, IDC_GEN_SCALE, EM_LIMITTEXT, 3, 0);
    setItemText(page, IDC_GEN_SCALE, c.scale);
    setChecked(page, IDC_GEN_OPEN_AFTER_CREATE, c.openAfterCreate);
}

void command(HWND page, int id, int code) {
    switch (id) {
    case IDC_GEN_PAPER_SIZE:
    case IDC_GEN_CUSTOM_SIZE:
        // The size choice also decides which controls are usable, so this comes first; the case
        // then shares the repaint with the orientation buttons.
        applyEnabling(page);
        [[fallthrough]];
    case IDC_GEN_PORTRAIT:
    case IDC_GEN_LANDSCAPE:
        if (code == BN_CLICKED) {
            showOrientation(page);
            repaintPreview(page);
        }
        break;
    case IDC_GEN_PAPER_LIST:
        if (code == CBN_SELCHANGE) repaintPreview(page);
        break;
    case IDC_GEN_WIDTH:
    case IDC_GEN_LENGTH:
    case IDC_GEN_MARGIN:
        // Sent for every edit, so the preview follows the typing without waiting for the focus to
        // leave.
        if (code == EN_CHANGE) repaintPreview(page);
        break;
    case IDC_GEN_SCALE:
        // Corrected only when the focus leaves: on the way to 150 the box holds 1 and then 15, and
        // a correction at that point would get in the user's way.
        if (code == EN_KILLFOCUS) setItemText(page, IDC_GEN_SCALE, pages::clampedScaleText(itemText(page, id)));
        break;
    default:
        break;
    }
}

}  // namespace

// generalApply gets the whole record, where the color, font and image pages pass on its settings
// alone.
pages::PageResult applyGeneralPage(HWND page, DriverDevmode& record) {
    return pages::generalApply(readControls(page), record);
}

INT_PTR CALLBACK generalPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        if (SheetContext* context = attachPage(page, lParam, kGeneralPage)) init(page, context->record);
        return TRUE;
    case WM_COMMAND:
        command(page, commandId(wParam), commandCode(wParam));
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint also marks the area as painted; without it Windows would keep sending
        // WM_PAINT.
        HDC dc = BeginPaint(page, &paint);
        // The paper comes from the controls and not from the stored record, so the preview shows
        // choices that are not applied yet.
        paintPreview(page, dc, pages::previewPaper(readControls(page)));
        EndPaint(page, &paint);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

}  // namespace korvipdu
