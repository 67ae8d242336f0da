/* Window styles shared by the English and German dialogs, so the two builds
   differ only in texts and positions. Read by windres only. */
#ifndef VELMO_UIDRIVER_DIALOG_STYLES_H
#define VELMO_UIDRIVER_DIALOG_STYLES_H

#include <windows.h>
#include <commctrl.h>
#include "resource_ids.h"

/* Property pages: children of the sheet, no caption (the tab names come
   from the string table). */
#define PAGE_STYLE DS_SHELLFONT | DS_CONTROL | WS_CHILD
#define PAGE_WIDTH 360
#define PAGE_HEIGHT 220
#define PAGE_FONT 8, "MS Shell Dlg", 400, 0, 0x1

/* The modal dialogs of the document events. */
#define MODAL_STYLE DS_SHELLFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU
#define MODAL_FONT 9, "MS Shell Dlg", 400, 0, 0x1

/* The child template the Save-As dialog places under its own controls. */
#define SAVE_AS_EXTENSION_STYLE DS_SHELLFONT | DS_CONTROL | DS_3DLOOK | WS_CHILD | WS_CLIPSIBLINGS

#define DROP_LIST_STYLE CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP
#define DIGITS_EDIT_STYLE ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP
#define TEXT_EDIT_STYLE ES_AUTOHSCROLL | WS_TABSTOP
#define PASSWORD_EDIT_STYLE ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP
#define NOTE_STYLE SS_LEFT | SS_NOPREFIX
#define FONT_LIST_STYLE LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SORTASCENDING | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP
#define MOVE_ARROWS_STYLE UDS_HORZ | UDS_ARROWKEYS
#define QUALITY_BAR_STYLE TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS | WS_TABSTOP
#define PREVIEW_STYLE SS_BLACKFRAME

#endif
