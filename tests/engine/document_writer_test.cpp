// Object numbering and framing, object streams, the cross-reference section
// and the file identifier.
#include "engine/api/korvicore.h"
#include "engine/pdf/document_writer.h"
#include "engine/pdf/flate_coder.h"
#include "engine/pdf/held_stream.h"
#include "engine/pdf/aes256_keys.h"
#include "engine/pdf/object_stream.h"
#include "engine/pdf/output_stream.h"
#include "engine/pdf/pdf_strings.h"
#include "engine/pdf/standard_security.h"
#include "engine/pdf/xref_writer.h"
#include "tests/engine/engine_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

using enginetest::inflateAll;
using enginetest::MemoryFile;
using enginetest::objectText;
using korvi::DocumentWriter;
using korvi::OutputStream;

// Exactly 16 bytes: 9 for the version line, 5 for the percent sign and the high bytes, 2 for the
// line end. The first object therefore starts at offset 16, a number several tests count on.
const char kHeader[] = "%PDF-1.4\r%\xE2\xE3\xCF\xD3\r\n";

// A file begun the way every engine file is: the 16-byte header, then the writer.
struct Document {
    // The comma expression writes the header once the stream exists and before the writer is
    // constructed, so the writer starts out with the stream at position 16.
    explicit Document(bool objectStreams = false, const SecurityRecord* security = nullptr)
        : stream(file, 0),
          writer((stream.write(kHeader, 16), stream), u"C:\\out\\doc.pdf", security, objectStreams) {}
    // The writer adds the cross-reference section and the tail first, then the stream is closed,
    // and then the bytes are read. Meant to be called once per document; the writer's table can
    // still be queried afterwards.
    std::string finish() {
        writer.finishDocument();
        stream.close();
        return file.bytes();
    }
    // Members are constructed in this order and destroyed in reverse: the stream needs the file,
    // and the writer needs the stream with the header already in it.
    MemoryFile file;
    OutputStream stream;
    DocumentWriter writer;
};

// The body goes to the same stream in both cases. When the object is taken into an object stream,
// the writer captures what is written between the two calls, so it does not appear in the file as
// a direct object.
void writeObject(Document& d, int number, const std::string& body, bool allowInObjectStream = false) {
    d.writer.beginObject(number, allowInObjectStream);
    d.stream.write(body);
    d.writer.endObject();
}

using enginetest::hex;

TEST(ObjectTable, NumbersAreHandedOutInOrderAndReserved) {
    Document d;
    d.writer.reserve(5);
    EXPECT_EQ(d.writer.count(), 5);
    // A reserved number counts as unwritten until its object is begun, which is what later makes
    // it a free entry.
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(d.writer.entry(n).unwritten, 1);
    EXPECT_EQ(d.writer.newObject(), 6);
    d.writer.reserve(3);  // below the count: nothing
    EXPECT_EQ(d.writer.newObject(), 7);
    d.writer.reserve(2147483647);  // a hostile count is refused, not allocated
    EXPECT_EQ(d.writer.count(), 7);
    for (int k = 0; k < 3000; ++k) d.writer.newObject();  // grows past the first 1024 entries
    EXPECT_EQ(d.writer.count(), 3007);
}

// An object written twice keeps one table entry, and the later offset wins, so the cross-reference
// section leads to the newest text.
TEST(ObjectTable, BeginRecordsTheLatestOffset) {
    Document d;
    const int n = d.writer.newObject();
    writeObject(d, n, "first\r\n");
    const std::int32_t second = d.stream.position();
    writeObject(d, n, "again\r\n");
    EXPECT_EQ(d.writer.entry(n).offset, second);
    EXPECT_EQ(d.writer.entry(n).unwritten, 0);
    // A number beyond the table (from an outside caller) extends it; 0 and
    // numbers past what readers handle are ignored.
    d.writer.beginObject(12, false);
    d.writer.endObject();
    // Beginning object 12 extended the table from 1 to 12, and the numbers skipped on the way stay
    // unwritten.
    EXPECT_EQ(d.writer.count(), 12);
    EXPECT_EQ(d.writer.entry(11).unwritten, 1);
    const std::int32_t before = d.stream.position();
    d.writer.beginObject(0, false);
    d.writer.beginObject(korvi::kMaxObjectNumber + 1, false);
    // Neither call may write so much as the "n 0 obj" line, and the table keeps its size.
    EXPECT_EQ(d.stream.position(), before);
    EXPECT_EQ(d.writer.count(), 12);
}

