/*
 * Tests the PDF reader on files built in memory, from the cross-reference data up to pages and
 * object closures. A test normally builds the text, opens it with openText() and then compares
 * entries, objects or page numbers with what the builder recorded. The first groups use files that
 * must open, some of them only by reconstruction or with an error that shows up later, when an
 * object is read. The last test runs a table of damaged files through open, pages and closure and
 * expects a failure with a message.
 */
#include "merge/pdf_reader.h"
#include "tests/merge/pdf_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvipdc;
using fixture::PdfBuilder;
using fixture::XrefRow;

namespace {

bool openText(PdfReader& r, const std::string& text) { return r.open(fixture::bytesOf(text)); }

std::vector<std::int32_t> pageNumbers(PdfReader& r) {
    std::vector<PageRef> pages;
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failure is recorded here
    // and the caller still gets a list to compare.
    EXPECT_TRUE(r.pages(pages)) << r.error();
    std::vector<std::int32_t> out;
    for (const PageRef& p : pages) out.push_back(p.number);
    return out;
}

// The entry is dereferenced unchecked, so n must be listed; lookup() gives a null pointer for a
// number the table does not know, as the reconstruction test expects for object 9.
EntryType typeOf(const PdfReader& r, int n) { return r.xref().lookup(n)->type; }

TEST(Xref, ClassicTableGivesOffsetsAndTrailer) {
    PdfReader r;
    const std::string doc = fixture::simpleDocument(2);
    ASSERT_TRUE(openText(r, doc)) << r.error();
    EXPECT_EQ(r.version(), 4);
    EXPECT_EQ(r.xref().root(), 1);
    EXPECT_FALSE(r.xref().usesXrefStreams());
    EXPECT_FALSE(r.xref().reconstructed());
    // Two pages make six objects: catalog, page tree root, and a page and a content stream for
    // each page.
    EXPECT_EQ(r.xref().maxNumber(), 6);
    EXPECT_EQ(typeOf(r, 0), EntryType::Free);
    EXPECT_EQ(doc.substr(static_cast<std::size_t>(r.xref().lookup(5)->offset), 7), "5 0 obj");
    EXPECT_EQ(pageNumbers(r), (std::vector<std::int32_t>{3, 5}));
}

TEST(Xref, EntryInUseAtOffsetZeroIsFree) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // /Size 4 already covers object 3, which the builder never wrote; its entry is added by hand
    // below.
    const std::size_t x = b.classicXref("/Size 4 /Root 1 0 R");
    std::string text = b.text();
    // Object 3 is listed in use at offset 0.
    text.insert(text.find("trailer"), "3 1\n0000000000 00000 n \n");
    // The text brings its own header, so this builder starts empty. The new entry lies after the
    // start of the section, so x still points at it.
    PdfBuilder whole("");
    whole.raw(text).startxref(x);
    PdfReader r;
    ASSERT_TRUE(openText(r, whole.text())) << r.error();
    EXPECT_EQ(typeOf(r, 3), EntryType::Free);
    Value v;
    EXPECT_FALSE(r.readObject(3, v));
}

TEST(Xref, ReconstructsWhenStartxrefIsMissingOrUnusable) {
    const std::string doc = fixture::simpleDocument(2);
    const std::size_t sx = doc.find("startxref");
    // The objects and the trailer are intact in each case, so a scan of the file can recover
    // everything. Offset 12 falls inside "1 0 obj", which starts at 9 after the nine-byte header.
    const std::string cases[] = {
        doc.substr(0, sx),                                  // no startxref at all
        doc.substr(0, sx) + "startxref\n0\n%%EOF\n",        // points at the header
        doc.substr(0, sx) + "startxref\n999999\n%%EOF\n",   // beyond the file
        doc.substr(0, sx) + "startxref\n12\n%%EOF\n",       // into the middle of nothing useful
    };
    for (const std::string& text : cases) {
        PdfReader r;
        ASSERT_TRUE(openText(r, text)) << r.error();
        EXPECT_TRUE(r.xref().reconstructed());
        EXPECT_EQ(r.xref().root(), 1);
        EXPECT_EQ(pageNumbers(r), (std::vector<std::int32_t>{3, 5}));
        // The scan finds no object 0 in the text, yet the rebuilt table must have its usual free
        // entry.
        EXPECT_EQ(r.xref().lookup(0)->generation, 65535);
    }
}

