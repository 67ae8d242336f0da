/* A small property-sheet host for the driver's sheets under Wine, whose own
 * CommonPropertySheetUIW does not take a sheet description
 * (CPSFUNC_ADD_PCOMPROPSHEETUIW). It plays the host's part the driver relies
 * on: INIT with the add call, GET_INFO_HEADER, the modal sheet with one page
 * per DLGPAGE (the description's user data as each PROPSHEETPAGE's lParam),
 * the apply callback when OK is pressed (a refusal keeps the sheet open),
 * SET_RESULT and DESTROY. */
#ifndef VELMO_TESTS_SHEET_HOST_H
#define VELMO_TESTS_SHEET_HOST_H

#include <windows.h>
#include <compstui.h>

/* Shows the sheet of `entry` (DrvDocumentPropertySheets or
 * DrvDevicePropertySheets) for the caller's header `init`; the result handed
 * to the driver (CPSUI_OK or CPSUI_CANCEL) in `result`. -1 when the driver
 * refused to start the sheet. */
LONG host_property_sheet(HWND parent, PFNPROPSHEETUI entry, LPARAM init, LPDWORD result);

#endif
