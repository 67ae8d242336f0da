#include "merge/object_streams.h"

#include <algorithm>

namespace korvipdc {

bool readObjectStreamIndex(std::int32_t count, std::int32_t first, ObjectStream& stream) {
    const std::size_t size = stream.data.size();
    if (count < 0 || first < 0 || static_cast<std::size_t>(first) > size) return false;
    Lexer lx(Bytes(stream.data.data(), static_cast<std::size_t>(first)));
    stream.members.clear();
    // Each pair takes at least four bytes, so a hostile count reserves no more than the data allows.
    stream.members.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), size / 4 + 1));
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t number = 0, offset = 0;
        if (!lx.integer(number) || !lx.integer(offset) || number < 1 || offset < 0 ||
            static_cast<std::size_t>(first) + static_cast<std::size_t>(offset) >= size)
            return false;
        stream.members.push_back({number, static_cast<std::size_t>(first) + static_cast<std::size_t>(offset)});
    }
    return true;
}

}  // namespace korvipdc
