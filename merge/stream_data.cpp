#include "merge/stream_data.h"

#include "merge/flate.h"

namespace korvipdc {

bool readStreamSpan(Lexer& lexer, std::optional<std::int64_t> length, StreamSpan& out) {
    if (!lexer.keyword("stream")) return false;
    const Bytes bytes = lexer.bytes();
    const std::size_t keywordEnd = lexer.position();
    std::size_t p = keywordEnd;
    while (p < bytes.size() && (bytes[p] == ' ' || bytes[p] == '\t')) ++p;
    lexer.seek(p);
    const bool lineEnd = lexer.streamLineEnd();
    const bool lone = lineEnd && bytes[lexer.position() - 1] == '\r';
    // Without a line end the data starts right after the keyword.
    const std::size_t start = lineEnd ? lexer.position() : keywordEnd;
    out = StreamSpan{start, 0, !lineEnd || lone || p != keywordEnd};
    const bool fits = length && *length >= 0 && static_cast<std::uint64_t>(*length) <= bytes.size() - start;
    if (fits) {
        lexer.seek(start + static_cast<std::size_t>(*length));
        out.length = static_cast<std::size_t>(*length);
        if (lexer.keyword("endstream")) return true;
        // Only the keyword is missing (or misspelt): the length holds.
        const std::size_t after = lexer.position();
        if (lexer.keyword("endobj")) {
            lexer.seek(after);
            out.irregular = true;
            return true;
        }
    }
    // The next "endstream", unless the object ends first: then its keyword
    // is damaged, and the stated length (else the object's end) holds.
    const std::size_t end = findText(bytes, "endstream", start, bytes.size());
    const std::size_t objectEnd = findText(bytes, "endobj", start, end == Bytes::npos ? bytes.size() : end);
    out.irregular = true;
    auto beforeLineEnd = [&](std::size_t at) {
        std::size_t dataEnd = at;
        if (dataEnd > start && bytes[dataEnd - 1] == '\n') --dataEnd;
        if (dataEnd > start && bytes[dataEnd - 1] == '\r') --dataEnd;
        return dataEnd - start;
    };
    if (end != Bytes::npos && objectEnd == Bytes::npos) {
        out.length = beforeLineEnd(end);
        lexer.seek(end + 9);
    } else if (fits) {
        out.length = static_cast<std::size_t>(*length);
        lexer.seek(start + out.length);
    } else if (objectEnd != Bytes::npos) {
        out.length = beforeLineEnd(objectEnd);
        lexer.seek(objectEnd);
    } else {
        return false;
    }
    return true;
}

namespace {

// A filter or its parameters may stand alone or in an array; the reader
// takes an empty array as absent and handles one filter only.
bool single(const Value* v, const Value*& out) {
    // [/FlateDecode] gives the name inside, [] gives null, and two or more items fail.
    out = v;
    if (!v || v->kind != Value::Kind::Array) return true;
    if (v->items.size() > 1) return false;
    out = v->items.empty() ? nullptr : &v->items[0];
    return true;
}

bool readParams(const Value* parms, PredictorParams& p) {
    if (!parms || parms->kind == Value::Kind::Null) return true;
    if (!parms->isDictionary()) return false;
    struct Field {
        const char* key;
        int* target;
    };
    const Field fields[] = {{"Predictor", &p.predictor},
                            {"Colors", &p.colors},
                            {"BitsPerComponent", &p.bitsPerComponent},
                            {"Columns", &p.columns}};
    // A missing key keeps the default of PredictorParams; a present one that is no 32-bit integer
    // fails.
    for (const Field& f : fields) {
        const Value* v = parms->find(f.key);
        if (v && !v->asInt32(*f.target)) return false;
    }
    return true;
}

}  // namespace

bool decodeStream(const Value& dictionary, Bytes raw, std::size_t limit, std::vector<std::uint8_t>& out) {
    const Value* filter = nullptr;
    const Value* parms = nullptr;
    if (!single(dictionary.find("Filter"), filter) || !single(dictionary.find("DecodeParms"), parms)) return false;
    if (!filter || filter->kind == Value::Kind::Null) {
        if (raw.size() > limit) return false;
        out.assign(raw.begin(), raw.end());
        return true;
    }
    PredictorParams params;
    // "Fl" is the abbreviation of inline images, which some producers use anywhere.
    if (!(filter->isName("FlateDecode") || filter->isName("Fl")) || !readParams(parms, params)) return false;
    return inflateBytes(raw, limit, out) && undoPredictor(params, out);
}

}  // namespace korvipdc
