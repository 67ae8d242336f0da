// Reading a trailer as `qpdf --show-object=trailer` shows it.
#pragma once

#include <regex>
#include <string>

namespace mergetest {

// The first string of the trailer's /ID as qpdf shows it, "" without one.
// qpdf shows an identifier of mostly printable bytes as a literal string,
// the others in hexadecimal: the same bytes always show the same way.
inline std::string firstIdentifierOf(const std::string& shownTrailer) {
    static const std::regex id(R"(/ID \[ *(<[0-9a-f]+>|\((?:[^\\()]|\\[\s\S])*\)))");
    std::smatch m;
    return std::regex_search(shownTrailer, m, id) ? m[1].str() : std::string();
}

}  // namespace mergetest
