// The merge's output at the level of objects: what is written under which
// number, byte for byte, through a writer that records it.
#include "merge/merge.h"
#include "tests/merge/pdf_fixture.h"
#include "tests/merge/text_edit.h"
#include "tests/merge/recording_writer.h"

#include <gtest/gtest.h>

#include <map>

using namespace korvipdc;
using fixture::PdfBuilder;
using fixture::XrefRow;
using mergetest::RecordingWriter;

namespace {

using mergetest::replacedIn;

// Catalog 1, page tree root 2 with "/Kids [3 0 R]" and "/Count 1", page 3
// with content 4, and unrelated objects up to number 10.
std::string existingDocument(const std::string& rootExtra = "") {
    // The extra text goes into the page tree root, where a page without its own entries would
    // inherit from it. Numbers 5 to 8 are left out, and the highest is 10, so a merge gives its
    // new objects numbers from 11 on.
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1" + rootExtra + " >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R >>");
    b.stream(4, "", "1 0 0 RG 0 0 m 300 300 l S");
    b.object(9, "<< /Producer (old) >>");
    b.object(10, "42");
    b.startxref(b.classicXref("/Size 11 /Root 1 0 R /Info 9 0 R"));
    return b.text();
}

// Runs open, prepare and write in that order and stops at the first that fails. The merge object
// is made even then, so a test can print its error. The readers are declared before it and are
// therefore destroyed after it.
struct Merged {
    PdfReader newDoc, existing;
    std::unique_ptr<Merge> merge;
    RecordingWriter out;
    bool prepared = false, written = false;

    Merged(const std::string& newText, const std::string& existingText, bool insert) {
        const bool opened = newDoc.open(fixture::bytesOf(newText)) && existing.open(fixture::bytesOf(existingText));
        EXPECT_TRUE(opened) << newDoc.error() << existing.error();
        merge = std::make_unique<Merge>(newDoc, existing, insert);
        prepared = opened && merge->prepare();
        written = prepared && merge->write(out);
    }
};

TEST(Merge, AppendRenumbersAboveTheExistingObjectsAndHangsANewNode) {
    Merged m(fixture::simpleDocument(2), existingDocument(), false);
    ASSERT_TRUE(m.written) << m.merge->error();
    // New pages 3 and 5 with contents 4 and 6, in discovery order: 4 3 6 5 -> 11 12 13 14.
    EXPECT_EQ(m.out.text(15), "<<\r\n/Type /Pages\r\n/Kids [12 0 R 14 0 R ]\r\n/Count 2\r\n/Parent 2 0 R\r\n>>\r\n");
    EXPECT_EQ(m.out.text(2), "<< /Type /Pages /Kids [3 0 R 15 0 R ] /Count 3 >>\r\n");
    EXPECT_EQ(m.out.text(12),
              "<<\r\n/Type /Page/Parent 15 0 R/MediaBox [0 0 200 100 ]/Contents 11 0 R/Resources <<\r\n\r\n>>\r\n>>\r\n");
    EXPECT_EQ(m.out.text(11), "<<\r\n/Length 15\r\n>>stream\r\n0 0 m 10 10 l S\r\nendstream\r\n\r\n");
    EXPECT_EQ(m.out.text(14).find("/Contents 13 0 R"), m.out.text(14).find("/Contents"));
    // The existing objects keep their numbers and bytes.
    EXPECT_EQ(m.out.text(3), "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R >>\n");
    EXPECT_EQ(m.out.text(10), "42\n");
    EXPECT_EQ(m.out.objects.count(0), 0u);
    EXPECT_EQ(m.out.root, 1);
    EXPECT_EQ(m.out.info, 9);
    EXPECT_EQ(m.out.minimumSize, 15);
    EXPECT_EQ(m.out.locator, nullptr);  // a classic file needs no object streams
    EXPECT_EQ(m.merge->pageCount(), 3u);
    for (const auto& [n, o] : m.out.objects) EXPECT_FALSE(o.allowInObjectStream) << n;
}

TEST(Merge, InsertPutsTheNewNodeFirst) {
    Merged m(fixture::simpleDocument(1), existingDocument(), true);
    ASSERT_TRUE(m.written) << m.merge->error();
    EXPECT_EQ(m.out.text(2), "<< /Type /Pages /Kids [ 13 0 R 3 0 R ] /Count 2 >>\r\n");
}

TEST(Merge, KidsWithWhitespaceAndKeysAfterThem) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Count 1 /Kids [  3 0 R  ] /Type /Pages /Rotate 0 >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R >>");
    b.startxref(b.classicXref("/Size 4 /Root 1 0 R"));
    for (bool insert : {false, true}) {
        Merged m(fixture::simpleDocument(1), b.text(), insert);
        ASSERT_TRUE(m.written) << m.merge->error();
        EXPECT_EQ(m.out.text(2), insert ? "<< /Count 2 /Kids [   6 0 R 3 0 R   ] /Type /Pages /Rotate 0 >>\r\n"
                                        : "<< /Count 2 /Kids [  3 0 R   6 0 R ] /Type /Pages /Rotate 0 >>\r\n");
        // The existing root rotates its pages; the new one must keep its own orientation.
        EXPECT_NE(m.out.text(5).find("/Rotate 0"), std::string::npos) << m.out.text(5);
    }
}

