// One open property sheet: the record its pages edit, the description handed
// to the property-sheet host, and the windows of the pages shown so far.
#pragma once

#include "common/driver_devmode.h"
#include "uidriver/pages/page_result.h"

#include <windows.h>

#include <cstdint>

namespace korvipdu {

// The settings pages, in tab order; About follows them.
enum SettingsPage { kGeneralPage, kImagePage, kFontPage, kColorPage, kSecurityPage, kOutputPage, kSettingsPageCount };

struct SheetDescription;

struct SheetContext {
    std::uint32_t reserved = 0;
    velmocommon::DriverDevmode record{};
    SheetDescription* description = nullptr;
    HWND pages[kSettingsPageCount] = {};  // zero until the page received WM_INITDIALOG
};

// Each settings page's Apply step: reads the page's controls into `record`;
// refused when the page holds a value that cannot be stored (the record is
// then unchanged).
pages::PageResult applyGeneralPage(HWND page, velmocommon::DriverDevmode& record);
pages::PageResult applyImagePage(HWND page, velmocommon::DriverDevmode& record);
pages::PageResult applyFontPage(HWND page, velmocommon::DriverDevmode& record);
pages::PageResult applyColorPage(HWND page, velmocommon::DriverDevmode& record);
pages::PageResult applySecurityPage(HWND page, velmocommon::DriverDevmode& record);
pages::PageResult applyOutputPage(HWND page, velmocommon::DriverDevmode& record);

INT_PTR CALLBACK generalPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK imagePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK fontPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK colorPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK securityPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK outputPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK aboutPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace korvipdu