TEST(ClassicXref, TwoObjectsAndTheirTrailer) {
    Document d;
    const int a = d.writer.newObject();
    const int b = d.writer.newObject();
    writeObject(d, a, "(a)\r\n");  // at 16
    writeObject(d, b, "(b)\r\n");  // at 16 + 9 + 5 + 8
    const std::string file = d.finish();
    // "startxref" ends in the same text, but it comes after the table, so the first match is the
    // table.
    const std::size_t x = file.find("xref\r\n");
    ASSERT_NE(x, std::string::npos);
    const std::string expected = std::string("xref\r\n0 3\r\n") +
                                 "0000000000 65535 f \n"
                                 "0000000016 00000 n \n"
                                 "0000000038 00000 n \n"
                                 "trailer\r\n<<\r\n/Size 3\r\n" +
                                 korvi::identifierLine(d.writer.identifier()) + ">>\r\nstartxref\r\n" +
                                 std::to_string(x) + "\r\n%%EOF\r\n";
    EXPECT_EQ(file.substr(x), expected);
    // 23 bytes are 9 for the object line, 5 for the body, 8 for the end line and the first digit
    // of object 2, which shows that nothing lies between the two objects.
    EXPECT_EQ(file.substr(16, 23), "1 0 obj\r\n(a)\r\nendobj\r\n2");
}

TEST(ClassicXref, EntriesAreTwentyBytesAndFreeOnesPointAtZero) {
    EXPECT_EQ(korvi::classicEntry(0, false), "0000000000 65535 f \n");
    // For an object that was not written the offset is ignored, so a leftover value such as 1234
    // cannot reach the table.
    EXPECT_EQ(korvi::classicEntry(1234, false), "0000000000 65535 f \n");
    EXPECT_EQ(korvi::classicEntry(2147483647, true), "2147483647 00000 n \n");
    Document d;
    d.writer.newObject();  // handed out, never begun
    writeObject(d, d.writer.newObject(), "null\r\n");
    const std::string file = d.finish();
    // Object 1 is listed free after object 0, and object 2 follows directly after the header at
    // 16.
    EXPECT_NE(file.find("0 3\r\n0000000000 65535 f \n0000000000 65535 f \n0000000016 00000 n \n"), std::string::npos);
}

// The width is in bytes, so each pair of cases sits on both sides of a power of 256. The largest
// 32-bit signed offset still fits in 4.
TEST(XrefStream, OffsetWidthFollowsTheLargestOffset) {
    const std::pair<std::int32_t, int> cases[] = {
        {0, 1}, {255, 1}, {256, 2}, {65535, 2}, {65536, 3}, {16777215, 3}, {16777216, 4}, {2147483647, 4},
    };
    for (auto [offset, width] : cases) EXPECT_EQ(korvi::offsetWidth(offset), width) << offset;
}

// The parts of a cross-reference stream: its dictionary and inflated entries.
struct XrefStream {
    std::string dictionary;
    std::string entries;
    int width = 0;   // offsets and object stream numbers
    int width3 = 0;  // indexes inside object streams
};

// Needs a file made with object streams on. The cross-reference stream is the last object, so
// searching from the end for its type and for "endstream" finds it even when other streams come
// before it.
XrefStream readXrefStream(const std::string& file) {
    XrefStream x;
    const std::size_t type = file.rfind("/Type /XRef");
    const std::size_t data = file.find("stream\r\n", type);
    const std::size_t end = file.rfind("\r\nendstream");
    x.dictionary = file.substr(type, data - type);
    // 8 is the length of "stream" with its line end, so the data starts right behind it.
    x.entries = inflateAll(file.substr(data + 8, end - data - 8));
    const std::size_t w = x.dictionary.find("/W[1 ");
    // "/W[1 " is 5 characters long, so the second width is the digit at 5 and the third the digit
    // at 7, after a space. This reads single digits, which is enough for widths up to 9.
    x.width = x.dictionary[w + 5] - '0';
    x.width3 = x.dictionary[w + 7] - '0';
    return x;
}

// Entry n: type, field 2 and field 3.
std::tuple<int, std::uint32_t, int> entryOf(const XrefStream& x, int n) {
    const std::size_t size = 1 + x.width + x.width3;
    // n counts rows, not object numbers. The two agree while the list runs from 0 without a break;
    // after a skipped gap they part, as where row 66 belongs to object 130.
    const auto* p = reinterpret_cast<const std::uint8_t*>(x.entries.data()) + n * size;
    std::uint32_t field = 0;
    // Fields are stored with the high byte first: the bytes 01 2C give 1 * 256 + 44 = 300.
    for (int k = 0; k < x.width; ++k) field = (field << 8) | p[1 + k];
    int field3 = 0;
    for (int k = 0; k < x.width3; ++k) field3 = (field3 << 8) | p[1 + x.width + k];
    return {p[0], field, field3};
}

