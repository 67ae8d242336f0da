/*
 * Reads objects on demand from a file image that open() must have taken in first. An object number
 * goes through locate(), which finds the bytes holding the value, and then through the lexer and
 * parseValue. For a compressed object those bytes are the decoded object stream, which
 * objectStream() keeps for later reads. The page tree walk and the closure of a page are built on
 * readObject(). Failures pass through fail(), which returns false so that callers can return its
 * result directly.
 */
#include "merge/pdf_reader.h"

#include <algorithm>

namespace korvipdc {

// Indexed by InheritedKey, so the order here must match the enumerators.
const std::array<std::string_view, kInheritedKeyCount> kInheritedKeyNames = {"Resources", "MediaBox", "CropBox",
                                                                              "Rotate"};

namespace {

// All object streams of one file together never decode to more than this.
constexpr std::size_t kMaxDecodedBytes = 512u << 20;

std::string objectText(std::int32_t number) { return "object " + std::to_string(number); }

}  // namespace

// The innermost failure reports first, so its more precise message survives when callers add their
// own. The message is not reset here, so it also outlasts later calls that succeed.
bool PdfReader::fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
}

bool PdfReader::open(std::vector<std::uint8_t> bytes) {
    image_ = std::move(bytes);
    // "%PDF-1.x" or "%PDF-2.0": a version 2 document is read as it is; its
    // header version is 1.7 for what writes it again, the highest a 1.x header names.
    const std::string_view magic = "%PDF-";
    // Tests the bound before the byte, so it can be asked about positions past the end.
    auto digit = [&](std::size_t at) { return at < image_.size() && image_[at] >= '0' && image_[at] <= '9'; };
    const std::size_t major = magic.size();
    // The shortest header, such as "%PDF-1.4", has 8 bytes. The size test comes first because
    // std::equal reads the image without a bound of its own.
    if (image_.size() < major + 3 || !std::equal(magic.begin(), magic.end(), image_.begin()) || !digit(major) ||
        image_[major + 1] != '.' || !digit(major + 2))
        return fail("not a PDF file: it does not begin with %PDF-");
    if (image_[major] != '1' && image_[major] != '2')
        return fail("PDF version " + std::string(1, static_cast<char>(image_[major])) + "." +
                    std::string(1, static_cast<char>(image_[major + 2])) + " is not supported");
    // "%PDF-1.4" gives 4 and "%PDF-2.0" gives 7.
    version_ = image_[major] == '1' ? image_[major + 2] - '0' : 7;
    std::string error;
    if (!xref_.read(image(), error)) return fail(error);
    return true;
}

// Finds the value of an object without parsing it. An object in use lies in the file image behind
// its "n g obj" header; a compressed one lies in a decoded object stream, which has no such
// headers, and its offset comes from the stream's index.
bool PdfReader::locate(std::int32_t number, ObjectExtent& extent) {
    extent = ObjectExtent{};
    const XrefEntry* entry = xref_.lookup(number);
    if (!entry || entry->type == EntryType::Free) return fail(objectText(number) + " is missing");
    if (entry->type == EntryType::Compressed) {
        const ObjectStream* stream = objectStream(entry->streamNumber);
        if (!stream) return false;
        // The cross-reference and the stream's own index must agree: the slot has to exist and
        // carry the same object number.
        if (entry->index < 0 || static_cast<std::size_t>(entry->index) >= stream->members.size() ||
            stream->members[static_cast<std::size_t>(entry->index)].number != number)
            return fail(objectText(number) + " is not where the cross-reference places it");
        extent.bytes = stream->bytes();
        extent.valueStart = stream->members[static_cast<std::size_t>(entry->index)].offset;
        extent.compressed = true;
        return true;
    }
    Lexer lx(image(), static_cast<std::size_t>(entry->offset));
    std::int32_t found = 0, generation = 0;
    // The bounds test stands first so that nothing is parsed from an offset past the end. The
    // number in the header must match too, or a stale offset would deliver another object's value.
    if (static_cast<std::size_t>(entry->offset) >= image_.size() || !parseObjectHeader(lx, found, generation) ||
        found != number)
        return fail(objectText(number) + " is not where the cross-reference places it");
    lx.skipWhitespace();
    extent.bytes = image();
    extent.valueStart = lx.position();
    return true;
}

