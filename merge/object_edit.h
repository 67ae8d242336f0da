// Edits of a dictionary's top-level entries, applied to its source text:
// every byte that is not edited is kept as it was.
#pragma once

#include "merge/lexer.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvipdc {

// Where the parts of a dictionary lie in its source.
struct DictionaryLayout {
    struct Entry {
        std::string key;
        std::size_t keyStart = 0;
        std::size_t valueStart = 0;
        std::size_t valueEnd = 0;
    };
    std::size_t open = 0;   // "<<"
    std::size_t close = 0;  // ">>" (the end of the data for one left open)
    std::size_t end = 0;    // after ">>"
    std::vector<Entry> entries;

    const Entry* find(std::string_view key) const;
};

// False when no dictionary starts at `at` (after whitespace).
bool layoutDictionary(Bytes bytes, std::size_t at, DictionaryLayout& out);

class DictionaryEdit {
public:
    // The value text for `key`, in place of its value (or added when absent).
    void set(const std::string& key, std::string valueText) { edits_[key] = std::move(valueText); }
    void remove(const std::string& key) { edits_[key] = std::nullopt; }
    bool empty() const { return edits_.empty(); }
    bool changes(const std::string& key) const { return edits_.count(key) != 0; }

    // The dictionary of `layout` (laid out from `bytes`) with the edits, from
    // "<<" to ">>"; a key that appears more than once keeps its first place.
    std::string apply(Bytes bytes, const DictionaryLayout& layout) const;

private:
    std::map<std::string, std::optional<std::string>, std::less<>> edits_;
};

}  // namespace korvipdc
