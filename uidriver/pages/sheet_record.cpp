#include "uidriver/pages/sheet_record.h"

#include <cstring>

using velmocommon::BuildDefaultDevmode;
using velmocommon::DriverDevmode;
using velmocommon::LoadPrinterDevmode;
using velmocommon::MergeDevmode;

namespace korvipdu::pages {

void sheetStartRecord(HANDLE printer, const DEVMODEW* callerDevmode, DriverDevmode& out) {
    if (!LoadPrinterDevmode(printer, out)) BuildDefaultDevmode(out);
    MergeDevmode(callerDevmode, out);
}

bool handBackRecord(const DriverDevmode& record, bool confirmed, DOCUMENTPROPERTYHEADER& header) {
    if (!confirmed || !header.pdmOut || !(header.fMode & (DM_UPDATE | DM_COPY))) return false;
    // The record is always one of ours: dmSize + dmDriverExtra is its whole size.
    std::memcpy(header.pdmOut, &record, sizeof record);
    return true;
}

}  // namespace korvipdu::pages