bool PdfReader::resolveLength(const Value& value, std::int64_t& out, bool mayBeCompressed) {
    if (value.kind == Value::Kind::Integer) {
        out = value.integer;
        return true;
    }
    if (value.kind != Value::Kind::Reference) return fail("a length or count is not a number");
    const XrefEntry* entry = xref_.lookup(value.number);
    // Decoding object stream 7 while its length lies in stream 7 would ask for stream 7 again
    // before it is cached, without end. Refusing every compressed length here cuts off longer
    // cycles as well.
    if (!mayBeCompressed && entry && entry->type == EntryType::Compressed)
        return fail("the length of an object stream lies in an object stream");
    // Read as a plain value: a length object is never a stream, so this
    // cannot recurse into another length.
    ObjectExtent extent;
    if (!locate(value.number, extent)) return false;
    Lexer lx(extent.bytes, extent.valueStart);
    Value number;
    if (!parseValue(lx, number) || number.kind != Value::Kind::Integer)
        return fail(objectText(value.number) + " is not a number");
    out = number.integer;
    return true;
}

bool PdfReader::resolveInteger(const Value& value, std::int64_t& out) { return resolveLength(value, out, true); }

// Decodes an object stream on first use and answers from the cache afterwards. Only successes are
// cached, so a stream that failed is tried again on the next request.
const ObjectStream* PdfReader::objectStream(std::int32_t number) {
    auto cached = objectStreams_.find(number);
    if (cached != objectStreams_.end()) return cached->second.get();
    const std::string what = "object stream " + std::to_string(number);
    const XrefEntry* entry = xref_.lookup(number);
    // An object stream must itself lie uncompressed in the file. This also keeps the locate() call
    // below from coming back here.
    if (!entry || entry->type != EntryType::InUse) {
        fail(what + " is missing");
        return nullptr;
    }
    ObjectExtent extent;
    if (!locate(number, extent)) return nullptr;
    Lexer lx(extent.bytes, extent.valueStart);
    Value dict;
    std::int32_t count = 0, first = 0;
    std::int64_t length = 0;
    if (!parseValue(lx, dict) || !dict.isDictionary() || !dict.find("N") || !dict.find("First") ||
        !dict.find("Length") || !dict.find("N")->asInt32(count) || !dict.find("First")->asInt32(first) ||
        (dict.find("Type") && !dict.find("Type")->isName("ObjStm"))) {
        fail(what + " cannot be read");
        return nullptr;
    }
    if (!resolveLength(*dict.find("Length"), length, false)) return nullptr;
    StreamSpan span;
    auto stream = std::make_unique<ObjectStream>();
    stream->number = number;
    // The span can be cut from the image because the entry is in use, never compressed. Each
    // stream may decode only to what earlier ones left of the common limit: after 500 MiB, 12 MiB
    // remain.
    if (!readStreamSpan(lx, length, span) ||
        !decodeStream(dict, image().substr(span.dataStart, span.length), kMaxDecodedBytes - decodedBytes_,
                      stream->data) ||
        !readObjectStreamIndex(count, first, *stream)) {
        fail(what + " cannot be read");
        return nullptr;
    }
    decodedBytes_ += stream->data.size();
    // The map owns the stream through a pointer, so the address handed out stays valid when the
    // map grows.
    return (objectStreams_[number] = std::move(stream)).get();
}

