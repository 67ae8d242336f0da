// Helpers for the engine's unit tests: an in-memory file below the output
// stream, inflating Flate data, and cutting objects out of written bytes.
#pragma once

#include "engine/pdf/file_sink.h"
#include "engine/pdf/object_cipher.h"
#include "engine/pdf/standard_security.h"
#include "tests/support/tool.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace enginetest {

using testsupport::hex;

// Bytes of a key or digest as a string, to compare with bytes cut from a file.
template <std::size_t N>
std::string asString(const std::array<std::uint8_t, N>& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), N);
}

// Records every write; can be told to refuse writes from the nth call on.
class MemoryFile final : public korvi::FileSink {
public:
    bool write(const void* bytes, std::uint32_t n) override {
        writes.push_back(n);
        if (failFrom >= 0 && static_cast<int>(writes.size()) > failFrom) return false;
        bytes_.append(static_cast<const char*>(bytes), n);
        return true;
    }
    const std::string& bytes() const { return bytes_; }

    std::vector<std::uint32_t> writes;  // sizes of the write calls
    int failFrom = -1;                  // number of writes that succeed; -1: all

private:
    std::string bytes_;
};

inline std::string inflateAll(const std::string& compressed) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return "<<inflate failed>>";
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    char buffer[65536];
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    if (rc != Z_STREAM_END) out += "<<inflate failed>>";
    return out;
}

// The text from "N 0 obj\r\n" up to and including the next "endobj\r\n".
inline std::string objectText(const std::string& file, int number) {
    const std::string head = std::to_string(number) + " 0 obj\r\n";
    std::size_t at = 0;
    while ((at = file.find(head, at)) != std::string::npos) {
        if (at == 0 || file[at - 1] == '\n' || file[at - 1] == '\r') break;
        ++at;
    }
    if (at == std::string::npos) return {};
    const std::size_t end = file.find("endobj\r\n", at);
    return end == std::string::npos ? std::string() : file.substr(at, end + 8 - at);
}

// The raw data between "stream\r\n" and "\r\nendstream" of object `number`.
inline std::string streamData(const std::string& file, int number) {
    const std::string obj = objectText(file, number);
    const std::size_t start = obj.find("stream\r\n");
    const std::size_t end = obj.rfind("\r\nendstream");
    if (start == std::string::npos || end == std::string::npos) return {};
    return obj.substr(start + 8, end - start - 8);
}

// Bytes of object `number` (generation 0) through its RC4 key stream: the
// plain bytes of encrypted ones and the other way round.
inline std::string rc4Crypt(const korvi::FileKey& fileKey, int number, std::string data) {
    korvi::objectCipher(fileKey, number, 0).apply(data.data(), data.size());
    return data;
}

// The plain bytes of an object's string or stream data under AES-256 (the
// vector first, PKCS#7 padding last), or "<<bad padding>>".
inline std::string aesDecrypt(const std::array<std::uint8_t, 32>& fileKey, const std::string& data) {
    constexpr std::size_t kBlock = 16;
    if (data.size() < 2 * kBlock || data.size() % kBlock != 0) return "<<bad padding>>";
    std::string plain = data.substr(kBlock);
    platform::crypto::AesCbc(platform::crypto::Direction::Decrypt, fileKey.data(), fileKey.size(), data.data())
        .apply(plain.data(), plain.size());
    const auto pad = static_cast<unsigned char>(plain.back());
    if (pad == 0 || pad > kBlock) return "<<bad padding>>";
    for (std::size_t k = plain.size() - pad; k < plain.size(); ++k)
        if (static_cast<unsigned char>(plain[k]) != pad) return "<<bad padding>>";
    plain.resize(plain.size() - pad);
    return plain;
}

// The plain bytes of object `number`'s string or stream data under either method.
inline std::string decryptObject(const korvi::EncryptionKey& key, int number, const std::string& data) {
    if (key.method == korvi::EncryptionMethod::Aes256) return aesDecrypt(key.bytes, data);
    korvi::FileKey rc4;
    std::copy(key.bytes.begin(), key.bytes.begin() + rc4.size(), rc4.begin());
    return rc4Crypt(rc4, number, data);
}

// Undoes the escapes of a literal string.
inline std::string unescapeLiteral(const std::string& s) {
    std::string out;
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (s[k] != '\\') {
            out += s[k];
            continue;
        }
        const char c = s[++k];
        const char* from = "btnfr";
        const char* to = "\b\t\n\f\r";
        const char* p = std::strchr(from, c);
        out += p ? to[p - from] : c;
    }
    return out;
}

// The literal string after `key` inside the text, unescaped, without its parentheses.
inline std::string literalAfter(const std::string& text, const std::string& key) {
    std::size_t at = text.find(key + "(");
    if (at == std::string::npos) at = text.find(key + " (");
    if (at == std::string::npos) return {};
    at = text.find('(', at) + 1;
    std::string raw;
    for (std::size_t k = at; k < text.size(); ++k) {
        if (text[k] == '\\') {
            raw += text.substr(k, 2);
            ++k;
        } else if (text[k] == ')') {
            break;
        } else {
            raw += text[k];
        }
    }
    return unescapeLiteral(raw);
}

}  // namespace enginetest
