// The cryptography of the platform against the published test vectors:
// RFC 1321 (MD5), FIPS 180-2 (SHA-2), RFC 6229 (RC4) and SP 800-38A (AES-CBC).
// The same table runs on Nettle (host) and on CNG and the CryptoAPI (wine64).
#include "platform/crypto.h"
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using platform::crypto::AesCbc;
using platform::crypto::CryptoError;
using platform::crypto::Direction;
using platform::crypto::HashAlgorithm;

using testsupport::hex;

// Turns the helper's character string into the unsigned bytes that the ciphers take.
std::vector<std::uint8_t> fromHex(const std::string& digits) {
    const std::string bytes = testsupport::fromHex(digits);
    return {bytes.begin(), bytes.end()};
}

// Used only in failure messages. The switch has no default, so a compiler can warn when an
// algorithm is added without a name here.
const char* name(HashAlgorithm a) {
    switch (a) {
    case HashAlgorithm::Md5: return "MD5";
    case HashAlgorithm::Sha256: return "SHA-256";
    case HashAlgorithm::Sha384: return "SHA-384";
    case HashAlgorithm::Sha512: return "SHA-512";
    }
    return "?";
}

// These 56 characters need a second 64-byte block, because the padding adds at least one byte and
// an 8-byte length: 56 + 1 + 8 = 65. The 112 characters below do the same to the 128-byte blocks
// of SHA-384 and SHA-512, whose length field has 16 bytes: 112 + 1 + 16 = 129.
const std::string kTwoBlocks256 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const std::string kTwoBlocks512 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

struct DigestCase {
    HashAlgorithm algorithm;
    std::string input;
    // Compared as text with what hex() returns, so the digits must be upper case.
    const char* digest;
};

