/*
 * Builds a table with one entry per object number, either from the chain of cross-reference
 * sections that startxref names or, when it names none, by scanning the whole file for objects.
 * Each section is read as a classic table or as a stream, and its trailer values go to
 * applyTrailer. Both routes collect entries newest first and end in finish(), which sorts them by
 * number and keeps the first of each. The lookups depend on that order.
 */
#include "merge/xref.h"

#include "merge/stream_data.h"
#include "platform/big_endian.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace korvipdc {

namespace {

// A cross-reference stream never needs more than this once decoded.
constexpr std::size_t kMaxXrefStreamBytes = 256u << 20;

bool inRange(std::int64_t v, std::int64_t low, std::int64_t high) { return v >= low && v <= high; }

// 0 stands for no reference, which is unambiguous because object headers start at number 1.
std::int32_t referenceNumber(const Value* v) {
    return v && v->kind == Value::Kind::Reference ? v->number : 0;
}

// "0 0 obj" style headers preceded by a number, found backwards from "obj".
bool headerBefore(Bytes image, std::size_t objAt, std::size_t& headerStart) {
    auto isDigit = [](std::uint8_t c) { return c >= '0' && c <= '9'; };
    // For "12 0 obj" the position starts at the "o" and steps back over a space, "0", a space and
    // "12", so the header starts at the "1".
    std::size_t p = objAt;
    auto skipSpaceBack = [&]() {
        std::size_t n = 0;
        while (p > 0 && Lexer::isWhitespace(image[p - 1])) --p, ++n;
        return n > 0;
    };
    // Ten digits are enough for INT32_MAX. With an eleventh the loop stops early, and the digit
    // still in front makes the last check below fail.
    auto digitsBack = [&]() {
        std::size_t n = 0;
        while (p > 0 && isDigit(image[p - 1]) && n < 10) --p, ++n;
        return n > 0;
    };
    // This also rejects the "obj" inside "endobj", which has a letter in front of it and not
    // whitespace.
    if (!skipSpaceBack() || !digitsBack() || !skipSpaceBack() || !digitsBack()) return false;
    if (p > 0 && !Lexer::isWhitespace(image[p - 1]) && !Lexer::isDelimiter(image[p - 1])) return false;
    headerStart = p;
    return true;
}

}  // namespace

struct XrefTable::Section {
    std::vector<XrefEntry> entries;
    // 0 ends the chain.
    std::int64_t prev = 0;
    std::int64_t xrefStream = 0;  // /XRefStm of a hybrid file's classic trailer
};

bool XrefTable::read(Bytes image, std::string& error) {
    *this = XrefTable();
    // Searched from the end because updates append to a file, so the last startxref belongs to the
    // newest section.
    const std::size_t at = findTextBackwards(image, "startxref", image.size());
    // -1 stands for no usable offset, whether the keyword is missing, no number follows it or the
    // number lies outside the file.
    std::int32_t offset = -1;
    if (at != Bytes::npos) {
        Lexer lx(image, at + 9);
        if (!lx.integer(offset) || offset < 0 || static_cast<std::size_t>(offset) >= image.size()) offset = -1;
    }
    // The offset must name the section itself: after plain whitespace comes
    // "xref" or an object number (a comment there, such as the header, is neither).
    std::size_t first = offset < 0 ? image.size() : static_cast<std::size_t>(offset);
    while (first < image.size() && image[first] != '%' && Lexer::isWhitespace(image[first])) ++first;
    if (first < image.size() && (image[first] == 'x' || (image[first] >= '1' && image[first] <= '9'))) {
        Lexer lx(image, static_cast<std::size_t>(offset));
        std::int32_t number = 0, generation = 0;
        const bool classic = lx.keyword("xref");
        if (classic || parseObjectHeader(lx, number, generation)) {
            // The newest section decides this; a hybrid section met later in the chain can still
            // switch it on.
            usesXrefStreams_ = !classic;
            // From here on a damaged chain fails the read. The scan serves only files whose
            // startxref does not lead to a section.
            return readChain(image, static_cast<std::size_t>(offset), error);
        }
    }
    reconstruct(image);
    // The scan always adds an entry for object 0, so a single entry means that it found nothing.
    if (entries_.size() <= 1) {
        error = "no objects found";
        return false;
    }
    return true;
}

