// MD5 message digest (RFC 1321), for key derivation and the file identifier.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvi {

using Md5Digest = std::array<std::uint8_t, 16>;

class Md5 {
public:
    Md5();
    void update(const void* bytes, std::size_t n);
    Md5Digest finish();  // the object must not be updated afterwards

private:
    void block(const std::uint8_t* p);
    std::uint32_t state_[4];
    std::uint64_t length_ = 0;
    std::uint8_t pending_[64];
    std::size_t pendingBytes_ = 0;
};

Md5Digest md5(const void* bytes, std::size_t n);
inline Md5Digest md5(std::string_view text) { return md5(text.data(), text.size()); }

}  // namespace korvi