// Parses the value and then checks what follows it in the file: optional stream data and "endobj".
// The extent is filled along the way, so after a failure it may be partly set.
bool PdfReader::readIndirect(std::int32_t number, Value& value, ObjectExtent& extent, bool lengthMayBeCompressed) {
    if (!locate(number, extent)) return false;
    Lexer lx(extent.bytes, extent.valueStart);
    if (!parseValue(lx, value)) return fail(objectText(number) + " cannot be read");
    // Inside an object stream a value is followed directly by the next one, with no "endobj" and
    // no stream data.
    if (extent.compressed) {
        extent.end = lx.position();
        return true;
    }
    // Only peeked at, because readStreamSpan expects to consume the "stream" keyword itself.
    if (value.isDictionary() && lx.peek().kind == TokenKind::Keyword && lx.peek().text == "stream") {
        const Value* length = value.find("Length");
        std::int64_t n = 0;
        if (!length) return fail(objectText(number) + " is a stream without a length");
        if (!resolveLength(*length, n, lengthMayBeCompressed)) return false;
        if (!readStreamSpan(lx, n, extent.stream))
            return fail("the stream of " + objectText(number) + " does not have the length it states");
        extent.hasStream = true;
    }
    lx.skipWhitespace();
    // Taken before "endobj" is consumed, so the extent ends in front of the keyword.
    extent.end = lx.position();
    if (!lx.keyword("endobj")) return fail(objectText(number) + " does not end with endobj");
    return true;
}

bool PdfReader::readObject(std::int32_t number, Value& value, ObjectExtent* extent) {
    ObjectExtent local;
    return readIndirect(number, value, extent ? *extent : local, true);
}

bool PdfReader::pageTreeRoot(std::int32_t& out) {
    const std::int32_t root = xref_.root();
    if (root == 0) return fail("the file names no catalog");
    Value catalog;
    if (!readObject(root, catalog)) return false;
    const Value* type = catalog.find("Type");
    const Value* pages = catalog.find("Pages");
    // A catalog without /Type is accepted, one with another type is not. /Pages has to be a
    // reference because the caller needs its object number.
    if (!catalog.isDictionary() || (type && !type->isName("Catalog")) || !pages ||
        pages->kind != Value::Kind::Reference)
        return fail("the catalog has no page tree");
    out = pages->number;
    return true;
}

// Walks the tree depth first with its own stack, so a deep tree costs heap and not call stack.
// Each pending node carries the inherited keys gathered on the way down to it.
bool PdfReader::pages(std::vector<PageRef>& out) {
    out.clear();
    PageRef root;
    if (!pageTreeRoot(root.number)) return false;
    std::vector<PageRef> pending{root};
    std::unordered_set<std::int32_t> visited;
    while (!pending.empty()) {
        PageRef node = pending.back();
        pending.pop_back();
        // Besides cycles this refuses a node shared by two parents, which would otherwise yield
        // its pages twice.
        if (!visited.insert(node.number).second)
            return fail("the page tree reaches " + objectText(node.number) + " twice");
        Value dict;
        if (!readObject(node.number, dict)) return false;
        if (!dict.isDictionary()) return fail(objectText(node.number) + " in the page tree is not a dictionary");
        const Value* type = dict.find("Type");
        // Whatever is not marked /Pages counts as a leaf, even without a /Type. collectClosure()
        // is stricter and demands /Type /Page.
        if (!type || !type->isName("Pages")) {
            out.push_back(node);
            continue;
        }
        // A nearer node overwrites what its ancestors set. If nodes 2 and 5 both have a MediaBox
        // and 5 lies below 2, pages under 5 record 5 and other pages under 2 keep 2.
        for (int k = 0; k < kInheritedKeyCount; ++k)
            if (dict.find(kInheritedKeyNames[static_cast<std::size_t>(k)]))
                node.inheritedFrom[static_cast<std::size_t>(k)] = node.number;
        const Value* kids = dict.find("Kids");
        // Declared outside the branch because kids may point into it until the end of the loop
        // body.
        Value indirectKids;
        if (kids && kids->kind == Value::Kind::Reference) {
            if (!readObject(kids->number, indirectKids)) return false;
            kids = &indirectKids;
        }
        if (!kids || kids->kind != Value::Kind::Array)
            return fail("page tree node " + std::to_string(node.number) + " has no /Kids");
        // Last kid first onto the stack, so pages come out in document order.
        for (auto kid = kids->items.rbegin(); kid != kids->items.rend(); ++kid) {
            if (kid->kind != Value::Kind::Reference)
                return fail("page tree node " + std::to_string(node.number) + " has a kid that is no reference");
            // The copy hands the node's inherited keys down; only the number differs.
            PageRef child = node;
            child.number = kid->number;
            pending.push_back(child);
        }
    }
    return true;
}