bool XrefTable::readChain(Bytes image, std::size_t start, std::string& error) {
    std::vector<XrefEntry> newestFirst;
    std::set<std::int64_t> visited;
    std::int64_t offset = static_cast<std::int64_t>(start);
    while (offset != 0) {
        // An offset seen before would make the chain run in circles, so it fails like one outside
        // the file.
        if (!inRange(offset, 1, static_cast<std::int64_t>(image.size()) - 1) || !visited.insert(offset).second) {
            error = "the cross-reference chain points to offset " + std::to_string(offset);
            return false;
        }
        Section section;
        const std::size_t at = static_cast<std::size_t>(offset);
        // Used only to tell the two forms apart; the section is then read from its start with a
        // new lexer.
        Lexer probe(image, at);
        const bool ok = probe.keyword("xref") ? readClassic(image, at, section) : readStream(image, at, section);
        if (!ok) {
            error = "the cross-reference section at offset " + std::to_string(offset) + " cannot be read";
            return false;
        }
        // Older sections go behind newer ones, the order finish() needs to let the newest entry
        // win.
        newestFirst.insert(newestFirst.end(), section.entries.begin(), section.entries.end());
        offset = section.prev;
    }
    finish(std::move(newestFirst));
    return true;
}

bool XrefTable::readClassic(Bytes image, std::size_t offset, Section& section) {
    Lexer lx(image, offset);
    lx.keyword("xref");
    // Subsections follow each other, each with a first number and a count, until "trailer" ends
    // them.
    while (!lx.keyword("trailer")) {
        std::int32_t first = 0, count = 0;
        // The last number must fit 32 bits, and the sum is formed in 64 so that it cannot
        // overflow: first 2147483647 with count 1 passes, with count 2 fails. Nothing is allocated
        // from the count, so an exaggerated one fails at the first row that does not parse.
        if (!lx.integer(first) || !lx.integer(count) || first < 0 || count < 0 ||
            static_cast<std::int64_t>(first) + count - 1 > INT32_MAX)
            return false;
        for (std::int32_t i = 0; i < count; ++i) {
            Token off = lx.next();
            std::int32_t generation = 0;
            if (off.kind != TokenKind::Integer || !inRange(off.integer, 0, INT32_MAX) || !lx.integer(generation))
                return false;
            Token kind = lx.next();
            const bool inUse = kind.kind == TokenKind::Keyword && kind.text == "n";
            if (!inUse && !(kind.kind == TokenKind::Keyword && kind.text == "f")) return false;
            XrefEntry e;
            e.number = first + i;
            // An entry in use at offset 0 cannot be an object: it is read as free.
            e.type = (inUse && off.integer > 0) ? EntryType::InUse : EntryType::Free;
            e.offset = static_cast<std::int32_t>(off.integer);
            e.generation = generation;
            section.entries.push_back(e);
        }
    }
    Value trailer;
    if (!parseValue(lx, trailer) || !trailer.isDictionary()) return false;
    const Value* type = trailer.find("Type");
    if (type && !type->isName("XRef")) return false;
    // Applied before a hybrid file's stream is read, so the classic trailer's /Root and /Info come
    // before those of the stream.
    applyTrailer(trailer);
    const Value* prev = trailer.find("Prev");
    if (prev && prev->kind != Value::Kind::Integer) return false;
    section.prev = prev ? prev->integer : 0;
    const Value* stm = trailer.find("XRefStm");
    if (stm && stm->kind == Value::Kind::Integer && inRange(stm->integer, 1, static_cast<std::int64_t>(image.size()) - 1)) {
        // A hybrid file: the stream lists what the table hides from older
        // readers (objects in object streams). It fills the table's gaps and
        // free entries; the table's objects in use stay as they are.
        Section hidden;
        // A /Prev in this stream is not followed; the chain continues with the one of the classic
        // trailer.
        if (!readStream(image, static_cast<std::size_t>(stm->integer), hidden)) return false;
        // Maps a number to its position in the section. emplace keeps the first position when a
        // number is repeated, in line with finish().
        std::unordered_map<std::int32_t, std::size_t> listed;
        for (std::size_t i = 0; i < section.entries.size(); ++i) listed.emplace(section.entries[i].number, i);
        for (const XrefEntry& e : hidden.entries) {
            auto it = listed.find(e.number);
            if (it == listed.end())
                section.entries.push_back(e);
            else if (section.entries[it->second].type == EntryType::Free && e.type != EntryType::Free)
                section.entries[it->second] = e;
            // A classic table has no form for objects inside object streams.
            if (e.type == EntryType::Compressed) usesXrefStreams_ = true;
        }
    }
    return true;
}

