// A protected file's standard security handler, opened with the empty user
// password (the case a merge can open without asking: a file with an owner
// password only): the keys of its strings and streams, every revision from
// 2 to 6 (RC4 of 40 to 128 bits, AES-128, AES-256), crypt filters and
// unencrypted metadata. It decrypts what the reader reads and encrypts, with
// the same keys, what a merge writes into the file.
#pragma once

#include "merge/lexer.h"
#include "merge/pdf_value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvipdc {

class FileProtection {
public:
    enum class Method : std::uint8_t { None, Rc4, Aes128, Aes256 };

    // The handler of the encryption dictionary with the trailer's /ID. Null,
    // with the reason, when the file needs a password or is protected in a
    // way this handler does not know.
    static std::unique_ptr<FileProtection> open(const Value& encrypt, const Value& id, std::string& error);

    // Strings and streams of object (number, generation), in place.
    void decryptString(std::int32_t number, std::int32_t generation, std::string& bytes) const;
    std::vector<std::uint8_t> decryptStream(std::int32_t number, std::int32_t generation, const Value& dictionary,
                                            Bytes data) const;
    std::string encryptString(std::int32_t number, std::int32_t generation, std::string_view bytes) const;
    std::vector<std::uint8_t> encryptStream(std::int32_t number, std::int32_t generation, const Value& dictionary,
                                            Bytes data) const;

    // Decrypts every string of a value read from object (number, generation).
    void decryptStrings(std::int32_t number, std::int32_t generation, Value& value) const;

    int revision() const { return revision_; }
    Method streamMethod() const { return streams_; }

private:
    FileProtection() = default;
    // The method a stream of this dictionary takes: none for metadata that
    // stays readable, and for a stream whose own crypt filter is /Identity.
    Method methodOf(const Value& dictionary) const;
    std::vector<std::uint8_t> objectKey(std::int32_t number, std::int32_t generation, Method method) const;
    std::vector<std::uint8_t> apply(Method method, bool encrypt, std::int32_t number, std::int32_t generation,
                                    Bytes data) const;

    std::vector<std::uint8_t> fileKey_;
    Method strings_ = Method::None;
    Method streams_ = Method::None;
    int revision_ = 0;
    bool encryptMetadata_ = true;
};

}  // namespace korvipdc
