// A key of some bytes, for finding equal data without comparing it with
// everything kept: equal bytes give equal keys (FNV-1a, 64 bits).
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvi {

class ContentKey {
public:
    ContentKey& add(const void* bytes, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(bytes);
        for (std::size_t k = 0; k < n; ++k) value_ = (value_ ^ p[k]) * 0x100000001B3ull;
        return *this;
    }
    template <typename T>
    ContentKey& add(const T& value) {
        return add(&value, sizeof value);
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xCBF29CE484222325ull;
};

}  // namespace korvi
