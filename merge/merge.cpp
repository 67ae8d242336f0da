#include "merge/merge.h"

#include "merge/archive_claim.h"

#include "engine/pdf/pdf_limits.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

namespace korvipdc {

namespace {

// In the renumbering the new page tree node stands under number 0, which no
// object of the new document can have: the pages' /Parent points there.
constexpr std::int32_t kNewNodeKey = 0;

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
    // The first message wins, so a later failure cannot hide the cause.
    if (error_.empty()) error_ = std::move(message);
    return false;
}

// Both wrappers take the reader's current error, so they belong directly after the reader call
// that failed.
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
    if (!planExistingEdits() || !collectExistingObjects()) return false;
    settleArchiveClaim();
    // The merged file has the existing file's protection, which is none here.
    if (new_.protection() && !existing_.protection())
        notes_.push_back("the merged file is not protected: the existing file is not, so the protection of the new "
                         "pages (their owner password and permissions) is not kept");
    return true;
}

void Merge::settleArchiveClaim() {
    // PDF/A allows no encryption: a protected file claims nothing that holds
    // (and its metadata could not be written again in the clear).
    if (existing_.protection()) return;
    const ArchiveClaim existing = readArchiveClaim(existing_);
    if (existing.part == 0) return;
    const ArchiveClaim incoming = readArchiveClaim(new_);
    if (claimSurvives(existing, incoming)) return;
    // "PDF/A-2b", as the levels are named.
    const auto name = [](const ArchiveClaim& c) {
        std::string letter = c.conformance;
        for (char& ch : letter) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return "PDF/A-" + std::to_string(c.part) + letter;
    };
    notes_.push_back("the merged file claims no PDF/A level: the existing file is " + name(existing) +
                     ", the new pages " +
                     (incoming.part == 0 ? std::string("are not PDF/A")
                      : incoming.part == existing.part && incoming.conformance == existing.conformance
                          ? "are for an output intent of other colours"
                          : "are " + name(incoming)));
    rewritten_.push_back(metadataObjectText(withoutClaim(existing.packet)));
    const auto copy = std::find_if(existingCopies_.begin(), existingCopies_.end(),
                                   [&](const Copy& c) { return c.number == existing.metadataNumber; });
    // An update holds only what changes: the metadata becomes one of those.
    if (copy != existingCopies_.end())
        copy->bytes = rewritten_.back();
    else if (incremental_)
        existingCopies_.push_back({existing.metadataNumber, rewritten_.back()});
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
    bool parent = false, type = false;
    for (DictEntry& e : page.entries) {
        if (e.key == "Parent") {
            e.value = referenceTo(kNewNodeKey);
            parent = true;
        } else if (e.key == "Type") {
            e.value.kind = Value::Kind::Name;
            e.value.text = "Page";
            type = true;
        }
    }
    if (!type) {
        Value name;
        name.kind = Value::Kind::Name;
        name.text = "Page";
        page.entries.insert(page.entries.begin(), {"Type", name});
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
        // The engine's object streams are not encrypted: a protected file's new objects stay outside them.
        out.beginObject(number, objectStreams() && extent.compressed && !existing_.protection());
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
