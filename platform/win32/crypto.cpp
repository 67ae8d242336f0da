// CNG's digests, AES and random bytes; RC4 from the CryptoAPI's enhanced
// provider, which Windows has as CNG does and which Wine, unlike its CNG,
// implements, so that the same code runs in our tests.
#include "platform/crypto.h"
#include "platform/wintypes.h"

#include <bcrypt.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace platform::crypto {

namespace {

// The longest piece one call takes, a whole number of AES blocks.
constexpr std::size_t kMaxPiece = 0x10000000;

// Wraps CNG and CryptoAPI handles for digests, RC4, AES-CBC and random bytes, turning failed calls
// into a CryptoError. Providers are opened at first use and shared by the process, while Hash, Rc4
// and AesCbc each own one handle through their State, whose destructor releases it. Update and
// apply calls carry on where the last one ended, so data may come in portions, but their order
// matters. Long input is passed on in pieces of at most kMaxPiece, because the system calls take
// 32-bit lengths.
void check(NTSTATUS status, const char* call) {
    if (!BCRYPT_SUCCESS(status)) throw CryptoError(std::string(call) + " failed");
}

// An algorithm provider opened once for the process and never closed; AES
// is set to chain blocks.
class Provider {
public:
    // A failure is kept rather than thrown, so that handle() reports it on each use; since
    // hashProvider() opens its digests together, one that is unavailable does not stop the others.
    Provider(const wchar_t* name, bool chainBlocks) {
        status_ = ::BCryptOpenAlgorithmProvider(&handle_, name, nullptr, 0);
        if (BCRYPT_SUCCESS(status_) && chainBlocks) {
            status_ = ::BCryptSetProperty(handle_, BCRYPT_CHAINING_MODE,
                                          reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC)),
                                          sizeof BCRYPT_CHAIN_MODE_CBC, 0);
        }
    }
    BCRYPT_ALG_HANDLE handle(const char* what) const {
        check(status_, what);
        return handle_;
    }

private:
    BCRYPT_ALG_HANDLE handle_ = nullptr;
    NTSTATUS status_ = 0;
};

BCRYPT_ALG_HANDLE hashProvider(HashAlgorithm algorithm) {
    static const Provider md5(BCRYPT_MD5_ALGORITHM, false), sha256(BCRYPT_SHA256_ALGORITHM, false),
        sha384(BCRYPT_SHA384_ALGORITHM, false), sha512(BCRYPT_SHA512_ALGORITHM, false);
    switch (algorithm) {
    case HashAlgorithm::Md5: return md5.handle("BCryptOpenAlgorithmProvider (MD5)");
    case HashAlgorithm::Sha256: return sha256.handle("BCryptOpenAlgorithmProvider (SHA-256)");
    case HashAlgorithm::Sha384: return sha384.handle("BCryptOpenAlgorithmProvider (SHA-384)");
    case HashAlgorithm::Sha512: return sha512.handle("BCryptOpenAlgorithmProvider (SHA-512)");
    }
    throw CryptoError("no such digest");
}

BCRYPT_ALG_HANDLE aesProvider() {
    static const Provider aes(BCRYPT_AES_ALGORITHM, true);
    return aes.handle("BCryptOpenAlgorithmProvider (AES)");
}

HCRYPTPROV rc4Provider() {
    // Runs once; a failure is remembered as 0, so every later call throws without trying again.
    // CRYPT_VERIFYCONTEXT asks for no stored key container.
    static const HCRYPTPROV provider = [] {
        HCRYPTPROV p = 0;
        if (!::CryptAcquireContextW(&p, nullptr, MS_ENHANCED_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) return HCRYPTPROV{0};
        return p;
    }();
    if (!provider) throw CryptoError("CryptAcquireContext (RC4) failed");
    return provider;
}

}  // namespace

struct Hash::State {
    BCRYPT_HASH_HANDLE handle = nullptr;
    HashAlgorithm algorithm = HashAlgorithm::Md5;
    ~State() {
        if (handle) ::BCryptDestroyHash(handle);
    }
};

Hash::Hash(HashAlgorithm algorithm) : state_(std::make_unique<State>()) {
    state_->algorithm = algorithm;
    check(::BCryptCreateHash(hashProvider(algorithm), &state_->handle, nullptr, 0, nullptr, 0, 0), "BCryptCreateHash");
}

// Defaulted here, where State is complete, because unique_ptr needs the whole type to delete it.
Hash::~Hash() = default;
Hash::Hash(Hash&&) noexcept = default;
Hash& Hash::operator=(Hash&&) noexcept = default;

Hash& Hash::update(const void* bytes, std::size_t n) {
    auto* p = static_cast<PUCHAR>(const_cast<void*>(bytes));
    // With n 0 no call is made, so bytes may then be null.
    while (n > 0) {
        const std::size_t part = std::min(n, kMaxPiece);
        check(::BCryptHashData(state_->handle, p, static_cast<ULONG>(part), 0), "BCryptHashData");
        p += part;
        n -= part;
    }
    return *this;
}

// Ends the hash: CNG takes no more data for this handle afterwards, and it wants an output buffer
// of exactly the digest's size.
std::vector<std::uint8_t> Hash::finish() {
    std::vector<std::uint8_t> out(digestSize(state_->algorithm));
    check(::BCryptFinishHash(state_->handle, out.data(), static_cast<ULONG>(out.size()), 0), "BCryptFinishHash");
    return out;
}

struct Rc4::State {
    HCRYPTKEY key = 0;
    ~State() {
        if (key) ::CryptDestroyKey(key);
    }
};

