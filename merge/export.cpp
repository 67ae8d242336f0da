// The library's single export.
#include "merge/korvipdc.h"
#include "merge/merge_files.h"

extern "C" int32_t KORVIAPI MergePDF(const KORVIPDC_WCHAR* newPath, const KORVIPDC_WCHAR* existingPath,
                                     int32_t insertAtBeginning) {
    if (!newPath || !existingPath) return 0;
    // Nothing may cross the library boundary but the result.
    try {
        return korvipdc::mergeFiles(WStringView(newPath), WStringView(existingPath), insertAtBeginning != 0).ok ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
