// The Font Embedding page's dialog procedure: fills the three font views and
// moves values between them and pages/font_page.h.
#include "uidriver/pages/font_page.h"
#include "uidriver/pages/page_text.h"
#include "uidriver/res/resource_ids.h"
#include "uidriver/win32/module.h"
#include "uidriver/win32/page_controls.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

using velmocommon::DriverDevmode;
using velmocommon::DriverSettings;

namespace korvipdu {

namespace {

using pages::FontItem;

// In pixels; the image list and the icons loaded into it must agree on it.
constexpr int kIconSize = 12;
// The longest name read back from a view, terminator not counted.
constexpr int kMaxName = 259;

// Embedding rights in the font's OS/2 table: "restricted licence" in the low bits.
bool restrictedEmbedding(HDC dc, const LOGFONTW& face) {
    HFONT font = CreateFontIndirectW(&face);
    // A font that cannot be created, or that has no outline metrics, counts as unrestricted.
    if (!font) return false;
    HGDIOBJ previous = SelectObject(dc, font);
    bool restricted = false;
    // The call without a buffer only tells the size. It covers the strings stored behind the
    // structure, so the buffer is made in bytes and not as a single OUTLINETEXTMETRICW.
    const UINT size = GetOutlineTextMetricsW(dc, 0, nullptr);
    if (size >= sizeof(OUTLINETEXTMETRICW)) {
        std::vector<BYTE> buffer(size);
        auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
        // The low four bits must be exactly 2: 0x0102 masks to 2 and is restricted, 0x0008 masks
        // to 8 and is not.
        if (GetOutlineTextMetricsW(dc, size, metrics)) restricted = (metrics->otmfsType & 0x000F) == 0x0002;
    }
    // A font has to be out of the device context before it can be deleted.
    SelectObject(dc, previous);
    DeleteObject(font);
    return restricted;
}

// What addFont needs, handed through the enumeration's LPARAM: the device context for testing
// fonts and the list it fills.
struct Enumeration {
    HDC dc;
    std::vector<FontItem> fonts;
};

// Keeps the first entry of each name. The name is looked up before the embedding test, so a
// repeated name costs no second font creation. It returns 1 even for a skipped font, because 0
// would end the enumeration.
int CALLBACK addFont(const LOGFONTW* face, const TEXTMETRICW*, DWORD, LPARAM param) {
    auto& e = *reinterpret_cast<Enumeration*>(param);
    const WString name = face->lfFaceName;
    if (!pages::listsInstalledFont(name, face->lfCharSet)) return 1;
    if (std::none_of(e.fonts.begin(), e.fonts.end(), [&](const FontItem& f) { return f.name == name; }))
        e.fonts.push_back({name, restrictedEmbedding(e.dc, *face)});
    return 1;
}

std::vector<FontItem> installedFonts(HWND page) {
    Enumeration e{GetDC(page), {}};
    // The callbacks all run before EnumFontsW returns, so `e` can live on the stack and its device
    // context is released only afterwards.
    EnumFontsW(e.dc, nullptr, addFont, reinterpret_cast<LPARAM>(&e));
    ReleaseDC(page, e.dc);
    return e.fonts;
}

// The views themselves hold the page's lists: a row's text is the font name and its image index is
// the restricted flag. showFonts writes the same form, so the two must change together.
std::vector<FontItem> viewItems(HWND page, int id) {
    HWND view = GetDlgItem(page, id);
    std::vector<FontItem> items;
    const int count = static_cast<int>(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t name[kMaxName + 1] = {};
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = i;
        item.pszText = name;
        item.cchTextMax = kMaxName + 1;
        SendMessageW(view, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        items.push_back({name, item.iImage == 1});
    }
    return items;
}

// Replaces all rows, which also loses the view's selection.
void showFonts(HWND page, int id, const std::vector<FontItem>& items) {
    HWND view = GetDlgItem(page, id);
    SendMessageW(view, LVM_DELETEALLITEMS, 0, 0);
    for (const FontItem& font : items) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        // Inserting at the current count asks for the place after the last row, so the rows follow
        // the order of `items`.
        item.iItem = static_cast<int>(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
        item.pszText = const_cast<wchar_t*>(font.name.c_str());
        item.iImage = font.restricted ? 1 : 0;
        SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
}

// The search starts at -1, that is, before the first row; the result is -1 when nothing is
// selected.
int selectedIndex(HWND page, int id) {
    return static_cast<int>(SendDlgItemMessageW(page, id, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// The installed list is left out, since it is only the source that fonts are picked from.
pages::FontControls readControls(HWND page) {
    pages::FontControls c;
    c.embedAll = isChecked(page, IDC_FONT_EMBED_ALL);
    c.subset = isChecked(page, IDC_FONT_SUBSET);
    c.subsetThreshold = itemText(page, IDC_FONT_SUBSET_THRESHOLD);
    c.embed = viewItems(page, IDC_FONT_EMBED);
    c.noEmbed = viewItems(page, IDC_FONT_NO_EMBED);
    return c;
}

void setUpView(HWND page, int id, HIMAGELIST icons) {
    HWND view = GetDlgItem(page, id);
    // One image list for three views: none of them may destroy it.
    SetWindowLongPtrW(view, GWL_STYLE, GetWindowLongPtrW(view, GWL_STYLE) | LVS_SHAREIMAGELISTS);
    SendMessageW(view, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(icons));
    RECT client{};
    GetClientRect(view, &client);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = client.right - client.left;
    SendMessageW(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
}

// The order of the two ids fixes the image indexes: 0 embeddable, 1 restricted, as showFonts and
// viewItems use them.
HIMAGELIST makeIcons() {
    HIMAGELIST icons = ImageList_Create(kIconSize, kIconSize, ILC_COLOR32 | ILC_MASK, 2, 0);
    for (int id : {IDI_FONT_EMBEDDABLE, IDI_FONT_RESTRICTED}) {
        auto icon = static_cast<HICON>(
            LoadImageW(driverModule(), MAKEINTRESOURCEW(id), IMAGE_ICON, kIconSize, kIconSize, LR_DEFAULTCOLOR));
        ImageList_AddIcon(icons, icon);
        // The image list keeps its own copy of the picture, so the icon is no longer needed.
        DestroyIcon(icon);
    }
    return icons;
}

void init(HWND page, const DriverSettings& s) {
    SendDlgItemMessageW(page, IDC_FONT_SUBSET_THRESHOLD, EM_LIMITTEXT, 3, 0);
    HIMAGELIST icons = makeIcons();
    // The page owns the image list; the property holds it until WM_DESTROY.
    SetPropW(page, L"VelmoFontIcons", icons);
    for (int id : {IDC_FONT_INSTALLED, IDC_FONT_EMBED, IDC_FONT_NO_EMBED}) setUpView(page, id, icons);
    const std::vector<FontItem> installed = installedFonts(page);
    showFonts(page, IDC_FONT_INSTALLED, installed);
    const pages::FontControls c = pages::fontInit(s, installed);
    setChecked(page, IDC_FONT_EMBED_ALL, c.embedAll);
    setChecked(page, IDC_FONT_SUBSET, c.subset);
    setItemText(page, IDC_FONT_SUBSET_THRESHOLD, c.subsetThreshold);
    showFonts(page, IDC_FONT_NO_EMBED, c.noEmbed);
    showFonts(page, IDC_FONT_EMBED, c.embed);
    enableItems(page, {IDC_FONT_SUBSET_THRESHOLD}, pages::subsetThresholdEnabled(c));
}

// An up-down step: negative moves the chosen installed font in, else the
// selected item of the list goes.
void move(HWND page, int upDown, int delta) {
    // Works on a copy read from the views and writes both lists back at the end. A font may have
    // to leave one list when it enters the other, which is why both are shown again.
    pages::FontControls c = readControls(page);
    const bool intoEmbed = upDown == IDC_FONT_EMBED_MOVE;
    bool changed;
    if (delta < 0) {
        const std::vector<FontItem> installed = viewItems(page, IDC_FONT_INSTALLED);
        const int chosen = selectedIndex(page, IDC_FONT_INSTALLED);
        if (chosen < 0 || chosen >= static_cast<int>(installed.size())) return;
        changed = intoEmbed ? pages::moveIntoEmbed(c, installed[chosen]) : pages::moveIntoNoEmbed(c, installed[chosen]);
    } else {
        const int id = intoEmbed ? IDC_FONT_EMBED : IDC_FONT_NO_EMBED;
        // The index is -1 when nothing is selected, so removeAt has to accept that value.
        changed = pages::removeAt(intoEmbed ? c.embed : c.noEmbed, selectedIndex(page, id));
    }
    // Refilling would drop the user's selection, so unchanged views are left alone.
    if (!changed) return;
    showFonts(page, IDC_FONT_EMBED, c.embed);
    showFonts(page, IDC_FONT_NO_EMBED, c.noEmbed);
}

}  // namespace

pages::PageResult applyFontPage(HWND page, DriverDevmode& record) {
    return pages::fontApply(readControls(page), record.settings);
}

INT_PTR CALLBACK fontPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        if (SheetContext* context = attachPage(page, lParam, kFontPage)) init(page, context->record.settings);
        return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Only the sign of iDelta matters to move. The FALSE below lets the up-down control go on
        // with its own step.
        if (header->code == UDN_DELTAPOS &&
            (header->idFrom == IDC_FONT_EMBED_MOVE || header->idFrom == IDC_FONT_NO_EMBED_MOVE))
            move(page, static_cast<int>(header->idFrom), reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
        return FALSE;
    }
    case WM_COMMAND:
        if (commandId(wParam) == IDC_FONT_SUBSET && commandCode(wParam) == BN_CLICKED)
            enableItems(page, {IDC_FONT_SUBSET_THRESHOLD}, isChecked(page, IDC_FONT_SUBSET));
        else if (commandId(wParam) == IDC_FONT_SUBSET_THRESHOLD && commandCode(wParam) == EN_KILLFOCUS)
            setItemText(page, IDC_FONT_SUBSET_THRESHOLD,
                        pages::clampedThresholdText(itemText(page, IDC_FONT_SUBSET_THRESHOLD)));
        return TRUE;
    case WM_DESTROY:
        // RemovePropW detaches the list as it returns it, so it is destroyed once; it returns null
        // when init never ran.
        if (auto icons = static_cast<HIMAGELIST>(RemovePropW(page, L"VelmoFontIcons"))) ImageList_Destroy(icons);
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace korvipdu