TEST(Xref, ReconstructionSkipsStreamDataAndKeepsTheLastDefinition) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
    b.stream(4, "", "9 0 obj << /Fake true >> endobj");  // looks like an object, but is data
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 20 20] >>");
    // There is no cross-reference section and no startxref, which leaves the scan as the only way
    // to open this file.
    b.raw("trailer\n<< /Root 1 0 R >>\n");
    PdfReader r;
    ASSERT_TRUE(openText(r, b.text())) << r.error();
    EXPECT_EQ(r.xref().lookup(9), nullptr);
    // offsetOf(3) is the offset of the second definition, because the builder overwrote the first.
    EXPECT_EQ(static_cast<std::size_t>(r.xref().lookup(3)->offset), b.offsetOf(3));
}

TEST(Xref, StreamWithIndexRunsAndPredictor) {
    // The same rows are written plain and with the Up predictor, and both must decode to the same
    // entries.
    for (bool png : {false, true}) {
        PdfBuilder b("%PDF-1.5\n");
        b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
        // /W [1 2 1] /Index [0 5 10 3]: objects 0 to 4 and 10 to 12.
        const std::vector<XrefRow> rows = {
            {0, 0, 255}, {1, static_cast<std::uint32_t>(b.offsetOf(1)), 0}, {1, static_cast<std::uint32_t>(b.offsetOf(2)), 0},
            {0, 0, 1},   {2, 11, 0},                                        {2, 11, 1},
            {1, 300, 0}, {0, 0, 7}};
        // The last three rows belong to objects 10 to 12, so the sixth row, {2, 11, 1}, describes
        // object 10: member 1 of object stream 11. Offset 300 needs both bytes of the second
        // field.
        const std::size_t x = b.xrefStream(13, rows, {1, 2, 1}, "0 5 10 3", "/Size 14 /Root 1 0 R", png);
        b.startxref(x);
        PdfReader r;
        ASSERT_TRUE(openText(r, b.text())) << r.error();
        EXPECT_TRUE(r.xref().usesXrefStreams());
        std::vector<std::int32_t> listed;
        for (const XrefEntry& e : r.xref().entries()) listed.push_back(e.number);
        EXPECT_EQ(listed, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 10, 11, 12}));
        EXPECT_EQ(typeOf(r, 3), EntryType::Free);
        EXPECT_EQ(r.xref().lookup(3)->generation, 1);
        EXPECT_EQ(typeOf(r, 4), EntryType::Compressed);
        EXPECT_EQ(r.xref().lookup(4)->streamNumber, 11);
        EXPECT_EQ(r.xref().lookup(10)->index, 1);
        EXPECT_EQ(r.xref().lookup(11)->offset, 300);
        EXPECT_EQ(r.xref().lookup(12)->generation, 7);
        // The section does not list its own object 13, so the highest number is 12 in spite of
        // /Size 14; the stream is reported separately below.
        EXPECT_EQ(r.xref().maxNumber(), 12);
        EXPECT_EQ(r.xref().xrefStreamNumbers(), (std::vector<std::int32_t>{13}));
    }
}

TEST(Xref, StreamWithoutTypeFieldHasEntriesInUse) {
    PdfBuilder b("%PDF-1.5\n");
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    // With a width of 0 the type is not written at all, so the zeros in the rows never reach the
    // file and the reader has to assume type 1. The index starts at 1, which leaves out object 0.
    const std::size_t x =
        b.xrefStream(3, {{0, static_cast<std::uint32_t>(b.offsetOf(1)), 0}, {0, static_cast<std::uint32_t>(b.offsetOf(2)), 0}},
                     {0, 4, 1}, "1 2", "/Size 4 /Root 1 0 R");
    b.startxref(x);
    PdfReader r;
    ASSERT_TRUE(openText(r, b.text())) << r.error();
    EXPECT_EQ(typeOf(r, 1), EntryType::InUse);
    EXPECT_EQ(static_cast<std::size_t>(r.xref().lookup(2)->offset), b.offsetOf(2));
}

