#include "merge/merge.h"

#include "engine/pdf/pdf_limits.h"

#include <algorithm>

namespace korvipdc {

namespace {

// In the renumbering the new page tree node stands under number 0, which no
// object of the new document can have: the pages' /Parent points there.
constexpr std::int32_t kNewNodeKey = 0;

std::string_view slice(Bytes bytes, std::size_t from, std::size_t to) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()) + from, to - from);
}

Value referenceTo(std::int32_t number) {
    Value v;
    v.kind = Value::Kind::Reference;
    v.number = number;
    return v;
}

}  // namespace

Merge::Merge(PdfReader& newDoc, PdfReader& existing, bool insertAtBeginning)
    : new_(newDoc), existing_(existing), insertAtBeginning_(insertAtBeginning) {}

bool Merge::fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
}

bool Merge::failNew() { return fail("the new document: " + new_.error()); }
bool Merge::failExisting() { return fail("the existing document: " + existing_.error()); }

int Merge::version() const { return std::max(new_.version(), existing_.version()); }

bool Merge::prepare() {
    // The merge neither decrypts nor encrypts: a copy would be unreadable.
    if (new_.xref().encrypted()) return fail("the new document is encrypted");
    if (existing_.xref().encrypted()) return fail("the existing document is encrypted");
    existing_.dropLinearization();
    otherGenerations_ = otherGenerations();
    for (std::int32_t n : existing_.xref().xrefStreamNumbers()) existing_.xref().markFree(n);
    std::vector<PageRef> existingPages;
    if (!existing_.pageTreeRoot(pagesRoot_) || !existing_.pages(existingPages)) return failExisting();
    existingPageCount_ = existingPages.size();
    const XrefEntry* rootEntry = existing_.xref().lookup(pagesRoot_);
    if (rootEntry && rootEntry->type == EntryType::Compressed) dissolved_ = rootEntry->streamNumber;
    return dissolveRootStream() && collectExistingObjects() && collectNewObjects() && rewritePagesRoot();
}

bool Merge::dissolveRootStream() {
    // The rewritten root cannot stay in its object stream, so that stream is
    // not copied: its other members become ordinary objects.
    if (dissolved_ == 0) return true;
    const ObjectStream* stream = existing_.objectStream(dissolved_);
    if (!stream) return failExisting();
    std::unordered_set<std::int32_t> seen;
    for (const ObjectStream::Member& m : stream->members) {
        const XrefEntry* e = existing_.xref().lookup(m.number);
        // A member that a later update redefined or freed is copied from there, or not at all.
        if (m.number == pagesRoot_ || !e || e->type != EntryType::Compressed || e->streamNumber != dissolved_ ||
            !seen.insert(m.number).second)
            continue;
        Value v;
        ObjectExtent extent;
        if (!existing_.readObject(m.number, v, &extent)) return failExisting();
        dissolvedMembers_.push_back({m.number, slice(extent.bytes, extent.valueStart, extent.end)});
    }
    return true;
}

bool Merge::collectExistingObjects() {
    for (const XrefEntry& e : existing_.xref().entries()) {
        if (e.number == 0 || e.type == EntryType::Free) continue;
        Value v;
        ObjectExtent extent;
        if (e.type == EntryType::Compressed) {
            // Stays in its copied object stream (or is dissolved); it must be readable there.
            if (!existing_.readObject(e.number, v, &extent)) return failExisting();
            // An object stream is copied as it is: its members cannot have their references rewritten.
            const std::string_view text = slice(extent.bytes, extent.valueStart, extent.end);
            if (e.streamNumber != dissolved_ && withGenerationZero(text).data() != text.data())
                return fail("the existing document: object " + std::to_string(e.number) +
                            " in an object stream refers to an object of another generation");
            continue;
        }
        if (e.number == pagesRoot_ || e.number == dissolved_) continue;
        if (!existing_.readObject(e.number, v, &extent)) return failExisting();
        existingCopies_.push_back({e.number, withGenerationZero(slice(extent.bytes, extent.valueStart, extent.end))});
    }
    for (Copy& c : dissolvedMembers_) c.bytes = withGenerationZero(c.bytes);
    return true;
}

bool Merge::otherGenerations() const {
    for (const XrefEntry& e : existing_.xref().entries())
        if (e.type == EntryType::InUse && e.generation != 0) return true;
    return false;
}