// Numbers between objects are listed as free entries while the gap is short;
// a long gap is left out, so a table follows the objects and not the highest
// number (a merged file keeps another producer's numbers).
TEST(Xref, LongGapsStartAnotherSubsection) {
    for (bool objectStreams : {false, true}) {
        SCOPED_TRACE(objectStreams ? "cross-reference stream" : "classic table");
        Document d(objectStreams);
        // The numbers are chosen around the limit: 3 to 64 is a gap of 62 and stays in the first
        // subsection, while 66 to 129 is a gap of 64 and starts a new one. None of them is
        // reserved first, since beginning an object extends the table.
        for (int n : {1, 2, 65, 130, 8000000}) writeObject(d, n, "null\r\n");
        const std::string file = d.finish();
        if (!objectStreams) {
            // The line break in front tells the table apart from "startxref", which the search
            // from the end would otherwise hit first.
            const std::size_t x = file.rfind("\nxref\r\n") + 1;
            EXPECT_EQ(file.substr(x, 12), "xref\r\n0 66\r\n");  // 3 to 64: a gap of 62, listed free
            EXPECT_NE(file.find("\n130 1\r\n", x), std::string::npos);
            EXPECT_NE(file.find("\n8000000 1\r\n", x), std::string::npos);
            EXPECT_NE(file.find("/Size 8000001\r\n", x), std::string::npos);
            // 68 rows of 20 bytes make 1360, and the headings and trailer fit in the rest. Listing
            // each number up to 8000000 would take about 160 MB.
            EXPECT_LT(file.size() - x, 1800u);
        } else {
            const XrefStream x = readXrefStream(file);
            // The cross-reference stream takes the next number, 8000001. That raises /Size by one
            // against the classic table and gives the last subsection two rows.
            EXPECT_NE(x.dictionary.find("/Size 8000002\r\n/Index [0 66 130 1 8000000 2 ]\r\n"), std::string::npos)
                << x.dictionary;
            EXPECT_EQ(x.entries.size(), (66u + 1 + 2) * (1 + x.width + x.width3));
            EXPECT_EQ(std::get<0>(entryOf(x, 65)), 1);
            EXPECT_EQ(std::get<0>(entryOf(x, 66)), 1);  // the row of 130
            EXPECT_EQ(std::get<0>(entryOf(x, 67)), 1);  // 8000000
        }
    }
}

// A merge keeps the existing file's protection: its objects arrive encrypted,
// and the trailer names the encryption dictionary the merge copied.
TEST(Xref, TrailerNamesTheCallersEncryptionDictionary) {
    for (bool objectStreams : {false, true}) {
        Document d(objectStreams);
        writeObject(d, 1, "<< /Filter /Standard >>\r\n");
        // The document itself was made without security settings, so the writer makes no
        // encryption dictionary of its own and just refers to this number.
        d.writer.setEncryptionNumber(1);
        const std::string file = d.finish();
        // With a cross-reference stream there is no trailer keyword; the stream's dictionary
        // carries the same entries.
        const std::string trailer = file.substr(file.rfind(objectStreams ? "/Type /XRef" : "trailer"));
        EXPECT_NE(trailer.find("/Encrypt 1 0 R\r\n"), std::string::npos) << trailer;
        EXPECT_EQ(file.find("/Filter /Standard"), file.rfind("/Filter /Standard")) << "written once, by the caller";
    }
}

// An incremental update lists the objects written now and nothing else (a
// free entry would delete an object of the file it updates), names the
// section before it, and its /Size covers every number of that file.
TEST(Xref, AnUpdateListsOnlyWhatItWrites) {
    for (bool objectStreams : {false, true}) {
        SCOPED_TRACE(objectStreams ? "cross-reference stream" : "classic table");
        Document d(objectStreams);
        // The value is the offset of the section before this one and comes out as /Prev.
        d.writer.setUpdate(1234);
        d.writer.reserve(20);
        // Highest number of the file being updated. Entries 0 to 20 make /Size 21, though nothing
        // above 7 is written here.
        d.writer.setMinimumSize(20);
        for (int n : {5, 7}) writeObject(d, n, "null\r\n");
        const std::string file = d.finish();
        if (!objectStreams) {
            const std::string x = file.substr(file.rfind("\nxref\r\n") + 1);
            // 5 and 7 stand in separate subsections although just one number lies between them:
            // joining them would list 6 as free. Object 0 still heads the table.
            EXPECT_EQ(x.substr(0, x.find("trailer")),
                      "xref\r\n0 1\r\n0000000000 65535 f \n5 1\r\n" + korvi::classicEntry(d.writer.entry(5).offset, true) +
                          "7 1\r\n" + korvi::classicEntry(d.writer.entry(7).offset, true));
            EXPECT_NE(x.find("/Size 21\r\n/Prev 1234\r\n"), std::string::npos) << x;
        } else {
            const XrefStream x = readXrefStream(file);
            // The stream's own number is 21, hence /Size 22, but it is not among the listed
            // subsections, because its row would be a free entry.
            EXPECT_NE(x.dictionary.find("/Size 22\r\n/Prev 1234\r\n/Index [0 1 5 1 7 1 ]"), std::string::npos)
                << x.dictionary;
        }
    }
}