bool XrefTable::readStream(Bytes image, std::size_t offset, Section& section) {
    Lexer lx(image, offset);
    std::int32_t number = 0, generation = 0;
    Value dict;
    if (!parseObjectHeader(lx, number, generation) || !parseValue(lx, dict) || !dict.isDictionary()) return false;
    const Value* type = dict.find("Type");
    const Value* length = dict.find("Length");
    const Value* w = dict.find("W");
    // /Length has to be a direct integer, because no table exists yet through which a reference
    // could be resolved.
    if (!type || !type->isName("XRef") || !length || length->kind != Value::Kind::Integer || !w ||
        w->kind != Value::Kind::Array || w->items.size() != 3)
        return false;
    StreamSpan span;
    std::vector<std::uint8_t> data;
    if (!readStreamSpan(lx, length->integer, span) ||
        !decodeStream(dict, image.substr(span.dataStart, span.length), kMaxXrefStreamBytes, data))
        return false;

    int width[3];
    for (int i = 0; i < 3; ++i) {
        std::int32_t v = 0;
        // A field of up to 8 bytes fits the 64-bit values read below.
        if (!w->items[i].asInt32(v) || v < 0 || v > 8) return false;
        width[i] = v;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width[0] + width[1] + width[2]);
    // Rows of no bytes would make the division below one by zero.
    if (rowBytes == 0) return false;

    // (first, count) pairs; without /Index one run from 0 to /Size - 1.
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    const Value* index = dict.find("Index");
    if (index) {
        if (index->kind != Value::Kind::Array || index->items.size() % 2 != 0) return false;
        for (std::size_t i = 0; i < index->items.size(); i += 2) {
            const Value& a = index->items[i];
            const Value& b = index->items[i + 1];
            if (a.kind != Value::Kind::Integer || b.kind != Value::Kind::Integer) return false;
            runs.emplace_back(a.integer, b.integer);
        }
    } else {
        const Value* size = dict.find("Size");
        if (!size || size->kind != Value::Kind::Integer) return false;
        runs.emplace_back(0, size->integer);
    }
    std::uint64_t rows = 0;
    for (const auto& [first, count] : runs) {
        // Both numbers are limited before they are added, so the sum cannot overflow 64 bits.
        if (!inRange(first, 0, INT32_MAX) || !inRange(count, 0, INT32_MAX) || first + count - 1 > INT32_MAX)
            return false;
        rows += static_cast<std::uint64_t>(count);
    }
    // Checked before any entry is built, so the stated counts cannot exceed the data. Widths [1 2
    // 1] make rows of 4 bytes, and 40 bytes of data then allow 10 rows.
    if (rows > data.size() / rowBytes) return false;

    const velmo::BigEndianReader in(data.data(), data.size());
    std::size_t at = 0;
    for (const auto& [first, count] : runs) {
        // With widths [1 2 1] the bytes 01 01 2C 00 give type 1, offset 300 and generation 0. The
        // bytes 02 00 05 03 give type 2: the object is at index 3 of object stream 5.
        for (std::int64_t i = 0; i < count; ++i, at += rowBytes) {
            // Without a type field every entry is of type 1.
            const auto kind = width[0] == 0 ? std::optional<std::uint64_t>(1) : in.field(at, width[0]);
            const auto f2 = in.field(at + width[0], width[1]);
            const auto f3 = in.field(at + width[0] + width[1], width[2]);
            // Types above 2 fail the section, as do values too large for the 32-bit fields of an
            // entry.
            if (!kind || !f2 || !f3 || *kind > 2 || *f2 > INT32_MAX || *f3 > INT32_MAX) return false;
            XrefEntry e;
            e.number = static_cast<std::int32_t>(first + i);
            if (*kind == 0) {
                e.type = EntryType::Free;
                e.generation = static_cast<std::int32_t>(*f3);
            } else if (*kind == 1) {
                // Offset 0 is read as free here too, as in a classic table.
                e.type = *f2 > 0 ? EntryType::InUse : EntryType::Free;
                e.offset = static_cast<std::int32_t>(*f2);
                e.generation = static_cast<std::int32_t>(*f3);
            } else {
                e.type = EntryType::Compressed;
                e.streamNumber = static_cast<std::int32_t>(*f2);
                e.index = static_cast<std::int32_t>(*f3);
            }
            section.entries.push_back(e);
        }
    }
    applyTrailer(dict);
    const Value* prev = dict.find("Prev");
    if (prev && prev->kind != Value::Kind::Integer) return false;
    section.prev = prev ? prev->integer : 0;
    // Keeps the object number of the stream itself, also for the stream of a hybrid file.
    xrefStreamNumbers_.push_back(number);
    return true;
}