TEST(Merge, NewPagesKeepWhatTheyInherited) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // The size and the resources are given on the root alone. The root is not carried over, so the
    // page copy must be given both or it would lose them.
    b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 595.29 841.89] /Resources << /Font << /F 4 0 R >> >> >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>");
    b.object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Note <48656C6C6F28> >>");
    b.stream(5, "", "BT /F 12 Tf (x) Tj ET");
    b.startxref(b.classicXref("/Size 6 /Root 1 0 R"));
    // The existing root has a /CropBox. The new page hangs below that root after the merge, so
    // without a /CropBox of its own it would inherit this one and be cut to 100 by 100; the test
    // expects one equal to its /MediaBox.
    Merged m(b.text(), existingDocument(" /CropBox [0 0 100 100]"), false);
    ASSERT_TRUE(m.written) << m.merge->error();
    // Discovery order 5 4 3 -> 11 12 13.
    const std::string page = m.out.text(13);
    EXPECT_NE(page.find("/MediaBox [0 0 595.29 841.89 ]"), std::string::npos) << page;  // digits as they were
    EXPECT_NE(page.find("/Resources <<\r\n/Font <<\r\n/F 12 0 R\r\n>>\r\n>>"), std::string::npos) << page;
    EXPECT_NE(page.find("/CropBox [0 0 595.29 841.89 ]"), std::string::npos) << page;
    // The hexadecimal string comes out as a literal one. Its last byte, 28, is an opening
    // parenthesis and has to be escaped there.
    EXPECT_NE(m.out.text(12).find("/Note (Hello\\()"), std::string::npos) << m.out.text(12);
}

TEST(Merge, ExistingIncrementalUpdateIsCopiedFromItsNewestDefinition) {
    Merged m(fixture::simpleDocument(1), fixture::updatedDocument(), false);
    ASSERT_TRUE(m.written) << m.merge->error();
    // Object 3 must come from its newest definition and be written once, not once for each
    // definition in the file. Object 4 is not carried over, while object 7 is.
    EXPECT_NE(m.out.text(3).find("/New"), std::string::npos);
    EXPECT_EQ(m.out.objects.count(4), 0u);
    EXPECT_EQ(m.out.text(7), "(added)\n");
    EXPECT_EQ(std::count(m.out.order.begin(), m.out.order.end(), 3), 1);
}

