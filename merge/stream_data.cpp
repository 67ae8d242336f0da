/*
 * Handles stream data in two separate steps. readStreamSpan checks the stated length against the
 * bytes and reports where the data lies; the caller cuts out that span and gives it with the
 * dictionary to decodeStream, which inflates it if needed and then undoes the predictor.
 */
#include "merge/stream_data.h"

#include "merge/flate.h"

namespace korvipdc {

bool readStreamSpan(Lexer& lexer, std::int64_t length, StreamSpan& out) {
    if (!lexer.keyword("stream") || !lexer.streamLineEnd()) return false;
    const std::size_t start = lexer.position();
    // Compared with the bytes that remain, not added to the start, so a huge length cannot
    // overflow. Negative lengths go first because the cast would make them large.
    if (length < 0 || static_cast<std::uint64_t>(length) > lexer.bytes().size() - start) return false;
    lexer.seek(start + static_cast<std::size_t>(length));
    // Finding the keyword right after the data confirms the length. The span is written only after
    // that.
    if (!lexer.keyword("endstream")) return false;
    out.dataStart = start;
    out.length = static_cast<std::size_t>(length);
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
        // The limit holds for unfiltered data as well, before anything is copied.
        if (raw.size() > limit) return false;
        out.assign(raw.begin(), raw.end());
        return true;
    }
    PredictorParams params;
    if (!filter->isName("FlateDecode") || !readParams(parms, params)) return false;
    // The predictor works on the inflated bytes in place, so inflating has to come first.
    return inflateBytes(raw, limit, out) && undoPredictor(params, out);
}

}  // namespace korvipdc