void XrefTable::applyTrailer(const Value& trailer) {
    // Sections are read newest first: the first trailer that names a value wins.
    if (root_ == 0) root_ = referenceNumber(trailer.find("Root"));
    if (info_ == 0) info_ = referenceNumber(trailer.find("Info"));
    // Unlike the other two values this one is not decided by the newest trailer: a single section
    // that names /Encrypt marks the file as encrypted for good.
    const Value* encrypt = trailer.find("Encrypt");
    if (encrypt && encrypt->kind != Value::Kind::Null) encrypted_ = true;
}

// Works in two passes. The first goes backwards over the "trailer" keywords, so that the newest
// trailer is applied first; the second goes forwards over the "obj" keywords and records each
// header it can confirm.
void XrefTable::reconstruct(Bytes image) {
    *this = XrefTable();
    reconstructed_ = true;
    for (std::size_t before = image.size();;) {
        const std::size_t at = findTextBackwards(image, "trailer", before);
        if (at == Bytes::npos) break;
        Lexer lx(image, at + 7);
        Value trailer;
        if (parseValue(lx, trailer) && trailer.isDictionary()) applyTrailer(trailer);
        // The position is unsigned, so stepping back from 0 would wrap around to the largest
        // value.
        if (at == 0) break;
        before = at - 1;
    }

    std::vector<XrefEntry> found;
    std::int32_t streamRoot = 0, streamInfo = 0;
    bool streamEncrypted = false;
    for (std::size_t p = 0;;) {
        const std::size_t objAt = findText(image, "obj", p, image.size());
        if (objAt == Bytes::npos) break;
        // Moved on before any of the checks can skip this match, so the scan always advances.
        p = objAt + 3;
        std::size_t headerStart = 0;
        // "obj<<" and "obj" before a space count as keywords, "object" does not.
        if ((p < image.size() && !Lexer::isWhitespace(image[p]) && !Lexer::isDelimiter(image[p])) ||
            !headerBefore(image, objAt, headerStart))
            continue;
        Lexer lx(image, headerStart);
        std::int32_t number = 0, generation = 0;
        if (!parseObjectHeader(lx, number, generation)) continue;
        XrefEntry e;
        e.number = number;
        e.type = EntryType::InUse;
        e.offset = static_cast<std::int32_t>(headerStart);
        e.generation = generation;
        // Recorded before its value is parsed, so an object with a damaged value is still listed.
        // The scan then goes on right behind its "obj".
        found.push_back(e);
        Value value;
        if (!parseValue(lx, value)) continue;
        // Continuing behind the value keeps text such as "1 0 obj" inside a string from being
        // taken for an object.
        p = lx.position();
        const Value* type = value.find("Type");
        if (type && type->isName("XRef")) {
            // Without a trailer keyword the newest cross-reference stream names the catalog.
            streamRoot = referenceNumber(value.find("Root"));
            streamInfo = referenceNumber(value.find("Info"));
            const Value* encrypt = value.find("Encrypt");
            streamEncrypted = streamEncrypted || (encrypt && encrypt->kind != Value::Kind::Null);
            xrefStreamNumbers_.push_back(number);
        }
        const std::size_t streamAt = lx.position();
        if (!lx.keyword("stream")) continue;
        // Pass over the data so that nothing in it reads as an object.
        const Value* length = value.find("Length");
        StreamSpan span;
        // A second lexer, because lx has already consumed the "stream" keyword that readStreamSpan
        // expects.
        Lexer check(image, streamAt);
        if (length && length->kind == Value::Kind::Integer && readStreamSpan(check, length->integer, span)) {
            p = check.position();
        } else {
            // With an indirect or wrong length the next "endstream" ends the data. If there is
            // none, the rest of the file is taken as data and the scan ends.
            const std::size_t end = findText(image, "endstream", lx.position(), image.size());
            p = end == Bytes::npos ? image.size() : end + 9;
        }
    }
    // Values from "trailer" dictionaries take precedence; those of cross-reference streams only
    // fill what is still missing.
    if (root_ == 0) root_ = streamRoot;
    if (info_ == 0) info_ = streamInfo;
    encrypted_ = encrypted_ || streamEncrypted;

    XrefEntry zero;
    // Object 0 heads the list of free objects, by convention with generation 65535.
    zero.generation = 65535;
    found.push_back(zero);
    // The scan runs oldest to newest: a later object of the same number wins.
    std::reverse(found.begin(), found.end());
    finish(std::move(found));
}