std::string_view Merge::withGenerationZero(std::string_view text) {
    if (!otherGenerations_) return text;
    const Bytes bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    Lexer lx(bytes);
    std::string out;
    std::size_t copied = 0;
    Token before, last;
    for (;;) {
        const Token t = lx.next();
        if (t.kind == TokenKind::End || t.kind == TokenKind::Error || (t.kind == TokenKind::Keyword && t.text == "stream"))
            break;
        if (t.kind == TokenKind::Keyword && t.text == "R" && before.kind == TokenKind::Integer &&
            last.kind == TokenKind::Integer) {
            // Copies are written as generation 0: a reference to the generation
            // in use now names the copy; one to any other generation names no object.
            const XrefEntry* e = before.integer > 0 && before.integer <= INT32_MAX
                                     ? existing_.xref().lookup(static_cast<std::int32_t>(before.integer))
                                     : nullptr;
            const std::int64_t inUse = !e || e->type == EntryType::Free ? -1
                                       : e->type == EntryType::Compressed ? 0
                                                                          : e->generation;
            if (last.integer != 0 || inUse > 0) {
                out.append(text.substr(copied, before.start - copied));
                if (last.integer == inUse) {
                    appendInteger(out, before.integer);
                    out += " 0 R";
                } else {
                    out += "null";
                }
                copied = t.end;
            }
        }
        before = last;
        last = t;
    }
    if (copied == 0) return text;
    out.append(text.substr(copied));
    rewritten_.push_back(std::move(out));
    return rewritten_.back();
}

bool Merge::collectNewObjects() {
    if (!new_.pages(newPages_)) return failNew();
    if (newPages_.empty()) return fail("the new document has no pages");
    std::unordered_set<std::int32_t> known;
    for (const PageRef& page : newPages_)
        if (!new_.collectClosure(page, order_, known)) return failNew();
    const std::int64_t base = existing_.xref().maxNumber();
    if (base + static_cast<std::int64_t>(order_.size()) + 1 > korvi::kMaxObjectNumber)
        return fail("the merged document would have too many objects");
    for (std::size_t i = 0; i < order_.size(); ++i)
        renumber_[order_[i]] = static_cast<std::int32_t>(base + 1 + static_cast<std::int64_t>(i));
    newNode_ = static_cast<std::int32_t>(base + static_cast<std::int64_t>(order_.size()) + 1);
    renumber_[kNewNodeKey] = newNode_;
    for (const PageRef& page : newPages_) pageOf_[page.number] = &page;
    return true;
}

bool Merge::rewritePagesRoot() {
    Value root;
    ObjectExtent extent;
    if (!existing_.readObject(pagesRoot_, root, &extent)) return failExisting();
    rootHasRotate_ = root.find("Rotate") != nullptr;
    rootHasCropBox_ = root.find("CropBox") != nullptr;
    const std::string cannot = "the existing document: its page tree root cannot be rewritten";
    Lexer lx(extent.bytes, extent.valueStart);
    if (lx.next().kind != TokenKind::DictOpen) return fail(cannot);
    lx.skipWhitespace();
    std::size_t p = lx.position();  // source bytes before p are written already (or left out)
    std::string out = "<<\r\n";
    std::string node = " ";
    appendInteger(node, newNode_);
    node += " 0 R";
    bool kids = false, count = false;
    for (;;) {
        const Token key = lx.next();
        if (key.kind == TokenKind::DictClose) break;
        Value value;
        if (key.kind != TokenKind::Name) return fail(cannot);
        lx.skipWhitespace();
        const std::size_t valueStart = lx.position();
        if (!parseValue(lx, value)) return fail(cannot);
        if (key.text == "Kids") {
            if (value.kind != Value::Kind::Array || kids) return fail(cannot);
            const std::size_t close = lx.position() - 1;  // the "]"
            if (insertAtBeginning_) {
                Lexer first(extent.bytes, valueStart + 1);
                first.skipWhitespace();
                const std::size_t q = first.position();
                out += slice(extent.bytes, p, q);
                out += node + " ";
                out += slice(extent.bytes, q, close);
                out += " ]";
            } else {
                out += slice(extent.bytes, p, close);
                out += node + " ]";
            }
            kids = true;
        } else if (key.text == "Count") {
            std::int64_t n = 0;
            if (count) return fail(cannot);
            if (!existing_.resolveInteger(value, n)) return failExisting();
            if (n < 0 || n > korvi::kMaxObjectNumber) return fail(cannot);
            out += "/Count ";
            appendInteger(out, n + static_cast<std::int64_t>(newPages_.size()));
            out += "\r\n";
            count = true;
        } else {
            out += slice(extent.bytes, p, lx.position());
        }
        p = lx.position();
    }
    if (!kids || !count) return fail(cannot);
    rootText_ = std::string(withGenerationZero(out + ">>\r\n"));
    return true;
}

