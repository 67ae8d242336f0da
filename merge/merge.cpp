#include "merge/merge.h"

#include "engine/pdf/pdf_limits.h"

#include <algorithm>
#include <array>
#include <memory>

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

// Strings of a protected output, encrypted with the key of the object they are in.
class ObjectEncoder final : public StringEncoder {
public:
    ObjectEncoder(const FileProtection& protection, std::int32_t number) : protection_(protection), number_(number) {}
    std::string encode(std::string_view bytes) const override { return protection_.encryptString(number_, 0, bytes); }

private:
    const FileProtection& protection_;
    std::int32_t number_;
};

}  // namespace

Merge::Merge(PdfReader& newDoc, PdfReader& existing, bool insertAtBeginning)
    : new_(newDoc), existing_(existing), insertAtBeginning_(insertAtBeginning), form_(newDoc, existing) {}

bool Merge::fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
}

bool Merge::failNew() { return fail("the new document: " + new_.error()); }
bool Merge::failExisting() { return fail("the existing document: " + existing_.error()); }

int Merge::version() const { return std::max(new_.version(), existing_.version()); }

bool Merge::prepare() {
    existing_.dropLinearization();
    otherGenerations_ = otherGenerations();
    hasIdentifier_ = readIdentifier();
    if (existing_.protection() && !keepsProtection()) return false;
    if (!readPageTree(existing_, existingTree_)) return failExisting();
    nextNumber_ = existing_.xref().maxNumber() + 1;
    if (!collectNewObjects()) return false;
    // A signature covers the file's bytes as they were signed: a signed file
    // that reads as it stands is updated, keeping them.
    incremental_ = form_.existingSigned() && !existing_.xref().rebuilt() && !existing_.hadLeadingBytes() &&
                   !otherGenerations_ && existing_.xref().newestSection() > 0;
    return planExistingEdits() && collectExistingObjects();
}

bool Merge::readIdentifier() {
    const Value& id = existing_.xref().id();
    if (id.kind != Value::Kind::Array || id.items.size() != 2 || id.items[0].text.size() != 16 ||
        id.items[1].text.size() != 16)
        return false;
    std::copy(id.items[0].text.begin(), id.items[0].text.end(), identifier_.begin());
    std::copy(id.items[1].text.begin(), id.items[1].text.end(), identifier_.begin() + 16);
    return true;
}

bool Merge::keepsProtection() {
    // The merged file keeps the existing one's keys, which its identifier
    // and each object's number and generation give.
    if (!hasIdentifier_)
        return fail("the existing document is protected, and its identifier is not two strings of 16 bytes");
    if (otherGenerations_)
        return fail("the existing document is protected and has objects of a generation other than 0, whose copies "
                    "would not decrypt");
    return true;
}

const StringEncoder* Merge::encoderFor(std::int32_t number) {
    if (!existing_.protection()) return nullptr;
    encoders_.push_back(std::make_unique<ObjectEncoder>(*existing_.protection(), number));
    return encoders_.back().get();
}