TEST(XrefStream, ObjectAtTheWidthBoundaries) {
    for (auto [offset, width] : {std::pair{255, 1}, {256, 2}, {65535, 2}, {65536, 3}, {16777215, 3}, {16777216, 4}}) {
        Document d(true);
        const int n = d.writer.newObject();
        // With the 16 header bytes the filler puts the object exactly at the wanted offset: 239
        // spaces for 255.
        d.stream.write(std::string(offset - 16, ' '));
        writeObject(d, n, "null\r\n");
        const XrefStream x = readXrefStream(d.finish());
        // The cross-reference stream begins after the object, for instance at 255 + 9 + 6 + 8 =
        // 278, yet the width stays 1. Its own row is free, so its offset does not count.
        EXPECT_EQ(x.width, width) << offset;
        EXPECT_EQ(entryOf(x, 0), std::make_tuple(0, 0u, 0xFF));
        EXPECT_EQ(entryOf(x, 1), std::make_tuple(1, static_cast<std::uint32_t>(offset), 0)) << offset;
        EXPECT_EQ(entryOf(x, 2), std::make_tuple(0, 0u, 0xFF));  // the cross-reference stream itself
        EXPECT_EQ(x.width3, 1);
        // Three rows: object 0, the object and the cross-reference stream. Each has one type byte,
        // the offset and one index byte.
        EXPECT_EQ(x.entries.size(), 3u * (2 + width));
    }
}

TEST(XrefStream, DictionaryAndTail) {
    Document d(true);
    d.writer.setInfoNumber(1);
    writeObject(d, d.writer.newObject(), "<<>>\r\n");
    const std::string file = d.finish();
    const std::size_t x = file.find("2 0 obj\r\n");
    ASSERT_NE(x, std::string::npos);
    const std::string head = "2 0 obj\r\n<<\r\n/Type /XRef\r\n/Size 3\r\n/Root 0 0 R\r\n/Info 1 0 R\r\n/W[1 1 1]\r\n" +
                             korvi::identifierLine(d.writer.identifier()) + "/Length ";
    // The comparison stops before the number after /Length, which depends on how well the entries
    // compress; the tail is checked on its own below.
    EXPECT_EQ(file.substr(x, head.size()), head);
    EXPECT_NE(file.find("/Filter/FlateDecode\r\n>>\r\nstream\r\n", x), std::string::npos);
    const std::string tail = "\r\nendstream\r\nendobj\r\nstartxref\r\n" + std::to_string(x) + "\r\n%%EOF\r\n";
    EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
}

TEST(ObjectStreams, IndexTextAndFirst) {
    Document d(true);
    // Reserving 1 to 9 fixes the later numbers: the object stream becomes 10 and the
    // cross-reference stream 11.
    d.writer.reserve(9);
    const std::string seven = "<</A 1>>\r\n\r\n";  // 12 bytes
    writeObject(d, 7, seven, true);
    writeObject(d, 9, "[1 2]", true);
    // A direct object between two captured ones is no reason to close the open object stream; 7
    // and 9 still share one.
    writeObject(d, 8, "(direct)\r\n", false);
    const std::string file = d.finish();
    const std::string stream = objectText(file, 10);
    const std::string data = enginetest::streamData(file, 10);
    const std::string head = "10 0 obj\r\n<<\r\n/Type /ObjStm\r\n/Length " + std::to_string(data.size()) +
                             "\r\n/N 2\r\n/Filter /FlateDecode\r\n/First 11\r\n>>\r\nstream\r\n";
    EXPECT_EQ(stream.substr(0, head.size()), head);
    // The index holds pairs of object number and offset, counted from /First. Object 9 starts at
    // 12, after the 12 bytes of object 7, and the index itself is 4 + 5 + 2 = 11 bytes long, which
    // is the /First above.
    EXPECT_EQ(inflateAll(data), "7 0 9 12 \r\n" + seven + "[1 2]");
    EXPECT_EQ(file.find("7 0 obj"), std::string::npos);  // captured objects never appear directly

    const XrefStream x = readXrefStream(file);
    // Type 2 rows name the object stream and the position inside it, so 7 is member 0 and 9 is
    // member 1 of object 10.
    EXPECT_EQ(entryOf(x, 7), std::make_tuple(2, 10u, 0));
    EXPECT_EQ(entryOf(x, 9), std::make_tuple(2, 10u, 1));
    EXPECT_EQ(std::get<0>(entryOf(x, 8)), 1);
    EXPECT_EQ(std::get<0>(entryOf(x, 10)), 1);
    EXPECT_EQ(entryOf(x, 11), std::make_tuple(0, 0u, 0xFF));
}

