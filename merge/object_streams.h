// Object streams, decoded into memory once per reader.
#pragma once

#include "merge/lexer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvipdc {

struct ObjectStream {
    struct Member {
        std::int32_t number = 0;
        std::size_t offset = 0;  // from the start of the decoded data
    };
    std::int32_t number = 0;
    std::vector<std::uint8_t> data;  // decoded
    std::vector<Member> members;

    Bytes bytes() const { return Bytes(data.data(), data.size()); }
};

// Reads the /N pairs of member number and offset at the start of the decoded
// data; offsets count from /First. False when a pair is missing or a member
// would start outside the data.
bool readObjectStreamIndex(std::int32_t count, std::int32_t first, ObjectStream& stream);

}  // namespace korvipdc
