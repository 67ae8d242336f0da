#include "merge/pdf_reader.h"

#include <algorithm>
#include <optional>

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

bool PdfReader::findHeader() {
    // Other readers look for the header in the first kilobyte; what comes
    // before it is not part of the document, and offsets count from it.
    const std::string_view magic = "%PDF-";
    const std::size_t at = findText(image(), magic, 0, std::min<std::size_t>(image_.size(), 1024 + magic.size()));
    if (at == Bytes::npos) {
        version_ = 4;
        return false;
    }
    leadingBytes_ = at > 0;
    image_.erase(image_.begin(), image_.begin() + static_cast<std::ptrdiff_t>(at));
    auto byte = [&](std::size_t i) { return i < image_.size() ? static_cast<int>(image_[i]) : -1; };
    auto digit = [&](std::size_t i) { return byte(i) >= '0' && byte(i) <= '9'; };
    const std::size_t major = magic.size();
    // "%PDF-1.x"; a version 2 document (or an unknown one) is read as it is;
    // its header version is 1.7 for what writes it again, the highest a 1.x header names.
    if (!digit(major) || byte(major + 1) != '.' || !digit(major + 2))
        version_ = 4;
    else
        version_ = image_[major] == '1' ? image_[major + 2] - '0' : 7;
    return true;
}

bool PdfReader::open(std::vector<std::uint8_t> bytes) {
    image_ = std::move(bytes);
    const bool header = findHeader();
    std::string error;
    if (!xref_.read(image(), error))
        return fail(header ? error : "not a PDF file: it has no %PDF- header, and no object is found in it");
    std::string wrong;
    if (!xref_.rebuilt() && !xref_.entriesLeadToObjects(image(), wrong)) xref_.rebuild(image(), wrong);
    if (!xref_.rebuilt() && !catalogReadable()) {
        error_.clear();
        xref_.rebuild(image(), xref_.root() == 0 ? "no trailer names a catalog"
                                                 : "the catalog the trailer names (object " +
                                                       std::to_string(xref_.root()) + ") cannot be read");
    }
    error_.clear();
    return !xref_.encrypted() || openProtection();
}

bool PdfReader::openProtection() {
    Value dictionary = xref_.encrypt();
    if (dictionary.kind == Value::Kind::Reference) {
        encryptionNumber_ = dictionary.number;
        if (!readObject(encryptionNumber_, dictionary)) return false;
    }
    std::string error;
    protection_ = FileProtection::open(dictionary, xref_.id(), error);
    return protection_ ? true : fail(error);
}

bool PdfReader::catalogReadable() {
    Value v;
    return xref_.root() != 0 && readObject(xref_.root(), v) && v.isDictionary();
}

bool PdfReader::exists(std::int32_t number) const {
    const XrefEntry* e = xref_.lookup(number);
    return e && e->type != EntryType::Free;
}

bool PdfReader::locate(std::int32_t number, ObjectExtent& extent) {
    extent = ObjectExtent{};
    const XrefEntry* entry = xref_.lookup(number);
    if (!entry || entry->type == EntryType::Free) return fail(objectText(number) + " is missing");
    if (entry->type == EntryType::Compressed) {
        const ObjectStream* stream = objectStream(entry->streamNumber);
        if (!stream) return false;
        const auto& members = stream->members;
        std::size_t i = static_cast<std::size_t>(entry->index);
        // A wrong index is forgiven when the stream holds the number elsewhere.
        if (entry->index < 0 || i >= members.size() || members[i].number != number)
            i = static_cast<std::size_t>(std::find_if(members.begin(), members.end(),
                                                      [&](const ObjectStream::Member& m) { return m.number == number; }) -
                                         members.begin());
        if (i >= members.size())
            return fail(objectText(number) + " is not in object stream " + std::to_string(entry->streamNumber) +
                        ", where the cross-reference places it");
        extent.bytes = stream->bytes();
        extent.valueStart = members[i].offset;
        extent.compressed = true;
        return true;
    }
    Lexer lx(image(), static_cast<std::size_t>(entry->offset));
    std::int32_t found = 0, generation = 0;
    if (static_cast<std::size_t>(entry->offset) >= image_.size() || !parseObjectHeader(lx, found, generation) ||
        found != number)
        return fail(objectText(number) + " is not where the cross-reference places it (offset " +
                    std::to_string(entry->offset) + ")");
    lx.skipWhitespace();
    extent.bytes = image();
    extent.valueStart = lx.position();
    extent.generation = generation;
    return true;
}

