/*
 * Encrypts one object's bytes, taken in pieces of any size, with RC4 or AES-256-CBC. The
 * constructor engages one of the two ciphers, and the later calls branch on which is present. AES
 * works in whole blocks, so a partial block waits in pending_ between updates until finish pads
 * it. One instance serves one object: construct, update as often as needed, finish once.
 */
#include "engine/pdf/object_cipher.h"

#include "engine/pdf/standard_security.h"

#include <algorithm>
#include <cstring>

namespace korvi {

namespace {

// Bytes encrypted per call to the cipher.
constexpr std::size_t kChunk = 64 * 1024;

// Collects what a cipher hands out (one string's encryption).
class VectorSink final : public ByteSink {
public:
    void rawWrite(const void* bytes, std::size_t n) override {
        const auto* p = static_cast<const std::uint8_t*>(bytes);
        data.insert(data.end(), p, p + n);
    }
    std::vector<std::uint8_t> data;
};

}  // namespace

ObjectCipher::ObjectCipher(const EncryptionKey& key, std::int32_t objectNumber, std::int32_t generation) {
    if (key.method == EncryptionMethod::Rc4) {
        FileKey fileKey;
        std::copy(key.bytes.begin(), key.bytes.begin() + fileKey.size(), fileKey.begin());
        rc4_.emplace(objectCipher(fileKey, objectNumber, generation));
        return;
    }
    // Revision 6 uses the file key itself for every object.
    platform::crypto::randomBytes(vector_, kBlock);
    // The vector must be filled before this: the cipher chains from it, and emitVector later
    // writes the same bytes for the reader to decrypt with.
    aes_.emplace(platform::crypto::Direction::Encrypt, key.bytes.data(), key.bytes.size(), vector_);
}

// Called from both update and finish, so that empty data still gets its vector.
void ObjectCipher::emitVector(ByteSink& out) {
    if (vectorWritten_) return;
    vectorWritten_ = true;
    out.rawWrite(vector_, kBlock);
}

void ObjectCipher::update(const std::uint8_t* bytes, std::size_t n, ByteSink& out) {
    while (n > 0) {
        if (rc4_) {
            const std::size_t part = std::min(n, kChunk);
            work_.assign(bytes, bytes + part);
            rc4_->apply(work_.data(), part);
            out.rawWrite(work_.data(), part);
            bytes += part;
            n -= part;
            continue;
        }
        emitVector(out);
        // Whole blocks: the pending start of one, then as many as the chunk holds.
        const std::size_t take = std::min(n, kChunk - pendingBytes_);
        // With 5 bytes pending and 30 new, whole is 35 / 16 * 16 = 32 and used is 27; the last 3
        // bytes wait for the next call.
        const std::size_t whole = (pendingBytes_ + take) / kBlock * kBlock;
        if (whole == 0) {
            std::memcpy(pending_ + pendingBytes_, bytes, take);
            pendingBytes_ += take;
            return;
        }
        const std::size_t used = whole - pendingBytes_;
        work_.resize(whole);
        std::memcpy(work_.data(), pending_, pendingBytes_);
        std::memcpy(work_.data() + pendingBytes_, bytes, used);
        aes_->apply(work_.data(), whole);
        out.rawWrite(work_.data(), whole);
        pendingBytes_ = 0;
        bytes += used;
        n -= used;
    }
}

void ObjectCipher::finish(ByteSink& out) {
    if (!aes_) return;
    emitVector(out);
    // Between 1 and 16 bytes, each holding the count: 3 pending bytes get 13 bytes of value 13,
    // none pending a full block of 16.
    const auto padding = static_cast<std::uint8_t>(kBlock - pendingBytes_);
    std::memset(pending_ + pendingBytes_, padding, padding);
    aes_->apply(pending_, kBlock);
    out.rawWrite(pending_, kBlock);
    pendingBytes_ = 0;
}

std::size_t ObjectCipher::encryptedSize(EncryptionMethod method, std::size_t n) {
    // For AES, 20 bytes take 16 for the vector plus 32 for the padded blocks, 48 in all; 0 bytes
    // take 32.
    return method == EncryptionMethod::Rc4 ? n : kBlock + (n / kBlock + 1) * kBlock;
}

std::vector<std::uint8_t> ObjectCipher::encryptString(const EncryptionKey& key, std::int32_t objectNumber,
                                                      std::int32_t generation, const std::uint8_t* bytes,
                                                      std::size_t n) {
    ObjectCipher cipher(key, objectNumber, generation);
    VectorSink sink;
    cipher.update(bytes, n, sink);
    cipher.finish(sink);
    return std::move(sink.data);
}

}  // namespace korvi