bool Merge::planExistingEdits() {
    pagesRoot_ = existingTree_.root;
    // An encryption dictionary written into the trailer becomes an object.
    if (existing_.protection() && existing_.encryptionNumber() == 0) {
        encryptionNumber_ = takeNumber();
        std::string text;
        appendValue(text, existing_.xref().encrypt(), {});
        addedObjects_.push_back({encryptionNumber_, text + "\r\n"});
    } else {
        encryptionNumber_ = existing_.encryptionNumber();
    }
    if (existingTree_.root != existingTree_.catalogPages)
        edits_[existing_.xref().root()].set("Pages", std::to_string(pagesRoot_) + " 0 R");
    planDirectKids();
    for (const auto& [node, kids] : directKids_) {
        if (node == pagesRoot_) continue;
        Value dict;
        std::string text;
        if (!existing_.readObject(node, dict)) return failExisting();
        if (!composeKids(node, dict, "", text)) return false;
        edits_[node].set("Kids", text);
    }
    if (existingTree_.rootIsPage) {
        // The catalog names a page: a new root holds it and the new node.
        pagesRootPage_ = pagesRoot_;
        pagesRoot_ = takeNumber();
        edits_[existing_.xref().root()].set("Pages", std::to_string(pagesRoot_) + " 0 R");
        edits_[pagesRootPage_].set("Parent", std::to_string(pagesRoot_) + " 0 R");
    } else if (!editPagesRoot()) {
        return false;
    }
    // Nodes whose /Count or /Type is wrong would hide pages from readers that trust them.
    for (const PageTreeNode& node : existingTree_.nodes) {
        if (!node.countRight && node.number != pagesRoot_) edits_[node.number].set("Count", std::to_string(node.pages));
        if (!node.typeRight) edits_[node.number].set("Type", "/Pages");
    }
    for (std::int32_t page : existingTree_.mistypedPages) edits_[page].set("Type", "/Page");
    if (form_.changesForm()) {
        formNumber_ = takeNumber();
        edits_[existing_.xref().root()].set("AcroForm", std::to_string(formNumber_) + " 0 R");
    }
    // An update names a version above its header's in the catalog.
    if (incremental_ && version() > existing_.version())
        edits_[existing_.xref().root()].set("Version", "/1." + std::to_string(version()));
    // An object written again cannot stay in its object stream (an update's
    // newer definition hides it there).
    for (const auto& [number, edit] : edits_) {
        const XrefEntry* e = existing_.xref().lookup(number);
        if (e && e->type == EntryType::Compressed && !incremental_) dissolved_.insert(e->streamNumber);
    }
    if (nextNumber_ - 1 > korvi::kMaxObjectNumber) return fail("the merged document would have too many objects");
    return true;
}

bool Merge::editPagesRoot() {
    Value root;
    ObjectExtent extent;
    if (!existing_.readObject(pagesRoot_, root, &extent)) return failExisting();
    rootHasRotate_ = root.find("Rotate") != nullptr;
    rootHasCropBox_ = root.find("CropBox") != nullptr;
    DictionaryLayout layout;
    if (!layoutDictionary(extent.bytes, extent.valueStart, layout))
        return fail("the existing document: its page tree root (object " + std::to_string(pagesRoot_) +
                    ") is not a dictionary");
    std::string node = " ";
    appendInteger(node, newNode_);
    node += " 0 R";
    std::string text;
    if (directKids_.count(pagesRoot_)) {
        if (!composeKids(pagesRoot_, root, node, text)) return false;
    } else {
        // The existing kids keep their text; the new node goes before or after them.
        Bytes bytes = extent.bytes;
        std::size_t open = 0, close = 0;
        const DictionaryLayout::Entry* kids = layout.find("Kids");
        const Value* kidsValue = root.find("Kids");
        ObjectExtent kidsExtent;
        Value array;
        if (kids && kidsValue->kind == Value::Kind::Reference && existing_.exists(kidsValue->number) &&
            existing_.readObject(kidsValue->number, array, &kidsExtent) && array.kind == Value::Kind::Array) {
            bytes = kidsExtent.bytes;
            open = kidsExtent.valueStart;
            close = kidsExtent.end;
        } else if (kids && kidsValue->kind == Value::Kind::Array) {
            open = kids->valueStart;
            close = kids->valueEnd;
        }
        while (close > open && Lexer::isWhitespace(bytes[close - 1])) --close;
        if (close > open) {
            // The "]", or the end of an array left open.
            const std::size_t last = bytes[close - 1] == ']' ? close - 1 : close;
            if (insertAtBeginning_) {
                Lexer first(bytes, open + 1);
                first.skipWhitespace();
                const std::size_t q = std::min(first.position(), last);
                text = std::string(slice(bytes, open, q)) + node + " " + std::string(slice(bytes, q, last)) + " ]";
            } else {
                text = std::string(slice(bytes, open, last)) + node + " ]";
            }
        } else {
            text = "[" + node + " ]";
        }
    }
    DictionaryEdit& edit = edits_[pagesRoot_];
    edit.set("Kids", text);
    edit.set("Count", std::to_string(existingTree_.pages.size() + newTree_.pages.size()));
    return true;
}

