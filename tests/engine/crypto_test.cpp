/*
 * Checks the password and key derivation behind PDF encryption against fixed values, for the RC4
 * scheme and for the AES-256 scheme of revision 6. The RC4 tests follow the order in which the
 * keys depend on each other: padded passwords give the owner key, that key with the permissions
 * and the identifier gives the file key, and the file key gives the user key and the ciphers of
 * single objects. The revision 6 tests take the password hash alone first and then a whole set of
 * dictionary values. Expected values are hex text, so a failure prints readable bytes.
 */
#include "engine/pdf/aes256_keys.h"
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

// The 32 padding bytes as 64 hex digits. A case that keeps n password bytes expects the first 64 -
// 2n digits after them: 64 - 6 = 58 for "abc", and 54 for the five bytes kept of "abcdefgh".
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
        // The message puts a text in place of a null password, because streaming a null char
        // pointer is undefined.
        EXPECT_EQ(hex(korvi::padPassword(c.password, c.maxLength)), c.expected)
            << (c.password ? c.password : "(null)") << " max " << c.maxLength;
    }
}

TEST(StandardSecurity, PermissionsFromTheRecordsChoices) {
    struct Case {
        std::uint8_t print, change;
        std::int32_t copy, accessibility;
        // The flags read as a signed 32-bit number. With nothing allowed the value is -3904 and a
        // choice adds its bits: print 1 adds 4, print 2 adds 2052, accessibility 512, and copying
        // 528, which already contains those 512. The last row is -3904 + 4 + 288 + 512 = -3100,
        // where 288 comes from change 3.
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
        // The two byte fields are cast to int, since a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(korvi::computePermissions(record), c.expected)
            << "print " << int(c.print) << " change " << int(c.change) << " copy " << c.copy << " access "
            << c.accessibility;
    }
}

// Expected values come from tests/engine/security_check.py, an independent
// derivation with Python's hashlib; identifier bytes 0x10..0x1F.
struct KeyCase {
    const char* name;
    const char* user;
    const char* owner;
    std::int32_t permissions;
    const char* ownerKey;
    const char* fileKey;
    // The first 16 bytes are derived and the other 16 are zero fill, which the test compares as
    // well.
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
    {"user only", "secret", "", -3904, "6D92CE5A326DEE91C81F9C5CD788ED2BF2EEF5E52D02D06130698E09217086E7",
     "6AF750293674F1487D07585FA3E35769", "92D332B1F873672C6656613823FDA91600000000000000000000000000000000",
     "7A4932B93749EE84", "47985C3AA3E001F0"},
    {"neither text", "", "", -1852, "36451BD39D753B7C1D10922C28E6665AA4F3353FB0348B536893E3B1DB5C579B",
     "2529B78742C3E40E745F48E962FAA0C0", "70513DFACE521D34BC954BD167BBBB1900000000000000000000000000000000",
     "56D2D1529E56E7B6", "DDE279ED7766154C"},
};

// RC4 combines its key stream with the data by XOR, so running it over zero bytes yields the key
// stream itself.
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
        // Each step feeds the next, so a wrong padding or owner key also makes the later
        // comparisons fail. The first mismatch reported for a case is the one to look into.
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

// Revision 6. Expected values from security_check.py ("vectors"), whose
// hash algorithm 2.B opens the files qpdf encrypts with AES-256.
TEST(Revision6Keys, HashAlgorithm2B) {
    // Built byte by byte because the first value is 0, which would end a string made from a plain
    // literal.
    std::string salted;
    for (int k = 0; k < 8; ++k) salted += char(k);
    std::string userKey;
    for (int k = 0; k < 48; ++k) userKey += char(k);
    std::string long127;
    for (int k = 1; k < 128; ++k) long127 += char(k);
    const struct {
        const char* name;
        std::string password;
        std::string salt;
        // Empty when a user password is hashed. The owner's hash also takes in the 48 bytes of /U,
        // so one case supplies them.
        std::string userKey;
        const char* hash;
    } cases[] = {
        {"empty password", "", salted, "", "140DE700FE2CD7517DDDA22734A6E2F1A0003516D40F7B2F7256CDAA06E79959"},
        {"user password", "user", testsupport::fromHex("A11A8242A972E442"), "",
         "B158DB0700FA8DE8942456B0D18EFCF3058776FCB99086A35C62C80AC4F1300A"},
        {"owner password with /U", "Passw\xC3\xB6rt", testsupport::fromHex("0011223344556677"), userKey,
         "755C4E40C1BE7958EA92989478600CCD1302548B4EA20DAC929D30CF6F4E0058"},
        {"127 bytes", long127, std::string(8, '\0'), "", "2CC164FB6E0F8922B07A8EF5080EB76CD421BD0E49906770B121740615067F05"},
    };
    for (const auto& c : cases) {
        // The salt goes in as a bare pointer without a length, so each case has to supply all 8
        // bytes.
        const auto* salt = reinterpret_cast<const std::uint8_t*>(c.salt.data());
        EXPECT_EQ(hex(korvi::revision6Hash(c.password, salt, c.userKey)), c.hash) << c.name;
    }
}

TEST(Revision6Keys, PasswordsAreCutTo127Bytes) {
    const std::string long200(200, 'x');
    EXPECT_EQ(korvi::revision6Password(long200), std::string(127, 'x'));
    EXPECT_EQ(korvi::revision6Password("kurz"), "kurz");
    EXPECT_EQ(korvi::revision6Password(""), "");
}

// The salts and /Perms' filler come from the random source, so the fixed one
// gives the values the independent script computes with the same bytes.
TEST(Revision6Keys, DictionaryValuesFromTheFixedRandomSource) {
    korvi::AesFileKey fileKey;
    for (int k = 0; k < 32; ++k) fileKey[k] = std::uint8_t(0x40 + k);
    // The source is not handed to the call below; it works by being alive, so it has to be
    // declared before the keys are computed.
    platform::crypto::FixedRandomSource fixed(7);
    const korvi::Revision6Keys keys = korvi::computeRevision6Keys("user", "owner", fileKey, -3392);
    // 48 bytes: the 32-byte hash, then the 8-byte salt for checking the password, then the 8-byte
    // salt for unwrapping the file key.
    EXPECT_EQ(hex(keys.user),
              "66DB0C58D6862E978675EF59CACB1AA91EFB4578C9CCCF65F5EFBEAA8560753C76108F84396DC2D72CE275FDB0E0EF37");
    EXPECT_EQ(hex(keys.userKey), "3F93D7284C11E72F6A2AB8DB5650E7E47CA5A2EA0EC3EB1891858E5DB395BF64");
    EXPECT_EQ(hex(keys.owner),
              "94A59739C9E09B416CBC431486E345CCDCFDEDE362C74C8C62877610D3962DCEB229B2898BF5A31D576FEA11A766A42B");
    EXPECT_EQ(hex(keys.ownerKey), "78635E90CEA9BFC32A6A8D99F29D5F38CEFB6F58BC36D514EAF09D09681114AE");
    EXPECT_EQ(hex(keys.perms), "7390195AE54824B81824E10EBE2F1D08");
}

}  // namespace
