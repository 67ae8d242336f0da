// Information dictionary, dates, page tree, catalog and attachments.
#include "engine/color/color_manager.h"
#include "engine/page/document_resources.h"
#include "engine/pdf/archive.h"
#include "engine/pdf/attachments.h"
#include "engine/pdf/document_structure.h"
#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_stream.h"
#include "engine/pdf/pdf_date.h"
#include "engine/pdf/pdf_strings.h"
#include "platform/files.h"
#include "platform/fixed_string.h"
#include "tests/engine/engine_fixtures.h"
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using enginetest::inflateAll;
using enginetest::MemoryFile;
using enginetest::objectText;
using enginetest::streamData;

// writeInfo takes the date as finished PDF text, so the tests can expect it unchanged in both date
// entries.
const char kDate[] = "(D:20101231235959+01'00')";

// A print job's document: catalog 1, page tree 2, ended as the engine ends it.
struct Job {
    // The comma expression writes the 16 header bytes before the writer is built on the stream, so
    // every object lands behind them. The structure then takes numbers 1 and 2, which makes 3 the
    // first free number in the tests below.
    Job()
        : stream(file, 0),
          writer((stream.write("%PDF-1.4\r%\xE2\xE3\xCF\xD3\r\n", 16), stream), u"x.pdf", nullptr, false),
          structure_(writer, true),
          resources(writer),
          colour(writer, {}) {}
    korvi::DocumentStructure& structure() { return structure_; }
    // Call it once, after everything the test adds: the catalog is written here and names the
    // attachments added before. endPage comes first so that a page left open is complete before
    // the page tree lists it; tests also arrive here with no page or with the last one already
    // ended. The bytes are taken only after the stream is closed.
    std::string finish() {
        resources.endPage(colour);
        structure_.writePageTree(resources.pageTreeObject(), resources.pageObjects());
        resources.writeResources(colour);
        structure_.writeCatalog(resources.pageTreeObject());
        writer.finishDocument(structure_.catalogNumber());
        stream.close();
        return file.bytes();
    }
    // Members are built in the order of declaration, and each one after the file is built from an
    // earlier one: the stream from the file, the writer from the stream, the rest from the writer.
    // Reordering them would hand out objects not yet built.
    MemoryFile file;
    korvi::OutputStream stream;
    korvi::DocumentWriter writer;
    korvi::DocumentStructure structure_;
    korvi::DocumentResources resources;
    korvi::ColorManager colour;
};

