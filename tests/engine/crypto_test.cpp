#include "engine/pdf/standard_security.h"
#include "tests/engine/engine_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using testsupport::hex;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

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
     "9F5E105FD0AC6F3AA98942F5905EBF45", "57D85F85B065945804FB0B22316A4B3E00000000000000000000000000000000",
     "0412D88A15CD154C", "7016C7A5C02BEE52"},
    {"owner only", "", "owner", -4, "566FA873EE33C797CD3B904FDADF814AFA34DF9A38F6ED41B984E2C6DA2AA6F5",
     "F04B6A740717515048F1E6388E8AB277", "C360D1A9E2BE8ADE6B1F07CC97A50ABA00000000000000000000000000000000",
     "5F1BAAE820504C4F", "DE7DEF60657EA2C6"},
    // The owner password switched off: the owner key comes from the padding alone.
    {"user only", "secret", "", -3904, "6D9F36FFB6749982374E920F5D5D0352C48BCA7361549BFD47299A27818F11ED",
     "6AF750293674F1487D07585FA3E35769", "92D332B1F873672C6656613823FDA91600000000000000000000000000000000",
     "7A4932B93749EE84", "47985C3AA3E001F0"},
    {"neither text", "", "", -1852, "36451BD39D753B7C1D10922C28E6665AA4F3353FB0348B536893E3B1DB5C579B",
     "2529B78742C3E40E745F48E962FAA0C0", "70513DFACE521D34BC954BD167BBBB1900000000000000000000000000000000",
     "56D2D1529E56E7B6", "DDE279ED7766154C"},
};

std::string keyStream(platform::crypto::Rc4 cipher, std::size_t n) {
    std::vector<std::uint8_t> bytes(n, 0);
    cipher.apply(bytes.data(), n);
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
        EXPECT_EQ(keyStream(korvi::objectCipher(fileKey, 7, 0), 8), c.object7);
        EXPECT_EQ(keyStream(korvi::objectCipher(fileKey, 0x123456, 0x10002), 8), c.objectMasked);
    }
}

}  // namespace
