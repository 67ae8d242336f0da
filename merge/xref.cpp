/*
 * Works out where each object of a PDF image lies and which objects its trailers name. read()
 * starts at the last "startxref" and lets readChain() follow /Prev from section to section, with
 * readClassic() or readStream() decoding each one. Entries pile up newest first, and finish()
 * turns them into one sorted list with a single entry per number, which the lookups search. Root,
 * info, encryption and ID gather in members along the way, the newest trailer winning. When the
 * chain cannot be read, rebuild() starts over from a scan of the image.
 */
#include "merge/xref.h"

#include "merge/stream_data.h"
#include "merge/xref_scan.h"
#include "platform/big_endian.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace korvipdc {

namespace {

// A cross-reference stream never needs more than this once decoded.
constexpr std::size_t kMaxXrefStreamBytes = 256u << 20;

// Both bounds belong to the range.
bool inRange(std::int64_t v, std::int64_t low, std::int64_t high) { return v >= low && v <= high; }

// 0 stands for "none": a missing key, a direct value and a reference to object 0 all give it, and
// applyTrailer() takes it as still unset.
std::int32_t referenceNumber(const Value* v) {
    return v && v->kind == Value::Kind::Reference ? v->number : 0;
}

std::string at(std::size_t offset) { return "offset " + std::to_string(offset); }

}  // namespace

// What one section adds to the chain. A prev of 0 ends the loop in readChain(), whether /Prev was
// absent, null or 0.
struct XrefTable::Section {
    std::vector<XrefEntry> entries;
    std::int64_t prev = 0;
};

// Fails only when neither the chain nor a scan gives a table, and only then is error set. If the
// scan succeeds, the reason the chain was given up is kept in rebuildReason_ instead.
bool XrefTable::read(Bytes image, std::string& error) {
    *this = XrefTable();
    // An updated file has a startxref for each update, appended in turn, so the last one leads to
    // the newest section.
    const std::size_t word = findTextBackwards(image, "startxref", image.size());
    std::int32_t offset = -1;
    if (word != Bytes::npos) {
        Lexer lx(image, word + 9);
        // A missing, negative or too large number all become -1, since integer() may have stored a
        // value that is out of range.
        if (!lx.integer(offset) || offset < 0 || static_cast<std::size_t>(offset) >= image.size()) offset = -1;
    }
    std::string why;
    if (word == Bytes::npos) {
        why = "the file has no startxref";
    } else if (offset < 0) {
        why = "startxref at " + at(word) + " names no offset inside the file";
    } else {
        // The offset must name the section itself: after plain whitespace comes
        // "xref" or an object number (a comment there, such as the header, is neither).
        std::size_t first = static_cast<std::size_t>(offset);
        while (first < image.size() && image[first] != '%' && Lexer::isWhitespace(image[first])) ++first;
        Lexer lx(image, static_cast<std::size_t>(offset));
        std::int32_t number = 0, generation = 0;
        const bool plausible =
            first < image.size() && (image[first] == 'x' || (image[first] >= '1' && image[first] <= '9'));
        const bool classic = plausible && lx.keyword("xref");
        if (plausible && (classic || parseObjectHeader(lx, number, generation))) {
            // Set before the chain is read, because readClassic() may still turn it on for a
            // hybrid file; setting it afterwards would undo that.
            usesXrefStreams_ = !classic;
            if (readChain(image, static_cast<std::size_t>(offset), why)) {
                // Recorded only once the whole chain has been read, so a rebuilt table does not
                // point to a section that was given up.
                newestSection_ = offset;
                newestIsStream_ = !classic;
                return true;
            }
        } else {
            why = "startxref names " + at(static_cast<std::size_t>(offset)) +
                  ", where there is neither \"xref\" nor a cross-reference stream";
        }
    }
    // The reason is passed as a copy, since the message below needs it if the scan finds nothing.
    if (rebuild(image, why)) return true;
    error = why + ", and scanning the file finds no object";
    return false;
}

