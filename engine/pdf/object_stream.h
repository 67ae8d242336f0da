// Object streams: up to 40 small objects captured while they are written and
// then stored together, compressed, in one stream object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvi {

class DocumentWriter;

struct ObjectStreamMember {
    std::int32_t number = 0;
    std::vector<std::uint8_t> bytes;  // what was written between begin and end; freed once stored
    std::size_t length = 0;           // byte count, kept after the bytes are freed
};

class ObjectStreamBuilder {
public:
    static constexpr std::size_t kCapacity = 40;

    ObjectStreamBuilder() { members_.reserve(kCapacity); }

    // A new member whose bytes are to be captured.
    std::vector<std::uint8_t>& add(std::int32_t objectNumber);
    bool full() const { return members_.size() >= kCapacity; }
    std::size_t size() const { return members_.size(); }
    // The object number of the stream, 0 until it is written.
    std::int32_t number() const { return number_; }
    // The 0-based index of an object among the members, or -1.
    int indexOf(std::int32_t objectNumber) const;
    // "number offset " per member, then "\r\n".
    std::string indexText() const;
    // Numbers and writes the object stream (deferred length, Flate).
    void write(DocumentWriter& writer);

private:
    std::vector<ObjectStreamMember> members_;
    std::int32_t number_ = 0;
};

}  // namespace korvi
