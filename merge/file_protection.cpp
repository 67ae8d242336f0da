#include "merge/file_protection.h"

#include "engine/pdf/aes256_keys.h"
#include "engine/pdf/standard_security.h"
#include "platform/crypto.h"

#include <algorithm>
#include <cstring>

namespace korvipdc {

namespace {

namespace crypto = platform::crypto;
using Method = FileProtection::Method;

constexpr int kKeyRehashes = 50;  // revisions 3 and 4 hash the key again this often
constexpr int kRc4Passes = 19;    // ...and the check value takes this many more RC4 passes
constexpr std::size_t kAesBlock = crypto::AesCbc::kBlockSize;

const std::string* stringEntry(const Value& dict, std::string_view key) {
    const Value* v = dict.find(key);
    return v && v->kind == Value::Kind::String ? &v->text : nullptr;
}

std::vector<std::uint8_t> bytesOf(std::string_view s, std::size_t n = std::string_view::npos) {
    s = s.substr(0, std::min(n, s.size()));
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

// The empty password completed with the standard padding.
std::vector<std::uint8_t> emptyPassword() {
    const korvi::Key32 padded = korvi::padPassword("");
    return std::vector<std::uint8_t>(padded.begin(), padded.end());
}

// The file key of the empty user password, revisions 2 to 4.
std::vector<std::uint8_t> md5FileKey(int revision, std::size_t length, const std::string& owner,
                                     std::int32_t permissions, const std::string& id, bool encryptMetadata) {
    crypto::Hash hash(crypto::HashAlgorithm::Md5);
    const std::vector<std::uint8_t> padded = emptyPassword();
    hash.update(padded.data(), padded.size());
    hash.update(owner.data(), std::min<std::size_t>(owner.size(), 32));
    const auto p = static_cast<std::uint32_t>(permissions);
    const std::uint8_t little[4] = {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16), std::uint8_t(p >> 24)};
    hash.update(little, sizeof little);
    hash.update(id.data(), id.size());
    if (revision >= 4 && !encryptMetadata) {
        const std::uint8_t all[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        hash.update(all, sizeof all);
    }
    std::vector<std::uint8_t> key = hash.finish();
    if (revision >= 3)
        for (int k = 0; k < kKeyRehashes; ++k) {
            const crypto::Md5Digest d = crypto::md5(key.data(), length);
            key.assign(d.begin(), d.end());
        }
    key.resize(length);
    return key;
}

// Whether the key is that of the empty user password: the /U it gives.
bool md5UserKeyMatches(int revision, const std::vector<std::uint8_t>& key, const std::string& user,
                       const std::string& id) {
    std::vector<std::uint8_t> check = emptyPassword();
    if (revision >= 3) {
        crypto::Hash hash(crypto::HashAlgorithm::Md5);
        hash.update(check.data(), check.size());
        hash.update(id.data(), id.size());
        check = hash.finish();
        crypto::Rc4(key.data(), key.size()).apply(check.data(), check.size());
        for (int pass = 1; pass <= kRc4Passes; ++pass) {
            std::vector<std::uint8_t> passKey = key;
            for (std::uint8_t& b : passKey) b = static_cast<std::uint8_t>(b ^ pass);
            crypto::Rc4(passKey.data(), passKey.size()).apply(check.data(), check.size());
        }
    } else {
        crypto::Rc4(key.data(), key.size()).apply(check.data(), check.size());
    }
    return user.size() >= check.size() &&
           std::equal(check.begin(), check.end(), reinterpret_cast<const std::uint8_t*>(user.data()));
}

// The hash of the empty password and an 8-byte salt: SHA-256 in revision 5,
// hash algorithm 2.B in 6.
std::vector<std::uint8_t> aesPasswordHash(int revision, const std::uint8_t* salt8) {
    if (revision == 5) return crypto::digest(crypto::HashAlgorithm::Sha256, salt8, 8);
    const korvi::Hash32 hash = korvi::revision6Hash("", salt8, "");
    return std::vector<std::uint8_t>(hash.begin(), hash.end());
}

// The file key of the empty user password, revisions 5 and 6: /U is the
// hash, a validation salt and a key salt; /UE the key under the key salt's hash.
bool aesFileKey(int revision, const std::string& user, const std::string& userKey, std::vector<std::uint8_t>& key) {
    if (user.size() < 48 || userKey.size() < 32) return false;
    const auto* u = reinterpret_cast<const std::uint8_t*>(user.data());
    const std::vector<std::uint8_t> check = aesPasswordHash(revision, u + 32);
    if (check.size() != 32 || !std::equal(check.begin(), check.end(), u)) return false;
    const std::vector<std::uint8_t> keyKey = aesPasswordHash(revision, u + 40);
    const std::uint8_t zero[kAesBlock] = {};
    key = bytesOf(userKey, 32);
    crypto::AesCbc(crypto::Direction::Decrypt, keyKey.data(), keyKey.size(), zero).apply(key.data(), key.size());
    return true;
}

Method methodOfFilter(const Value& encrypt, const Value* name) {
    if (!name || name->kind != Value::Kind::Name || name->text == "Identity") return Method::None;
    const Value* filters = encrypt.find("CF");
    const Value* filter = filters ? filters->find(name->text) : nullptr;
    const Value* cfm = filter ? filter->find("CFM") : nullptr;
    if (!cfm || cfm->isName("None")) return Method::None;
    if (cfm->isName("V2")) return Method::Rc4;
    if (cfm->isName("AESV2")) return Method::Aes128;
    return Method::Aes256;  // /AESV3
}

}  // namespace

std::unique_ptr<FileProtection> FileProtection::open(const Value& encrypt, const Value& id, std::string& error) {
    const Value* filter = encrypt.find("Filter");
    if (!encrypt.isDictionary() || !filter || !filter->isName("Standard")) {
        error = "it is protected by a security handler other than the standard one (" +
                (filter && filter->kind == Value::Kind::Name ? "/" + filter->text : std::string("no /Filter")) + ")";
        return nullptr;
    }
    std::int32_t v = 0, r = 0, length = 40;
    const Value* entry = encrypt.find("V");
    if (entry) entry->asInt32(v);
    if ((entry = encrypt.find("R"))) entry->asInt32(r);
    if ((entry = encrypt.find("Length"))) entry->asInt32(length);
    std::int64_t p = 0;
    if ((entry = encrypt.find("P")) && entry->kind == Value::Kind::Integer) p = entry->integer;
    const std::string none;
    const std::string* owner = stringEntry(encrypt, "O");
    const std::string* user = stringEntry(encrypt, "U");
    const std::string* first = id.kind == Value::Kind::Array && !id.items.empty() &&
                                       id.items[0].kind == Value::Kind::String
                                   ? &id.items[0].text
                                   : &none;
    const Value* metadata = encrypt.find("EncryptMetadata");
    auto handler = std::unique_ptr<FileProtection>(new FileProtection());
    handler->revision_ = r;
    handler->encryptMetadata_ = !(metadata && metadata->kind == Value::Kind::Boolean && !metadata->boolean);
    if (r < 2 || r > 6 || v < 1 || v > 5 || v == 3 || !owner || !user) {
        error = "it is protected in a way that cannot be read (revision " + std::to_string(r) + ", version " +
                std::to_string(v) + ")";
        return nullptr;
    }
    try {
        if (v >= 4) {
            handler->strings_ = methodOfFilter(encrypt, encrypt.find("StrF"));
            handler->streams_ = methodOfFilter(encrypt, encrypt.find("StmF"));
        } else {
            handler->strings_ = handler->streams_ = Method::Rc4;
        }
        bool opened = false;
        if (r <= 4) {
            // Version 1 keys are 40 bits; 2 names its length; 4 takes 128. A
            // length that is missing or wrong is forgiven where the other
            // common one opens the file.
            const std::size_t stated =
                v == 1 ? 5 : v >= 4 ? 16 : static_cast<std::size_t>(std::clamp(length / 8, 5, 16));
            for (std::size_t bytes : {stated, std::size_t{16}, std::size_t{5}}) {
                handler->fileKey_ = md5FileKey(r, bytes, *owner, static_cast<std::int32_t>(p), *first,
                                               handler->encryptMetadata_);
                opened = md5UserKeyMatches(r, handler->fileKey_, *user, *first);
                if (opened || v != 2) break;
            }
        } else {
            const std::string* userKey = stringEntry(encrypt, "UE");
            opened = userKey && aesFileKey(r, *user, *userKey, handler->fileKey_);
        }
        if (!opened) {
            error = "it needs a password to be opened";
            return nullptr;
        }
    } catch (const crypto::CryptoError& e) {
        error = std::string("its keys cannot be computed: ") + e.what();
        return nullptr;
    }
    return handler;
}

std::vector<std::uint8_t> FileProtection::objectKey(std::int32_t number, std::int32_t generation, Method method) const {
    if (method == Method::Aes256) return fileKey_;
    crypto::Hash hash(crypto::HashAlgorithm::Md5);
    hash.update(fileKey_.data(), fileKey_.size());
    const std::uint8_t tail[5] = {std::uint8_t(number), std::uint8_t(number >> 8), std::uint8_t(number >> 16),
                                  std::uint8_t(generation), std::uint8_t(generation >> 8)};
    hash.update(tail, sizeof tail);
    if (method == Method::Aes128) hash.update("sAlT", 4);
    std::vector<std::uint8_t> key = hash.finish();
    key.resize(std::min<std::size_t>(fileKey_.size() + 5, 16));
    return key;
}

std::vector<std::uint8_t> FileProtection::apply(Method method, bool encrypt, std::int32_t number,
                                                std::int32_t generation, Bytes data) const {
    std::vector<std::uint8_t> out(data.begin(), data.end());
    if (method == Method::None) return out;
    const std::vector<std::uint8_t> key = objectKey(number, generation, method);
    if (method == Method::Rc4) {
        crypto::Rc4(key.data(), key.size()).apply(out.data(), out.size());
        return out;
    }
    const crypto::Direction direction = encrypt ? crypto::Direction::Encrypt : crypto::Direction::Decrypt;
    if (encrypt) {
        // A random vector first, then the data padded to whole blocks.
        std::uint8_t iv[kAesBlock];
        crypto::randomBytes(iv, sizeof iv);
        const std::size_t pad = kAesBlock - out.size() % kAesBlock;
        out.insert(out.end(), pad, static_cast<std::uint8_t>(pad));
        crypto::AesCbc(direction, key.data(), key.size(), iv).apply(out.data(), out.size());
        out.insert(out.begin(), iv, iv + sizeof iv);
        return out;
    }
    if (out.size() < kAesBlock) return {};
    std::vector<std::uint8_t> body(out.begin() + kAesBlock, out.end());
    body.resize(body.size() - body.size() % kAesBlock);  // a broken last block is dropped
    crypto::AesCbc(direction, key.data(), key.size(), out.data()).apply(body.data(), body.size());
    const std::size_t pad = body.empty() ? 0 : body.back();
    if (pad >= 1 && pad <= kAesBlock && pad <= body.size() &&
        std::all_of(body.end() - static_cast<std::ptrdiff_t>(pad), body.end(), [&](std::uint8_t b) { return b == pad; }))
        body.resize(body.size() - pad);
    return body;
}

FileProtection::Method FileProtection::methodOf(const Value& dictionary) const {
    const Value* type = dictionary.find("Type");
    if (type && (type->isName("XRef") || (type->isName("Metadata") && !encryptMetadata_))) return Method::None;
    // A stream whose own first filter is the identity crypt filter is not encrypted.
    const Value* filter = dictionary.find("Filter");
    const Value* first = filter && filter->kind == Value::Kind::Array && !filter->items.empty() ? &filter->items[0] : filter;
    if (first && first->isName("Crypt")) {
        const Value* parms = dictionary.find("DecodeParms");
        if (parms && parms->kind == Value::Kind::Array) parms = parms->items.empty() ? nullptr : &parms->items[0];
        const Value* name = parms ? parms->find("Name") : nullptr;
        if (!name || name->isName("Identity")) return Method::None;
    }
    return streams_;
}

void FileProtection::decryptString(std::int32_t number, std::int32_t generation, std::string& bytes) const {
    const Bytes in(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const std::vector<std::uint8_t> out = apply(strings_, false, number, generation, in);
    bytes.assign(out.begin(), out.end());
}

std::string FileProtection::encryptString(std::int32_t number, std::int32_t generation, std::string_view bytes) const {
    const Bytes in(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const std::vector<std::uint8_t> out = apply(strings_, true, number, generation, in);
    return std::string(out.begin(), out.end());
}

std::vector<std::uint8_t> FileProtection::decryptStream(std::int32_t number, std::int32_t generation,
                                                        const Value& dictionary, Bytes data) const {
    return apply(methodOf(dictionary), false, number, generation, data);
}

std::vector<std::uint8_t> FileProtection::encryptStream(std::int32_t number, std::int32_t generation,
                                                        const Value& dictionary, Bytes data) const {
    return apply(methodOf(dictionary), true, number, generation, data);
}

void FileProtection::decryptStrings(std::int32_t number, std::int32_t generation, Value& value) const {
    if (strings_ == Method::None) return;
    if (value.kind == Value::Kind::String) {
        decryptString(number, generation, value.text);
        return;
    }
    for (Value& item : value.items) decryptStrings(number, generation, item);
    // A signature's /Contents is written unencrypted, so that its bytes can be signed.
    const bool signature = isSignature(value);
    for (DictEntry& e : value.entries)
        if (!(signature && e.key == "Contents")) decryptStrings(number, generation, e.value);
}

}  // namespace korvipdc