TEST(ObjectStreams, TheFortiethMemberClosesTheStream) {
    for (int objects : {39, 40, 41}) {
        Document d(true);
        for (int k = 1; k <= objects; ++k) {
            writeObject(d, d.writer.newObject(), "null", true);
            // The number stays 0 until the stream is written, so it tells an open stream from a
            // finished one.
            const bool written = d.writer.objectStreams().front()->number() != 0;
            EXPECT_EQ(written, k >= 40) << objects << " objects, after " << k;
        }
        const std::string file = d.finish();
        // Forty objects leave one stream, not a second empty one; a new stream begins with the
        // next member.
        ASSERT_EQ(d.writer.objectStreams().size(), objects > 40 ? 2u : 1u);
        EXPECT_EQ(d.writer.objectStreams()[0]->size(), objects > 40 ? 40u : static_cast<std::size_t>(objects));
        if (objects == 41) {
            // The second stream, with one member, is written at the end.
            EXPECT_EQ(d.writer.objectStreams()[0]->number(), 41);
            // The full stream took 41 when it was closed, the 41st object got 42, and so the last
            // stream is 43.
            EXPECT_EQ(d.writer.objectStreams()[1]->number(), 43);
            EXPECT_NE(objectText(file, 43).find("/N 1\r\n"), std::string::npos);
        }
    }
}

// An object that an exception left unfinished inside an object stream does
// not take the next object with it: that one reaches the file.
TEST(ObjectStreams, AnUnfinishedMemberEndsWithTheNextObject) {
    Document d(true);
    // There is deliberately no endObject call here; the next beginObject has to close this member
    // before it starts its own object.
    d.writer.beginObject(d.writer.newObject(), true);
    d.stream.write("<</Left /Open>>");
    const int n = d.writer.newObject();
    writeObject(d, n, "<</Direct true>>\r\n");
    EXPECT_NE(objectText(d.finish(), n), "");
}

TEST(ObjectStreams, LocatorIsAskedFirst) {
    Document d(true);
    writeObject(d, d.writer.newObject(), "null", true);  // 1, in the engine's own stream
    d.writer.writeObjectStream();                       // numbered 2
    d.writer.reserve(5);
    const auto engineOnly = d.writer.locate(1);
    EXPECT_TRUE(engineOnly.inObjectStream);
    EXPECT_EQ(engineOnly.objectStream, 2);
    EXPECT_FALSE(d.writer.locate(2).inObjectStream);  // the object stream itself

    // Returning true means the two output values hold the place. Returning false means the object
    // is in no object stream, unless notHandled is set, which sends the question on to the
    // writer's own records.
    d.writer.setLocator([](std::int32_t n, std::int32_t& stream, std::int32_t& index, bool& notHandled) {
        if (n == 1) {
            notHandled = true;  // leave it to the engine
            return false;
        }
        if (n == 5) {
            stream = 300;
            index = 7;
            return true;  // an object the engine never saw
        }
        if (n == 7) {
            stream = 4;
            index = 1000;  // another producer's large object stream
            return true;
        }
        return false;
    });
    EXPECT_EQ(d.writer.locate(1).objectStream, 2);
    const auto outside = d.writer.locate(5);
    EXPECT_TRUE(outside.inObjectStream);
    EXPECT_EQ(outside.objectStream, 300);
    EXPECT_EQ(outside.index, 7);
    EXPECT_FALSE(d.writer.locate(3).inObjectStream);

    // Five reserved numbers and the cross-reference stream as 6. The section still has to run to
    // 8, with free rows where nothing is known.
    d.writer.setMinimumSize(8);  // entries up to 8 though only 6 numbers exist
    const XrefStream x = readXrefStream(d.finish());
    EXPECT_NE(x.dictionary.find("/Size 9\r\n"), std::string::npos);
    // The field widths hold every value the locator gave, not just the offsets.
    EXPECT_EQ(x.width, 2);
    EXPECT_EQ(x.width3, 2);
    EXPECT_EQ(entryOf(x, 1), std::make_tuple(2, 2u, 0));
    EXPECT_EQ(entryOf(x, 5), std::make_tuple(2, 300u, 7));
    EXPECT_EQ(entryOf(x, 7), std::make_tuple(2, 4u, 1000));
    EXPECT_EQ(entryOf(x, 8), std::make_tuple(0, 0u, 0xFF));
    EXPECT_EQ(x.entries.size(), 9u * 5);
}

