// A parsed PDF value (the direct object of one indirect object, or part of it).
#pragma once

#include "merge/lexer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvipdc {

struct DictEntry;

struct Value {
    enum class Kind : std::uint8_t { Null, Boolean, Integer, Real, Name, String, Array, Dictionary, Reference };

    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;  // Integer
    std::int32_t number = 0;   // Reference
    std::int32_t generation = 0;
    // Name: its bytes after "/"; Real: its source text (copied unchanged so
    // that no digit is lost); String: the decoded bytes.
    std::string text;
    std::vector<Value> items;        // Array
    std::vector<DictEntry> entries;  // Dictionary, in source order

    bool isDictionary() const { return kind == Kind::Dictionary; }
    bool isName(std::string_view name) const { return kind == Kind::Name && text == name; }
    // The value of a dictionary key, or null when absent (or not a dictionary).
    const Value* find(std::string_view key) const;
    // An Integer that fits 32 bits.
    bool asInt32(std::int32_t& out) const;
};

struct DictEntry {
    std::string key;
    Value value;
};

// A signature dictionary, whose /Contents no encryption touches.
bool isSignature(const Value& dictionary);

// Parses one value at the lexer's position. Arrays and dictionaries nested
// deeper than a fixed limit fail, so hostile input cannot exhaust the stack.
bool parseValue(Lexer& lexer, Value& out);

// "number generation obj"; the number must be at least 1.
bool parseObjectHeader(Lexer& lexer, std::int32_t& number, std::int32_t& generation);

}  // namespace korvipdc
