#include "merge/xref_scan.h"

#include "merge/object_streams.h"
#include "merge/stream_data.h"

#include <algorithm>

namespace korvipdc {

namespace {

// What the object streams found by a scan may decode to, together.
constexpr std::size_t kMaxScanDecodedBytes = 256u << 20;

bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// "12 0 obj": the start of the header whose "obj" is at objAt, found backwards.
bool headerBefore(Bytes image, std::size_t objAt, std::size_t& headerStart) {
    std::size_t p = objAt;
    auto skipSpaceBack = [&]() {
        std::size_t n = 0;
        while (p > 0 && Lexer::isWhitespace(image[p - 1])) --p, ++n;
        return n > 0;
    };
    auto digitsBack = [&]() {
        std::size_t n = 0;
        while (p > 0 && isDigit(image[p - 1]) && n < 10) --p, ++n;
        return n > 0;
    };
    if (!skipSpaceBack() || !digitsBack() || !skipSpaceBack() || !digitsBack()) return false;
    if (p > 0 && !Lexer::isWhitespace(image[p - 1]) && !Lexer::isDelimiter(image[p - 1])) return false;
    headerStart = p;
    return true;
}

struct Found {
    std::size_t position;  // members of an object stream sort just after the stream
    std::size_t order;
    XrefEntry entry;
};

struct FoundTrailer {
    std::size_t position;
    Value dictionary;
};

class Scan {
public:
    explicit Scan(Bytes image) : image_(image) {}

    ScannedFile run() {
        findTrailers();
        for (std::size_t p = 0;;) {
            const std::size_t objAt = findText(image_, "obj", p, image_.size());
            if (objAt == Bytes::npos) break;
            p = objAt + 3;
            std::size_t headerStart = 0;
            if ((p < image_.size() && !Lexer::isWhitespace(image_[p]) && !Lexer::isDelimiter(image_[p])) ||
                !headerBefore(image_, objAt, headerStart))
                continue;
            p = object(headerStart, p);
        }
        ScannedFile out;
        std::stable_sort(found_.begin(), found_.end(), [](const Found& a, const Found& b) {
            return a.position != b.position ? a.position > b.position : a.order > b.order;
        });
        for (const Found& f : found_) out.entries.push_back(f.entry);
        std::stable_sort(trailers_.begin(), trailers_.end(),
                         [](const FoundTrailer& a, const FoundTrailer& b) { return a.position > b.position; });
        for (FoundTrailer& t : trailers_) out.trailers.push_back(std::move(t.dictionary));
        out.lastCatalog = lastCatalog_;
        return out;
    }

private:
    void findTrailers() {
        for (std::size_t p = 0;;) {
            const std::size_t at = findText(image_, "trailer", p, image_.size());
            if (at == Bytes::npos) break;
            Lexer lx(image_, at + 7);
            Value trailer;
            if (parseValue(lx, trailer) && trailer.isDictionary()) trailers_.push_back({at, std::move(trailer)});
            p = at + 7;
        }
    }

    // Records the object whose header starts at `at`; returns where scanning goes on.
    std::size_t object(std::size_t at, std::size_t afterObj) {
        Lexer lx(image_, at);
        std::int32_t number = 0, generation = 0;
        if (!parseObjectHeader(lx, number, generation)) return afterObj;
        XrefEntry e;
        e.number = number;
        e.type = EntryType::InUse;
        e.offset = static_cast<std::int32_t>(at);
        e.generation = generation;
        add(at, e);
        Value value;
        if (!parseValue(lx, value)) return afterObj;
        const Value* type = value.find("Type");
        if (type && type->isName("Catalog")) lastCatalog_ = number;
        if (type && type->isName("XRef")) {
            trailers_.push_back({at, value});
        }
        const std::size_t streamAt = lx.position();
        if (!lx.keyword("stream")) return lx.position();
        lx.seek(streamAt);
        // Passing over the data keeps anything in it from reading as an object.
        const Value* length = value.find("Length");
        StreamSpan span;
        std::optional<std::int64_t> stated;
        if (length && length->kind == Value::Kind::Integer) stated = length->integer;
        if (!readStreamSpan(lx, stated, span)) return image_.size();
        if (value.find("N") && value.find("First") && !(type && type->isName("XRef"))) members(at, number, value, span);
        return lx.position();
    }

    void members(std::size_t at, std::int32_t number, const Value& dict, const StreamSpan& span) {
        ObjectStream stream;
        std::int32_t count = 0, first = 0;
        const Value* n = dict.find("N");
        const Value* f = dict.find("First");
        if (!n || !f || !n->asInt32(count) || !f->asInt32(first) ||
            !decodeStream(dict, image_.substr(span.dataStart, span.length), kMaxScanDecodedBytes - decoded_,
                          stream.data) ||
            !readObjectStreamIndex(count, first, stream))
            return;
        decoded_ += stream.data.size();
        for (std::size_t i = 0; i < stream.members.size(); ++i) {
            XrefEntry e;
            e.number = stream.members[i].number;
            e.type = EntryType::Compressed;
            e.streamNumber = number;
            e.index = static_cast<std::int32_t>(i);
            add(at, e);
        }
    }

    void add(std::size_t position, const XrefEntry& e) { found_.push_back({position, found_.size(), e}); }

    Bytes image_;
    std::vector<Found> found_;
    std::vector<FoundTrailer> trailers_;
    std::int32_t lastCatalog_ = 0;
    std::size_t decoded_ = 0;
};

}  // namespace

ScannedFile scanObjects(Bytes image) { return Scan(image).run(); }

}  // namespace korvipdc