// Walks everything reachable from the page breadth first. A reference to a free or unlisted number
// fails the whole walk, and order and known then keep what was added before the failure.
bool PdfReader::collectClosure(const PageRef& page, std::vector<std::int32_t>& order,
                               std::unordered_set<std::int32_t>& known) {
    Value dict;
    if (!readObject(page.number, dict)) return false;
    const Value* type = dict.find("Type");
    if (!dict.isDictionary() || !type || !type->isName("Page")) return fail(objectText(page.number) + " is not a page");
    std::vector<std::int32_t> pending;
    collectReferences(dict, pending);
    for (std::size_t k = 0; k < kInheritedKeyNames.size(); ++k) {
        // The page's own entry beats an inherited one, and 0 means that no ancestor defines the
        // key.
        if (dict.find(kInheritedKeyNames[k]) || page.inheritedFrom[k] == 0) continue;
        Value node;
        if (!readObject(page.inheritedFrom[k], node)) return false;
        if (const Value* inherited = node.find(kInheritedKeyNames[k])) collectReferences(*inherited, pending);
    }
    // The list grows while it is walked: discovery order, each number once.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        // Copied out of the list, because collectReferences() below may reallocate it.
        const std::int32_t n = pending[i];
        // The caller can pass the same set for several pages, so a font shared by two of them is
        // appended for the first only. Marking the number before reading the object also ends
        // cycles.
        if (!known.insert(n).second) continue;
        order.push_back(n);
        Value v;
        if (!readObject(n, v)) return false;
        collectReferences(v, pending);
    }
    // An object may point back to its page, as an annotation does with /P. The page was then added
    // during the walk and must not be added again.
    if (known.insert(page.number).second) order.push_back(page.number);
    return true;
}

void PdfReader::dropLinearization() {
    // A linearized file begins with its linearization dictionary.
    Lexer lx(image());
    // The image starts with the %PDF- comment, which has to be passed to reach the first object.
    lx.skipWhitespace();
    const std::size_t at = lx.position();
    std::int32_t number = 0, generation = 0;
    if (!parseObjectHeader(lx, number, generation)) return;
    const XrefEntry* entry = xref_.lookup(number);
    // The table must place this number exactly here. If a later update redefined the object
    // elsewhere, marking it free would lose the live version.
    if (!entry || entry->type != EntryType::InUse || static_cast<std::size_t>(entry->offset) != at) return;
    Value dict;
    if (!parseValue(lx, dict) || !dict.isDictionary() || !dict.find("Linearized")) return;
    xref_.markFree(number);
    const Value* hints = dict.find("H");
    if (!hints || hints->kind != Value::Kind::Array) return;
    // /H holds (offset, length) pairs of the hint streams.
    for (std::size_t i = 0; i < hints->items.size(); i += 2) {
        std::int32_t offset = 0;
        // An entry that is no usable offset is skipped, and the remaining pairs are still handled.
        if (!hints->items[i].asInt32(offset) || offset < 0) continue;
        Lexer hint(image(), static_cast<std::size_t>(offset));
        std::int32_t hintNumber = 0;
        const XrefEntry* e = nullptr;
        // Only an object that really starts at the stated offset, and that the table places there,
        // is freed. A wrong /H entry therefore cannot remove an unrelated object.
        if (static_cast<std::size_t>(offset) < image_.size() && parseObjectHeader(hint, hintNumber, generation) &&
            (e = xref_.lookup(hintNumber)) && e->type == EntryType::InUse && e->offset == offset)
            xref_.markFree(hintNumber);
    }
}

// Appends without removing duplicates; callers filter them. The recursion goes no deeper than the
// nesting parseValue() admits.
void collectReferences(const Value& value, std::vector<std::int32_t>& out) {
    switch (value.kind) {
        case Value::Kind::Reference: out.push_back(value.number); break;
        case Value::Kind::Array:
            for (const Value& item : value.items) collectReferences(item, out);
            break;
        case Value::Kind::Dictionary:
            // Following /Parent from a page would lead up to the page tree and from there down to
            // all other pages.
            for (const DictEntry& e : value.entries)
                if (e.key != "Parent") collectReferences(e.value, out);
            break;
        default: break;
    }
}

}  // namespace korvipdc
