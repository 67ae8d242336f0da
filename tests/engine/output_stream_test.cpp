// The output stream: buffering, filters, capture, memory, encryption, errors.
#include "engine/pdf/flate_coder.h"
#include "engine/pdf/output_stream.h"
#include "engine/pdf/pdf_strings.h"
#include "engine/pdf/standard_security.h"
#include "engine/pdf/whole_flate_coder.h"
#include "tests/engine/engine_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using enginetest::inflateAll;
using enginetest::MemoryFile;
using korvi::FilterMode;
using korvi::OutputStream;

// Bytes that compress, but not to nothing.
std::string sampleBytes(std::size_t n) {
    // The seed is fixed, so a shorter sample is always the beginning of a longer one. Tests that
    // need two different streams have to change one of them.
    std::string s(n, '\0');
    std::uint32_t x = 12345;
    for (std::size_t k = 0; k < n; ++k) {
        x = x * 1103515245u + 12345u;
        // The index comes from the upper half of x, since the low bits of such a generator repeat
        // after very few steps.
        s[k] = static_cast<char>("abcdefgh \r\n"[(x >> 16) % 11]);
    }
    return s;
}

// Both the stream under test and the expected ciphertext start from this key, so it can change
// freely as long as they share it.
const korvi::FileKey kKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

korvi::EncryptionKey rc4Key() {
    korvi::EncryptionKey key;
    key.method = korvi::EncryptionMethod::Rc4;
    // Only the first 16 bytes of the key field are used here; the AES key below fills 32.
    std::copy(kKey.begin(), kKey.end(), key.bytes.begin());
    return key;
}

korvi::EncryptionKey aesKey() {
    korvi::EncryptionKey key;
    key.method = korvi::EncryptionMethod::Aes256;
    for (int k = 0; k < 32; ++k) key.bytes[k] = static_cast<std::uint8_t>(0x40 + k);
    return key;
}

// The expected bytes are computed outside the stream, from the file key and the object number, so
// a string or stream encrypted under the wrong object shows up as a mismatch.
std::string encryptedWith(const std::string& plain, int objectNumber) {
    return enginetest::rc4Crypt(kKey, objectNumber, plain);
}

