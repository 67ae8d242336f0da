#include "engine/pdf/md5.h"
#include "engine/pdf/rc4.h"
#include "engine/pdf/standard_security.h"
#include "tests/engine/engine_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using enginetest::hex;

template <typename Array>
std::string hex(const Array& a) {
    return hex(a.data(), a.size());
}

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

struct Md5Case {
    const char* input;
    const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const Md5Case kRfc1321[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

TEST(Md5, Rfc1321Vectors) {
    for (const auto& c : kRfc1321) {
        EXPECT_EQ(hex(korvi::md5(c.input)), c.digest) << '"' << c.input << '"';
    }
}

// Lengths around the padding boundary (55/56 bytes need one or two final
// blocks) and whole blocks, fed in pieces that straddle block edges: every
// split must give the digest of the whole.
TEST(Md5, IncrementalUpdatesMatchOneShot) {
    for (std::size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
        std::string text(length, '\0');
        for (std::size_t k = 0; k < length; ++k) text[k] = char('a' + (k * 7) % 26);
        const auto whole = korvi::md5(text);
        for (std::size_t piece : {1u, 3u, 17u, 63u, 64u, 65u}) {
            korvi::Md5 m;
            for (std::size_t at = 0; at < length; at += piece) {
                m.update(text.data() + at, std::min(piece, length - at));
            }
            EXPECT_EQ(hex(m.finish()), hex(whole)) << "length " << length << " piece " << piece;
        }
    }
}

TEST(Md5, MillionAs) {
    korvi::Md5 m;
    const std::string chunk(1000, 'a');
    for (int k = 0; k < 1000; ++k) m.update(chunk.data(), chunk.size());
    EXPECT_EQ(hex(m.finish()), "7707D6AE4E027C70EEA2A935C2296F21");
}

struct Rc4Case {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Published test vectors for ASCII keys and texts.
const Rc4Case kRc4[] = {
    {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
    {"Wiki", "pedia", "1021BF0420"},
    {"Secret", "Attack at dawn", "45A01F645FC35B383552544B9BF5"},
};

TEST(Rc4, PublishedVectors) {
    for (const auto& c : kRc4) {
        auto key = bytesOf(c.key);
        auto data = bytesOf(c.plain);
        auto state = korvi::rc4Init(key.data(), key.size());
        korvi::rc4Apply(state, data.data(), data.size());
        EXPECT_EQ(hex(data.data(), data.size()), c.cipher) << c.key;
        // The same key stream decrypts.
        state = korvi::rc4Init(key.data(), key.size());
        korvi::rc4Apply(state, data.data(), data.size());
        EXPECT_EQ(std::string(data.begin(), data.end()), c.plain);
    }
}

// Key stream of RFC 6229 for the 40-bit key 0102030405, offsets 0 and 16:
// covers byte-by-byte stepping carrying on from one call to the next.
TEST(Rc4, StepsContinueTheKeyStream) {
    const std::uint8_t key[] = {1, 2, 3, 4, 5};
    auto state = korvi::rc4Init(key, sizeof key);
    std::uint8_t first[16] = {};
    korvi::rc4Apply(state, first, 8);
    for (int k = 8; k < 16; ++k) first[k] = korvi::rc4Step(state.s, state.i, state.j, 0);
    EXPECT_EQ(hex(first, 16), "B2396305F03DC027CCC3524A0A1118A8");
    std::uint8_t second[16] = {};
    korvi::rc4Apply(state, second, 16);
    EXPECT_EQ(hex(second, 16), "6982944F18FC82D589C403A47A0D0919");
}

const char kPadding[] = "28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A";

TEST(StandardSecurity, PaddingCompletesOrCutsTo32Bytes) {
    const std::string exact32 = "0123456789abcdef0123456789ABCDEF";
    const std::string long40 = exact32 + "overflow";
    struct Case {
        const char* password;
        std::size_t maxLength;
        std::string expected;
    } cases[] = {
        {"", 32, kPadding},
        {nullptr, 32, kPadding},
        {"abc", 32, "616263" + std::string(kPadding, 58)},
        {exact32.c_str(), 32, hex(bytesOf(exact32))},
        {long40.c_str(), 32, hex(bytesOf(exact32))},
        // A field without its NUL is read no further than its limit.
        {"abcdefgh", 5, "6162636465" + std::string(kPadding, 54)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(korvi::padPassword(c.password, c.maxLength)), c.expected)
            << (c.password ? c.password : "(null)") << " max " << c.maxLength;
    }
}

TEST(StandardSecurity, PermissionsFromTheRecordsChoices) {
    struct Case {
        std::uint8_t print, change;
        std::int32_t copy, accessibility;
        std::int32_t expected;
    } cases[] = {
        {0, 0, 0, 1, -3392},  // the settings' defaults
        {2, 4, 1, 0, -4},     // everything allowed
        {0, 0, 0, 0, -3904},
        {1, 0, 0, 0, -3900},
        {2, 0, 0, 0, -1852},
        {3, 0, 0, 0, -3904},  // unknown print choice: no printing
        {0, 1, 0, 0, -2880},
        {0, 2, 0, 0, -3648},
        {0, 3, 0, 0, -3616},
        {0, 4, 0, 0, -2584},
        {0, 5, 0, 0, -3904},  // unknown change choice: no changes
        {0, 0, 1, 0, -3376},
        {0, 0, 1, 1, -3376},  // copying already includes accessibility
        {1, 3, 0, 1, -3100},
    };
    for (const auto& c : cases) {
        SecurityRecord record{};
        record.printPermission = c.print;
        record.changePermission = c.change;
        record.allowCopy = c.copy;
        record.allowAccessibility = c.accessibility;
        EXPECT_EQ(korvi::computePermissions(record), c.expected)
            << "print " << int(c.print) << " change " << int(c.change) << " copy " << c.copy << " access "
            << c.accessibility;
    }
}

// Expected values come from tests/engine/crypto_vectors.py, an independent
// derivation with Python's hashlib; identifier bytes 0x10..0x1F.
struct KeyCase {
    const char* name;
    const char* user;
    const char* owner;
    std::int32_t permissions;
    const char* ownerKey;
    const char* fileKey;
    const char* userKey;
    const char* object7;        // first 8 key-stream bytes of object 7 0
    const char* objectMasked;   // of object 0x123456 generation 0x10002 (only low bytes count)
};

const KeyCase kKeyCases[] = {
    {"both", "user", "owner", -3392, "0BA3835F88F90388E74E54584125CE142BE0DE24C6B0D37746E075B891756671",
     "9F5E105FD0AC6F3AA98942F5905EBF45", "57D85F85B065945804FB0B22316A4B3EEBDA2C95D01DA36B2652EA9AD6C72950",
     "0412D88A15CD154C", "7016C7A5C02BEE52"},
    {"owner only", "", "owner", -4, "566FA873EE33C797CD3B904FDADF814AFA34DF9A38F6ED41B984E2C6DA2AA6F5",
     "F04B6A740717515048F1E6388E8AB277", "C360D1A9E2BE8ADE6B1F07CC97A50ABA0CA3318A8B12AF968E0E73F20BF8FB4F",
     "5F1BAAE820504C4F", "DE7DEF60657EA2C6"},
    // The owner password switched off: the owner key comes from the padding alone.
    {"user only", "secret", "", -3904, "6D9F36FFB6749982374E920F5D5D0352C48BCA7361549BFD47299A27818F11ED",
     "6AF750293674F1487D07585FA3E35769", "92D332B1F873672C6656613823FDA9161205556030D08C9F83F9279BAADF1063",
     "7A4932B93749EE84", "47985C3AA3E001F0"},
    {"neither text", "", "", -1852, "36451BD39D753B7C1D10922C28E6665AA4F3353FB0348B536893E3B1DB5C579B",
     "2529B78742C3E40E745F48E962FAA0C0", "70513DFACE521D34BC954BD167BBBB1936961158B625F4A5E2EFBF821045F3C8",
     "56D2D1529E56E7B6", "DDE279ED7766154C"},
};

std::string keyStream(korvi::Rc4State state, std::size_t n) {
    std::vector<std::uint8_t> bytes(n, 0);
    korvi::rc4Apply(state, bytes.data(), n);
    return hex(bytes.data(), n);
}

TEST(StandardSecurity, KeysMatchAnIndependentDerivation) {
    std::uint8_t id[16];
    for (int k = 0; k < 16; ++k) id[k] = std::uint8_t(0x10 + k);
    for (const auto& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        const auto user = korvi::padPassword(c.user);
        const auto ownerKey = korvi::computeOwnerKey(korvi::padPassword(c.owner), user);
        EXPECT_EQ(hex(ownerKey), c.ownerKey);
        const auto fileKey = korvi::computeFileKey(user, ownerKey, c.permissions, id);
        EXPECT_EQ(hex(fileKey), c.fileKey);
        EXPECT_EQ(hex(korvi::computeUserKey(fileKey, id)), c.userKey);
        const auto object7 = korvi::objectKey(fileKey, 7, 0);
        EXPECT_EQ(object7.i, 0);
        EXPECT_EQ(object7.j, 0);
        EXPECT_EQ(keyStream(object7, 8), c.object7);
        EXPECT_EQ(keyStream(korvi::objectKey(fileKey, 0x123456, 0x10002), 8), c.objectMasked);
    }
}

}  // namespace