TEST(FileIdentifier, HalvesFromPathTimeAndPosition) {
    // The writer reads the clock while it is constructed, so the two readings around it bound the
    // second it used, and the loop below tries each one between them.
    const std::time_t before = std::time(nullptr);
    Document d;
    const std::time_t after = std::time(nullptr);
    const korvi::FileIdentifier& id = d.writer.identifier();
    EXPECT_EQ(hex(id.data() + 16, 16), hex(platform::crypto::md5("00000090", 8).data(), 16));

    bool matched = false;
    for (std::time_t t = before; t <= after; ++t) {
        platform::crypto::Hash m(platform::crypto::HashAlgorithm::Md5);
        const std::u16string path = u"C:\\out\\doc.pdf";
        for (char16_t u : path) {
            // The path is hashed as UTF-16 code units, low byte first and without a terminator.
            const std::uint8_t le[2] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8)};
            m.update(le, 2);
        }
        char seconds[16];
        std::snprintf(seconds, sizeof seconds, "%010d", static_cast<int>(t));
        // The time is ten digits with leading zeros. The length is given so that the closing NUL
        // is not hashed.
        m.update(seconds, 10);
        matched = matched || hex(m.finish().data(), 16) == hex(id.data(), 16);
    }
    EXPECT_TRUE(matched);
    const std::string line = korvi::identifierLine(id);
    EXPECT_EQ(line, "/ID [<" + hex(id.data(), 16) + "><" + hex(id.data() + 16, 16) + ">]\r\n");
}

using korvi::EncryptionMethod;

// A null argument switches that password off, but its field is still filled with "ignored". A
// writer that used the text without looking at the switch would then produce keys the tests do not
// expect. The permissions allow everything, which gives /P -4.
SecurityRecord passwords(const char* user, const char* owner, EncryptionMethod method = EncryptionMethod::Rc4) {
    SecurityRecord r{};
    r.useUserPassword = user != nullptr;
    r.useOwnerPassword = owner != nullptr;
    std::snprintf(r.userPassword, sizeof r.userPassword, "%s", user ? user : "ignored");
    std::snprintf(r.ownerPassword, sizeof r.ownerPassword, "%s", owner ? owner : "ignored");
    r.printPermission = 2;
    r.changePermission = 4;
    r.encryptionMethod = static_cast<std::uint8_t>(method);
    r.allowCopy = 1;
    return r;
}

TEST(Encryption, OnlyWhenAPasswordIsSwitchedOn) {
    for (EncryptionMethod method : {EncryptionMethod::Aes256, EncryptionMethod::Rc4}) {
        // An encryption method is set in both rounds, to show that the method alone does not turn
        // encryption on.
        SecurityRecord off = passwords(nullptr, nullptr, method);
        Document plain(false, &off);
        EXPECT_FALSE(plain.stream.encrypted());
        EXPECT_EQ(plain.finish().find("/Encrypt"), std::string::npos);
    }
}

TEST(Encryption, Revision3Dictionary) {
    for (const auto& r : {passwords("user", "owner"), passwords(nullptr, "owner"), passwords("user", nullptr)}) {
        Document d(false, &r);
        EXPECT_TRUE(d.stream.encrypted());
        EXPECT_EQ(d.stream.encryptionMethod(), EncryptionMethod::Rc4);
        // A user password that is switched off counts as an empty one, so its padded form is the
        // padding alone.
        const korvi::Key32 user = korvi::padPassword(r.useUserPassword ? "user" : "");
        const korvi::FileKey fileKey = d.stream.fileKey();
        const std::string file = d.finish();
        const std::string dictionary = objectText(file, 1);
        const std::string ownerKey = enginetest::literalAfter(dictionary, "/O");
        // Has to stop the test when it fails, since 32 bytes are copied out of this string below.
        ASSERT_EQ(ownerKey.size(), 32u);
        // Without an owner password the key comes from a random one and cannot be predicted. It is
        // then taken from the file as it stands and used to check the values derived from it.
        if (r.useOwnerPassword) {
            EXPECT_EQ(ownerKey, enginetest::asString(korvi::computeOwnerKey(korvi::padPassword("owner"), user)));
        }
        korvi::Key32 o;
        std::memcpy(o.data(), ownerKey.data(), o.size());
        // Ties the key the stream encrypts with to the /O in the file: a reader that starts from
        // the user password and the dictionary has to arrive at the same key.
        EXPECT_EQ(fileKey, korvi::computeFileKey(user, o, -4, d.writer.identifier().data()));

        const korvi::Key32 userKey = korvi::computeUserKey(fileKey, d.writer.identifier().data());
        const std::string expected = "1 0 obj\r\n<<\r\n/Filter /Standard\r\n/R 3\r\n/O (" +
                                     korvi::escapeLiteralBytes(o.data(), 32) + ")\r\n/U (" +
                                     korvi::escapeLiteralBytes(userKey.data(), 32) +
                                     ")\r\n/P -4\r\n/V 2\r\n/Length 128\r\n>>\r\nendobj\r\n";
        EXPECT_EQ(dictionary, expected);
        // The encryption dictionary is the sole object, so /Size is 2.
        EXPECT_NE(file.find("/Size 2\r\n/Encrypt 1 0 R\r\n/ID"), std::string::npos);
    }
}

