// Object numbering and framing for one PDF file: the object table, beginning
// and ending objects (directly or captured into object streams), the file
// identifier and the end of the document.
#pragma once

#include "engine/pdf/file_identifier.h"
#include "engine/pdf/output_stream.h"
#include "engine/pdf/pdf_limits.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SecurityRecord;

namespace korvi {

class ObjectStreamBuilder;
class SecurityHandler;

// One per object number: where the object begins, or that it was never begun.
struct ObjectEntry {
    std::int32_t offset = 0;
    std::int32_t unwritten = 1;
};
static_assert(sizeof(ObjectEntry) == 8, "object table entries are two 32-bit fields");

struct ObjectLocation {
    bool inObjectStream = false;
    std::int32_t objectStream = 0;
    std::int32_t index = 0;
};

// Asked first by locate(): returns whether the object lies in an object
// stream (filling stream number and index), or sets notHandled to leave the
// answer to the engine.
using ObjectLocator =
    std::function<bool(std::int32_t objectNumber, std::int32_t& objectStream, std::int32_t& index, bool& notHandled)>;

class DocumentWriter {
public:
    // The identifier is computed from the stream's position now; a security
    // record with either password switched on turns encryption on.
    DocumentWriter(OutputStream& stream, std::u16string path, const SecurityRecord* security, bool useObjectStreams);
    ~DocumentWriter();
    DocumentWriter(const DocumentWriter&) = delete;
    DocumentWriter& operator=(const DocumentWriter&) = delete;

    // The next object number; its entry starts unwritten.
    std::int32_t newObject();
    // Makes sure numbers 1..n exist (numbers dictated from outside).
    void reserve(std::int32_t n);
    // A number outside 1..kMaxObjectNumber is ignored.
    void beginObject(std::int32_t number, bool allowInObjectStream);
    void endObject();
    // Writes the open object stream, if any.
    void writeObjectStream();
    ObjectLocation locate(std::int32_t objectNumber) const;
    // The encryption dictionary and the cross-reference section; the trailer
    // names the catalog `root` when there is a document structure.
    void finishDocument(std::optional<std::int32_t> root = std::nullopt);

    std::int32_t count() const { return static_cast<std::int32_t>(table_.size()); }
    // Entry of object number n (1..count).
    const ObjectEntry& entry(std::int32_t n) const { return table_[n - 1]; }
    OutputStream& stream() { return stream_; }
    bool useObjectStreams() const { return useObjectStreams_; }
    const std::vector<std::unique_ptr<ObjectStreamBuilder>>& objectStreams() const { return objectStreams_; }

    const FileIdentifier& identifier() const { return id_; }
    // Replaces the identifier; an encrypted file derives its keys again.
    void setIdentifier(const FileIdentifier& id);
    bool encrypted() const { return security_ != nullptr; }

    void setLocator(ObjectLocator locator) { locator_ = std::move(locator); }
    void setMinimumSize(std::int32_t size) { minimumSize_ = size; }
    std::int32_t minimumSize() const { return minimumSize_; }
    void setInfoNumber(std::int32_t n) { infoNumber_ = n; }
    std::int32_t infoNumber() const { return infoNumber_; }
    // A file whose objects come encrypted already (a merge keeps the
    // existing file's protection): the trailer names its encryption
    // dictionary, object n, which the caller writes. Ignored while the
    // writer encrypts itself.
    void setEncryptionNumber(std::int32_t n) { encryptionNumber_ = n; }
    // The file is an incremental update: its section lists the objects
    // written now alone and names the one before at previousXref.
    void setUpdate(std::int32_t previousXref) { previousXref_ = previousXref; }
    bool updating() const { return previousXref_ > 0; }
    std::int32_t previousXref() const { return previousXref_; }

private:
    OutputStream& stream_;
    std::u16string path_;
    FileIdentifier id_{};
    std::vector<ObjectEntry> table_;
    bool useObjectStreams_;
    std::unique_ptr<SecurityHandler> security_;
    std::vector<std::unique_ptr<ObjectStreamBuilder>> objectStreams_;
    ObjectStreamBuilder* openObjectStream_ = nullptr;
    std::optional<CaptureScope> capture_;  // of the object being begun into an object stream
    ObjectLocator locator_;
    std::int32_t minimumSize_ = 0;
    std::int32_t infoNumber_ = 0;
    std::int32_t encryptionNumber_ = 0;
    std::int32_t previousXref_ = 0;
};

}  // namespace korvi