Rc4::Rc4(const void* key, std::size_t keyLength) : state_(std::make_unique<State>()) {
    if (keyLength < 1 || keyLength > kMaxKeyLength) throw CryptoError("an RC4 key has 1 to 16 bytes");
    // The key schedule reads the key cyclically, so the key repeated to a
    // whole multiple of its length gives the same key stream; repeated to
    // 9 to 16 bytes it is never a 40-bit key, which the provider salts.
    const std::size_t length = keyLength * (kMaxKeyLength / keyLength);
    struct {
        BLOBHEADER header;
        DWORD length;
        BYTE key[kMaxKeyLength];
    } blob{{PLAINTEXTKEYBLOB, CUR_BLOB_VERSION, 0, CALG_RC4}, static_cast<DWORD>(length), {}};
    // A 5-byte key gives length 15, so its bytes are written three times; a 7-byte key gives 14,
    // and a 9-byte key stays at 9.
    for (std::size_t k = 0; k < length; ++k) blob.key[k] = static_cast<const BYTE*>(key)[k % keyLength];
    // Only the filled part of the key array counts: 12 bytes before it and 15 of key make 27.
    const DWORD size = static_cast<DWORD>(offsetof(decltype(blob), key) + length);
    const BOOL imported =
        ::CryptImportKey(rc4Provider(), reinterpret_cast<const BYTE*>(&blob), size, 0, CRYPT_NO_SALT, &state_->key);
    ::SecureZeroMemory(&blob, sizeof blob);
    // Tested after the blob is wiped, so a refused import leaves no key copy in it either.
    if (!imported) throw CryptoError("CryptImportKey (RC4) failed");
}

Rc4::~Rc4() = default;
Rc4::Rc4(Rc4&&) noexcept = default;
Rc4& Rc4::operator=(Rc4&&) noexcept = default;

void Rc4::apply(void* bytes, std::size_t n) {
    auto* p = static_cast<BYTE*>(bytes);
    while (n > 0) {
        DWORD part = static_cast<DWORD>(std::min(n, kMaxPiece));
        // FALSE says that more may follow, so the key stream runs on across pieces and calls. part
        // is also where the length comes back, which for a stream cipher stays the same.
        if (!::CryptEncrypt(state_->key, 0, FALSE, 0, p, &part, part)) throw CryptoError("CryptEncrypt (RC4) failed");
        p += part;
        n -= part;
    }
}

struct AesCbc::State {
    BCRYPT_KEY_HANDLE key = nullptr;
    Direction direction = Direction::Encrypt;
    // The chain is carried here rather than in the key object: Wine's CNG
    // neither updates the vector it is given nor keeps it across calls.
    std::uint8_t iv[kBlockSize];
    ~State() {
        if (key) ::BCryptDestroyKey(key);
    }
};

AesCbc::AesCbc(Direction direction, const void* key, std::size_t keyLength, const void* iv)
    : state_(std::make_unique<State>()) {
    if (keyLength != 16 && keyLength != 24 && keyLength != 32) throw CryptoError("an AES key has 16, 24 or 32 bytes");
    state_->direction = direction;
    std::memcpy(state_->iv, iv, kBlockSize);
    check(::BCryptGenerateSymmetricKey(aesProvider(), &state_->key, nullptr, 0,
                                       static_cast<PUCHAR>(const_cast<void*>(key)), static_cast<ULONG>(keyLength), 0),
          "BCryptGenerateSymmetricKey (AES)");
}

AesCbc::~AesCbc() = default;
AesCbc::AesCbc(AesCbc&&) noexcept = default;
AesCbc& AesCbc::operator=(AesCbc&&) noexcept = default;

void AesCbc::apply(void* bytes, std::size_t n) {
    // Refused before anything changes, so a bad length touches neither the data nor the chain.
    if (n % kBlockSize != 0) throw CryptoError("AES-CBC takes whole 16-byte blocks");
    State& s = *state_;
    auto* p = static_cast<PUCHAR>(bytes);
    while (n > 0) {
        const ULONG part = static_cast<ULONG>(std::min(n, kMaxPiece));
        std::uint8_t iv[kBlockSize], next[kBlockSize];
        std::memcpy(iv, s.iv, kBlockSize);
        ULONG done = 0;
        if (s.direction == Direction::Encrypt) {
            // No padding is asked for, so the output is as long as the input and can take its
            // place.
            check(::BCryptEncrypt(s.key, p, part, nullptr, iv, kBlockSize, p, part, &done, 0), "BCryptEncrypt (AES)");
            std::memcpy(next, p + part - kBlockSize, kBlockSize);
        } else {
            // Decrypting in place overwrites the ciphertext, so its last block is saved first;
            // when encrypting, that block exists only afterwards.
            std::memcpy(next, p + part - kBlockSize, kBlockSize);
            check(::BCryptDecrypt(s.key, p, part, nullptr, iv, kBlockSize, p, part, &done, 0), "BCryptDecrypt (AES)");
        }
        // The last ciphertext block starts the next piece or call, so 48 bytes at once and 16
        // followed by 32 give the same result.
        std::memcpy(s.iv, next, kBlockSize);
        p += part;
        n -= part;
    }
}

void systemRandomBytes(void* out, std::size_t n) {
    auto* p = static_cast<PUCHAR>(out);
    while (n > 0) {
        const ULONG part = static_cast<ULONG>(std::min(n, kMaxPiece));
        // The null provider handle must go with this flag. If a later piece fails, the earlier
        // ones are already filled.
        check(::BCryptGenRandom(nullptr, p, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG), "BCryptGenRandom");
        p += part;
        n -= part;
    }
}

}  // namespace platform::crypto
