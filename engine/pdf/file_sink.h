// The file below the output stream.
#pragma once

#include <cstdint>

namespace korvi {

class FileSink {
public:
    virtual ~FileSink() = default;
    // True only when all n bytes reached the file.
    virtual bool write(const void* bytes, std::uint32_t n) = 0;
};

}  // namespace korvi