// Ciphertext can hold parentheses, backslashes and carriage returns, so the order is encrypt, then
// escape. The engine's own escaping is used here; the plain rows of the LiteralStrings test spell
// its results out by hand.
std::string escaped(const std::string& s) {
    return korvi::escapeLiteralBytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// The size is spelled out as a number next to the constant, so a change of the constant fails
// here. A full buffer goes out at once, without waiting for the next byte, and a partly filled one
// waits for close().
TEST(OutputStream, WritesTheFileIn102400ByteBlocks) {
    MemoryFile file;
    OutputStream out(file, 0);
    const std::string block(OutputStream::kBufferSize, 'x');
    out.write(block);
    ASSERT_EQ(file.writes, std::vector<std::uint32_t>{102400});
    EXPECT_EQ(out.position(), 102400);
    out.write("y", 1);  // the 102401st byte stays buffered
    EXPECT_EQ(file.writes.size(), 1u);
    EXPECT_EQ(out.position(), 102401);
    EXPECT_TRUE(out.close());
    EXPECT_EQ(file.writes, (std::vector<std::uint32_t>{102400, 1}));
    EXPECT_EQ(file.bytes(), block + "y");
}

// The failure sticks: the third block comes when the file accepts writes again, yet failed() stays
// true and close() returns false.
TEST(OutputStream, KeepsTheFirstWriteFailure) {
    MemoryFile file;
    file.failFrom = 1;  // the second block is refused
    OutputStream out(file, 0);
    const std::string block(OutputStream::kBufferSize, 'x');
    out.write(block);
    EXPECT_FALSE(out.failed());
    out.write(block);
    EXPECT_TRUE(out.failed());
    file.failFrom = -1;  // later writes succeed, the file stays damaged
    out.write(block);
    EXPECT_TRUE(out.failed());
    EXPECT_FALSE(out.close());
    EXPECT_EQ(out.position(), 3 * 102400);  // offsets still count what was meant to be written
}

// The order is select, write, end. Compressed bytes reach the file between the plain head and tail
// only if end() empties the coder before the mode goes back to Plain.
TEST(OutputStream, FlateCompressesUntilTheModeIsLeft) {
    MemoryFile file;
    OutputStream out(file, 0);
    out.write("head\r\n");
    korvi::FilterScope flate(out, FilterMode::Flate);
    ASSERT_TRUE(flate.selected());
    const std::string data = sampleBytes(5000);
    // The offset counts what has come out of the coder, not what went in, so it must stand still
    // while the data is held.
    const std::int32_t start = out.position();
    out.printf("%s", "BT ");
    out.write(data);
    EXPECT_EQ(out.position(), start);  // all of it is still inside the coder
    flate.end();
    EXPECT_EQ(out.mode(), FilterMode::Plain);
    out.write("tail");
    out.close();
    const std::string& bytes = file.bytes();
    ASSERT_EQ(bytes.substr(0, 6), "head\r\n");
    ASSERT_EQ(bytes.substr(bytes.size() - 4), "tail");
    // The 10 bytes taken off are the 6 of the head and the 4 of the tail.
    EXPECT_EQ(inflateAll(bytes.substr(6, bytes.size() - 10)), "BT " + data);
}

TEST(OutputStream, EachStreamIsAFreshDeflateStream) {
    MemoryFile file;
    OutputStream out(file, 0);
    // Start and end of each stream, in file offsets. The end is read after end(), because the last
    // compressed bytes come out only then.
    std::vector<std::int32_t> bounds;
    for (const char* text : {"first", "second"}) {
        korvi::FilterScope flate(out, FilterMode::Flate);
        bounds.push_back(out.position());
        out.write(text, std::char_traits<char>::length(text));
        flate.end();
        bounds.push_back(out.position());
    }
    out.close();
    EXPECT_EQ(inflateAll(file.bytes().substr(bounds[0], bounds[1] - bounds[0])), "first");
    EXPECT_EQ(inflateAll(file.bytes().substr(bounds[2], bounds[3] - bounds[2])), "second");
}

// Takes whatever a coder emits, with no output stream in between, so the coders can be tested
// alone.
struct CollectingSink final : korvi::ByteSink {
    void rawWrite(const void* bytes, std::size_t n) override { data.append(static_cast<const char*>(bytes), n); }
    std::string data;
};

TEST(FlateCoder, GathersSmallWritesAndCompressesLargeOnesInPlace) {
    CollectingSink sink;
    korvi::FlateCoder flate(sink);
    const std::string small = sampleBytes(10);
    const std::string large = sampleBytes(300000);
    // With the 10 bytes already gathered this makes 5 more than the buffer holds, while on its own
    // it fits. The coder therefore has to empty the buffer first and then gather the whole piece.
    const std::string nearlyFull = sampleBytes(korvi::FlateCoder::kBufferSize - 5);
    auto put = [&](const std::string& s) { flate.write(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); };

    put(large);  // 300000 bytes never pass through the input buffer
    EXPECT_EQ(flate.gathered(), 0u);
    put(small);
    EXPECT_EQ(flate.gathered(), 10u);
    put(nearlyFull);  // would overflow: the 10 bytes are compressed first
    EXPECT_EQ(flate.gathered(), nearlyFull.size());
    flate.finish();
    EXPECT_EQ(flate.gathered(), 0u);
    // The large piece skips the buffer and the small ones pass through it, and still the data must
    // come out in the order it was written.
    EXPECT_EQ(inflateAll(sink.data), large + small + nearlyFull);
}

// The coder of streams held whole: one zlib stream per finish, whatever the
// writes; past its limit the stream goes on through zlib's streaming coder.
TEST(WholeFlateCoder, CodesEachStreamWholeOrStreamsPastItsLimit) {
    struct Case {
        const char* name;
        std::vector<std::size_t> writes;
        bool streams;
    };
    // The limit itself still counts as whole: 4000 + 96 is 4096 and stays held, 4000 + 97 is 4097
    // and streams.
    constexpr std::size_t kLimit = 4096;
    const Case cases[] = {
        {"empty stream", {}, false},
        {"one write", {1000}, false},
        {"writes up to the limit", {4000, 96}, false},
        {"one byte past the limit", {4000, 97}, true},
        {"a first write past the limit", {50000, 10}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectingSink sink;
        korvi::WholeFlateCoder flate(sink, kLimit);
        std::string expected;
        for (int stream = 0; stream < 2; ++stream) {  // the coder serves stream after stream
            sink.data.clear();
            expected.clear();
            for (const std::size_t n : c.writes) {
                std::string part = sampleBytes(n);
                // Both samples start with the same bytes, so without turning the second round's
                // around, data left over from the first stream could pass for the right data.
                if (stream == 1) std::reverse(part.begin(), part.end());
                flate.write(reinterpret_cast<const std::uint8_t*>(part.data()), part.size());
                expected += part;
            }
            // Asked before finish(), which resets the coder: the switch has to come with the write
            // that passes the limit.
            EXPECT_EQ(flate.streaming(), c.streams);
            if (!c.streams) {
                EXPECT_TRUE(sink.data.empty());  // nothing leaves before the end
            }
            flate.finish();
            EXPECT_FALSE(flate.streaming());
            EXPECT_EQ(flate.held(), 0u);
            EXPECT_EQ(inflateAll(sink.data), expected);
        }
    }
}

// Attachments take the streaming coder; the choice holds for a whole stream,
// so a scope within it that asks for the other coder cannot split one stream
// between two coders, nor end it.
TEST(OutputStream, EachFlateInputGivesOneStreamAndKeepsItToTheEnd) {
    // Each way of feeding the coder takes a turn as the outer scope, with the other one asked for
    // inside it.
    for (const korvi::FlateInput input : {korvi::FlateInput::Whole, korvi::FlateInput::Arriving}) {
        MemoryFile file;
        OutputStream out(file, 0);
        korvi::FilterScope flate(out, FilterMode::Flate, input);
        const std::string data = sampleBytes(300000);
        // These 1000 bytes are in the outer scope's coder before the inner scope opens, so a
        // change of coder would leave the stream in two parts.
        out.write(data.data(), 1000);
        {
            korvi::FilterScope inner(out, FilterMode::Flate,
                                     input == korvi::FlateInput::Whole ? korvi::FlateInput::Arriving
                                                                       : korvi::FlateInput::Whole);
            out.write(data.data() + 1000, data.size() - 1000);
            // The inner scope did not start the filter, so ending it must leave the mode at Flate;
            // the outer end() alone finishes the stream.
            inner.end();
        }
        EXPECT_EQ(out.mode(), FilterMode::Flate);
        flate.end();
        out.close();
        EXPECT_EQ(inflateAll(file.bytes()), data);
    }
}

// A stream's /Length stands before its data but is known only after compression. The data is
// therefore compressed into memory, the length is written to the file, and the memory follows it.
TEST(OutputStream, DeferredLengthStreamsCollectInMemory) {
    MemoryFile file;
    OutputStream out(file, 0);
    out.write("<<");
    const std::string data = sampleBytes(3000);
    korvi::FilterScope deferred(out, FilterMode::FlateToMemory);
    out.write(data);
    deferred.end();  // the tail of the Flate data lands in memory too
    const std::int32_t compressed = out.memoryBytes();
    EXPECT_GT(compressed, 0);
    // Only "<<" has reached the file so far. Bytes in memory do not move the offset, which has to
    // stay right for whatever is written next.
    EXPECT_EQ(out.position(), 2);
    out.printf("/Length %d>>", compressed);
    // Has to come after the dictionary text, since this is the moment the data takes its place in
    // the file.
    out.flushMemory();
    EXPECT_EQ(out.memoryBytes(), 0);
    out.close();
    const std::string head = "<</Length " + std::to_string(compressed) + ">>";
    ASSERT_EQ(file.bytes().substr(0, head.size()), head);
    EXPECT_EQ(inflateAll(file.bytes().substr(head.size())), data);
}

// A stand-in for the image coders that arrive later: the mechanism calls
// start, write and finish in that order.
struct TracingCoder final : korvi::StreamCoder {
    explicit TracingCoder(korvi::ByteSink& below) : below(below) {}
    // The "<" and ">" make start and finish visible in the output, so a coder started twice or
    // never finished would change the expected text.
    void start() override { below.rawWrite("<", 1); }
    void write(const std::uint8_t* bytes, std::size_t n) override {
        for (std::size_t k = 0; k < n; ++k) {
            // Flipping this bit changes the case of a letter, 'a' (61) to 'A' (41), which shows
            // which bytes went through the coder.
            const char c = static_cast<char>(bytes[k] ^ 0x20);
            below.rawWrite(&c, 1);
        }
    }
    void finish() override { below.rawWrite(">", 1); }
    korvi::ByteSink& below;
};

TEST(OutputStream, ModesWithoutACoderAreRefused) {
    MemoryFile file;
    OutputStream out(file, 0);
    {
        // Without a coder the scope does not throw; it reports that it was not selected and leaves
        // the stream as it was. Callers have to ask selected() before they count on the filter.
        korvi::FilterScope none(out, FilterMode::RunLength);
        EXPECT_FALSE(none.selected());
        EXPECT_EQ(out.mode(), FilterMode::Plain);
    }
    // The coder writes back into the same stream through rawWrite, which goes below the filter;
    // its output would otherwise enter the coder again.
    out.installCoder(FilterMode::RunLength, std::make_unique<TracingCoder>(out));
    korvi::FilterScope runLength(out, FilterMode::RunLength);
    ASSERT_TRUE(runLength.selected());
    {
        korvi::FilterScope again(out, FilterMode::RunLength);  // the same mode again changes nothing
        again.end();
    }
    out.write("abc");
    runLength.end();
    out.write("abc");
    out.close();
    // Had the inner scope opened or closed the filter itself, there would be another "<" or an
    // early ">" in here.
    EXPECT_EQ(file.bytes(), "<ABC>abc");
}

// An encryption scope is open for object 5 all the while, and still the captured bytes are clear.
TEST(OutputStream, CaptureTakesBytesAwayFromTheFile) {
    MemoryFile file;
    OutputStream out(file, 0);
    out.enableEncryption(rc4Key());
    korvi::EncryptionScope encryption(out, 5);
    std::vector<std::uint8_t> captured;
    {
        korvi::CaptureScope capture(out, captured);
        out.write("<</Type /Page>>");
        const std::string literal = "(x)";
        out.writeLiteral(literal.data(), literal.size(), 5, 0);  // inside an object stream: never encrypted
        out.writeTextString(u"A", 5, 0);
    }
    // The text string is in hexadecimal, with the byte order mark FEFF in front of 0041 for "A".
    EXPECT_EQ(std::string(captured.begin(), captured.end()), "<</Type /Page>>(x)<FEFF0041>");
    // Captured bytes do not count towards the file offset either.
    EXPECT_EQ(out.position(), 0);
}

TEST(OutputStream, EncryptsStreamBytesInsideTheScope) {
    MemoryFile file;
    OutputStream out(file, 0);
    {
        korvi::EncryptionScope none(out, 3);  // not an encrypted file: nothing happens
        out.write("plain|");
    }
    out.enableEncryption(rc4Key());
    // Enabling encryption only supplies the key. Stream bytes stay plain until a scope names the
    // object they belong to.
    out.write("dict|");
    korvi::EncryptionScope encryption(out, 3);
    out.write("secret data");
    encryption.end();
    out.write("|end");
    out.close();
    EXPECT_EQ(file.bytes(), "plain|dict|" + encryptedWith("secret data", 3) + "|end");
}

// A scope left by an exception restores the stream: what follows is neither
// filtered, encrypted nor captured, and the next stream of a filter starts
// afresh, with nothing of the one that was dropped.
TEST(OutputStream, ScopesLeftByAnExceptionRestoreTheStream) {
    // Each case opens its scopes, writes something and throws, so the destructors alone have to
    // clean up, without any end().
    struct Case {
        const char* name;
        std::function<void(OutputStream&, std::vector<std::uint8_t>&)> inside;
    };
    const Case cases[] = {
        {"flate", [](OutputStream& out, auto&) {
             korvi::FilterScope flate(out, FilterMode::Flate);
             out.write("dropped");
             throw std::runtime_error("x");
         }},
        {"streaming flate", [](OutputStream& out, auto&) {
             korvi::FilterScope flate(out, FilterMode::Flate, korvi::FlateInput::Arriving);
             out.write("dropped");
             throw std::runtime_error("x");
         }},
        {"flate into memory", [](OutputStream& out, auto&) {
             korvi::FilterScope deferred(out, FilterMode::FlateToMemory);
             // With this much input the coder may already have put output into memory when the
             // exception comes. That output has to go as well, or flushMemory() below would write
             // it to the file.
             out.write(sampleBytes(300000));
             throw std::runtime_error("x");
         }},
        {"encryption", [](OutputStream& out, auto&) {
             korvi::EncryptionScope encryption(out, 4);
             out.write("secret");
             throw std::runtime_error("x");
         }},
        {"capture", [](OutputStream& out, std::vector<std::uint8_t>& target) {
             korvi::CaptureScope capture(out, target);
             out.write("captured");
             throw std::runtime_error("x");
         }},
        {"a stream object's filter and encryption", [](OutputStream& out, auto&) {
             // The scopes unwind in reverse, encryption before the filter, so each of them has to
             // be able to restore its own state while the other is still open or already gone.
             korvi::FilterScope flate(out, FilterMode::Flate);
             korvi::EncryptionScope encryption(out, 4);
             out.write(sampleBytes(300000));
             throw std::runtime_error("x");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFile file;
        OutputStream out(file, 0);
        out.enableEncryption(rc4Key());
        std::vector<std::uint8_t> target;
        EXPECT_THROW(c.inside(out, target), std::runtime_error);
        EXPECT_EQ(out.mode(), FilterMode::Plain);
        EXPECT_FALSE(out.encrypting());
        EXPECT_FALSE(out.capturing());
        // What was captured before the exception may stay in the target; it just must not grow
        // afterwards.
        const std::size_t captured = target.size();
        // Bytes that reached the file before the exception cannot be taken back, so the comparison
        // starts at this offset.
        const std::int32_t mark = out.position();
        out.write("after");
        {
            // This mode uses both the coder and the memory, so data left over in either would show
            // up in front of "next".
            korvi::FilterScope next(out, FilterMode::FlateToMemory);
            out.write("next");
            next.end();
        }
        out.flushMemory();
        out.close();
        EXPECT_EQ(target.size(), captured);
        const std::string rest = file.bytes().substr(static_cast<std::size_t>(mark));
        ASSERT_EQ(rest.substr(0, 5), "after");
        EXPECT_EQ(inflateAll(rest.substr(5)), "next");
    }
}

TEST(OutputStream, LiteralStrings) {
    // The text comes with its own parentheses. They are delimiters and stay as they are, while
    // what lies between is encrypted if need be and then escaped: "(a(b)" has a(b inside and
    // becomes (a\(b). A carriage return is escaped because a reader would turn a bare one into a
    // line feed.
    struct Case {
        bool encrypted;
        std::string text;
        std::string expected;
    } cases[] = {
        {false, "", ""},
        {false, "(", ""},  // 0 or 1 bytes: nothing
        {false, "(a(b)", "(a\\(b)"},
        {false, "(D:2010\r)", "(D:2010\\r)"},
        {true, "(", ""},
        {true, "()", "()"},
        {true, "(report.txt)", "(" + escaped(encryptedWith("report.txt", 9)) + ")"},
    };
    for (const Case& c : cases) {
        MemoryFile file;
        OutputStream out(file, 0);
        if (c.encrypted) out.enableEncryption(rc4Key());
        out.writeLiteral(c.text.data(), c.text.size(), 9, 0);
        out.close();
        EXPECT_EQ(file.bytes(), c.expected) << c.text;
    }
}

// A reader decrypts every string from the start of the object's key stream, so the second string
// must not go on where the first stopped. The same text in the same object thus gives the same
// bytes twice, unlike with AES.
TEST(OutputStream, EachEncryptedStringStartsTheObjectsKeyStreamAfresh) {
    MemoryFile file;
    OutputStream out(file, 0);
    out.enableEncryption(rc4Key());
    const std::string s = "(same)";
    out.writeLiteral(s.data(), s.size(), 4, 0);
    out.writeLiteral(s.data(), s.size(), 4, 0);
    out.close();
    const std::string one = "(" + escaped(encryptedWith("same", 4)) + ")";
    EXPECT_EQ(file.bytes(), one + one);
}

TEST(OutputStream, TextStrings) {
    {
        MemoryFile file;
        OutputStream out(file, 0);
        out.writeTextString(u"A(b", 7, 0);
        out.close();
        // The parenthesis in the text is there on purpose: as the hexadecimal digits 0028 it needs
        // no escaping.
        EXPECT_EQ(file.bytes(), "<FEFF004100280062>");  // never a literal when not encrypted
    }
    MemoryFile file;
    OutputStream out(file, 0);
    out.enableEncryption(rc4Key());
    out.writeTextString(u"A(b", 7, 0);
    out.close();
    // The length is given because the text holds zero bytes. The byte order mark is encrypted
    // along with the characters, and the result is a literal string instead of a hexadecimal one.
    const std::string inner("\xFE\xFF\x00\x41\x00\x28\x00\x62", 8);
    EXPECT_EQ(file.bytes(), "(" + escaped(encryptedWith(inner, 7)) + ")");
}

// AES-256: each stream's data is a random vector, then the data in CBC
// mode with PKCS#7 padding, whatever pieces it arrives in; the length
// promised beforehand is what lands in the file.
TEST(OutputStream, Aes256StreamsCarryTheirVectorAndPadding) {
    const std::string data = sampleBytes(70000);
    // These lengths lie around the 16-byte block. Padding always adds 1 to 16 bytes: 15 bytes fill
    // one block, 16 need a second one, and with the vector in front that gives 32 and 48 bytes in
    // the file.
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 70000u}) {
        // Pieces of 7 do not divide 16, so they cross block borders (7, 14, 21) and the rest has
        // to be carried from one write to the next.
        for (std::size_t piece : {1u, 7u, 70000u}) {
            if (piece == 1 && length > 100) continue;
            SCOPED_TRACE("length " + std::to_string(length) + ", pieces of " + std::to_string(piece));
            MemoryFile file;
            OutputStream out(file, 0);
            out.enableEncryption(aesKey());
            out.write("<<>>stream\r\n");
            const std::int32_t start = out.position();
            korvi::EncryptionScope encryption(out, 3);
            // For length 0 nothing is written at all, and the vector and one block of padding
            // still have to appear.
            for (std::size_t at = 0; at < length; at += piece) out.write(data.data() + at, std::min(piece, length - at));
            encryption.end();
            // Measured after end(), which writes the last padded block, and before the plain text
            // that follows.
            const std::size_t written = static_cast<std::size_t>(out.position() - start);
            out.write("\r\nendstream");
            out.close();
            EXPECT_EQ(written, out.encryptedSize(length));
            const std::string stream = file.bytes().substr(static_cast<std::size_t>(start), written);
            EXPECT_EQ(enginetest::aesDecrypt(aesKey().bytes, stream), data.substr(0, length));
        }
    }
}

// Strings too, each under a vector of its own, so that the same text twice
// in one object gives two different strings.
TEST(OutputStream, Aes256StringsEachHaveTheirOwnVector) {
    platform::crypto::FixedRandomSource fixed(3);  // the same vectors, so the same bytes, every run
    MemoryFile file;
    OutputStream out(file, 0);
    out.enableEncryption(aesKey());
    const std::string s = "(same)";
    out.write("/A ");
    out.writeLiteral(s.data(), s.size(), 4, 0);
    out.write("/B ");
    out.writeLiteral(s.data(), s.size(), 4, 0);
    out.write("/C ");
    out.writeTextString(u"same", 4, 0);
    out.close();
    const std::string a = enginetest::literalAfter(file.bytes(), "/A"), b = enginetest::literalAfter(file.bytes(), "/B");
    // 16 bytes of vector and one block for the four letters, counted after the escapes have been
    // undone.
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(enginetest::aesDecrypt(aesKey().bytes, a), "same");
    EXPECT_EQ(enginetest::aesDecrypt(aesKey().bytes, b), "same");
    EXPECT_NE(a, b);
    // A text string is encrypted as UTF-16 with its byte order mark, 2 + 4 * 2 = 10 bytes. The
    // length is given because of the zeros among them.
    EXPECT_EQ(enginetest::aesDecrypt(aesKey().bytes, enginetest::literalAfter(file.bytes(), "/C")),
              std::string("\xFE\xFF\0s\0a\0m\0e", 10));
}

}  // namespace