// The bias is in minutes and is what must be added to local time to reach UTC, so its sign is the
// reverse of the suffix: -60 gives +01'00' and 300 gives -05'00'. The -330 row checks that the
// minutes are kept, as 5 hours 30.
TEST(PdfDate, BiasGivesTheZoneSuffix) {
    const platform::LocalTime t{2010, 12, 31, 23, 59, 59};
    // The information dictionary's date and the metadata's, the same moment.
    const struct {
        int bias;
        const char *pdf, *xmp;
    } cases[] = {
        {-60, "(D:20101231235959+01'00')", "2010-12-31T23:59:59+01:00"},
        {0, "(D:20101231235959+00'00')", "2010-12-31T23:59:59+00:00"},
        {300, "(D:20101231235959-05'00')", "2010-12-31T23:59:59-05:00"},
        {-330, "(D:20101231235959+05'30')", "2010-12-31T23:59:59+05:30"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(korvi::pdfDate(t, c.bias), c.pdf) << c.bias;
        EXPECT_EQ(korvi::xmpDate(t, c.bias), c.xmp) << c.bias;
    }
    // Fields of one digit are padded with a zero, which keeps the date at its fixed width.
    EXPECT_EQ(korvi::pdfDate({2024, 2, 3, 4, 5, 6}, 0), "(D:20240203040506+00'00')");
}

TEST(InfoDictionary, OnlyDatesWhenEveryTextIsEmpty) {
    Job job;
    job.structure().writeInfo(DocInfoBlock{}, kDate, "");
    // The dictionary is the first object asked for after the catalog and page tree, hence 3.
    EXPECT_EQ(job.writer.infoNumber(), 3);
    const std::string file = job.finish();
    EXPECT_EQ(objectText(file, 3), std::string("3 0 obj\r\n<<\r\n/ModDate ") + kDate + "\r\n/CreationDate " + kDate +
                                       "\r\n>>\r\nendobj\r\n");
    EXPECT_NE(file.find("/Info 3 0 R\r\n"), std::string::npos);
}

// Each text is UTF-16 with the byte order mark FEFF, written in hex. A parenthesis therefore needs
// no escape: "A(" becomes FEFF00410028. The euro sign, U+20AC, shows that characters beyond
// Latin-1 survive.
TEST(InfoDictionary, TextsInTheirOrderAsHexStrings) {
    Job job;
    DocInfoBlock info{};
    velmo::writeSlot(info.title, std::u16string(u"T"));
    velmo::writeSlot(info.author, std::u16string(u"A("));
    velmo::writeSlot(info.producer, std::u16string(u"\u20ac"));
    velmo::writeSlot(info.writePath, std::u16string(u"C:\\out.pdf"));  // not a text of the dictionary
    job.structure().writeInfo(info, kDate, "");
    EXPECT_EQ(objectText(job.finish(), 3), std::string("3 0 obj\r\n<<\r\n/ModDate ") + kDate + "\r\n/CreationDate " +
                                               kDate +
                                               "\r\n/Title<FEFF0054>\r\n/Author<FEFF00410028>"
                                               "\r\n/Producer<FEFF20AC>\r\n>>\r\nendobj\r\n");
}

TEST(PageTree, FlatListOfThePages) {
    Job job;
    job.resources.beginPage(100, 100, job.colour);  // 3, 4, 5
    // The gap makes the second page start at 9 rather than 6, so the tree must list the numbers
    // the pages really got.
    job.writer.newObject();
    job.writer.newObject();
    job.writer.newObject();  // 6-8 used by something else
    // The first page is still open here, and both pages must be listed all the same.
    job.resources.beginPage(100, 100, job.colour);  // 9, 10, 11
    // finish() ends the page once more; /Count 2 shows that the second call adds nothing.
    job.resources.endPage(job.colour);
    const std::string file = job.finish();
    EXPECT_EQ(objectText(file, 2), "2 0 obj\r\n<<\r\n/Kids[ 3 0 R 9 0 R ]\r\n/Count 2\r\n/Type /Pages\r\n>>\r\nendobj\r\n");
    EXPECT_EQ(objectText(file, 1), "1 0 obj\r\n<<\r\n/Pages 2 0 R\r\n/Type /Catalog\r\n>>\r\nendobj\r\n");
}

TEST(PageTree, NoPagesGiveAnEmptyTree) {
    Job job;
    const std::string file = job.finish();
    EXPECT_EQ(objectText(file, 2), "2 0 obj\r\n<<\r\n/Kids[ ]\r\n/Count 0\r\n/Type /Pages\r\n>>\r\nendobj\r\n");
    EXPECT_EQ(job.writer.entry(2).unwritten, 0);
}

// The order holds indices from 0, while the names count from 1. Compared as bytes, "10" comes
// before "2", so for 12 files the order begins 0, 9, 10, 11, 1. Below ten files it is simply the
// order given.
TEST(Attachments, NameTreeKeysInByteOrder) {
    const auto order = korvi::nameTreeOrder(12);
    std::vector<std::string> names;
    for (std::size_t k : order) {
        const std::u16string name = korvi::attachmentName(k);
        names.emplace_back(name.begin(), name.end());
    }
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Untitled Object 1", "Untitled Object 10", "Untitled Object 11", "Untitled Object 12",
                         "Untitled Object 2", "Untitled Object 3", "Untitled Object 4", "Untitled Object 5",
                         "Untitled Object 6", "Untitled Object 7", "Untitled Object 8", "Untitled Object 9"}));
    EXPECT_EQ(korvi::nameTreeOrder(3), (std::vector<std::size_t>{0, 1, 2}));
}

std::u16string wide(const std::string& s) {
    const WString w = platform::fromUtf8(s);
    return std::u16string(w.begin(), w.end());
}