TEST(Merge, LinearizationOfTheExistingFileIsDropped) {
    Merged m(fixture::simpleDocument(1), fixture::linearizedDocument(), false);
    ASSERT_TRUE(m.written) << m.merge->error();
    // A linearized file describes its own byte layout, and that description no longer fits once
    // the objects are written elsewhere. Objects 10 and 11 are therefore left out, while 12 is
    // copied.
    EXPECT_EQ(m.out.objects.count(10), 0u);
    EXPECT_EQ(m.out.objects.count(11), 0u);
    EXPECT_EQ(m.out.objects.count(12), 1u);
}

// An existing file with a cross-reference stream: the page tree root (2)
// lies in object stream 20 with 5 and 6; 7 lies in object stream 21.
std::string existingWithObjectStreams() {
    PdfBuilder b("%PDF-1.5\n");
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // The order in the list sets each member's index: 5 is 0, 2 is 1 and 6 is 2. In the second
    // stream 8 is 0 and 7 is 1. The type 2 rows of the table below have to name the same indexes.
    const fixture::ObjStm first = fixture::objectStream(
        {{5, "<< /Kind /Five >>"}, {2, "<< /Type /Pages /Kids [6 0 R] /Count 1 >>"}, {6, "<< /Type /Page /Parent 2 0 R /Seven 7 0 R >>"}});
    const fixture::ObjStm second = fixture::objectStream({{8, "(eight)"}, {7, "(seven)"}});
    b.stream(20, first.entries, first.data);
    b.stream(21, second.entries, second.data);
    const auto off = [&](int n) { return static_cast<std::uint32_t>(b.offsetOf(n)); };
    // The index text lists runs of first number and count: 0 to 2, 5 to 8, and 20 to 21, which
    // makes the nine rows. Object 22, the table itself, is not listed, so 21 is the highest listed
    // number.
    b.startxref(b.xrefStream(22,
                             {{0, 0, 255}, {1, off(1), 0}, {2, 20, 1}, {2, 20, 0}, {2, 20, 2}, {2, 21, 1}, {2, 21, 0},
                              {1, off(20), 0}, {1, off(21), 0}},
                             {1, 4, 1}, "0 3 5 4 20 2", "/Size 23 /Root 1 0 R"));
    return b.text();
}