// Revision 6: every value in its place; /UE and /OE both hold the stream's
// file key; /Perms holds /P. (Whether /U and /O are those of the passwords
// is shown on whole files by the independent script.)
TEST(Encryption, Revision6Dictionary) {
    // Must stand before the document, because the keys are already made when the writer is
    // constructed.
    platform::crypto::FixedRandomSource fixed(11);
    const SecurityRecord r = passwords("user", "owner", EncryptionMethod::Aes256);
    Document d(false, &r);
    const korvi::EncryptionKey key = d.stream.encryptionKey();
    EXPECT_EQ(key.method, EncryptionMethod::Aes256);
    const std::string dictionary = objectText(d.finish(), 1);
    const std::string u = enginetest::literalAfter(dictionary, "/U"), o = enginetest::literalAfter(dictionary, "/O");
    const std::string ue = enginetest::literalAfter(dictionary, "/UE"), oe = enginetest::literalAfter(dictionary, "/OE");
    const std::string perms = enginetest::literalAfter(dictionary, "/Perms");
    ASSERT_EQ(u.size(), 48u);
    ASSERT_EQ(o.size(), 48u);
    auto escapedBytes = [](const std::string& bytes) {
        return korvi::escapeLiteralBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    };
    EXPECT_EQ(dictionary, "1 0 obj\r\n<<\r\n/Filter /Standard\r\n/V 5\r\n/R 6\r\n/Length 256\r\n"
                          "/CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV3 /Length 32 >> >>\r\n"
                          "/StmF /StdCF\r\n/StrF /StdCF\r\n/O (" + escapedBytes(o) + ")\r\n/U (" + escapedBytes(u) +
                              ")\r\n/OE (" + escapedBytes(oe) + ")\r\n/UE (" + escapedBytes(ue) +
                              ")\r\n/P -4\r\n/Perms (" + escapedBytes(perms) + ")\r\n>>\r\nendobj\r\n");
    // Does what a reader does with a password: hash it with the second salt and use the result as
    // an AES-256 key to decrypt the wrapped file key. The caller passes the value from byte 32 on,
    // so 8 bytes further is the salt at byte 40. The wrapped key is two whole blocks, so there is
    // no padding to remove.
    auto unwrap = [&](const std::string& password, const std::string& salts, const std::string& withU,
                      std::string wrapped) {
        const korvi::Hash32 k =
            korvi::revision6Hash(password, reinterpret_cast<const std::uint8_t*>(salts.data()) + 8, withU);
        const std::uint8_t zero[16] = {};
        platform::crypto::AesCbc(platform::crypto::Direction::Decrypt, k.data(), 32, zero)
            .apply(wrapped.data(), wrapped.size());
        return wrapped;
    };
    const std::string fileKey(reinterpret_cast<const char*>(key.bytes.data()), 32);
    EXPECT_EQ(unwrap("user", u.substr(32), "", ue), fileKey);
    // The owner's hash takes in the complete 48 bytes of /U, so /U has to be final before /O and
    // /OE can be made.
    EXPECT_EQ(unwrap("owner", o.substr(32), u, oe), fileKey);
    std::string plainPerms = perms;
    const std::uint8_t zero[16] = {};
    // A single block with a zero initial vector comes out the same as in ECB mode.
    platform::crypto::AesCbc(platform::crypto::Direction::Decrypt, key.bytes.data(), 32, zero)
        .apply(plainPerms.data(), plainPerms.size());
    // -4 with the low byte first is FC FF FF FF, then come four FF bytes, T for encrypted metadata
    // and the mark "adb". The last four of the 16 bytes are random filler and are left out.
    EXPECT_EQ(plainPerms.substr(0, 12), std::string("\xFC\xFF\xFF\xFF\xFF\xFF\xFF\xFFTadb", 12));
}

