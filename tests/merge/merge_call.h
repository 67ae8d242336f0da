// MergePDF called with UTF-8 paths, as the merge tests call it.
#pragma once

#include "merge/korvipdc.h"
#include "tests/support/tool.h"

#include <string>

namespace mergetest {

inline int mergePdf(const std::string& newPath, const std::string& existingPath, bool insert) {
    const testsupport::Utf16String n = testsupport::utf16(newPath), e = testsupport::utf16(existingPath);
    return MergePDF(n.c_str(), e.c_str(), insert ? 1 : 0);
}

}  // namespace mergetest