void XrefTable::finish(std::vector<XrefEntry>&& newestFirst) {
    maxNumber_ = 0;
    // Free entries count as well, so this is the highest number listed and not the highest in use.
    for (const XrefEntry& e : newestFirst) maxNumber_ = std::max(maxNumber_, e.number);
    // The sort must be stable: entries of equal number stay newest first, and std::unique keeps
    // the first. Object 5 at 900, object 3 at 400 and an older object 5 at 100 become 3 at 400 and
    // 5 at 900.
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
                     [](const XrefEntry& a, const XrefEntry& b) { return a.number < b.number; });
    auto last = std::unique(newestFirst.begin(), newestFirst.end(),
                            [](const XrefEntry& a, const XrefEntry& b) { return a.number == b.number; });
    newestFirst.erase(last, newestFirst.end());
    entries_ = std::move(newestFirst);
}

// A binary search, valid only on the sorted and unique entries that finish() leaves. The pointer
// leads into the table and does not outlast another read().
XrefEntry* XrefTable::find(std::int32_t number) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), number,
                               [](const XrefEntry& e, std::int32_t n) { return e.number < n; });
    return (it != entries_.end() && it->number == number) ? &*it : nullptr;
}

// The cast is harmless: find() changes nothing, and the result is handed out as const.
const XrefEntry* XrefTable::lookup(std::int32_t number) const { return const_cast<XrefTable*>(this)->find(number); }

// The entry stays in the table with its offset and generation; only the type changes, so the order
// by number holds. False means that the number is not listed.
bool XrefTable::markFree(std::int32_t number) {
    XrefEntry* e = find(number);
    if (!e) return false;
    e->type = EntryType::Free;
    return true;
}

// Changes the type alone. An entry read as compressed was given no offset, and none is set here,
// so it does not lead to the object's bytes in the image.
bool XrefTable::markUncompressed(std::int32_t number) {
    XrefEntry* e = find(number);
    if (!e) return false;
    e->type = EntryType::InUse;
    return true;
}

}  // namespace korvipdc