TEST(Attachments, OneFileIsEmbedded) {
    testsupport::ScratchDir dir;
    const std::string content = "quarterly figures\n" + std::string(5000, 'x');
    testsupport::writeFile(dir.file("report.txt"), content);
    Job job;
    // The attachment's objects follow the first two: 3 is the name tree, 4 the file specification,
    // 5 the embedded data and 6 the length of that data.
    job.structure().addAttachments({wide(dir.file("report.txt"))});
    const std::string file = job.finish();

    EXPECT_EQ(objectText(file, 1),
              "1 0 obj\r\n<<\r\n/Pages 2 0 R\r\n/Type /Catalog\r\n/PageMode/UseAttachments\r\n/Names 3 0 R\r\n>>\r\nendobj\r\n");
    EXPECT_EQ(objectText(file, 3), "3 0 obj\r\n<<\r\n/EmbeddedFiles\r\n<</Names\r\n[" +
                                       korvi::hexTextString(u"Untitled Object 1") +
                                       "4 0 R]\r\n>>\r\n>>\r\nendobj\r\n");
    EXPECT_EQ(objectText(file, 4), "4 0 obj\r\n<<\r\n/F (report.txt)\r\n/EF\r\n<<\r\n/F 5 0 R\r\n>>/Desc()\r\n"
                                   "/Type/Filespec\r\n>>\r\nendobj\r\n");
    const std::string embedded = objectText(file, 5);
    const std::string size = std::to_string(content.size());
    // With a size of 5018 the 60 characters end at the \r behind /Size 5018, so the date that
    // follows takes no part in the comparison.
    EXPECT_EQ(embedded.substr(0, 60), ("5 0 obj\r\n<<\r\n/DL " + size + "\r\n/Length 6 0 R\r\n/Params<<\r\n/Size " + size +
                                       "\r\n/ModDate (D:").substr(0, 60));
    const std::string data = streamData(file, 5);
    EXPECT_EQ(inflateAll(data), content);
    // /Length refers to an object of its own, which holds the compressed length; /DL and /Size
    // hold the length of the original content.
    EXPECT_EQ(objectText(file, 6), "6 0 obj\r\n" + std::to_string(data.size()) + "\r\nendobj\r\n");
}

TEST(Attachments, FilesThatCannotBeOpenedAreLeftOut) {
    testsupport::ScratchDir dir;
    testsupport::writeFile(dir.file("b.txt"), "bee");
    {
        Job job;
        // The file that opens stands second of three, between a missing file and a directory, yet
        // it gets the name "Untitled Object 1" and objects 4 and 5: names and numbers count only
        // the files embedded.
        job.structure().addAttachments({wide(dir.file("missing.txt")), wide(dir.file("b.txt")), wide(dir.path())});
        const std::string file = job.finish();
        EXPECT_EQ(objectText(file, 3), "3 0 obj\r\n<<\r\n/EmbeddedFiles\r\n<</Names\r\n[" +
                                           korvi::hexTextString(u"Untitled Object 1") +
                                           "4 0 R]\r\n>>\r\n>>\r\nendobj\r\n");
        EXPECT_NE(objectText(file, 4).find("/F (b.txt)"), std::string::npos);
        EXPECT_EQ(inflateAll(streamData(file, 5)), "bee");
        // Goes through every number the writer has given out, not just those of the attachment.
        for (int n = 1; n <= job.writer.count(); ++n) EXPECT_EQ(job.writer.entry(n).unwritten, 0) << n;
    }
    // When no file at all could be opened, the catalog must look as if no attachment had been
    // asked for.
    Job none;
    none.structure().addAttachments({wide(dir.file("missing.txt"))});
    const std::string file = none.finish();
    EXPECT_EQ(file.find("/Names"), std::string::npos);
    EXPECT_EQ(file.find("/PageMode"), std::string::npos);
}