std::optional<std::int64_t> PdfReader::length(const Value& value, bool mayBeCompressed) {
    if (value.kind == Value::Kind::Integer) return value.integer;
    if (value.kind != Value::Kind::Reference) return std::nullopt;
    const XrefEntry* entry = xref_.lookup(value.number);
    if (!entry || entry->type == EntryType::Free || (!mayBeCompressed && entry->type == EntryType::Compressed))
        return std::nullopt;
    // Read as a plain value: a length object is never a stream, so this
    // cannot recurse into another length.
    const std::string kept = error_;
    ObjectExtent extent;
    const bool found = locate(value.number, extent);
    error_ = kept;
    if (!found) return std::nullopt;
    Lexer lx(extent.bytes, extent.valueStart);
    Value number;
    if (!parseValue(lx, number) || number.kind != Value::Kind::Integer) return std::nullopt;
    return number.integer;
}

bool PdfReader::resolveInteger(const Value& value, std::int64_t& out) {
    const std::optional<std::int64_t> n = length(value, true);
    if (!n) return fail(value.kind == Value::Kind::Reference ? objectText(value.number) + " is not a number"
                                                              : std::string("a count is not a number"));
    out = *n;
    return true;
}

const ObjectStream* PdfReader::objectStream(std::int32_t number) {
    auto cached = objectStreams_.find(number);
    if (cached != objectStreams_.end()) return cached->second.get();
    const std::string what = "object stream " + std::to_string(number);
    const XrefEntry* entry = xref_.lookup(number);
    if (!entry || entry->type != EntryType::InUse) {
        fail(what + " is missing");
        return nullptr;
    }
    ObjectExtent extent;
    if (!locate(number, extent)) return nullptr;
    Lexer lx(extent.bytes, extent.valueStart);
    Value dict;
    std::int32_t count = 0, first = 0;
    // Its /Type is not checked: /N and /First say what it is.
    if (!parseValue(lx, dict) || !dict.isDictionary() || !dict.find("N") || !dict.find("First") ||
        !dict.find("N")->asInt32(count) || !dict.find("First")->asInt32(first)) {
        fail(what + " has no dictionary with /N and /First");
        return nullptr;
    }
    StreamSpan span;
    auto stream = std::make_unique<ObjectStream>();
    stream->number = number;
    const Value* stated = dict.find("Length");
    if (!readStreamSpan(lx, stated ? length(*stated, false) : std::nullopt, span)) {
        fail(what + " has no endstream");
        return nullptr;
    }
    Bytes raw = image().substr(span.dataStart, span.length);
    std::vector<std::uint8_t> plain;
    if (protection_) {
        plain = protection_->decryptStream(number, extent.generation, dict, raw);
        raw = Bytes(plain.data(), plain.size());
    }
    if (!decodeStream(dict, raw, kMaxDecodedBytes - decodedBytes_, stream->data)) {
        fail("the data of " + what + " cannot be decoded");
        return nullptr;
    }
    if (!readObjectStreamIndex(count, first, *stream)) {
        fail(what + " does not list its " + std::to_string(count) + " members before /First");
        return nullptr;
    }
    irregularStreams_ = irregularStreams_ || span.irregular;
    decodedBytes_ += stream->data.size();
    return (objectStreams_[number] = std::move(stream)).get();
}

