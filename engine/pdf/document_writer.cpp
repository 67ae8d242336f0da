/*
 * Keeps a table entry per object number and frames each object in one of two ways: between "obj"
 * and "endobj" in the file, or captured into the open object stream. beginObject picks the way,
 * and endObject tells which it was by whether a capture is open. An object stream is written once
 * full; a partly filled one waits for writeObjectStream.
 */
#include "engine/pdf/document_writer.h"

#include "engine/pdf/object_stream.h"
#include "engine/pdf/output_file.h"
#include "engine/pdf/output_stream.h"
#include "engine/pdf/security_handler.h"
#include "engine/pdf/xref_writer.h"
#include "platform/clock.h"

namespace korvi {

DocumentWriter::DocumentWriter(OutputStream& stream, std::u16string path, const SecurityRecord* security,
                               bool useObjectStreams)
    : stream_(stream), path_(std::move(path)), useObjectStreams_(useObjectStreams) {
    // Reads path_, as the parameter has been moved from. The identifier must exist before the keys
    // below, which are computed from it.
    id_ = makeFileIdentifier(identityPath(path_), platform::secondsSince1970(), stream_.position());
    if (SecurityHandler::wanted(security)) {
        security_ = std::make_unique<SecurityHandler>(*security);
        stream_.enableEncryption(security_->computeKeys(id_));
    }
}

DocumentWriter::~DocumentWriter() = default;

std::int32_t DocumentWriter::newObject() {
    // Grow in steps of 1024 entries, as the table always has.
    if (table_.size() == table_.capacity()) table_.reserve(table_.size() + 1024);
    // Object n sits at index n - 1, so the new size is the new number; the first is 1.
    table_.push_back(ObjectEntry{});
    return count();
}

void DocumentWriter::reserve(std::int32_t n) {
    if (n > count() && n <= kMaxObjectNumber) table_.resize(static_cast<std::size_t>(n));
}

void DocumentWriter::beginObject(std::int32_t number, bool allowInObjectStream) {
    if (number <= 0 || number > kMaxObjectNumber) return;
    // Objects never nest: a capture still open belongs to an object that an
    // exception left unfinished.
    capture_.reset();
    // Numbers skipped over stay marked unwritten: beginning object 5 with a table of 2 also
    // creates 3 and 4.
    reserve(number);
    table_[number - 1] = ObjectEntry{stream_.position(), 0};
    if (useObjectStreams_ && allowInObjectStream) {
        if (!openObjectStream_) {
            objectStreams_.push_back(std::make_unique<ObjectStreamBuilder>());
            openObjectStream_ = objectStreams_.back().get();
        }
        // No "obj" line here: the builder records the number, and the capture diverts what is
        // printed until endObject.
        capture_.emplace(stream_, openObjectStream_->add(number));
        return;
    }
    stream_.printf("%d 0 obj\r\n", number);
}

void DocumentWriter::endObject() {
    if (!capture_) {
        stream_.printf("endobj\r\n");
        return;
    }
    // The capture must close first, because the builder writes itself out through this same
    // writer.
    capture_.reset();
    if (openObjectStream_ && openObjectStream_->full()) writeObjectStream();
}

void DocumentWriter::writeObjectStream() {
    if (!openObjectStream_) return;
    ObjectStreamBuilder* builder = openObjectStream_;
    // Cleared before writing, so that a later object starts a new builder. The old one stays in
    // objectStreams_, where locate() searches it.
    openObjectStream_ = nullptr;
    builder->write(*this);
}

ObjectLocation DocumentWriter::locate(std::int32_t objectNumber) const {
    if (locator_) {
        ObjectLocation where;
        bool notHandled = false;
        const bool inStream = locator_(objectNumber, where.objectStream, where.index, notHandled);
        // False from the locator is an answer too, meaning not in an object stream; only
        // notHandled leads on to the search below.
        if (!notHandled) {
            where.inObjectStream = inStream;
            return where;
        }
    }
    for (const auto& builder : objectStreams_) {
        if (builder->number() == objectNumber) return {};
        const int index = builder->indexOf(objectNumber);
        if (index >= 0) return ObjectLocation{true, builder->number(), index};
    }
    return {};
}

void DocumentWriter::setIdentifier(const FileIdentifier& id) {
    id_ = id;
    // Anything encrypted earlier keeps the old keys, so a new identifier has to come before such
    // output.
    if (security_) stream_.enableEncryption(security_->computeKeys(id_));
}

void DocumentWriter::finishDocument(std::optional<std::int32_t> root) {
    TrailerFields trailer;
    trailer.root = root;
    trailer.info = infoNumber_;
    trailer.encrypt = encryptionNumber_;
    if (security_) {
        // Replaces a number given by setEncryptionNumber. The dictionary is written before the
        // cross-reference section so that its offset is in the table.
        trailer.encrypt = newObject();
        security_->writeEncryptionDictionary(*this, trailer.encrypt);
    }
    if (useObjectStreams_) {
        writeXrefStream(*this, trailer);
    } else {
        writeClassicXref(*this, trailer);
    }
}

}  // namespace korvi
