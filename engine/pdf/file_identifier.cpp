/*
 * Computes the identifier as two MD5 digests set side by side and prints it as the trailer's /ID
 * entry.
 */
#include "engine/pdf/file_identifier.h"

#include "platform/crypto.h"

#include <algorithm>
#include <cstdio>

namespace korvi {

namespace {

// One value of the Microsoft C runtime's rand() after srand(seed).
int firstRandomValue(std::uint32_t seed) {
    // Unsigned arithmetic wraps at 32 bits, as the generator needs. Seed 1 gives state 2745024,
    // and its upper half is 41, hashed below as "00000041".
    const std::uint32_t state = seed * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

}  // namespace

FileIdentifier makeFileIdentifier(std::u16string_view path, std::uint32_t secondsSince1970, std::int32_t position) {
    platform::crypto::Hash first(platform::crypto::HashAlgorithm::Md5);
    for (char16_t unit : path) {
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(unit & 0xFF), static_cast<std::uint8_t>(unit >> 8)};
        first.update(bytes, 2);
    }
    char text[16];
    std::snprintf(text, sizeof text, "%010d", static_cast<int>(secondsSince1970));
    // Hashes the ten characters without the terminating zero; shorter times are padded with zeros
    // in front.
    first.update(text, 10);
    std::snprintf(text, sizeof text, "%08d", firstRandomValue(static_cast<std::uint32_t>(position)));

    FileIdentifier id{};
    const std::vector<std::uint8_t> a = first.finish();
    const platform::crypto::Md5Digest b = platform::crypto::md5(text, 8);
    std::copy(a.begin(), a.end(), id.begin());
    // Each digest is 16 bytes, so the two fill the 32 exactly.
    std::copy(b.begin(), b.end(), id.begin() + 16);
    return id;
}

std::string identifierLine(const FileIdentifier& id) {
    static const char digits[] = "0123456789ABCDEF";
    std::string line = "/ID [<";
    for (int k = 0; k < 32; ++k) {
        // Closes the first string and opens the second between the halves.
        if (k == 16) line += "><";
        line += digits[id[k] >> 4];
        line += digits[id[k] & 0xF];
    }
    return line + ">]\r\n";
}

}  // namespace korvi