// With the owner password off, the owner key comes from a random password:
// neither an empty owner password nor the user's own opens the file as its
// owner, and no two files share it.
TEST(Encryption, WithoutAnOwnerPasswordNoPasswordIsTheOwners) {
    const korvi::Key32 user = korvi::padPassword("user");
    for (EncryptionMethod method : {EncryptionMethod::Aes256, EncryptionMethod::Rc4}) {
        const SecurityRecord r = passwords("user", nullptr, method);
        std::string seen;
        for (int k = 0; k < 2; ++k) {
            Document d(false, &r);
            const std::string dictionary = objectText(d.finish(), 1);
            const std::string ownerKey = enginetest::literalAfter(dictionary, "/O");
            // The first round compares with an empty string; the second is the real check, that
            // the same settings give a different /O in another file.
            EXPECT_NE(ownerKey, seen);
            seen = ownerKey;
            if (method == EncryptionMethod::Rc4) {
                EXPECT_NE(ownerKey, enginetest::asString(korvi::computeOwnerKey(korvi::padPassword(""), user)));
                // The user password in the owner's place must not produce this key either.
                EXPECT_NE(ownerKey, enginetest::asString(korvi::computeOwnerKey(user, user)));
                continue;
            }
            const std::string u = enginetest::literalAfter(dictionary, "/U");
            for (const char* guess : {"", "user"}) {
                // Bytes 32 to 39 of /O are the salt for checking the password. Hashing a guess
                // with it and /U would give the first 32 bytes of /O if the guess were right.
                const auto* salt = reinterpret_cast<const std::uint8_t*>(ownerKey.data()) + 32;
                EXPECT_NE(enginetest::asString(korvi::revision6Hash(guess, salt, u)), ownerKey.substr(0, 32)) << guess;
            }
        }
    }
}

// Revision 3 derives its keys from the identifier; revision 6's do not depend on it.
TEST(Encryption, ANewIdentifierDerivesTheKeysAgain) {
    korvi::FileIdentifier id;
    for (int k = 0; k < 32; ++k) id[k] = static_cast<std::uint8_t>(k * 7);
    {
        SecurityRecord r = passwords("user", "owner");
        Document d(false, &r);
        // The keys were already derived from the identifier made at construction, so replacing it
        // has to put a new file key into the stream before anything encrypted is written.
        d.writer.setIdentifier(id);
        const korvi::Key32 user = korvi::padPassword("user");
        const korvi::Key32 ownerKey = korvi::computeOwnerKey(korvi::padPassword("owner"), user);
        EXPECT_EQ(d.stream.fileKey(), korvi::computeFileKey(user, ownerKey, -4, id.data()));
        EXPECT_NE(d.finish().find(korvi::identifierLine(id)), std::string::npos);
    }
    SecurityRecord r = passwords("user", "owner", EncryptionMethod::Aes256);
    Document d(false, &r);
    const korvi::EncryptionKey before = d.stream.encryptionKey();
    d.writer.setIdentifier(id);
    // The AES file key is random and not derived, so the new identifier has to leave it as it is.
    EXPECT_EQ(d.stream.encryptionKey().bytes, before.bytes);
    EXPECT_TRUE(d.stream.encrypted());
}

}  // namespace

namespace {

// A held stream is coded apart from everything written meanwhile, and lands
// in the file as one object under that object's key.
TEST(HeldStream, CodedApartAndCopiedUnderItsOwnKey) {
    const SecurityRecord rc4 = passwords(nullptr, "owner"), aes = passwords(nullptr, "owner", EncryptionMethod::Aes256);
    for (const SecurityRecord* security : {static_cast<const SecurityRecord*>(nullptr), &rc4, &aes}) {
        SCOPED_TRACE(!security ? "plain" : security == &rc4 ? "RC4" : "AES-256");
        Document d(false, security);
        korvi::HeldStream held;
        // The coder's output goes back into the held stream, so the compressed bytes collect there
        // and not in the file.
        held.setCoder(std::make_unique<korvi::FlateCoder>(held));
        held.write("held ", 5);
        // Something else goes on in the file while the stream is being made.
        korvi::FilterScope content(d.stream, korvi::FilterMode::Flate);
        d.stream.write("page content");
        content.end();
        d.stream.write("\r\n");
        // Continues the compressed data begun before the page content; both parts must come out as
        // one run of bytes.
        held.write("bytes", 5);
        // Ends the compressed data, which has to be complete before it is copied into the file.
        held.finish();
        const int n = d.writer.newObject();
        d.writer.beginObject(n, false);
        d.stream.printf("<<>>\r\nstream\r\n");
        // The copy happens inside the begun object and is given its number, because with RC4 the
        // key depends on the object. The length returned is that of the data as it lies in the
        // file, after encryption, as the comparison below shows.
        const std::size_t length = held.copyTo(d.writer, n);
        d.stream.printf("\r\nendstream\r\n");
        d.writer.endObject();
        const korvi::EncryptionKey key = d.stream.encryptionKey();
        std::string data = enginetest::streamData(d.finish(), n);
        EXPECT_EQ(length, data.size());
        // Decryption comes before inflating, the reverse of the order in which the data was made.
        if (security) data = enginetest::decryptObject(key, n, data);
        EXPECT_EQ(enginetest::inflateAll(data), "held bytes");
    }
}

}  // namespace