bool PdfReader::readIndirect(std::int32_t number, Value& value, ObjectExtent& extent, bool lengthMayBeCompressed) {
    if (!locate(number, extent)) return false;
    Lexer lx(extent.bytes, extent.valueStart);
    if (!parseValue(lx, value)) {
        // An object with no value at all is null, as other readers take it.
        Lexer empty(extent.bytes, extent.valueStart);
        if (!extent.compressed && empty.keyword("endobj")) {
            value = Value{};
            extent.end = extent.valueStart;
            return true;
        }
        return fail(objectText(number) + " cannot be read: its value breaks off at " +
                    (extent.compressed ? "byte " + std::to_string(lx.position()) + " of its object stream"
                                       : "offset " + std::to_string(lx.position())));
    }
    if (extent.compressed) {
        extent.end = lx.position();
        return true;
    }
    // Strings inside object streams are not encrypted apart; nor is the encryption dictionary.
    if (protection_ && number != encryptionNumber_) protection_->decryptStrings(number, extent.generation, value);
    if (value.isDictionary() && lx.peek().kind == TokenKind::Keyword && lx.peek().text == "stream") {
        // A length that is missing, no number or wrong is recovered from "endstream".
        const Value* stated = value.find("Length");
        if (!readStreamSpan(lx, stated ? length(*stated, lengthMayBeCompressed) : std::nullopt, extent.stream))
            return fail("the stream of " + objectText(number) + " has no endstream");
        irregularStreams_ = irregularStreams_ || extent.stream.irregular;
        extent.hasStream = true;
    }
    lx.skipWhitespace();
    extent.end = lx.position();
    // A missing "endobj" is forgiven: the value ended where it should.
    return true;
}

bool PdfReader::readObject(std::int32_t number, Value& value, ObjectExtent* extent) {
    ObjectExtent local;
    return readIndirect(number, value, extent ? *extent : local, true);
}

bool PdfReader::catalog(Value& out) {
    const std::int32_t root = xref_.root();
    if (root == 0) return fail("no trailer names a catalog, and scanning the file finds none");
    if (!readObject(root, out)) return false;
    if (!out.isDictionary()) return fail("the catalog (" + objectText(root) + ") is not a dictionary");
    return true;
}

bool PdfReader::pageTreeRoot(std::int32_t& out) {
    Value cat;
    if (!catalog(cat)) return false;
    // Its /Type is not checked: a misspelt one does not hide a page tree.
    const Value* pages = cat.find("Pages");
    if (!pages || pages->kind != Value::Kind::Reference)
        return fail("the catalog (" + objectText(xref_.root()) + ") has no /Pages reference");
    out = pages->number;
    return true;
}

bool PdfReader::readPage(const PageRef& page, Value& value) {
    if (page.number != 0) return readObject(page.number, value);
    Value node;
    if (!readObject(page.parent, node)) return false;
    const Value* kids = node.find("Kids");
    Value indirect;
    if (kids && kids->kind == Value::Kind::Reference && readObject(kids->number, indirect)) kids = &indirect;
    if (!kids || kids->kind != Value::Kind::Array || static_cast<std::size_t>(page.kid) >= kids->items.size())
        return fail("page tree node " + std::to_string(page.parent) + " has changed");
    value = kids->items[static_cast<std::size_t>(page.kid)];
    return true;
}

bool PdfReader::collectReached(const Value& from, std::vector<std::int32_t>& order,
                               std::unordered_set<std::int32_t>& known) {
    std::vector<std::int32_t> pending;
    collectReferences(from, pending);
    return collectFrom(pending, order, known);
}

bool PdfReader::collectFrom(std::vector<std::int32_t>& pending, std::vector<std::int32_t>& order,
                            std::unordered_set<std::int32_t>& known) {
    // The list grows while it is walked: discovery order, each number once.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const std::int32_t n = pending[i];
        if (!exists(n) || !known.insert(n).second) continue;
        order.push_back(n);
        Value v;
        if (!readObject(n, v)) return false;
        collectReferences(v, pending);
    }
    return true;
}

bool PdfReader::collectClosure(const PageRef& page, std::vector<std::int32_t>& order,
                               std::unordered_set<std::int32_t>& known) {
    Value dict;
    if (!readPage(page, dict)) return false;
    if (!dict.isDictionary()) return fail("page " + objectText(page.number) + " is not a dictionary");
    std::vector<std::int32_t> pending;
    collectReferences(dict, pending);
    for (std::size_t k = 0; k < kInheritedKeyNames.size(); ++k) {
        if (dict.find(kInheritedKeyNames[k]) || page.inheritedFrom[k] == 0) continue;
        Value node;
        if (!readObject(page.inheritedFrom[k], node)) return false;
        if (const Value* inherited = node.find(kInheritedKeyNames[k])) collectReferences(*inherited, pending);
    }
    if (!collectFrom(pending, order, known)) return false;
    if (page.number != 0 && known.insert(page.number).second) order.push_back(page.number);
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
