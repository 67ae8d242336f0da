// The Color Space page's dialog procedure: the profile lists come from the
// engine's AddColorProfile, loaded from the driver directory for the moment
// of the call; without it the lists stay empty.
#include "uidriver/pages/color_page.h"
#include "uidriver/res/resource_ids.h"
#include "uidriver/win32/driver_library.h"
#include "uidriver/win32/page_controls.h"

#include <cstdint>
#include <string>
#include <vector>

using velmocommon::DriverDevmode;
using velmocommon::DriverSettings;

namespace korvipdu {

namespace {

// The engine's export: AddColorProfile(rgbCallback, cmykCallback, context).
using ProfileCallback = void(WINAPI*)(std::uint32_t context, const char* description);
using AddColorProfileFunction = std::int32_t(WINAPI*)(ProfileCallback rgb, ProfileCallback cmyk,
                                                      std::uint32_t context);

// Window handles keep 32 significant bits on every Windows.
std::uint32_t windowContext(HWND window) { return static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(window)); }
// Undoes windowContext by sign extension: in a 64-bit process 0xFFFF0010 becomes
// 0xFFFFFFFFFFFF0010, while 0x00050010 keeps its value.
HWND contextWindow(std::uint32_t context) {
    return reinterpret_cast<HWND>(static_cast<LONG_PTR>(static_cast<LONG>(context)));
}

// Called back by the engine with one profile at a time; a null description adds no row. The narrow
// form of the message is used because the description is a char string.
void addProfile(std::uint32_t context, int list, const char* description) {
    if (description) SendDlgItemMessageA(contextWindow(context), list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(description));
}
// The context names only the page, so the choice of callback is what tells the RGB list from the
// CMYK list.
void WINAPI addRgbProfile(std::uint32_t context, const char* description) {
    addProfile(context, IDC_COLOR_RGB_PROFILE, description);
}
void WINAPI addCmykProfile(std::uint32_t context, const char* description) {
    addProfile(context, IDC_COLOR_CMYK_PROFILE, description);
}

// Reads the rows back in list order, so a position in the result is also the combo box index. Both
// init and selectedText rely on that.
std::vector<std::string> listTexts(HWND page, int id) {
    std::vector<std::string> texts;
    const LRESULT count = SendDlgItemMessageA(page, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendDlgItemMessageA(page, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // The extra char is for the terminator that CB_GETLBTEXT writes: a 10-char name gets 11.
        std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
        SendDlgItemMessageA(page, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        // The length reported beforehand may be larger than the text, so the string is cut at its
        // terminator, which also drops the spare char.
        text.resize(std::char_traits<char>::length(text.c_str()));
        texts.push_back(text);
    }
    return texts;
}

// An empty result can mean an empty list or a list with nothing selected; `empty` lets colorApply
// tell the two apart.
std::string selectedText(HWND page, int id, bool& empty) {
    const std::vector<std::string> texts = listTexts(page, id);
    empty = texts.empty();
    const LRESULT at = SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0);
    return at >= 0 && at < static_cast<LRESULT>(texts.size()) ? texts[static_cast<std::size_t>(at)] : std::string();
}

// Depends on the color space alone, so it runs once that list has its selection and again whenever
// the selection changes.
void applyEnabling(HWND page) {
    const pages::ColorEnabling e = pages::colorEnabling(selectedListValue(page, IDC_COLOR_SPACE));
    enableItems(page, {IDC_COLOR_INTENT, IDC_COLOR_INTENT_LABEL}, e.intent);
    enableItems(page, {IDC_COLOR_RGB_PROFILE, IDC_COLOR_RGB_LABEL}, e.rgb);
    enableItems(page, {IDC_COLOR_CMYK_PROFILE, IDC_COLOR_CMYK_LABEL}, e.cmyk);
}

void init(HWND page, const DriverSettings& s) {
    const pages::ColorControls c = pages::colorInit(s);
    addListStrings(page, IDC_COLOR_SPACE, {IDS_COLOR_DEVICE_RGB, IDS_COLOR_SYSTEM_SRGB, IDS_COLOR_TO_SRGB, IDS_COLOR_TO_CMYK});
    addListStrings(page, IDC_COLOR_INTENT,
                   {IDS_INTENT_PERCEPTUAL, IDS_INTENT_SATURATION, IDS_INTENT_ABSOLUTE, IDS_INTENT_RELATIVE});
    selectListValue(page, IDC_COLOR_SPACE, c.colorSpace);
    selectListValue(page, IDC_COLOR_INTENT, c.intent);
    {
        DriverLibrary engine(DriverSetLibrary::Engine);
        if (auto addColorProfile = engine.find<AddColorProfileFunction>("AddColorProfile"))
            addColorProfile(addRgbProfile, addCmykProfile, windowContext(page));
    }
    for (const auto& [id, stored] : {std::pair{IDC_COLOR_RGB_PROFILE, c.rgbProfile}, std::pair{IDC_COLOR_CMYK_PROFILE, c.cmykProfile}})
        SendDlgItemMessageA(page, id, CB_SETCURSEL, static_cast<WPARAM>(pages::profileSelection(listTexts(page, id), stored)), 0);
    applyEnabling(page);
}

}  // namespace

// Passes the controls on with a flag for each empty profile list, so a list that could not be
// filled is not mistaken for a cleared choice.
pages::PageResult applyColorPage(HWND page, DriverDevmode& record) {
    pages::ColorControls c;
    c.colorSpace = selectedListValue(page, IDC_COLOR_SPACE);
    c.intent = selectedListValue(page, IDC_COLOR_INTENT);
    c.rgbProfile = selectedText(page, IDC_COLOR_RGB_PROFILE, c.rgbListEmpty);
    c.cmykProfile = selectedText(page, IDC_COLOR_CMYK_PROFILE, c.cmykListEmpty);
    return pages::colorApply(c, record.settings);
}

INT_PTR CALLBACK colorPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // Without a sheet context the page still opens, but its controls stay unfilled.
        if (SheetContext* context = attachPage(page, lParam, kColorPage)) init(page, context->record.settings);
        return TRUE;
    case WM_COMMAND:
        // The other lists need no handling here; their selections are read when applyColorPage
        // runs.
        if (commandId(wParam) == IDC_COLOR_SPACE && commandCode(wParam) == CBN_SELCHANGE) applyEnabling(page);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace korvipdu
