// The record a property sheet edits: where it starts from and when it goes
// back to the caller.
#pragma once

#include "common/driver_devmode.h"
#include "platform/winspool_types.h"

namespace korvipdu::pages {

// The printer's stored record (the built-in defaults when it cannot be read:
// a zeroed record must never reach the caller), with the caller's device
// mode merged in when there is one.
void sheetStartRecord(HANDLE printer, const DEVMODEW* callerDevmode, velmocommon::DriverDevmode& out);

// At the sheet's end: the edited record goes to the caller's buffer only when
// the user confirmed and the caller asked for it (DM_UPDATE or DM_COPY).
// True when it was copied.
bool handBackRecord(const velmocommon::DriverDevmode& record, bool confirmed, DOCUMENTPROPERTYHEADER& header);

}  // namespace korvipdu::pages