// All or nothing: one unreadable section fails the chain, and read() then rebuilds instead of
// working with part of the table. The entries reach the table only through finish() at the end.
bool XrefTable::readChain(Bytes image, std::size_t start, std::string& error) {
    std::vector<XrefEntry> newestFirst;
    std::set<std::int64_t> visited;
    std::int64_t offset = static_cast<std::int64_t>(start);
    std::int64_t from = 0;  // the section whose /Prev led here
    while (offset != 0) {
        // Offset 0 has already ended the loop, so this catches negative offsets and those past the
        // end. In an image of 1000 bytes 999 passes and 1000 does not.
        if (!inRange(offset, 1, static_cast<std::int64_t>(image.size()) - 1)) {
            error = "the /Prev of the cross-reference section at offset " + std::to_string(from) + " names offset " +
                    std::to_string(offset) + ", outside the file";
            return false;
        }
        // Without this a loop of /Prev values would never end. If the section at 900 names 400 and
        // that one names 900 again, the second insert of 900 fails and so does the chain.
        if (!visited.insert(offset).second) {
            error = "the /Prev of the cross-reference section at offset " + std::to_string(from) +
                    " leads back to offset " + std::to_string(offset);
            return false;
        }
        Section section;
        const std::size_t here = static_cast<std::size_t>(offset);
        // A lexer of its own just to tell the two forms apart; both readers begin again at the
        // section's offset.
        Lexer probe(image, here);
        std::string why;
        const bool ok = probe.keyword("xref") ? readClassic(image, here, section, why)
                                              : readStream(image, here, section, why);
        if (!ok) {
            error = "the cross-reference section at " + at(here) + " cannot be read: " + why;
            return false;
        }
        // Appending keeps newer sections in front, the order finish() relies on to pick the valid
        // entry.
        newestFirst.insert(newestFirst.end(), section.entries.begin(), section.entries.end());
        from = offset;
        offset = section.prev;
    }
    finish(std::move(newestFirst));
    return true;
}