std::string Merge::newNodeText() const {
    std::string out = "<<\r\n/Type /Pages\r\n/Kids [";
    for (const PageRef& page : newPages_) {
        appendReference(out, page.number, renumber_);
        out += " ";
    }
    out += "]\r\n/Count ";
    appendInteger(out, static_cast<std::int64_t>(newPages_.size()));
    out += "\r\n/Parent ";
    appendInteger(out, pagesRoot_);
    out += " 0 R\r\n>>\r\n";
    return out;
}

bool Merge::adjustPage(Value& page, const PageRef& ref) {
    bool parent = false;
    for (DictEntry& e : page.entries) {
        if (e.key != "Parent") continue;
        e.value = referenceTo(kNewNodeKey);
        parent = true;
    }
    if (!parent) page.entries.push_back({"Parent", referenceTo(kNewNodeKey)});
    // Attributes the page took from its old ancestors go onto the page itself.
    for (std::size_t k = 0; k < kInheritedKeyNames.size(); ++k) {
        const std::string key(kInheritedKeyNames[k]);
        if (page.find(key) || ref.inheritedFrom[k] == 0) continue;
        Value node;
        if (!new_.readObject(ref.inheritedFrom[k], node)) return failNew();
        if (const Value* inherited = node.find(key)) page.entries.push_back({key, *inherited});
    }
    // ...and it must not take the existing root's rotation or crop box.
    if (rootHasRotate_ && !page.find("Rotate")) {
        Value zero;
        zero.kind = Value::Kind::Integer;
        page.entries.push_back({"Rotate", zero});
    }
    if (rootHasCropBox_ && !page.find("CropBox") && page.find("MediaBox")) {
        Value box = *page.find("MediaBox");
        page.entries.push_back({"CropBox", std::move(box)});
    }
    return true;
}

bool Merge::newObjectText(std::int32_t oldNumber, std::string& text, ObjectExtent& extent) {
    Value value;
    if (!new_.readObject(oldNumber, value, &extent)) return failNew();
    auto page = pageOf_.find(oldNumber);
    if (page != pageOf_.end() && !adjustPage(value, *page->second)) return false;
    if (!appendValue(text, value, renumber_))
        return fail("the new document: object " + std::to_string(oldNumber) + " refers to an object that is missing");
    return true;
}

ObjectPlace Merge::locate(std::int32_t number) {
    const XrefEntry* e = existing_.xref().lookup(number);
    if (!e) return ObjectPlace{};  // a number of the new document: the writer knows
    if (e->type != EntryType::Compressed) return ObjectPlace{true, false, 0, 0};
    return ObjectPlace{true, true, e->streamNumber, e->index};
}

bool Merge::write(ObjectWriter& out) {
    out.setTrailer(existing_.xref().root(), existing_.xref().info());
    out.reserve(newNode_);
    auto copy = [&](const Copy& c) {
        out.beginObject(c.number, false);
        out.write(c.bytes);
        // "endobj" must not run into a number or keyword at the end of the value.
        if (!c.bytes.empty() && !Lexer::isWhitespace(static_cast<std::uint8_t>(c.bytes.back())) &&
            !Lexer::isDelimiter(static_cast<std::uint8_t>(c.bytes.back())))
            out.write("\r\n");
        out.endObject();
    };
    for (const Copy& c : dissolvedMembers_) {
        copy(c);
        existing_.xref().markUncompressed(c.number);
    }
    for (const Copy& c : existingCopies_) copy(c);

    out.beginObject(newNode_, false);
    out.write(newNodeText());
    out.endObject();
    out.beginObject(pagesRoot_, false);
    out.write(rootText_);
    out.endObject();

    std::string text;
    for (std::int32_t n : order_) {
        text.clear();
        ObjectExtent extent;
        if (!newObjectText(n, text, extent)) return false;
        out.beginObject(renumber_.at(n), objectStreams() && extent.compressed);
        if (extent.hasStream) {
            text += "stream\r\n";
            out.write(text);
            out.write(slice(extent.bytes, extent.stream.dataStart, extent.stream.dataStart + extent.stream.length));
            out.write("\r\nendstream\r\n\r\n");
        } else {
            text += "\r\n";
            out.write(text);
        }
        out.endObject();
    }
    if (dissolved_ != 0) existing_.xref().markUncompressed(pagesRoot_);
    out.setMinimumSize(newNode_);
    if (objectStreams()) out.setLocator(this);
    return true;
}

}  // namespace korvipdc
