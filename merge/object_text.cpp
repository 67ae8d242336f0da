#include "merge/object_text.h"

#include "engine/pdf/pdf_strings.h"

#include <charconv>

namespace korvipdc {

void appendInteger(std::string& out, std::int64_t value) {
    char buf[24];
    // The longest value, INT64_MIN, takes 20 characters, so the buffer always suffices and the
    // result's error code needs no check.
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void appendLiteralString(std::string& out, std::string_view bytes) {
    out.push_back('(');
    out += korvi::escapeLiteralBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    out.push_back(')');
}

bool appendReference(std::string& out, std::int32_t oldNumber, const Renumbering& renumber) {
    auto it = renumber.find(oldNumber);
    if (it == renumber.end()) return false;
    appendInteger(out, it->second);
    // The source generation is dropped: with 12 mapped to 40, "12 3 R" comes out as "40 0 R".
    out += " 0 R";
    return true;
}

void appendValue(std::string& out, const Value& value, const Renumbering& renumber, const StringEncoder* encoder) {
    switch (value.kind) {
        case Value::Kind::Null: out += "null"; return;
        case Value::Kind::Boolean: out += value.boolean ? "true" : "false"; return;
        case Value::Kind::Integer: appendInteger(out, value.integer); return;
        case Value::Kind::Real: out += value.text; return;
        case Value::Kind::Name:
            out.push_back('/');
            out += value.text;
            return;
        case Value::Kind::String: appendLiteralString(out, encoder ? encoder->encode(value.text) : value.text); return;
        case Value::Kind::Reference:
            // A reference to an object the document does not have means null.
            if (!appendReference(out, value.number, renumber)) out += "null";
            return;
        case Value::Kind::Array:
            out.push_back('[');
            for (const Value& item : value.items) {
                appendValue(out, item, renumber, encoder);
                out.push_back(' ');
            }
            out.push_back(']');
            return;
        case Value::Kind::Dictionary: {
            const bool signature = encoder && isSignature(value);
            out += "<<\r\n";
            for (const DictEntry& e : value.entries) {
                if (e.key == "Parent" && e.value.kind == Value::Kind::Reference && !renumber.count(e.value.number))
                    continue;
                out.push_back('/');
                out += e.key;
                out.push_back(' ');
                appendValue(out, e.value, renumber, signature && e.key == "Contents" ? nullptr : encoder);
            }
            out += "\r\n>>";
            return;
        }
    }
}

}  // namespace korvipdc
