// The existing file's side of a merge: which of its objects change and how
// (the page tree, the catalog, streams framed anew), and the copies of the
// rest, as they are or with references fit for generation 0.
#include "engine/pdf/pdf_limits.h"
#include "merge/merge.h"

namespace korvipdc {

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
    // An update names a version above its header's (and its catalog's) in the catalog.
    if (incremental_ && version() > existingVersion())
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
    // Pages written into a node's /Kids, and each further place of a page
    // the tree lists twice, become objects of their own: not every reader
    // takes them where they are (a page has one parent).
    std::unordered_set<std::int32_t> seen;
    for (const PageRef& page : existingTree_.pages)
        if (page.number == 0 || !seen.insert(page.number).second)
            directKids_[page.parent].emplace(page.kid, takeNumber());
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
        // The copy of a page listed again is its dictionary, under this node.
        Value page = kids->items[i];
        if (page.kind == Value::Kind::Reference && !existing_.readObject(page.number, page)) return failExisting();
        for (DictEntry& e : page.entries)
            if (e.key == "Parent") e.value.number = node, e.value.kind = Value::Kind::Reference;
        addedObjects_.push_back({d->second, existingText(page, d->second) + "\r\n"});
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
    // An object of an object stream holds its strings unencrypted; on its own
    // in a protected file they must be encrypted with its key.
    const bool encrypt = x.compressed && existing_.protection();
    if (edit == edits_.end() && !reframe && !encrypt) {
        existingCopies_.push_back({entry.number, withGenerationZero(slice(x.bytes, x.valueStart, x.end))});
        return true;
    }
    if (edit == edits_.end() && encrypt) {
        rewritten_.push_back(encryptedText(slice(x.bytes, x.valueStart, x.end), entry.number));
        existingCopies_.push_back({entry.number, rewritten_.back()});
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
    if (encrypt) text = encryptedText(text, entry.number);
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

int Merge::existingVersion() {
    Value catalog;
    const Value* named = existing_.catalog(catalog) ? catalog.find("Version") : nullptr;
    const std::string text = named && named->kind == Value::Kind::Name ? named->text : "";
    const int minor = text.size() == 3 && text[0] == '1' && text[1] == '.' && text[2] >= '0' && text[2] <= '9'
                          ? text[2] - '0'
                          : text.size() == 3 && text[0] == '2' ? 7 : 0;
    return std::max(existing_.version(), minor);
}

std::string Merge::encryptedText(std::string_view text, std::int32_t number) {
    Lexer lx(Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    Value value;
    parseValue(lx, value);  // the text was read as a value already
    // Every reference as it stands (the text has its final numbers).
    Renumbering same;
    auto walk = [&](auto& self, const Value& v) -> void {
        if (v.kind == Value::Kind::Reference) same[v.number] = v.number;
        for (const Value& item : v.items) self(self, item);
        for (const DictEntry& e : v.entries) self(self, e.value);
    };
    walk(walk, value);
    std::string out;
    appendValue(out, value, same, encoderFor(number));
    return out + "\r\n";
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

}  // namespace korvipdc
