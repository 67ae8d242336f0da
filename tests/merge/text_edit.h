// Edits of a fixture's text for the merge tests: one occurrence replaced,
// and a failure where the text does not hold it (the edit would test nothing).
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace mergetest {

inline std::string replacedIn(std::string text, const std::string& what, const std::string& with) {
    const std::size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

}  // namespace mergetest