// The entries copy the two strings above while the program starts. Objects in one file are
// initialised in the order they are written, so those strings must stay above this table.
const DigestCase kDigests[] = {
    {HashAlgorithm::Md5, "", "D41D8CD98F00B204E9800998ECF8427E"},
    {HashAlgorithm::Md5, "abc", "900150983CD24FB0D6963F7D28E17F72"},
    {HashAlgorithm::Md5, "message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {HashAlgorithm::Md5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "D174AB98D277D9F5A5611C2C9F419D9F"},
    {HashAlgorithm::Md5, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
    {HashAlgorithm::Sha256, "", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
    {HashAlgorithm::Sha256, "abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
    {HashAlgorithm::Sha256, kTwoBlocks256, "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
    {HashAlgorithm::Sha384, "abc",
     "CB00753F45A35E8BB5A03D699AC65007272C32AB0EDED1631A8B605A43FF5BED8086072BA1E7CC2358BAECA134C825A7"},
    {HashAlgorithm::Sha384, kTwoBlocks512,
     "09330C33F71147E83D192FC782CD1B4753111B173B3B05D22FA08086E3B0F712FCC7C71A557E2DB966C3E9FA91746039"},
    {HashAlgorithm::Sha512, "abc",
     "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F"},
    {HashAlgorithm::Sha512, kTwoBlocks512,
     "8E959B75DAE313DA8CF4F72814FC143F8F7779C6EB9F7FA17299AEADB6889018501D289E4900F7E4331B99DEC4B5433AC7D329EEB6DD26545E96E55B874BE909"},
};

TEST(CryptoDigest, PublishedVectors) {
    for (const auto& c : kDigests) {
        EXPECT_EQ(hex(platform::crypto::digest(c.algorithm, c.input.data(), c.input.size())), c.digest)
            << name(c.algorithm) << " of \"" << c.input << '"';
    }
    // The MD5 shortcut must agree with the general function.
    EXPECT_EQ(hex(platform::crypto::md5("abc", 3)), "900150983CD24FB0D6963F7D28E17F72");
}

// Pieces that straddle the block edges (64 and 128 bytes) and lengths around
// the padding boundary give the digest of the whole; so does a million "a"
// fed a thousand at a time.
TEST(CryptoDigest, PiecesMakeTheDigestOfTheWhole) {
    for (HashAlgorithm a : {HashAlgorithm::Md5, HashAlgorithm::Sha256, HashAlgorithm::Sha384, HashAlgorithm::Sha512}) {
        // 55 and 56 lie on either side of the padding edge for 64-byte blocks: 55 + 1 + 8 = 64
        // still fits, and 56 does not. 111 and 112 do the same for 128-byte blocks, as 111 + 1 +
        // 16 = 128.
        for (std::size_t length : {55u, 56u, 111u, 112u, 128u, 1000u}) {
            std::string text(length, '\0');
            // Steps of seven run through all 26 letters before repeating (a, h, o, v, c and so
            // on), so bytes that were lost or swapped between pieces would normally change the
            // digest.
            for (std::size_t k = 0; k < length; ++k) text[k] = char('a' + (k * 7) % 26);
            const std::string whole = hex(platform::crypto::digest(a, text.data(), text.size()));
            for (std::size_t piece : {1u, 17u, 63u, 65u, 127u}) {
                platform::crypto::Hash h(a);
                // The last piece is cut to what is left: 55 bytes in pieces of 17 go in as 17, 17,
                // 17 and 4.
                for (std::size_t at = 0; at < length; at += piece) h.update(text.data() + at, std::min(piece, length - at));
                EXPECT_EQ(hex(h.finish()), whole) << name(a) << " length " << length << " piece " << piece;
            }
        }
    }
    const std::string thousand(1000, 'a');
    platform::crypto::Hash md5(HashAlgorithm::Md5), sha256(HashAlgorithm::Sha256);
    // A thousand bytes are 15 blocks of 64 and 40 bytes over, so a partly filled block is carried
    // from call to call. Feeding both objects in turn also shows that they share no state.
    for (int k = 0; k < 1000; ++k) {
        md5.update(thousand.data(), thousand.size());
        sha256.update(thousand.data(), thousand.size());
    }
    EXPECT_EQ(hex(md5.finish()), "7707D6AE4E027C70EEA2A935C2296F21");
    EXPECT_EQ(hex(sha256.finish()), "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0");
}

// RFC 6229: the key stream of the keys 01 02 03 ... at offsets 0, 16, 240
// and 256, for every key length a PDF file uses (40 to 128 bits).
struct Rc4Case {
    std::size_t keyLength;
    const char* at0;
    const char* at16;
    const char* at240;
    const char* at256;
};

const Rc4Case kRfc6229[] = {
    {5, "B2396305F03DC027CCC3524A0A1118A8", "6982944F18FC82D589C403A47A0D0919", "28CB1132C96CE286421DCAADB8B69EAE",
     "1CFCF62B03EDDB641D77DFCF7F8D8C93"},
    {7, "293F02D47F37C9B633F2AF5285FEB46B", "E620F1390D19BD84E2E0FD752031AFC1", "914F02531C9218810DF60F67E338154C",
     "D0FDB583073CE85AB83917740EC011D5"},
    {8, "97AB8A1BF0AFB96132F2F67258DA15A8", "8263EFDB45C4A18684EF87E6B19E5B09", "9636EBC9841926F4F7D1F362BDDF6E18",
     "D0A990FF2C05FEF5B90373C9FF4B870A"},
    {10, "EDE3B04643E586CC907DC21851709902", "03516BA78F413BEB223AA5D4D2DF6711", "3CFD6CB58EE0FDDE640176AD0000044D",
     "48532B21FB6079C9114C0FFD9C04A1AD"},
    {16, "9AC7CC9A609D1EF7B2932899CDE41B97", "5248C4959014126A6E8A84F11D1A9E1C", "065902E4B620F6CC36C8589F66432F2B",
     "D39D566BC6BCE3010768151549F3873F"},
};

TEST(CryptoRc4, KeyStreamsOfRfc6229CarryOnFromCallToCall) {
    for (const auto& c : kRfc6229) {
        std::vector<std::uint8_t> key(c.keyLength);
        for (std::size_t k = 0; k < key.size(); ++k) key[k] = std::uint8_t(k + 1);
        // 272 is 256 + 16, the end of the last window checked, so that piece size takes the whole
        // stream in one call. With 7 the calls do not line up with the windows, and the last one
        // has 6 bytes.
        for (std::size_t piece : {1u, 7u, 272u}) {
            platform::crypto::Rc4 rc4(key.data(), key.size());
            // RC4 combines its key stream with the data by XOR, so data of zeros comes out as the
            // key stream itself.
            std::vector<std::uint8_t> stream(272, 0);
            for (std::size_t at = 0; at < stream.size(); at += piece) rc4.apply(stream.data() + at, std::min(piece, stream.size() - at));
            SCOPED_TRACE("key of " + std::to_string(c.keyLength) + " bytes, pieces of " + std::to_string(piece));
            EXPECT_EQ(hex(stream.data(), 16), c.at0);
            EXPECT_EQ(hex(stream.data() + 16, 16), c.at16);
            EXPECT_EQ(hex(stream.data() + 240, 16), c.at240);
            EXPECT_EQ(hex(stream.data() + 256, 16), c.at256);
        }
    }
}

TEST(CryptoRc4, ShortTextKeysEncryptAndDecrypt) {
    const struct {
        std::string key, plain;
        const char* cipher;
    } cases[] = {
        {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
        {"Wiki", "pedia", "1021BF0420"},
        {"Secret", "Attack at dawn", "459448701A190F4FA514250A38D4"},
    };
    for (const auto& c : cases) {
        std::string data = c.plain;
        // Encrypting and decrypting are the same operation, done in place. Each needs a new
        // object, because the key stream moves on with every byte and has to start again from the
        // beginning.
        platform::crypto::Rc4(c.key.data(), c.key.size()).apply(data.data(), data.size());
        EXPECT_EQ(hex(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), c.cipher) << c.key;
        platform::crypto::Rc4(c.key.data(), c.key.size()).apply(data.data(), data.size());
        EXPECT_EQ(data, c.plain);
    }
}

// 128 hex digits, which are 64 bytes or four AES blocks. They are upper case because the decrypted
// data is compared with them as text.
const std::string kAesPlain =
    "6BC1BEE22E409F96E93D7E117393172AAE2D8A571E03AC9C9EB76FAC45AF8E5130C81C46A35CE411E5FBC1191A0A52EFF69F2445DF4F9B17AD2B417BE66C3710";

// SP 800-38A, F.2.1 to F.2.6: four blocks under each key size, with the
// vector 00 01 ... 0F, whole and a block at a time.
TEST(CryptoAesCbc, VectorsOfSp800_38aBothWaysInOneOrManyCalls) {
    const struct {
        const char* key;
        const char* cipher;
    } cases[] = {
        {"2B7E151628AED2A6ABF7158809CF4F3C",
         "7649ABAC8119B246CEE98E9B12E9197D5086CB9B507219EE95DB113A917678B273BED6B8E3C1743B7116E69E222295163FF1CAA1681FAC09120ECA307586E1A7"},
        {"8E73B0F7DA0E6452C810F32B809079E562F8EAD2522C6B7B",
         "4F021DB243BC633D7178183A9FA071E8B4D9ADA9AD7DEDF4E5E738763F69145A571B242012FB7AE07FA9BAAC3DF102E008B0E27988598881D920A9E64F5615CD"},
        {"603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4",
         "F58C4C04D6E5F1BA779EABFB5F7BFBD69CFC4E967EDB808D679F777BC6702C7D39F23369A9D9BACFA530E26304231461B2EB05E2C39BE9FCDA6C19078C6A9D1B"},
    };
    std::uint8_t iv[16];
    // Both directions start from this same vector, so it must remain unchanged between the two
    // constructors.
    for (int k = 0; k < 16; ++k) iv[k] = std::uint8_t(k);
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> key = fromHex(c.key);
        SCOPED_TRACE("AES-" + std::to_string(key.size() * 8));
        // With 16 the object must carry the chaining value from one call to the next; with 64 all
        // four blocks go in one call. A piece size has to be a multiple of 16 that divides 64,
        // since the loops below do not shorten the last piece.
        for (std::size_t piece : {16u, 64u}) {
            std::vector<std::uint8_t> data = fromHex(kAesPlain);
            AesCbc encrypt(Direction::Encrypt, key.data(), key.size(), iv);
            for (std::size_t at = 0; at < data.size(); at += piece) encrypt.apply(data.data() + at, piece);
            EXPECT_EQ(hex(data), c.cipher) << "pieces of " << piece;
            // Decrypts in place what the lines above encrypted. It needs an object of its own,
            // since `encrypt` has a fixed direction and has already moved along its chain.
            AesCbc decrypt(Direction::Decrypt, key.data(), key.size(), iv);
            for (std::size_t at = 0; at < data.size(); at += piece) decrypt.apply(data.data() + at, piece);
            EXPECT_EQ(hex(data), kAesPlain) << "pieces of " << piece;
        }
    }
}

TEST(CryptoErrors, WrongKeyLengthsAndPartBlocksAreRefused) {
    const std::uint8_t key[32] = {}, iv[16] = {};
    // The key array has 32 bytes, so each length tried here stays within it even if it were read.
    // For RC4, 17 is one more than the longest key in the table above.
    for (std::size_t length : {0u, 17u}) EXPECT_THROW(platform::crypto::Rc4(key, length), CryptoError) << length;
    // AES keys have 16, 24 or 32 bytes; 20 lies between two valid lengths.
    for (std::size_t length : {0u, 15u, 20u}) {
        EXPECT_THROW(AesCbc(Direction::Encrypt, key, length, iv), CryptoError) << length;
    }
    // The key length is valid here, so the exception below can only come from the data: 24 bytes
    // are one block and a half.
    AesCbc aes(Direction::Decrypt, key, 16, iv);
    std::uint8_t block[24] = {};
    EXPECT_THROW(aes.apply(block, sizeof block), CryptoError);
}

// The fixed source is SHA-256 over the seed and a counter (both 64-bit,
// low byte first), whichever way it is read; without it the bytes are the
// system's.
TEST(CryptoRandom, TheFixedSourceIsTheSameOnEveryTarget) {
    std::uint8_t whole[40], pieces[40];
    {
        // The source is in force while this object lives. The braces end it before the next one is
        // made, so that the second read starts again from the first byte.
        platform::crypto::FixedRandomSource fixed(1);
        platform::crypto::randomBytes(whole, sizeof whole);
    }
    {
        platform::crypto::FixedRandomSource fixed(1);
        // Reads of 3 and 37 bytes must give the same 40 as one read. What is left of the first
        // 32-byte digest has to be kept between calls, and the second read runs on into the next
        // digest.
        platform::crypto::randomBytes(pieces, 3);
        platform::crypto::randomBytes(pieces + 3, 37);
    }
    // The first 32 bytes are one whole digest, and the 8 after them are the start of the next,
    // made with the counter moved on.
    EXPECT_EQ(hex(whole, 32), "4CBBD8CA5215B8D161AEC181A74B694F4E24B001D5B081DC0030ED797A8973E0");
    EXPECT_EQ(hex(whole + 32, 8), "814DD7B9784D57C1");
    EXPECT_EQ(hex(pieces, 40), hex(whole, 40));

    // No fixed source is alive any more. Two draws of 32 random bytes would be equal by chance
    // once in 2 to the power 256, so a match means that the bytes are not random.
    std::uint8_t a[32], b[32];
    platform::crypto::randomBytes(a, sizeof a);
    platform::crypto::randomBytes(b, sizeof b);
    EXPECT_NE(hex(a, 32), hex(b, 32));
    // Also different from the fixed bytes, which shows that the source ended with its scope.
    EXPECT_NE(hex(a, 32), hex(whole, 32));
}

}  // namespace
