/*
 * Gathers small objects in memory and writes them as one compressed stream behind a text index of
 * their numbers and offsets. Callers fill the vectors that add returns; write then compresses
 * index and members into the stream's memory buffer, because the dictionary before the data needs
 * their final length.
 */
#include "engine/pdf/object_stream.h"

#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_stream.h"

namespace korvi {

// The reference holds while members_ does not reallocate, which the reserved capacity ensures for
// the first 40 members.
std::vector<std::uint8_t>& ObjectStreamBuilder::add(std::int32_t objectNumber) {
    members_.push_back(ObjectStreamMember{objectNumber, {}, 0});
    return members_.back().bytes;
}

int ObjectStreamBuilder::indexOf(std::int32_t objectNumber) const {
    for (std::size_t k = 0; k < members_.size(); ++k)
        if (members_[k].number == objectNumber) return static_cast<int>(k);
    return -1;
}

// Offsets count from the end of the index: object 12 with 30 bytes, then object 15, gives "12 0 15
// 30 \r\n".
std::string ObjectStreamBuilder::indexText() const {
    std::string text;
    std::size_t offset = 0;
    for (const ObjectStreamMember& m : members_) {
        const std::size_t length = m.bytes.empty() ? m.length : m.bytes.size();
        text += std::to_string(m.number) + " " + std::to_string(offset) + " ";
        offset += length;
    }
    return text + "\r\n";
}

void ObjectStreamBuilder::write(DocumentWriter& writer) {
    OutputStream& stream = writer.stream();
    number_ = writer.newObject();
    writer.beginObject(number_, false);
    stream.printf("<<\r\n/Type /ObjStm\r\n");
    const std::string index = indexText();
    FilterScope deferred(stream, FilterMode::FlateToMemory);
    stream.write(index);
    for (ObjectStreamMember& m : members_) {
        m.length = m.bytes.size();
        stream.write(m.bytes.data(), m.bytes.size());
        std::vector<std::uint8_t>().swap(m.bytes);
    }
    deferred.end();
    // Needs the filter ended, so that its tail is counted.
    stream.printf("/Length %d\r\n", static_cast<std::int32_t>(stream.encryptedSize(stream.memoryBytes())));
    stream.printf("/N %d\r\n", static_cast<int>(members_.size()));
    stream.printf("/Filter /FlateDecode\r\n");
    stream.printf("/First %d\r\n>>\r\nstream\r\n", static_cast<int>(index.size()));
    EncryptionScope encryption(stream, number_);
    stream.flushMemory();
    encryption.end();
    stream.printf("\r\nendstream\r\n");
    writer.endObject();
}

}  // namespace korvi