void Merge::planDirectKids() {
    // Pages written into a node's /Kids become objects of their own: not
    // every reader takes them where they are.
    for (const PageRef& page : existingTree_.pages)
        if (page.number == 0) directKids_[page.parent].emplace(page.kid, takeNumber());
}

bool Merge::composeKids(std::int32_t node, const Value& dict, const std::string& newNode, std::string& out) {
    const Value* kids = dict.find("Kids");
    Value indirect;
    if (kids && kids->kind == Value::Kind::Reference && existing_.exists(kids->number)) {
        if (!existing_.readObject(kids->number, indirect)) return failExisting();
        kids = &indirect;
    }
    const std::map<std::int32_t, std::int32_t>& direct = directKids_.at(node);
    out = "[";
    if (insertAtBeginning_) out += newNode;
    for (std::size_t i = 0; kids && kids->kind == Value::Kind::Array && i < kids->items.size(); ++i) {
        out += " ";
        auto d = direct.find(static_cast<std::int32_t>(i));
        if (d == direct.end()) {
            out += existingText(kids->items[i], node);
            continue;
        }
        appendInteger(out, d->second);
        out += " 0 R";
        addedObjects_.push_back({d->second, existingText(kids->items[i], d->second) + "\r\n"});
    }
    if (!insertAtBeginning_) out += newNode;
    out += " ]";
    return true;
}

std::string Merge::existingText(const Value& value, std::int32_t destination) {
    // The references the value holds, each to itself where the merged file
    // has that object (under generation 0), else to nothing.
    Renumbering kept;
    auto walk = [&](auto& self, const Value& v) -> void {
        if (v.kind == Value::Kind::Reference) {
            const XrefEntry* e = existing_.xref().lookup(v.number);
            const std::int32_t generation = !e ? -1 : e->type == EntryType::Compressed ? 0 : e->generation;
            if (e && e->type != EntryType::Free && (v.generation == generation || !otherGenerations_))
                kept[v.number] = v.number;
        }
        for (const Value& item : v.items) self(self, item);
        for (const DictEntry& entry : v.entries) self(self, entry.value);
    };
    walk(walk, value);
    std::string out;
    appendValue(out, value, kept, encoderFor(destination));
    return out;
}

bool Merge::collectExistingObjects() {
    // An update holds the objects that change; the rest stay where they are.
    if (incremental_) {
        for (const auto& [number, edit] : edits_)
            if (const XrefEntry* e = existing_.xref().lookup(number); e && !existingCopy(*e)) return false;
        return true;
    }
    for (const XrefEntry& e : existing_.xref().entries()) {
        if (e.number == 0 || e.type == EntryType::Free) continue;
        if (e.type == EntryType::Compressed && !dissolved_.count(e.streamNumber)) {
            // Stays in its copied object stream; it must be readable there.
            Value v;
            ObjectExtent extent;
            if (!existing_.readObject(e.number, v, &extent)) return failExisting();
            // An object stream is copied as it is: its members cannot have their references rewritten.
            const std::string_view text = slice(extent.bytes, extent.valueStart, extent.end);
            if (withGenerationZero(text).data() != text.data())
                return fail("the existing document: object " + std::to_string(e.number) +
                            " in an object stream refers to an object of another generation");
            continue;
        }
        if (e.type == EntryType::InUse && dissolved_.count(e.number)) continue;
        if (!existingCopy(e)) return false;
    }
    return true;
}