TEST(Xref, IncrementalUpdateRedefinesAndFrees) {
    PdfReader r;
    ASSERT_TRUE(openText(r, fixture::updatedDocument())) << r.error();
    Value page;
    ASSERT_TRUE(r.readObject(3, page)) << r.error();
    // Only the newer definition has /New; the one in the base file has /Old instead.
    EXPECT_TRUE(page.find("New"));
    EXPECT_EQ(typeOf(r, 4), EntryType::Free);  // the newer free entry hides the older one
    Value v;
    EXPECT_FALSE(r.readObject(4, v));
    EXPECT_TRUE(r.readObject(7, v));
    EXPECT_EQ(r.xref().maxNumber(), 7);
    EXPECT_EQ(r.xref().info(), 4);  // named by the older trailer only
}

// Objects 5 and 6 in object stream 7, whose /Length is object 8.
std::string objectStreamDocument(const std::string& lengthEntry, bool lengthIndirect) {
    PdfBuilder b("%PDF-1.5\n");
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [5 0 R] /Count 1 >>");
    const fixture::ObjStm os =
        fixture::objectStream({{5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>"}, {6, "[ 1 0 R ]"}});
    // Written with object() because stream() always puts in the true length as a direct number,
    // while the callers need a reference or a wrong value.
    b.object(7, "<< " + os.entries + " /Length " + (lengthIndirect ? "8 0 R" : lengthEntry) + " >>\nstream\n" +
                    os.data + "\nendstream");
    // In the direct case nothing refers to object 8; it is kept so that the rows below fit both
    // variants.
    b.object(8, lengthIndirect ? std::to_string(os.data.size()) : "0");
    const auto off = [&](int n) { return static_cast<std::uint32_t>(b.offsetOf(n)); };
    // Without an index the rows count from object 0, so the nine rows are objects 0 to 8 and the
    // unused numbers 3 and 4 need free rows. Objects 5 and 6 are members 0 and 1 of stream 7.
    const std::size_t x = b.xrefStream(
        9, {{0, 0, 255}, {1, off(1), 0}, {1, off(2), 0}, {0, 0, 0}, {0, 0, 0}, {2, 7, 0}, {2, 7, 1}, {1, off(7), 0}, {1, off(8), 0}},
        {1, 4, 2}, "", "/Size 9 /Root 1 0 R");
    b.startxref(x);
    return b.text();
}

TEST(ObjectStreams, MembersAreReadThroughAnIndirectLength) {
    PdfReader r;
    ASSERT_TRUE(openText(r, objectStreamDocument("", true))) << r.error();
    Value v;
    ObjectExtent extent;
    // This takes three steps: object 6 lies in stream 7, whose length has to be read from object 8
    // first.
    ASSERT_TRUE(r.readObject(6, v, &extent)) << r.error();
    EXPECT_TRUE(extent.compressed);
    ASSERT_EQ(v.kind, Value::Kind::Array);
    EXPECT_EQ(v.items[0].number, 1);
    EXPECT_EQ(pageNumbers(r), (std::vector<std::int32_t>{5}));
}

TEST(ObjectStreams, WrongLengthFails) {
    PdfReader r;
    // Opening must succeed, since the cross-reference data is sound; the wrong length matters only
    // when a member of stream 7 is read.
    ASSERT_TRUE(openText(r, objectStreamDocument("5", false)));
    Value v;
    EXPECT_FALSE(r.readObject(5, v));
    EXPECT_NE(r.error().find("object stream 7"), std::string::npos) << r.error();
}

TEST(Reader, LinearizationDictionaryAndHintStreamAreDropped) {
    const std::string text = fixture::linearizedDocument();
    PdfReader r;
    ASSERT_TRUE(openText(r, text)) << r.error();
    // Apart from its cross-reference entry, object 11 is identified only by the offset in /H, not
    // by a reference.
    r.dropLinearization();
    EXPECT_EQ(typeOf(r, 10), EntryType::Free);
    EXPECT_EQ(typeOf(r, 11), EntryType::Free);
    EXPECT_EQ(typeOf(r, 12), EntryType::InUse);

    // A file that is not linearized keeps its first object.
    PdfReader plain;
    ASSERT_TRUE(openText(plain, fixture::simpleDocument(1)));
    plain.dropLinearization();
    EXPECT_EQ(typeOf(plain, 1), EntryType::InUse);
}

TEST(Reader, HybridFileListsObjectsOfItsXRefStm) {
    PdfBuilder b("%PDF-1.5\n");
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [5 0 R] /Count 1 >>");
    const fixture::ObjStm os = fixture::objectStream({{5, "<< /Type /Page /Parent 2 0 R >>"}});
    b.object(7, "<< " + os.entries + " /Length " + std::to_string(os.data.size()) + " >>\nstream\n" + os.data +
                    "\nendstream");
    const std::size_t stm = b.xrefStream(8, {{2, 7, 0}}, {1, 4, 1}, "5 1", "/Size 9");
    // The numbers are given explicitly because xrefStream() has emptied the pending list. Object 5
    // is left out here, so only the section behind /XRefStm can supply it.
    const std::size_t x = b.classicXref("/Size 9 /Root 1 0 R /XRefStm " + std::to_string(stm), {1, 2, 7});
    b.startxref(x);
    PdfReader r;
    ASSERT_TRUE(openText(r, b.text())) << r.error();
    EXPECT_TRUE(r.xref().usesXrefStreams());
    EXPECT_EQ(typeOf(r, 5), EntryType::Compressed);
    EXPECT_EQ(pageNumbers(r), (std::vector<std::int32_t>{5}));
}

TEST(PageTree, DocumentOrderAndInheritedAttributes) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 /MediaBox [0 0 100 100] >>");
    b.object(3, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /Resources 9 0 R /Rotate 90 >>");
    b.object(4, "<< /Type /Page /Parent 3 0 R >>");
    b.object(5, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 50 50] >>");
    b.object(6, "<< /Type /Page /Parent 2 0 R >>");
    b.object(9, "<< /Font << /F1 10 0 R >> >>");
    b.object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.startxref(b.classicXref("/Size 11 /Root 1 0 R"));
    PdfReader r;
    ASSERT_TRUE(openText(r, b.text()));
    std::vector<PageRef> pages;
    ASSERT_TRUE(r.pages(pages)) << r.error();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].number, 4);
    // One slot per inheritable key, holding the object that supplies it: node 3 for /Resources and
    // /Rotate, node 2 for /MediaBox. A 0 means that no ancestor sets the key; no real object has
    // that number.
    EXPECT_EQ(pages[0].inheritedFrom, (std::array<std::int32_t, kInheritedKeyCount>{3, 2, 0, 3}));
    EXPECT_EQ(pages[1].number, 5);
    EXPECT_EQ(pages[2].number, 6);
    EXPECT_EQ(pages[2].inheritedFrom, (std::array<std::int32_t, kInheritedKeyCount>{0, 2, 0, 0}));

    // The closure of page 4 takes the inherited resources along.
    std::vector<std::int32_t> order;
    std::unordered_set<std::int32_t> known;
    ASSERT_TRUE(r.collectClosure(pages[0], order, known)) << r.error();
    // Object 9 is not mentioned in page 4 itself, and 10 is reached through it. The tree nodes 2
    // and 3 must stay out, or the closure would pull in the other pages.
    EXPECT_EQ(order, (std::vector<std::int32_t>{9, 10, 4}));
}

TEST(PageTree, ClosureFollowsReferencesButNotParents) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /Contents [5 0 R 6 0 R] /Annots [7 0 R] >>");
    b.object(4, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>");
    b.stream(5, "", "q Q");
    b.stream(6, "", "q Q");
    b.object(7, "<< /Type /Annot /P 3 0 R /Parent 8 0 R /Dest [4 0 R /Fit] /A 9 0 R >>");
    b.object(8, "<< /FT /Btn >>");
    b.object(9, "<< /S /URI /Next 7 0 R >>");  // a cycle back to the annotation
    b.startxref(b.classicXref("/Size 10 /Root 1 0 R"));
    PdfReader r;
    ASSERT_TRUE(openText(r, b.text()));
    std::vector<PageRef> pages;
    ASSERT_TRUE(r.pages(pages));
    std::vector<std::int32_t> order;
    std::unordered_set<std::int32_t> known;
    ASSERT_TRUE(r.collectClosure(pages[0], order, known)) << r.error();
    // Discovery order; 8 only through /Parent, so not reached; page 4 by its destination.
    EXPECT_EQ(order, (std::vector<std::int32_t>{5, 6, 7, 3, 4, 9}));
    // order and known carry over from the first call, so objects shared between pages are listed
    // once.
    ASSERT_TRUE(r.collectClosure(pages[1], order, known));
    EXPECT_EQ(order.size(), 6u);  // everything page 4 reaches is already listed
}

struct BadCase {
    const char* name;
    std::string text;
};

// Each file is damaged in one way; reading it as a whole (structure, pages,
// closures) must fail cleanly.
std::vector<BadCase> badFiles() {
    std::vector<BadCase> cases;
    const std::string doc = fixture::simpleDocument(2);
    // Replaces the first match only, and the text must occur, since replace() throws when find()
    // returns npos. A replacement of equal width keeps the later offsets true; a longer one shifts
    // everything after it.
    auto replaced = [&](const std::string& what, const std::string& with) {
        std::string t = doc;
        t.replace(t.find(what), what.size(), with);
        return t;
    };
    cases.push_back({"not a pdf", "hello world"});
    cases.push_back({"truncated", doc.substr(0, doc.size() / 2)});
    cases.push_back({"empty", ""});
    cases.push_back({"header only", "%PDF-1.4\n"});
    // This is the entry of object 1, which starts right after the nine-byte header. Offset 10
    // points just past its number.
    cases.push_back({"wrong offset", replaced("0000000009 00000 n", "0000000010 00000 n")});
    cases.push_back({"offset beyond the file", replaced("0000000009 00000 n", "0999999999 00000 n")});
    cases.push_back({"bad entry kind", replaced("0000000009 00000 n", "0000000009 00000 x")});
    // The content is 15 bytes long. With 18 the data runs three bytes into the line break and
    // "endstream"; with 14 the final S is left over before it.
    cases.push_back({"stream length too long", replaced("/Length 15", "/Length 18")});
    cases.push_back({"stream length too short", replaced("/Length 15", "/Length 14")});
    cases.push_back({"stream length beyond the file", replaced("/Length 15", "/Length 999999")});
    cases.push_back({"negative stream length", replaced("/Length 15", "/Length -15")});
    // The page tree stays whole here; the missing object is one that a page refers to, which is
    // why closures are part of the check.
    cases.push_back({"missing object", replaced("/Contents 4 0 R", "/Contents 40 0 R")});
    // The blank before the bracket comes from simpleDocument(), which ends each kid with a space.
    // The second kid becomes the root node itself.
    cases.push_back({"page tree cycle", replaced("/Kids [3 0 R 5 0 R ]", "/Kids [3 0 R 2 0 R ]")});
    cases.push_back({"kid is not a page", replaced("/Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4",
                                                   "/Type /Font /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4")});
    // The first "xref" in the text is the section whose trailer is being changed, so /Prev points
    // back at its own section.
    cases.push_back({"prev loops", replaced("/Size 7", "/Size 7 /Prev " + std::to_string(doc.find("xref")))});
    cases.push_back({"prev beyond", replaced("/Size 7", "/Size 7 /Prev 99999999")});
    cases.push_back({"no catalog", replaced("/Root 1 0 R", "")});

    // These files have no pages, and the test below counts an empty page list as not ok. For them
    // the check that error() is not empty is therefore the telling one.
    auto xrefFile = [](const std::vector<int>& widths, const std::string& index, const std::string& extra) {
        PdfBuilder b("%PDF-1.5\n");
        b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
        std::vector<XrefRow> rows = {{0, 0, 255}, {1, static_cast<std::uint32_t>(b.offsetOf(1)), 0},
                                     {1, static_cast<std::uint32_t>(b.offsetOf(2)), 0}};
        b.startxref(b.xrefStream(3, rows, widths, index, "/Size 3 /Root 1 0 R " + extra));
        return b.text();
    };
    // Nine bytes do not fit a 64-bit field; the builder writes the surplus byte as zero.
    cases.push_back({"W too wide", xrefFile({1, 9, 1}, "", "")});
    cases.push_back({"W all zero", xrefFile({0, 0, 0}, "", "")});
    // Three rows of 1 + 4 + 1 bytes give 18 bytes of data, far less than a million entries need.
    cases.push_back({"Index beyond the data", xrefFile({1, 4, 1}, "0 1000000", "")});
    cases.push_back({"Index negative count", xrefFile({1, 4, 1}, "0 -3", "")});
    cases.push_back({"Index odd", xrefFile({1, 4, 1}, "0 3 7", "")});
    // The first number is the largest signed 32-bit value, so the second entry would already go
    // past it.
    cases.push_back({"Index overflows", xrefFile({1, 4, 1}, "2147483647 3", "")});
    cases.push_back({"predictor columns 0", xrefFile({1, 4, 1}, "", "/DecodeParms << /Predictor 12 /Columns 0 >>")});
    cases.push_back({"predictor unknown", xrefFile({1, 4, 1}, "", "/DecodeParms << /Predictor 7 >>")});
    // The rows are written without a predictor. Read with 5 columns plus a filter byte, the 18
    // bytes make three rows of 5, and the remaining 15 bytes are no whole number of 6-byte
    // entries.
    cases.push_back({"predictor row width wrong", xrefFile({1, 4, 1}, "", "/DecodeParms << /Predictor 12 /Columns 5 >>")});

    auto objStmFile = [](const std::string& entries, const std::string& data) {
        PdfBuilder b("%PDF-1.5\n");
        b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.object(2, "<< /Type /Pages /Kids [5 0 R] /Count 1 >>");
        b.stream(7, entries + " /Filter /FlateDecode", fixture::deflate(data));
        const auto off = [&](int n) { return static_cast<std::uint32_t>(b.offsetOf(n)); };
        // The index pairs give the five rows to objects 0 to 2, 5 and 7, so the unused numbers
        // need no rows.
        b.startxref(b.xrefStream(9, {{0, 0, 255}, {1, off(1), 0}, {1, off(2), 0}, {2, 7, 0}, {1, off(7), 0}}, {1, 4, 2},
                                 "0 3 5 1 7 1", "/Size 9 /Root 1 0 R"));
        return b.text();
    };
    const std::string page = "<< /Type /Page /Parent 2 0 R >>";
    // The index "5 900 " is exactly six bytes, in line with /First; only the offset 900 lies
    // outside the data.
    cases.push_back({"member offset beyond data", objStmFile("/Type /ObjStm /N 1 /First 6", "5 900 " + page)});
    cases.push_back({"member count too large", objStmFile("/Type /ObjStm /N 1000000 /First 6", "5 0 " + page)});
    cases.push_back({"First beyond data", objStmFile("/Type /ObjStm /N 1 /First 5000", "5 0 " + page)});
    cases.push_back({"member number differs", objStmFile("/Type /ObjStm /N 1 /First 6", "6 0 " + page)});
    cases.push_back({"not an object stream", objStmFile("/Type /XObject /N 1 /First 6", "5 0 " + page)});
    std::string damaged = objStmFile("/Type /ObjStm /N 1 /First 6", "5 0 " + page);
    // The search starts at object 7 to hit its stream. The 9 is the seven bytes of the keyword
    // line plus the two-byte zlib header, and four bytes replace four, so no offset moves.
    damaged.replace(damaged.find("stream\n", damaged.find("7 0 obj")) + 9, 4, "????");  // after the zlib header
    cases.push_back({"damaged flate data", damaged});
    return cases;
}

TEST(Reader, DamagedFilesFailCleanly) {
    for (const BadCase& c : badFiles()) {
        PdfReader r;
        bool ok = openText(r, c.text);
        std::vector<PageRef> pages;
        // Any of the three stages may detect the damage. The short-circuit stops further reader
        // calls after the first failure, so error() is still the message of the step that failed.
        ok = ok && r.pages(pages) && !pages.empty();
        std::vector<std::int32_t> order;
        std::unordered_set<std::int32_t> known;
        for (const PageRef& p : pages) ok = ok && r.collectClosure(p, order, known);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_FALSE(r.error().empty()) << c.name;
    }
}

}  // namespace
