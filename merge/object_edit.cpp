#include "merge/object_edit.h"

#include "merge/pdf_value.h"

#include <set>

namespace korvipdc {

namespace {

}  // namespace

const DictionaryLayout::Entry* DictionaryLayout::find(std::string_view key) const {
    for (const Entry& e : entries)
        if (e.key == key) return &e;
    return nullptr;
}

bool layoutDictionary(Bytes bytes, std::size_t at, DictionaryLayout& out) {
    out = DictionaryLayout{};
    Lexer lx(bytes, at);
    const Token open = lx.next();
    if (open.kind != TokenKind::DictOpen) return false;
    out.open = open.start;
    for (;;) {
        const Token t = lx.peek();
        if (t.kind == TokenKind::DictClose || t.kind == TokenKind::End) {
            out.close = t.start;
            out.end = t.end;
            return true;
        }
        Value value;
        if (t.kind != TokenKind::Name) {
            // A stray value where a key belongs stays in the text as it was.
            if (!parseValue(lx, value)) return false;
            continue;
        }
        lx.next();
        DictionaryLayout::Entry e;
        e.key = std::string(t.text);
        e.keyStart = t.start;
        lx.skipWhitespace();
        e.valueStart = lx.position();
        const TokenKind after = lx.peek().kind;
        if (after != TokenKind::DictClose && after != TokenKind::End && !parseValue(lx, value)) return false;
        e.valueEnd = lx.position();
        out.entries.push_back(std::move(e));
    }
}

std::string DictionaryEdit::apply(Bytes bytes, const DictionaryLayout& layout) const {
    std::string out = "<<";
    std::size_t p = layout.open + 2;
    std::set<std::string, std::less<>> done;
    for (const DictionaryLayout::Entry& e : layout.entries) {
        auto edit = edits_.find(e.key);
        if (edit == edits_.end()) continue;
        out += slice(bytes, p, e.keyStart);
        if (edit->second && done.insert(e.key).second) out += "/" + e.key + " " + *edit->second;
        p = e.valueEnd;
    }
    out += slice(bytes, p, layout.close);
    auto separate = [&]() {
        if (!Lexer::isWhitespace(static_cast<std::uint8_t>(out.back()))) out += " ";
    };
    for (const auto& [key, value] : edits_) {
        if (!value || done.count(key) || layout.find(key)) continue;
        separate();
        out += "/" + key + " " + *value;
    }
    separate();
    return out + ">>";
}

}  // namespace korvipdc