TEST(Merge, RootInAnObjectStreamDissolvesThatStream) {
    // The new document keeps its page (5) in an object stream too.
    PdfBuilder n("%PDF-1.5\n");
    n.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    n.object(2, "<< /Type /Pages /Kids [5 0 R] /Count 1 >>");
    const fixture::ObjStm os = fixture::objectStream({{5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>"}});
    n.stream(7, os.entries, os.data);
    n.stream(6, "", "q Q");
    const auto off = [&](int k) { return static_cast<std::uint32_t>(n.offsetOf(k)); };
    n.startxref(n.xrefStream(8, {{0, 0, 255}, {1, off(1), 0}, {1, off(2), 0}, {2, 7, 0}, {1, off(6), 0}, {1, off(7), 0}},
                             {1, 4, 1}, "0 3 5 3", "/Size 9 /Root 1 0 R"));

    Merged m(n.text(), existingWithObjectStreams(), false);
    ASSERT_TRUE(m.written) << m.merge->error();
    EXPECT_TRUE(m.merge->objectStreams());
    EXPECT_EQ(m.out.objects.count(20), 0u);  // dissolved
    EXPECT_EQ(m.out.text(5), "<< /Kind /Five >>");
    EXPECT_EQ(m.out.text(6), "<< /Type /Page /Parent 2 0 R /Seven 7 0 R >>");
    EXPECT_EQ(m.out.objects.count(21), 1u);  // copied unchanged, members and all
    // Highest listed number 21: new objects 6 -> 22, 5 -> 23; node 24.
    EXPECT_EQ(m.out.text(2), "<< /Type /Pages /Kids [6 0 R 24 0 R ] /Count 2 >>\r\n");
    EXPECT_TRUE(m.out.objects.at(23).allowInObjectStream);   // compressed in the new document
    EXPECT_FALSE(m.out.objects.at(22).allowInObjectStream);  // a stream never is
    EXPECT_FALSE(m.out.objects.at(24).allowInObjectStream);

    ASSERT_NE(m.out.locator, nullptr);
    struct Expect {
        std::int32_t number;
        ObjectPlace place;
    };
    for (const Expect& e : {Expect{7, {true, true, 21, 1}}, Expect{8, {true, true, 21, 0}}, Expect{5, {true, false, 0, 0}},
                            Expect{2, {true, false, 0, 0}}, Expect{20, {true, false, 0, 0}}, Expect{23, {false, false, 0, 0}}}) {
        const ObjectPlace p = m.out.locator->locate(e.number);
        EXPECT_EQ(p.handled, e.place.handled) << e.number;
        EXPECT_EQ(p.inObjectStream, e.place.inObjectStream) << e.number;
        EXPECT_EQ(p.streamNumber, e.place.streamNumber) << e.number;
        EXPECT_EQ(p.index, e.place.index) << e.number;
    }
}

TEST(Merge, RefusesWhatItCannotMergeSoundly) {
    const std::string good = existingDocument();
    auto replaced = [](std::string text, const std::string& what, const std::string& with) {
        return text.replace(text.find(what), what.size(), with);
    };
    struct Case {
        const char* name;
        std::string newText, existingText;
        const char* message;
    };
    const std::string simple = fixture::simpleDocument(1);
    const Case cases[] = {
        {"new without pages", replaced(simple, "/Kids [3 0 R ]", "/Kids [      ]"), good, "no pages"},
        {"existing object unreadable", simple, replaced(good, "(old)", "(old"), "object 9"},
    };
    for (const Case& c : cases) {
        PdfReader newDoc, existing;
        ASSERT_TRUE(newDoc.open(fixture::bytesOf(c.newText))) << c.name;
        ASSERT_TRUE(existing.open(fixture::bytesOf(c.existingText))) << c.name;
        Merge merge(newDoc, existing, false);
        EXPECT_FALSE(merge.prepare()) << c.name;
        EXPECT_NE(merge.error().find(c.message), std::string::npos) << c.name << ": " << merge.error();
    }
}

// Objects of generation 1 (a file edited in place): copies are written as
// generation 0, so references to the generation in use now name the copy and
// references to any other generation name nothing. Stream data is not touched.
TEST(Merge, OtherGenerationsOfTheExistingFile) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [3 1 R] /Count 1 /Old 3 0 R >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R >>");
    b.stream(4, "/Note (4 1 R)", "1 0 0 RG 0 0 m 300 300 l S % 3 1 R");
    b.object(10, "[3 1 R 3 0 R 4 0 R 4 2 R 99 1 R 99 0 R 1 0 R]");
    std::string text = b.text();
    const std::size_t page = b.offsetOf(3);
    text.replace(page, 7, "3 1 obj");
    b.startxref(b.classicXref("/Size 11 /Root 1 0 R"));
    text += b.text().substr(text.size());
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n", page);
    const std::size_t at = text.find(entry, text.rfind("\nxref"));
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 11, 5, "00001");

    Merged m(fixture::simpleDocument(1), text, false);
    ASSERT_TRUE(m.written) << m.merge->error();
    EXPECT_EQ(m.out.text(10), "[3 0 R null 4 0 R null null 99 0 R 1 0 R]\n");
    EXPECT_EQ(m.out.text(2), "<< /Type /Pages /Kids [3 0 R 13 0 R ] /Count 2 /Old null >>\r\n");
    // The string and the stream's data keep their bytes.
    EXPECT_NE(m.out.text(4).find("(4 1 R)"), std::string::npos);
    EXPECT_NE(m.out.text(4).find("% 3 1 R"), std::string::npos);
    // A file of generation 0 only is copied byte for byte.
    Merged plain(fixture::simpleDocument(1), existingDocument(), false);
    ASSERT_TRUE(plain.written);
    EXPECT_EQ(plain.out.text(3), "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R >>\n");
}

// The existing objects that must change are written again with only the
// entries that change edited; every other byte is the source's.
TEST(Merge, EditsOnlyWhatTheMergedTreeNeeds) {
    struct Case {
        const char* name;
        std::string existing;
        std::map<std::int32_t, std::string> expect;  // object texts of the merged file
    };
    PdfBuilder nested;
    nested.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    nested.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 0 >>");
    nested.object(3, "<< /Type /Pagez /Parent 2 0 R /Kids [4 0 R << /Type /Page /Parent 3 0 R >>] /Count 7 >>");
    nested.object(4, "<< /Type /Font /Parent 3 0 R >>");
    nested.startxref(nested.classicXref("/Size 5 /Root 1 0 R"));
    const Case cases[] = {
        {"a root whose /Count is 0 with one page", replacedIn(existingDocument(), "/Count 1", "/Count 0"),
         {{2, "<< /Type /Pages /Kids [3 0 R 13 0 R ] /Count 2 >>\r\n"}}},
        {"a root without /Count", replacedIn(existingDocument(), "/Count 1", ""),
         {{2, "<< /Type /Pages /Kids [3 0 R 13 0 R ]  /Count 2 >>\r\n"}}},
        {"a root whose /Kids is an object", replacedIn(existingDocument(), "/Kids [3 0 R]", "/Kids 10 0 R") +
                                                "10 0 obj [3 0 R] endobj\n",
         {{2, "<< /Type /Pages /Kids [3 0 R 13 0 R ] /Count 2 >>\r\n"}}},
        // Nodes and pages of the wrong count or type, and a page written into
        // its node's /Kids, which becomes object 8.
        {"a tree of wrong counts and types", nested.text(),
         {{2, "<< /Type /Pages /Kids [3 0 R 7 0 R ] /Count 3 >>\r\n"},
          {3, "<< /Type /Pages /Parent 2 0 R /Kids [ 4 0 R 8 0 R ] /Count 2 >>\r\n"},
          {4, "<< /Type /Page /Parent 3 0 R >>\r\n"},
          {8, "<<\r\n/Type /Page/Parent 3 0 R\r\n>>\r\n"}}},
        // The catalog names a page of a tree: the tree's root is the root.
        {"a catalog that names a page", replacedIn(existingDocument(), "/Pages 2 0 R", "/Pages 3 0 R"),
         {{1, "<< /Type /Catalog /Pages 2 0 R >>\r\n"},
          {2, "<< /Type /Pages /Kids [3 0 R 13 0 R ] /Count 2 >>\r\n"}}},
        // ...a page of no tree: a new root (14) holds it and the new node.
        {"a root that is a page", replacedIn(replacedIn(existingDocument(), "/Pages 2 0 R", "/Pages 3 0 R"), "/Parent 2 0 R ", ""),
         {{1, "<< /Type /Catalog /Pages 14 0 R >>\r\n"},
          {3, "<< /Type /Page /MediaBox [0 0 300 300] /Contents 4 0 R /Parent 14 0 R >>\r\n"},
          {14, "<<\r\n/Type /Pages\r\n/Kids [3 0 R 13 0 R ]\r\n/Count 2\r\n>>\r\n"}}},
        // A page listed twice: its second place takes a copy of its own (14).
        {"a page listed twice", replacedIn(replacedIn(existingDocument(), "/Kids [3 0 R]", "/Kids [3 0 R 3 0 R]"),
                                           "/Count 1", "/Count 2"),
         {{2, "<< /Type /Pages /Kids [ 3 0 R 14 0 R 13 0 R ] /Count 3 >>\r\n"},
          {14, "<<\r\n/Type /Page/Parent 2 0 R/MediaBox [0 0 300 300 ]/Contents 4 0 R\r\n>>\r\n"}}},
        // A stream whose /Length lies is framed anew with the length its data has.
        {"a stream whose length lies", replacedIn(existingDocument(), "/Length 26", "/Length 62"),
         {{4, "<<  /Length 26 >>\r\nstream\r\n1 0 0 RG 0 0 m 300 300 l S\r\nendstream\r\n"}}},
    };
    for (const Case& c : cases) {
        Merged m(fixture::simpleDocument(1), c.existing, false);
        ASSERT_TRUE(m.written) << c.name << ": " << m.merge->error();
        for (const auto& [number, text] : c.expect) {
            ASSERT_EQ(m.out.objects.count(number), 1u) << c.name << ": object " << number;
            EXPECT_EQ(m.out.text(number), text) << c.name << ": object " << number;
        }
    }
}

// New pages written into their node's /Kids, or listed twice, become
// objects of their own; streams are written with the length their data has;
// references to objects the new document lacks are null.
TEST(Merge, NewPagesAsTheTreeListsThem) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R << /Type /Page /Contents 4 0 R >> 3 0 R] /Count 1 >>");
    b.object(3, "<< /Type /Pagez /Parent 2 0 R /Contents 4 0 R /Thumb 40 0 R >>");
    b.object(4, "<< /Length 99 >>\nstream\nq Q\nendstream");
    b.startxref(b.classicXref("/Size 5 /Root 1 0 R"));
    Merged m(b.text(), existingDocument(), false);
    ASSERT_TRUE(m.written) << m.merge->error();
    // 4 -> 11, 3 -> 12; the direct page 13 and the second place of 3 as 14; node 15.
    EXPECT_EQ(m.out.text(15), "<<\r\n/Type /Pages\r\n/Kids [12 0 R 13 0 R 14 0 R ]\r\n/Count 3\r\n/Parent 2 0 R\r\n>>\r\n");
    EXPECT_EQ(m.out.text(11), "<<\r\n/Length 3\r\n>>stream\r\nq Q\r\nendstream\r\n\r\n");
    EXPECT_EQ(m.out.text(12), "<<\r\n/Type /Page/Parent 15 0 R/Contents 11 0 R/Thumb null\r\n>>\r\n");
    EXPECT_EQ(m.out.text(13), "<<\r\n/Type /Page/Contents 11 0 R/Parent 15 0 R\r\n>>\r\n");
    EXPECT_EQ(m.out.text(14), m.out.text(12));
    EXPECT_EQ(m.out.text(2), "<< /Type /Pages /Kids [3 0 R 15 0 R ] /Count 4 >>\r\n");
    EXPECT_EQ(m.merge->pageCount(), 4u);
}

// An update that gives the number of an old cross-reference stream to
// another object: that object is copied, the old stream is not.
TEST(Merge, ReusedNumberOfAnOldCrossReferenceStream) {
    PdfBuilder b("%PDF-1.5\n");
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 9 0 R >> >> >>");
    const auto off = [&](int n) { return static_cast<std::uint32_t>(b.offsetOf(n)); };
    const std::size_t first =
        b.xrefStream(9, {{0, 0, 255}, {1, off(1), 0}, {1, off(2), 0}, {1, off(3), 0}}, {1, 4, 1}, "0 4", "/Size 10 /Root 1 0 R");
    b.startxref(first);
    b.object(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.startxref(b.xrefStream(10, {{1, off(9), 0}, {1, 0, 0}}, {1, 4, 1}, "9 2",
                             "/Size 11 /Root 1 0 R /Prev " + std::to_string(first)));
    Merged m(fixture::simpleDocument(1), b.text(), false);
    ASSERT_TRUE(m.written) << m.merge->error();
    EXPECT_EQ(m.out.text(9), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\n");
    EXPECT_EQ(m.out.objects.count(10), 0u);
}

}  // namespace