TEST(Attachments, TenOrMoreAreSortedAndKeepTheirNumbers) {
    testsupport::ScratchDir dir;
    std::vector<std::u16string> paths;
    // Ten is the smallest count at which the sorted order differs from the order given.
    for (int k = 1; k <= 10; ++k) {
        const std::string name = dir.file("f" + std::to_string(k) + ".txt");
        testsupport::writeFile(name, "file " + std::to_string(k));
        paths.push_back(wide(name));
    }
    Job job;
    job.structure().addAttachments(paths);
    const std::string file = job.finish();
    const std::string names = objectText(file, 3);
    // The hex string includes its closing bracket, so the search for "Object 1" cannot stop at the
    // start of "Object 10".
    const std::size_t first = names.find(korvi::hexTextString(u"Untitled Object 1"));
    const std::size_t tenth = names.find(korvi::hexTextString(u"Untitled Object 10"));
    const std::size_t second = names.find(korvi::hexTextString(u"Untitled Object 2"));
    ASSERT_NE(tenth, std::string::npos);
    EXPECT_LT(first, tenth);
    EXPECT_LT(tenth, second);
    // Key "Untitled Object 10" names the tenth file's specification.
    const std::size_t ref = tenth + korvi::hexTextString(u"Untitled Object 10").size();
    // The reference follows the key directly, and stoi stops at the space behind the object
    // number.
    const int spec = std::stoi(names.substr(ref));
    EXPECT_NE(objectText(file, spec).find("/F (f10.txt)"), std::string::npos);
}

TEST(ArchiveAttachments, MimeTypeByExtension) {
    const std::pair<std::u16string, std::string> cases[] = {
        {u"report.pdf", "application/pdf"}, {u"PHOTO.JPG", "image/jpeg"},
        {u"sheet.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {u"archive.tar.gz", "application/octet-stream"}, {u"README", "application/octet-stream"},
        {u"caf\u00e9.t\u00e9xt", "application/octet-stream"}, {u"logo.svg", "image/svg+xml"},
    };
    for (const auto& [name, type] : cases) EXPECT_EQ(korvi::mimeTypeOf(name), type) << type;
}

// The metadata claims a level only when asked, and carries only the texts
// the block has (as the information dictionary does).
TEST(ArchiveMetadata, ClaimAndTextsAsTheBlockHasThem) {
    // Only the subject is filled, so title and creator must be missing from the packet altogether,
    // not present as empty elements.
    DocInfoBlock info{};
    velmo::writeSlot(info.subject, std::u16string(u"Quarterly"));
    const struct {
        korvi::ArchiveLevel level;
        const char* claim;
    } cases[] = {
        {korvi::ArchiveLevel::A1b, "<pdfaid:part>1</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>"},
        {korvi::ArchiveLevel::A3b, "<pdfaid:part>3</pdfaid:part>"},
        {korvi::ArchiveLevel::None, nullptr},
    };
    for (const auto& c : cases) {
        const std::string packet = korvi::xmpPacket(c.level, info, "2010-12-31T23:59:59+01:00");
        // A null claim means that the packet must not mention a part at all.
        EXPECT_EQ(packet.find("pdfaid:part") != std::string::npos, c.claim != nullptr) << packet;
        if (c.claim) {
            EXPECT_NE(packet.find(c.claim), std::string::npos) << packet;
        }
        EXPECT_NE(packet.find("<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Quarterly</rdf:li>"),
                  std::string::npos);
        EXPECT_EQ(packet.find("dc:title"), std::string::npos);
        EXPECT_EQ(packet.find("xmp:CreatorTool"), std::string::npos);
        // Creation and modification date both come from the one date passed in.
        EXPECT_NE(packet.find("<xmp:CreateDate>2010-12-31T23:59:59+01:00</xmp:CreateDate>"), std::string::npos);
        EXPECT_NE(packet.find("<xmp:ModifyDate>2010-12-31T23:59:59+01:00</xmp:ModifyDate>"), std::string::npos);
    }
}

TEST(ArchiveMetadata, TextsXmlCannotCarry) {
    const std::pair<std::u16string, bool> cases[] = {
        {u"tab\tand\nlines\r", true}, {u"\U0001F600 a pair", true}, {u"bell \a", false},
        {std::u16string(u"lone ") + char16_t(0xD800), false}, {std::u16string(1, char16_t(0xDC00)), false},
        {std::u16string(1, char16_t(0xFFFE)), false},
    };
    for (const auto& [text, carried] : cases) {
        DocInfoBlock info{};
        // One text that cannot be carried is enough to refuse the whole block, here with every
        // other text empty.
        velmo::writeSlot(info.keywords, text);
        EXPECT_EQ(korvi::metadataCanCarry(info), carried) << text.size();
    }
}

}  // namespace
