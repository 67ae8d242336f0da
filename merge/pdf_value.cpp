#include "merge/pdf_value.h"

namespace korvipdc {

namespace {

// The outermost value has depth 0, so a value inside 256 containers still parses and one inside
// 257 fails.
constexpr int kMaxDepth = 256;

// A value whose first token has been read already.
bool parseFrom(Lexer& lexer, const Token& t, Value& out, int depth);

// After an integer: "generation R" makes it a reference; otherwise nothing is consumed.
bool tryReference(Lexer& lexer, std::int64_t number, Value& out) {
    // Object numbers are held in 32 bits, so a larger or negative integer can only be a plain
    // number.
    if (number < 0 || number > INT32_MAX) return false;
    const std::size_t saved = lexer.position();
    std::int32_t generation = 0;
    // In "[1 2 3 R]" the attempt at 1 reads 2 as generation, finds 3 where "R" should be and
    // rewinds. 1 becomes an integer, and the next attempt turns "2 3 R" into a reference.
    if (lexer.integer(generation) && generation >= 0 && lexer.keyword("R")) {
        out.kind = Value::Kind::Reference;
        out.number = static_cast<std::int32_t>(number);
        out.generation = generation;
        return true;
    }
    lexer.seek(saved);
    return false;
}

// Containers forgive what other readers forgive: one left open at the end of
// the data closes there, a key without a value is null, and a value where a
// key belongs is dropped.
bool parseArray(Lexer& lexer, Value& out, int depth) {
    out.kind = Value::Kind::Array;
    for (;;) {
        const Token t = lexer.next();
        if (t.kind == TokenKind::ArrayClose) return true;
        if (t.kind == TokenKind::End) return true;
        out.items.emplace_back();
        if (!parseFrom(lexer, t, out.items.back(), depth + 1)) return false;
    }
}

bool parseDictionary(Lexer& lexer, Value& out, int depth) {
    out.kind = Value::Kind::Dictionary;
    for (;;) {
        const Token key = lexer.next();
        if (key.kind == TokenKind::DictClose || key.kind == TokenKind::End) return true;
        if (key.kind != TokenKind::Name) {
            Value stray;
            if (!parseFrom(lexer, key, stray, depth + 1)) return false;
            continue;
        }
        out.entries.push_back(DictEntry{std::string(key.text), Value{}});
        const Token value = lexer.next();
        if (value.kind == TokenKind::DictClose || value.kind == TokenKind::End) return true;
        if (!parseFrom(lexer, value, out.entries.back().value, depth + 1)) return false;
    }
}

// Words that end or frame an object: met inside a value they mean the value is broken.
bool structural(std::string_view word) {
    return word == "obj" || word == "endobj" || word == "stream" || word == "endstream" || word == "xref" ||
           word == "trailer" || word == "startxref";
}

bool parseFrom(Lexer& lexer, const Token& t, Value& out, int depth) {
    if (depth > kMaxDepth) return false;
    out = Value{};
    switch (t.kind) {
        case TokenKind::Integer:
            if (tryReference(lexer, t.integer, out)) return true;
            out.kind = Value::Kind::Integer;
            out.integer = t.integer;
            return true;
        case TokenKind::Real:
            out.kind = Value::Kind::Real;
            out.text = std::string(t.text);
            return true;
        case TokenKind::Name:
            out.kind = Value::Kind::Name;
            out.text = std::string(t.text);
            return true;
        case TokenKind::LiteralString:
        case TokenKind::HexString:
            out.kind = Value::Kind::String;
            out.text = decodeString(t);
            return true;
        case TokenKind::ArrayOpen: return parseArray(lexer, out, depth);
        case TokenKind::DictOpen: return parseDictionary(lexer, out, depth);
        case TokenKind::Keyword:
            if (t.text == "null") return true;
            if (t.text == "true" || t.text == "false") {
                out.kind = Value::Kind::Boolean;
                out.boolean = t.text == "true";
                return true;
            }
            if (structural(t.text)) return false;
            // Any other word (a stray "R", a misspelt keyword) reads as text, as other readers take it.
            out.kind = Value::Kind::String;
            out.text = std::string(t.text);
            return true;
        default: return false;
    }
}

}  // namespace

const Value* Value::find(std::string_view key) const {
    for (const DictEntry& e : entries)
        if (e.key == key) return &e.value;
    return nullptr;
}

bool Value::asInt32(std::int32_t& out) const {
    // On failure the output keeps its old value, so a default set by the caller survives.
    if (kind != Kind::Integer || integer < INT32_MIN || integer > INT32_MAX) return false;
    out = static_cast<std::int32_t>(integer);
    return true;
}

bool parseValue(Lexer& lexer, Value& out) {
    const Token first = lexer.next();
    return parseFrom(lexer, first, out, 0);
}

bool isSignature(const Value& dictionary) {
    const Value* type = dictionary.find("Type");
    return dictionary.isDictionary() && ((type && type->isName("Sig")) || dictionary.find("ByteRange"));
}

// Without a match the lexer is put back, but number and generation may already have been
// overwritten.
bool parseObjectHeader(Lexer& lexer, std::int32_t& number, std::int32_t& generation) {
    const std::size_t saved = lexer.position();
    if (lexer.integer(number) && number >= 1 && lexer.integer(generation) && generation >= 0 && lexer.keyword("obj"))
        return true;
    lexer.seek(saved);
    return false;
}

}  // namespace korvipdc