bool XrefTable::readClassic(Bytes image, std::size_t offset, Section& section, std::string& error) {
    Lexer lx(image, offset);
    lx.keyword("xref");
    while (!lx.keyword("trailer")) {
        std::int32_t first = 0, count = 0;
        const std::size_t header = lx.position();
        // The sum is taken in 64 bits, so it cannot wrap, and first + i below stays within 32
        // bits. A first of 2147483647 passes with a count of 1 and fails with 2.
        if (!lx.integer(first) || !lx.integer(count) || first < 0 || count < 0 ||
            static_cast<std::int64_t>(first) + count - 1 > INT32_MAX) {
            error = "at " + at(header) + " there is neither a subsection (first number and count) nor \"trailer\"";
            return false;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            const std::size_t entryAt = lx.position();
            // Entries are read token by token, not as rows of 20 bytes, so unusual spacing or line
            // ends do no harm.
            Token off = lx.next();
            std::int32_t generation = 0;
            Token kind;
            // If the offset or the generation is no usable number, kind stays an empty token,
            // which the test below rejects as neither "n" nor "f".
            if (off.kind == TokenKind::Integer && inRange(off.integer, 0, INT32_MAX) && lx.integer(generation))
                kind = lx.next();
            const bool inUse = kind.kind == TokenKind::Keyword && kind.text == "n";
            if (!inUse && !(kind.kind == TokenKind::Keyword && kind.text == "f")) {
                error = "the entry of object " + std::to_string(first + i) + " at " + at(entryAt) +
                        " is not an offset, a generation and \"n\" or \"f\"";
                return false;
            }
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
    const std::size_t trailerAt = lx.position();
    if (!parseValue(lx, trailer) || !trailer.isDictionary()) {
        error = "no dictionary follows \"trailer\" at " + at(trailerAt);
        return false;
    }
    // Must come before the /XRefStm stream is read: readStream() applies its own dictionary as
    // well, and the first value set wins, so the table's trailer goes ahead of it.
    applyTrailer(trailer);
    const Value* prev = trailer.find("Prev");
    if (prev && prev->kind != Value::Kind::Integer && prev->kind != Value::Kind::Null) {
        error = "its trailer's /Prev is not a number";
        return false;
    }
    section.prev = prev && prev->kind == Value::Kind::Integer ? prev->integer : 0;
    const Value* stm = trailer.find("XRefStm");
    // An /XRefStm that is no number or lies outside the file is passed over, while one that lies
    // inside but cannot be read fails the section.
    if (stm && stm->kind == Value::Kind::Integer && inRange(stm->integer, 1, static_cast<std::int64_t>(image.size()) - 1)) {
        // A hybrid file: the stream lists what the table hides from older
        // readers (objects in object streams). It fills the table's gaps and
        // free entries; the table's objects in use stay as they are.
        Section hidden;
        std::string why;
        if (!readStream(image, static_cast<std::size_t>(stm->integer), hidden, why)) {
            error = "the cross-reference stream its /XRefStm names at " + at(static_cast<std::size_t>(stm->integer)) +
                    " cannot be read: " + why;
            return false;
        }
        // emplace keeps the first of repeated numbers, the same one finish() will keep. A free
        // entry has to be replaced in place: if the table has object 12 free and the stream puts
        // it in object stream 30, an appended entry would come second and finish() would drop it.
        // The stream's own /Prev is not followed; section.prev stays the one from the trailer.
        std::unordered_map<std::int32_t, std::size_t> listed;
        for (std::size_t i = 0; i < section.entries.size(); ++i) listed.emplace(section.entries[i].number, i);
        for (const XrefEntry& e : hidden.entries) {
            auto it = listed.find(e.number);
            if (it == listed.end())
                section.entries.push_back(e);
            else if (section.entries[it->second].type == EntryType::Free && e.type != EntryType::Free)
                section.entries[it->second] = e;
            // Counts even where the table's own entry was kept.
            if (e.type == EntryType::Compressed) usesXrefStreams_ = true;
        }
    }
    return true;
}

// Also called for the hidden stream of a hybrid table. On failure the section may already hold
// some entries, so callers must drop it.
bool XrefTable::readStream(Bytes image, std::size_t offset, Section& section, std::string& error) {
    Lexer lx(image, offset);
    std::int32_t number = 0, generation = 0;
    Value dict;
    if (!parseObjectHeader(lx, number, generation) || !parseValue(lx, dict) || !dict.isDictionary()) {
        error = "there is no object with a dictionary";
        return false;
    }
    const Value* type = dict.find("Type");
    const Value* length = dict.find("Length");
    const Value* w = dict.find("W");
    // A missing /Type is accepted, since /W is checked next; a different /Type is not.
    if (type && !type->isName("XRef")) {
        error = "object " + std::to_string(number) + " there is no cross-reference stream (its /Type is " +
                (type->kind == Value::Kind::Name ? "/" + type->text : std::string("no name")) + ")";
        return false;
    }
    if (!w || w->kind != Value::Kind::Array || w->items.size() != 3) {
        error = "object " + std::to_string(number) + " has no /W of three field widths";
        return false;
    }
    StreamSpan span;
    std::vector<std::uint8_t> data;
    std::optional<std::int64_t> stated;
    // A /Length given as a reference cannot be looked up while the table is still being built. It
    // counts as not stated, and readStreamSpan() then looks for "endstream".
    if (length && length->kind == Value::Kind::Integer) stated = length->integer;
    if (!readStreamSpan(lx, stated, span)) {
        error = "the data of object " + std::to_string(number) + " has no endstream";
        return false;
    }
    if (!decodeStream(dict, image.substr(span.dataStart, span.length), kMaxXrefStreamBytes, data)) {
        error = "the data of object " + std::to_string(number) + " cannot be decoded";
        return false;
    }

    int width[3];
    for (int i = 0; i < 3; ++i) {
        std::int32_t v = 0;
        // Eight bytes are the most that a 64-bit field value can hold.
        if (!w->items[i].asInt32(v) || v < 0 || v > 8) {
            error = "object " + std::to_string(number) + " has a field width outside 0 to 8 in /W";
            return false;
        }
        width[i] = v;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width[0] + width[1] + width[2]);
    // Rows of no bytes would also make the divisions below divide by zero.
    if (rowBytes == 0) {
        error = "object " + std::to_string(number) + " has a /W of zero widths";
        return false;
    }

    // (first, count) pairs; without /Index one run from 0 to /Size - 1.
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    const Value* index = dict.find("Index");
    const Value* size = dict.find("Size");
    // /Index goes before /Size. An empty array is valid and gives a section without entries.
    if (index) {
        bool ok = index->kind == Value::Kind::Array && index->items.size() % 2 == 0;
        for (std::size_t i = 0; ok && i < index->items.size(); i += 2) {
            const Value& a = index->items[i];
            const Value& b = index->items[i + 1];
            ok = a.kind == Value::Kind::Integer && b.kind == Value::Kind::Integer;
            if (ok) runs.emplace_back(a.integer, b.integer);
        }
        if (!ok) {
            error = "object " + std::to_string(number) + " has an /Index that is not pairs of numbers";
            return false;
        }
    } else if (size && size->kind == Value::Kind::Integer) {
        runs.emplace_back(0, size->integer);
    } else {
        error = "object " + std::to_string(number) + " has neither /Index nor /Size";
        return false;
    }
    std::uint64_t rows = 0;
    for (const auto& [first, count] : runs) {
        // The range checks come first, so the sum cannot overflow. An /Index of [0 3 10 2] stands
        // for objects 0 to 2 and 10 to 11, five rows in all.
        if (!inRange(first, 0, INT32_MAX) || !inRange(count, 0, INT32_MAX) || first + count - 1 > INT32_MAX) {
            error = "object " + std::to_string(number) + " lists numbers outside 0 to 2147483647";
            return false;
        }
        rows += static_cast<std::uint64_t>(count);
    }
    // Checked before any entry is made, so a huge stated count cannot use up memory. With /W [1 2
    // 1] a row takes 4 bytes: 22 bytes of data hold 5 rows, a sixth listed entry fails, and the 2
    // bytes left over are ignored.
    if (rows > data.size() / rowBytes) {
        error = "object " + std::to_string(number) + " lists " + std::to_string(rows) + " entries, its data holds " +
                std::to_string(data.size() / rowBytes);
        return false;
    }

    const velmo::BigEndianReader in(data.data(), data.size());
    // A byte position, not a row count. With /W [1 2 1] the row 01 02 58 00 is an object in use at
    // offset 600 with generation 0, and 02 00 1E 05 is the object at index 5 of object stream 30.
    std::size_t row = 0;
    for (const auto& [first, count] : runs) {
        for (std::int64_t i = 0; i < count; ++i, row += rowBytes) {
            // Without a type field every entry is of type 1.
            const auto kind = width[0] == 0 ? std::optional<std::uint64_t>(1) : in.field(row, width[0]);
            const auto f2 = in.field(row + width[0], width[1]);
            const auto f3 = in.field(row + width[0] + width[1], width[2]);
            XrefEntry e;
            e.number = static_cast<std::int32_t>(first + i);
            if (kind && *kind == 0) {
                // A free entry's fields name no place: any value is harmless.
                e.type = EntryType::Free;
                // A generation that is missing or above 65535 is stored as 65535.
                e.generation = f3 && *f3 <= 65535 ? static_cast<std::int32_t>(*f3) : 65535;
            } else if (kind && (*kind == 1 || *kind == 2) && f2 && f3 && *f2 <= INT32_MAX && *f3 <= INT32_MAX) {
                if (*kind == 1) {
                    // Offset 0 is read as free, as in readClassic().
                    e.type = *f2 > 0 ? EntryType::InUse : EntryType::Free;
                    e.offset = static_cast<std::int32_t>(*f2);
                    e.generation = static_cast<std::int32_t>(*f3);
                } else {
                    e.type = EntryType::Compressed;
                    e.streamNumber = static_cast<std::int32_t>(*f2);
                    e.index = static_cast<std::int32_t>(*f3);
                }
            } else {
                error = "object " + std::to_string(number) + " has an entry for object " + std::to_string(e.number) +
                        " that is neither free, in use nor in an object stream";
                return false;
            }
            section.entries.push_back(e);
        }
    }
    applyTrailer(dict);
    const Value* prev = dict.find("Prev");
    if (prev && prev->kind != Value::Kind::Integer && prev->kind != Value::Kind::Null) {
        error = "the /Prev of object " + std::to_string(number) + " is not a number";
        return false;
    }
    section.prev = prev && prev->kind == Value::Kind::Integer ? prev->integer : 0;
    return true;
}

void XrefTable::applyTrailer(const Value& trailer) {
    // Sections are read newest first: the first trailer that names a value wins.
    if (root_ == 0) root_ = referenceNumber(trailer.find("Root"));
    // Each value is settled on its own: if the newest trailer has /Root but no /Info, the /Info of
    // an older one is used.
    if (info_ == 0) info_ = referenceNumber(trailer.find("Info"));
    const Value* encrypt = trailer.find("Encrypt");
    // Copied whole, because it may be a reference or a dictionary written into the trailer. An
    // explicit null leaves it open for an older trailer.
    if (encrypt_.kind == Value::Kind::Null && encrypt) encrypt_ = *encrypt;
    const Value* id = trailer.find("ID");
    if (id_.kind == Value::Kind::Null && id && id->kind == Value::Kind::Array) id_ = *id;
}

bool XrefTable::rebuild(Bytes image, std::string reason) {
    ScannedFile scan = scanObjects(image);
    // Leaves the table as it was when the scan finds nothing.
    if (scan.entries.empty()) return false;
    // Has to be worked out before the entries are moved into finish().
    const bool compressed = std::any_of(scan.entries.begin(), scan.entries.end(),
                                        [](const XrefEntry& e) { return e.type == EntryType::Compressed; });
    *this = XrefTable();
    // The reset just above drops whatever applyTrailer() took from sections read before the chain
    // broke.
    rebuildReason_ = std::move(reason);
    usesXrefStreams_ = compressed;
    // Object 0, the head of the free list, has generation 65535 by the format and is no real
    // object a scan could find.
    XrefEntry zero;
    zero.generation = 65535;
    scan.entries.push_back(zero);
    // Must run before the loop below, since lookup() searches the sorted list that finish() makes.
    // Where an object was found more than once, the first entry in the scan's order is kept.
    finish(std::move(scan.entries));
    // The newest trailer that names a catalog found by the scan; else the
    // last catalog found.
    for (const Value& trailer : scan.trailers) {
        const std::int32_t root = referenceNumber(trailer.find("Root"));
        const XrefEntry* e = root > 0 ? lookup(root) : nullptr;
        // A trailer whose /Root is not in the rebuilt table is skipped, so that a damaged or
        // outdated one does not hide a usable catalog.
        if (e && e->type != EntryType::Free) {
            root_ = root;
            info_ = referenceNumber(trailer.find("Info"));
            break;
        }
    }
    if (root_ == 0) root_ = scan.lastCatalog;
    // A second pass over all trailers, including those without a usable /Root: the encryption
    // dictionary or the ID may stand in one of them.
    for (const Value& trailer : scan.trailers) {
        if (info_ == 0) info_ = referenceNumber(trailer.find("Info"));
        const Value* encrypt = trailer.find("Encrypt");
        if (encrypt_.kind == Value::Kind::Null && encrypt) encrypt_ = *encrypt;
        const Value* id = trailer.find("ID");
        if (id_.kind == Value::Kind::Null && id && id->kind == Value::Kind::Array) id_ = *id;
    }
    return true;
}

// Checks only entries in use, as the others name no file offset, and stops at the first wrong one.
// The object's number must match; its generation is not compared. firstWrong is set only on
// failure.
bool XrefTable::entriesLeadToObjects(Bytes image, std::string& firstWrong) const {
    for (const XrefEntry& e : entries_) {
        if (e.type != EntryType::InUse) continue;
        std::int32_t number = 0, generation = 0;
        Lexer lx(image, static_cast<std::size_t>(e.offset));
        if (static_cast<std::size_t>(e.offset) < image.size() && parseObjectHeader(lx, number, generation) &&
            number == e.number)
            continue;
        firstWrong = "the cross-reference places object " + std::to_string(e.number) + " at " +
                     at(static_cast<std::size_t>(e.offset)) + ", where " +
                     (static_cast<std::size_t>(e.offset) >= image.size()
                          ? std::string("the file has ended")
                          : number > 0 ? "object " + std::to_string(number) + " begins" : std::string("no object begins"));
        return false;
    }
    return true;
}

void XrefTable::finish(std::vector<XrefEntry>&& newestFirst) {
    // Free numbers count too, so a number above the maximum is not listed at all.
    maxNumber_ = 0;
    for (const XrefEntry& e : newestFirst) maxNumber_ = std::max(maxNumber_, e.number);
    // The sort must be stable: equal numbers stay newest first, and unique() keeps the first of
    // each. If the newest section puts object 5 at 900 and an older one at 200, 900 stays. A free
    // entry in the newest section likewise hides an older one in use, so a deleted object stays
    // deleted.
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
                     [](const XrefEntry& a, const XrefEntry& b) { return a.number < b.number; });
    auto last = std::unique(newestFirst.begin(), newestFirst.end(),
                            [](const XrefEntry& a, const XrefEntry& b) { return a.number == b.number; });
    newestFirst.erase(last, newestFirst.end());
    entries_ = std::move(newestFirst);
}

// A binary search, so entries_ must stay sorted with no number twice. The pointer leads into
// entries_ and does not outlive a new read() or rebuild().
XrefEntry* XrefTable::find(std::int32_t number) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), number,
                               [](const XrefEntry& e, std::int32_t n) { return e.number < n; });
    return (it != entries_.end() && it->number == number) ? &*it : nullptr;
}

// The cast only shares the search: find() changes nothing itself, and the result is const again.
const XrefEntry* XrefTable::lookup(std::int32_t number) const { return const_cast<XrefTable*>(this)->find(number); }

// The entry stays in the list as free, so the order and maxNumber_ hold. False means the number is
// not listed.
bool XrefTable::markFree(std::int32_t number) {
    XrefEntry* e = find(number);
    if (!e) return false;
    e->type = EntryType::Free;
    return true;
}

// Changes the type alone. readStream() sets no offset for a compressed entry, so until a place is
// stored in it, entriesLeadToObjects() would test an offset that was not read from the file.
bool XrefTable::markUncompressed(std::int32_t number) {
    XrefEntry* e = find(number);
    if (!e) return false;
    e->type = EntryType::InUse;
    return true;
}

}  // namespace korvipdc