bool Merge::existingCopy(const XrefEntry& entry) {
    Value v;
    ObjectExtent x;
    if (!existing_.readObject(entry.number, v, &x)) return failExisting();
    // Old cross-reference streams are not copied (an update may have given
    // their numbers to other objects, which are).
    const Value* type = v.find("Type");
    if (x.hasStream && type && type->isName("XRef")) return true;
    auto edit = edits_.find(entry.number);
    const bool reframe = x.hasStream && x.stream.irregular;
    if (edit == edits_.end() && !reframe) {
        existingCopies_.push_back({entry.number, withGenerationZero(slice(x.bytes, x.valueStart, x.end))});
        return true;
    }
    DictionaryEdit edits = edit != edits_.end() ? edit->second : DictionaryEdit{};
    // A stream is framed anew: its data with the length it really has.
    if (x.hasStream) edits.set("Length", std::to_string(x.stream.length));
    DictionaryLayout layout;
    if (!layoutDictionary(x.bytes, x.valueStart, layout))
        return fail("the existing document: object " + std::to_string(entry.number) +
                    " must be written again but is not a dictionary");
    std::string text = edits.apply(x.bytes, layout);
    if (x.hasStream) {
        text += "\r\nstream\r\n";
        text += slice(x.bytes, x.stream.dataStart, x.stream.dataStart + x.stream.length);
        text += "\r\nendstream\r\n";
    } else {
        text += "\r\n";
    }
    const std::string_view kept = withGenerationZero(text);
    if (kept.data() == text.data()) {
        rewritten_.push_back(std::move(text));
        existingCopies_.push_back({entry.number, rewritten_.back()});
    } else {
        existingCopies_.push_back({entry.number, kept});
    }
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
    if (!readPageTree(new_, newTree_)) return failNew();
    if (newTree_.pages.empty()) return fail("the new document has no pages");
    std::unordered_set<std::int32_t> known;
    for (const PageRef& page : newTree_.pages)
        if (!new_.collectClosure(page, order_, known)) return failNew();
    if (!form_.prepare(order_, known)) return new_.error().empty() ? failExisting() : failNew();
    // Room for the objects, a page for each place in the tree and the new node.
    if (static_cast<std::int64_t>(nextNumber_) + static_cast<std::int64_t>(order_.size() + newTree_.pages.size()) + 2 >
        korvi::kMaxObjectNumber)
        return fail("the merged document would have too many objects");
    for (std::int32_t n : order_) renumber_[n] = takeNumber();
    pageNumbers_.resize(newTree_.pages.size());
    for (std::size_t i = 0; i < newTree_.pages.size(); ++i) {
        const PageRef& page = newTree_.pages[i];
        // A page written into its node's /Kids, or listed a second time,
        // becomes an object of its own.
        if (page.number != 0 && pageOf_.emplace(page.number, &page).second) {
            pageNumbers_[i] = renumber_.at(page.number);
        } else {
            pageNumbers_[i] = takeNumber();
            extraPages_.push_back(i);
        }
    }
    newNode_ = takeNumber();
    renumber_[kNewNodeKey] = newNode_;
    return true;
}

std::string Merge::newNodeText() const {
    std::string out = "<<\r\n/Type /Pages\r\n/Kids [";
    for (std::int32_t n : pageNumbers_) {
        appendInteger(out, n);
        out += " 0 R ";
    }
    out += "]\r\n/Count ";
    appendInteger(out, static_cast<std::int64_t>(pageNumbers_.size()));
    out += "\r\n/Parent ";
    appendInteger(out, pagesRoot_);
    out += " 0 R\r\n>>\r\n";
    return out;
}

bool Merge::adjustPage(Value& page, const PageRef& ref) {
    bool parent = false;
    for (DictEntry& e : page.entries) {
        if (e.key == "Parent") {
            e.value = referenceTo(kNewNodeKey);
            parent = true;
        } else if (e.key == "Type" && !e.value.isName("Page")) {
            e.value.kind = Value::Kind::Name;
            e.value.text = "Page";
        }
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

bool Merge::newObjectText(std::int32_t oldNumber, const PageRef* page, std::int32_t number, std::string& text,
                          ObjectExtent& extent) {
    Value value;
    const bool read = page && page->number == 0 ? new_.readPage(*page, value)
                                                : new_.readObject(page ? page->number : oldNumber, value, &extent);
    if (!read) return failNew();
    if (page && (!value.isDictionary() || !adjustPage(value, *page))) return false;
    if (oldNumber != 0) form_.adjust(oldNumber, value);
    if (extent.hasStream) {
        // The data as the merged file holds it: decrypted from the new
        // document's keys, encrypted with the existing one's.
        Bytes data = extent.bytes.substr(extent.stream.dataStart, extent.stream.length);
        streamData_.assign(data.begin(), data.end());
        if (new_.protection())
            streamData_ = new_.protection()->decryptStream(oldNumber, extent.generation, value, data);
        if (existing_.protection())
            streamData_ = existing_.protection()->encryptStream(
                number, 0, value, Bytes(streamData_.data(), streamData_.size()));
        // The length the data has (a stated one may have been wrong).
        Value length;
        length.kind = Value::Kind::Integer;
        length.integer = static_cast<std::int64_t>(streamData_.size());
        bool set = false;
        for (DictEntry& e : value.entries)
            if (e.key == "Length") e.value = length, set = true;
        if (!set) value.entries.push_back({"Length", length});
    }
    appendValue(text, value, renumber_, encoderFor(number));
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
    if (existing_.protection() || (incremental_ && hasIdentifier_)) out.keepIdentity(encryptionNumber_, identifier_.data());
    out.reserve(nextNumber_ - 1);
    for (const Copy& c : existingCopies_) {
        out.beginObject(c.number, false);
        out.write(c.bytes);
        // "endobj" must not run into a number or keyword at the end of the value.
        if (!c.bytes.empty() && !Lexer::isWhitespace(static_cast<std::uint8_t>(c.bytes.back())) &&
            !Lexer::isDelimiter(static_cast<std::uint8_t>(c.bytes.back())))
            out.write("\r\n");
        out.endObject();
        // A member of a dissolved object stream is an object of its own now.
        const XrefEntry* e = existing_.xref().lookup(c.number);
        if (e && e->type == EntryType::Compressed) existing_.xref().markUncompressed(c.number);
    }
    for (const auto& [number, text] : addedObjects_) {
        out.beginObject(number, false);
        out.write(text);
        out.endObject();
    }
    if (pagesRootPage_ != 0) {
        std::string root = "<<\r\n/Type /Pages\r\n/Kids [";
        for (std::int32_t kid : insertAtBeginning_ ? std::array{newNode_, pagesRootPage_}
                                                   : std::array{pagesRootPage_, newNode_}) {
            appendInteger(root, kid);
            root += " 0 R ";
        }
        root += "]\r\n/Count ";
        appendInteger(root, static_cast<std::int64_t>(pageCount()));
        root += "\r\n>>\r\n";
        out.beginObject(pagesRoot_, false);
        out.write(root);
        out.endObject();
    }
    out.beginObject(newNode_, false);
    out.write(newNodeText());
    out.endObject();
    if (formNumber_ != 0) {
        out.beginObject(formNumber_, false);
        out.write(form_.text(renumber_, [this](const Value& v) { return existingText(v, formNumber_); },
                             encoderFor(formNumber_)));
        out.endObject();
    }

    std::string text;
    auto writeNew = [&](std::int32_t number, std::int32_t oldNumber, const PageRef* page) {
        text.clear();
        ObjectExtent extent;
        if (!newObjectText(oldNumber, page, number, text, extent)) return false;
        out.beginObject(number, objectStreams() && extent.compressed);
        if (extent.hasStream) {
            text += "stream\r\n";
            out.write(text);
            out.write(std::string_view(reinterpret_cast<const char*>(streamData_.data()), streamData_.size()));
            out.write("\r\nendstream\r\n\r\n");
        } else {
            text += "\r\n";
            out.write(text);
        }
        out.endObject();
        return true;
    };
    for (std::int32_t n : order_) {
        auto page = pageOf_.find(n);
        if (!writeNew(renumber_.at(n), n, page != pageOf_.end() ? page->second : nullptr)) return false;
    }
    for (std::size_t i : extraPages_)
        if (!writeNew(pageNumbers_[i], 0, &newTree_.pages[i])) return false;
    out.setMinimumSize(nextNumber_ - 1);
    if (objectStreams() && !incremental_) out.setLocator(this);
    return true;
}

}  // namespace korvipdc
