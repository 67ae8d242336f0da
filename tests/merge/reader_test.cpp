/*
 * Builds small PDF files as text and checks what the reader makes of them: the cross-reference
 * table, read or rebuilt by scanning, the objects, the page tree, and the closure of objects that
 * a page needs. A test usually puts the objects into a PdfBuilder first, because the table needs
 * their offsets, then adds the table, and last startxref with the table's offset. The text goes
 * through openText into a PdfReader, and readPageTree and collectClosure then work on that open
 * reader. Damaged files come from editing a good text, and a refusal is a false result with its
 * reason in error().
 */
#include "merge/page_tree.h"
#include "merge/pdf_reader.h"
#include "tests/merge/pdf_fixture.h"
#include "tests/merge/text_edit.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvipdc;
using fixture::PdfBuilder;
using fixture::XrefRow;

namespace {

using mergetest::replacedIn;

// False means that the text could not be opened; r.error() then holds the reason, which is why the
// assertions stream it.
bool openText(PdfReader& r, const std::string& text) { return r.open(fixture::bytesOf(text)); }

// Uses EXPECT because ASSERT returns without a value and so does not compile in a function
// returning a vector. After a failed read it still returns whatever pages the tree holds. A page
// written directly into its parent's /Kids has no object number and shows up as 0.
std::vector<std::int32_t> pageNumbers(PdfReader& r) {
    PageTree tree;
    EXPECT_TRUE(readPageTree(r, tree)) << r.error();
    std::vector<std::int32_t> out;
    for (const PageRef& p : tree.pages) out.push_back(p.number);
    return out;
}

// lookup gives null for a number the table does not list, and the result is dereferenced
// unchecked, so n must be listed. Free entries count as listed.
EntryType typeOf(const PdfReader& r, int n) { return r.xref().lookup(n)->type; }

TEST(Xref, ClassicTableGivesOffsetsAndTrailer) {
    PdfReader r;
    const std::string doc = fixture::simpleDocument(2);
    ASSERT_TRUE(openText(r, doc)) << r.error();
    EXPECT_EQ(r.version(), 4);
    EXPECT_EQ(r.xref().root(), 1);
    EXPECT_FALSE(r.xref().usesXrefStreams());
    EXPECT_FALSE(r.xref().rebuilt());
    // The highest object number, not the count: the trailer says /Size 7, which covers objects 0
    // to 6.
    EXPECT_EQ(r.xref().maxNumber(), 6);
    EXPECT_EQ(typeOf(r, 0), EntryType::Free);
    // The offset has to point at the first digit of the object's number, so the seven characters
    // from there are the whole object header.
    EXPECT_EQ(doc.substr(static_cast<std::size_t>(r.xref().lookup(5)->offset), 7), "5 0 obj");
    EXPECT_EQ(pageNumbers(r), (std::vector<std::int32_t>{3, 5}));
}

TEST(Xref, EntryInUseAtOffsetZeroIsFree) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // The table's own offset, taken before the text is edited. The extra subsection goes in ahead
    // of "trailer", behind the start of the table, so x still holds afterwards.
    const std::size_t x = b.classicXref("/Size 4 /Root 1 0 R");
    std::string text = b.text();
    // Object 3 is listed in use at offset 0.
    text.insert(text.find("trailer"), "3 1\n0000000000 00000 n \n");
    // A second builder takes the edited text as it is, so that startxref can be put behind the
    // inserted lines.
    PdfBuilder whole("");
    whole.raw(text).startxref(x);
    PdfReader r;
    ASSERT_TRUE(openText(r, whole.text())) << r.error();
    // Offset 0 is where the file's header lies, so no object can start there. The entry counts as
    // free although it is marked n, and reading the object fails instead of parsing the header.
    EXPECT_EQ(typeOf(r, 3), EntryType::Free);
    Value v;
    EXPECT_FALSE(r.readObject(3, v));
}

TEST(Xref, ReconstructsWhenStartxrefIsMissingOrUnusable) {
    const std::string doc = fixture::simpleDocument(2);
    // Cutting here keeps the objects, the table and the trailer dictionary. What the cases vary is
    // just the pointer to the table.
    const std::size_t sx = doc.find("startxref");
    const std::string cases[] = {
        doc.substr(0, sx),                                  // no startxref at all
        doc.substr(0, sx) + "startxref\n0\n%%EOF\n",        // points at the header
        doc.substr(0, sx) + "startxref\n999999\n%%EOF\n",   // beyond the file
        doc.substr(0, sx) + "startxref\n12\n%%EOF\n",       // into the middle of nothing useful
    };
    for (const std::string& text : cases) {
        PdfReader r;
        ASSERT_TRUE(openText(r, text)) << r.error();
        EXPECT_TRUE(r.xref().rebuilt());
        EXPECT_EQ(r.xref().root(), 1);
        EXPECT_EQ(pageNumbers(r), (std::vector<std::int32_t>{3, 5}));
        // Entry 0 has no object in the file for a scan to find. The rebuilt table still has it,
        // with generation 65535 as the head of the free list carries by convention.
        EXPECT_EQ(r.xref().lookup(0)->generation, 65535);
    }
}

// The text has neither a table nor startxref, so opening it depends on the scan. Object 3 is
// defined twice, as an incremental update would do, and the later body is the valid one.
TEST(Xref, ReconstructionSkipsStreamDataAndKeepsTheLastDefinition) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
    b.stream(4, "", "9 0 obj << /Fake true >> endobj");  // looks like an object, but is data
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 20 20] >>");
    b.raw("trailer\n<< /Root 1 0 R >>\n");
    PdfReader r;
    ASSERT_TRUE(openText(r, b.text())) << r.error();
    // Null rather than a free entry: "9 0 obj" stands inside the data of stream 4, so the scan
    // must step over stream data instead of matching headers in it.
    EXPECT_EQ(r.xref().lookup(9), nullptr);
    EXPECT_EQ(static_cast<std::size_t>(r.xref().lookup(3)->offset), b.offsetOf(3));
}

// Runs once with plain rows and once with the rows passed through a PNG predictor. Both must give
// the same table.
TEST(Xref, StreamWithIndexRunsAndPredictor) {
    for (bool png : {false, true}) {
        PdfBuilder b("%PDF-1.5\n");
        b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
        // /W [1 2 1] /Index [0 5 10 3]: objects 0 to 4 and 10 to 12.
        const std::vector<XrefRow> rows = {
            {0, 0, 255}, {1, static_cast<std::uint32_t>(b.offsetOf(1)), 0}, {1, static_cast<std::uint32_t>(b.offsetOf(2)), 0},
            {0, 0, 1},   {2, 11, 0},                                        {2, 11, 1},
            {1, 300, 0}, {0, 0, 7}};
        // The rows are dealt out along /Index: the first five are objects 0 to 4, the sixth is
        // object 10, the seventh 11 and the eighth 12. So {2, 11, 1} makes object 10 member 1 of
        // object stream 11, and {0, 0, 7} makes object 12 free with generation 7. Offset 300 is
        // 0x012C and needs both bytes of the second field.
        const std::size_t x = b.xrefStream(13, rows, {1, 2, 1}, "0 5 10 3", "/Size 14 /Root 1 0 R", png);
        b.startxref(x);
        // The table as it reads (object 11's offset leads nowhere, which the
        // reader would repair).
        XrefTable t;
        std::string error;
        // The table is handed a pointer and a length, so the bytes are held in a variable that
        // outlives the read.
        const std::vector<std::uint8_t> bytes = b.bytes();
        ASSERT_TRUE(t.read(Bytes(bytes.data(), bytes.size()), error)) << error;
        EXPECT_FALSE(t.rebuilt());
        EXPECT_TRUE(t.usesXrefStreams());
        std::vector<std::int32_t> listed;
        for (const XrefEntry& e : t.entries()) listed.push_back(e.number);
        // The gap from 5 to 9 stays a gap: numbers outside the /Index runs get no entry, not even
        // a free one.
        EXPECT_EQ(listed, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 10, 11, 12}));
        EXPECT_EQ(t.lookup(3)->type, EntryType::Free);
        EXPECT_EQ(t.lookup(3)->generation, 1);
        EXPECT_EQ(t.lookup(4)->type, EntryType::Compressed);
        EXPECT_EQ(t.lookup(4)->streamNumber, 11);
        EXPECT_EQ(t.lookup(10)->index, 1);
        EXPECT_EQ(t.lookup(11)->offset, 300);
        EXPECT_EQ(t.lookup(12)->generation, 7);
        // The highest listed number, although /Size 14 would allow 13. Object 13 is the
        // cross-reference stream, which has no row of its own.
        EXPECT_EQ(t.maxNumber(), 12);
    }
}

TEST(Xref, StreamWithoutTypeFieldHasEntriesInUse) {
    PdfBuilder b("%PDF-1.5\n");
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    // The type field has width 0, so the leading 0 of each row never reaches the file. A missing
    // type means 1, in use; read as a plain 0 it would make both objects free. The run "1 2" gives
    // the rows to objects 1 and 2.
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
    // /New is the mark of the updated body, so finding it shows that number 3 leads to the newer
    // definition and not to the first one.
    EXPECT_TRUE(page.find("New"));
    EXPECT_EQ(typeOf(r, 4), EntryType::Free);  // the newer free entry hides the older one
    Value v;
    EXPECT_FALSE(r.readObject(4, v));
    EXPECT_TRUE(r.readObject(7, v));
    EXPECT_EQ(r.xref().maxNumber(), 7);
    // Object 4 is free by now, yet info() still gives its number. A caller has to check that the
    // object exists before using it.
    EXPECT_EQ(r.xref().info(), 4);  // named by the older trailer only
}

// Objects 5 and 6 in object stream 7, whose /Length is object 8.
std::string objectStreamDocument(const std::string& lengthEntry, bool lengthIndirect) {
    PdfBuilder b("%PDF-1.5\n");
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [5 0 R] /Count 1 >>");
    const fixture::ObjStm os =
        fixture::objectStream({{5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>"}, {6, "[ 1 0 R ]"}});
    // With lengthIndirect the size is in object 8, which must be looked up before the stream can
    // be cut out. Object 8 lies outside the stream, so this lookup does not need the stream
    // itself. Otherwise lengthEntry is written as given, right or wrong, and nothing refers to
    // object 8.
    b.object(7, "<< " + os.entries + " /Length " + (lengthIndirect ? "8 0 R" : lengthEntry) + " >>\nstream\n" +
                    os.data + "\nendstream");
    b.object(8, lengthIndirect ? std::to_string(os.data.size()) : "0");
    const auto off = [&](int n) { return static_cast<std::uint32_t>(b.offsetOf(n)); };
    // Nine rows for objects 0 to 8, matching /Size 9: 3 and 4 are free, 5 and 6 are members 0 and
    // 1 of object stream 7. The offsets are known only once the objects are written, so the rows
    // come last.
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
    ASSERT_TRUE(r.readObject(6, v, &extent)) << r.error();
    EXPECT_TRUE(extent.compressed);
    ASSERT_EQ(v.kind, Value::Kind::Array);
    // "1 0 R" is one item, a reference to object 1, and not the three separate tokens it is
    // written with.
    EXPECT_EQ(v.items[0].number, 1);
    EXPECT_EQ(pageNumbers(r), (std::vector<std::int32_t>{5}));
}

TEST(ObjectStreams, WrongLengthIsRecoveredFromEndstream) {
    PdfReader r;
    // Five bytes end inside the compressed data, so a reader that kept to /Length could not decode
    // the stream. The table itself is sound.
    ASSERT_TRUE(openText(r, objectStreamDocument("5", false)));
    Value v;
    ASSERT_TRUE(r.readObject(5, v)) << r.error();
    EXPECT_TRUE(v.find("Contents"));
    EXPECT_TRUE(r.repaired());
}

TEST(Reader, LinearizationDictionaryAndHintStreamAreDropped) {
    const std::string text = fixture::linearizedDocument();
    PdfReader r;
    ASSERT_TRUE(openText(r, text)) << r.error();
    // The dictionary and the hint stream describe the byte layout of their own file and would be
    // false in any other. Dropping them frees their table entries, while the objects around them,
    // here 12, stay in use.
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
    // Written before the classic table, because the trailer names this stream's offset in
    // /XRefStm. It has one row, for object 5.
    const std::size_t stm = b.xrefStream(8, {{2, 7, 0}}, {1, 4, 1}, "5 1", "/Size 9");
    // The table lists objects 1, 2 and 7. Object 5 is left to the stream, so the page can be found
    // only if /XRefStm is followed.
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
    PageTree tree;
    ASSERT_TRUE(readPageTree(r, tree)) << r.error();
    const std::vector<PageRef>& pages = tree.pages;
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].number, 4);
    // One slot per inheritable key, holding the number of the node that supplies it, or 0 where no
    // ancestor does. Page 4 takes /MediaBox from node 2, and /Resources and /Rotate from node 3,
    // which is nearer.
    EXPECT_EQ(pages[0].inheritedFrom, (std::array<std::int32_t, kInheritedKeyCount>{3, 2, 0, 3}));
    EXPECT_EQ(pages[1].number, 5);
    EXPECT_EQ(pages[2].number, 6);
    // Page 6 hangs directly under node 2, so what node 3 sets for its own kids must not reach it.
    EXPECT_EQ(pages[2].inheritedFrom, (std::array<std::int32_t, kInheritedKeyCount>{0, 2, 0, 0}));

    // The closure of page 4 takes the inherited resources along.
    std::vector<std::int32_t> order;
    std::unordered_set<std::int32_t> known;
    ASSERT_TRUE(r.collectClosure(pages[0], order, known)) << r.error();
    // Page 4 itself refers to nothing but its parent. Object 9 comes from node 3, 10 is the font
    // that 9 names, and the page follows last. Nodes 2 and 3 are absent although attributes came
    // from them.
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
    PageTree tree;
    ASSERT_TRUE(readPageTree(r, tree));
    const std::vector<PageRef>& pages = tree.pages;
    std::vector<std::int32_t> order;
    // order and known are carried from one call to the next, so an object shared by several pages
    // is listed once.
    std::unordered_set<std::int32_t> known;
    ASSERT_TRUE(r.collectClosure(pages[0], order, known)) << r.error();
    // Discovery order; 8 only through /Parent, so not reached; page 4 by its destination.
    EXPECT_EQ(order, (std::vector<std::int32_t>{5, 6, 7, 3, 4, 9}));
    ASSERT_TRUE(r.collectClosure(pages[1], order, known));
    EXPECT_EQ(order.size(), 6u);  // everything page 4 reaches is already listed
}

// Reads the whole structure as a merge does: the page tree and every page's closure.
bool readsWhole(PdfReader& r, const std::string& text, std::vector<std::int32_t>* pages = nullptr) {
    // Stops at the first failure and leaves the reason in r.error(). Page numbers are stored one
    // by one as their closures succeed, so after a failure the caller's list may hold the pages
    // that came before it.
    PageTree tree;
    if (!openText(r, text) || !readPageTree(r, tree)) return false;
    std::vector<std::int32_t> order;
    std::unordered_set<std::int32_t> known;
    for (const PageRef& p : tree.pages) {
        if (!r.collectClosure(p, order, known)) return false;
        if (pages) pages->push_back(p.number);
    }
    // A merge has to copy these objects, so being listed is not enough: each one must also be
    // readable by its number.
    for (std::int32_t n : order) {
        Value v;
        if (!r.readObject(n, v)) return false;
    }
    return true;
}

// Damage that other readers get past: the file reads with all its pages, as
// the cross-reference table rebuilt by scanning or the stream's data found
// by its "endstream".
TEST(Reader, RepairsWhatOtherReadersRepair) {
    const std::string doc = fixture::simpleDocument(2);  // pages 3 and 5
    auto damaged = [&](const std::string& what, const std::string& with) { return replacedIn(doc, what, with); };
    // The first "xref" in the text is the table; the one within "startxref" comes later.
    const std::size_t xref = doc.find("xref");
    struct Case {
        const char* name;
        std::string text;
        bool rebuilt;  // else only a stream was recovered, or nothing needed repair (damage that
                       // moves later objects also needs the table rebuilt)
    };
    // Some edits keep the length of the text, such as /Length 18 for /Length 15, and the offsets
    // behind them stay right. Others move the later objects: /Length 999999 is four bytes longer,
    // so their offsets miss and the table is rebuilt too. One extra byte, as in /Length -15, makes
    // an offset fall on the byte just before the object, and that does not cause a rebuild.
    const Case cases[] = {
        {"an offset one byte off", damaged("0000000009 00000 n", "0000000010 00000 n"), true},
        {"an offset beyond the file", damaged("0000000009 00000 n", "0999999999 00000 n"), true},
        {"an entry neither n nor f", damaged("0000000009 00000 n", "0000000009 00000 x"), true},
        {"a /Prev that loops", damaged("/Size 7", "/Size 7 /Prev " + std::to_string(xref)), true},
        {"a /Prev beyond the file", damaged("/Size 7", "/Size 7 /Prev 99999999"), true},
        {"a trailer without /Root", damaged("/Root 1 0 R", ""), true},
        {"no trailer and no startxref", doc.substr(0, xref), true},
        {"a stream length too long", damaged("/Length 15", "/Length 18"), false},
        {"a stream length too short", damaged("/Length 15", "/Length 14"), false},
        {"a stream length beyond the file", damaged("/Length 15", "/Length 999999"), true},
        {"a negative stream length", damaged("/Length 15", "/Length -15"), false},
        {"a stream length that is no number", damaged("/Length 15", "/Length /Fifteen"), true},
        {"a misspelt endstream", damaged("\nendstream", "\nendstraem"), false},
        {"spaces after the stream keyword", damaged(">>\nstream\n", ">>\nstream  \r\n"), true},
        {"bytes before the header", "garbage\r\n" + doc, false},
        {"a misspelt catalog /Type", damaged("/Type /Catalog", "/Type /Catalgg"), false},
        {"an empty object", damaged("/Resources << >>", "/Resources 9 0 R") + "9 0 obj\nendobj\n", false},
        {"a stray value in a dictionary", damaged("/MediaBox", "1 0 R 0 R /MediaBox"), true},
        {"a page that names itself a font", damaged("/Type /Page /Parent", "/Type /Font /Parent"), false},
        {"a reference to a deleted object", damaged("/Contents 4 0 R", "/Contents 40 0 R"), false},
    };
    for (const Case& c : cases) {
        PdfReader r;
        std::vector<std::int32_t> pages;
        EXPECT_TRUE(readsWhole(r, c.text, &pages)) << c.name << ": " << r.error();
        EXPECT_EQ(pages, (std::vector<std::int32_t>{3, 5})) << c.name;
        EXPECT_EQ(r.xref().rebuilt(), c.rebuilt) << c.name;
        // Each stream keeps its own data: a damaged one does not reach into the next object.
        Value v;
        ObjectExtent extent;
        // Read by its number, because with /Contents 40 0 R the page no longer leads to object 4.
        ASSERT_TRUE(r.readObject(4, v, &extent)) << c.name;
        // 15 is the true size, whatever the case wrote in /Length. Taking 18 would add bytes that
        // follow the data, and 14 would lose the last one.
        EXPECT_EQ(extent.stream.length, 15u) << c.name;
    }
}

// The table of a file whose objects all lie in object streams is rebuilt
// from the streams it finds, and its /Filter slips are forgiven.
TEST(Reader, RebuildsObjectsOfObjectStreams) {
    for (const char* filter : {"/FlateDecode", "/Fl"}) {
        PdfBuilder b("%PDF-1.5\n");
        // The catalog lies in the object stream as well, so a scan for object headers alone would
        // find neither it nor the pages.
        const fixture::ObjStm os = fixture::objectStream(
            {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [5 0 R] /Count 1 >>"},
             {5, "<< /Type /Page /Parent 2 0 R >>"}});
        std::string entries = os.entries;
        // 12 is the length of "/FlateDecode" with its slash. The second round puts the short name
        // /Fl in its place.
        entries.replace(entries.find("/FlateDecode"), 12, filter);
        // The stream no longer calls itself an object stream, so the rebuild has to recognise it
        // by something other than /Type.
        b.stream(7, replacedIn(entries, "/ObjStm", "/Potato"), os.data);
        const auto off = [&](int n) { return static_cast<std::uint32_t>(b.offsetOf(n)); };
        // The cross-reference stream's field widths are damaged, so the table is rebuilt.
        b.xrefStream(9, {{0, 0, 255}, {2, 7, 0}, {2, 7, 1}, {2, 7, 2}, {1, off(7), 0}}, {1, 4, 1}, "0 3 5 1 7 1",
                     "/Size 9 /Root 1 0 R");
        PdfBuilder whole("");
        // The replacement is as long as the original, so the offset of object 9 holds. A row now
        // claims 11 bytes instead of 6, and five rows would need 55 bytes where the stream has 30.
        whole.raw(replacedIn(b.text(), "/W [1 4 1]", "/W [1 9 1]")).startxref(b.offsetOf(9));
        PdfReader r;
        std::vector<std::int32_t> pages;
        ASSERT_TRUE(readsWhole(r, whole.text(), &pages)) << filter << ": " << r.error();
        EXPECT_TRUE(r.xref().rebuilt());
        EXPECT_EQ(typeOf(r, 5), EntryType::Compressed);
        EXPECT_EQ(pages, (std::vector<std::int32_t>{5}));
    }
}

// What no repair can give back: the refusal says what is wrong and where.
TEST(Reader, RefusesWhatItCannotReadSayingWhatAndWhere) {
    const std::string doc = fixture::simpleDocument(2);
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    // Builds a file whose page 5 is in object stream 7, with the stream's dictionary entries and
    // decoded data given by the case. The outer structure is the same for each, so the refusal has
    // to come from the object stream.
    auto objStmFile = [](const std::string& entries, const std::string& data) {
        PdfBuilder b("%PDF-1.5\n");
        b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.object(2, "<< /Type /Pages /Kids [5 0 R] /Count 1 >>");
        b.stream(7, entries + " /Filter /FlateDecode", fixture::deflate(data));
        const auto off = [&](int n) { return static_cast<std::uint32_t>(b.offsetOf(n)); };
        b.startxref(b.xrefStream(9, {{0, 0, 255}, {1, off(1), 0}, {1, off(2), 0}, {2, 7, 0}, {1, off(7), 0}}, {1, 4, 2},
                                 "0 3 5 1 7 1", "/Size 9 /Root 1 0 R"));
        return b.text();
    };
    const std::string page = "<< /Type /Page /Parent 2 0 R >>";
    std::string badFlate = objStmFile("/Type /ObjStm /N 1 /First 6", "5 0 " + page);
    // The 9 skips the seven characters of "stream" with its line break and the two bytes of the
    // zlib header. Four bytes replace four, so the offsets in the table stay right.
    badFlate.replace(badFlate.find("stream\n", badFlate.find("7 0 obj")) + 9, 4, "????");  // after the zlib header
    // Cut before "5 0 obj", the page tree still lists object 5, and the refusal names it, since
    // dropping it would lose a page unnoticed. An intact file whose /Kids name a missing object is
    // read without that kid, as WalkedByKidsNotCounted shows.
    const Case cases[] = {
        {"not a pdf", "hello world", "not a PDF file"},
        {"empty", "", "not a PDF file"},
        {"header only", "%PDF-1.4\n", "the file has no startxref, and scanning the file finds no object"},
        {"a header cut short", "%PDF-1", "the file has no startxref, and scanning the file finds no object"},
        {"truncated in its pages", doc.substr(0, doc.find("5 0 obj")), "lists object 5 as a kid, which the damaged file no longer has"},
        {"a page tree that loops", replacedIn(doc, "/Kids [3 0 R 5 0 R ]", "/Kids [3 0 R 2 0 R ]"),
         "the page tree loops: page tree node 2 is among its own kids"},
        {"an unreadable object", replacedIn(doc, "/Resources << >>", "/Resources << /A (open >>"),
         "object 3 cannot be read: its value breaks off at offset"},
        {"a member offset beyond the data", objStmFile("/Type /ObjStm /N 1 /First 6", "5 900 " + page),
         "object stream 7 does not list its 1 members before /First"},
        {"a member count too large", objStmFile("/Type /ObjStm /N 1000000 /First 6", "5 0 " + page),
         "object stream 7 does not list its 1000000 members"},
        {"another number in the object stream", objStmFile("/Type /ObjStm /N 1 /First 6", "6 0 " + page),
         "object 5 is not in object stream 7"},
        {"damaged Flate data", badFlate, "the data of object stream 7 cannot be decoded"},
        {"an encryption dictionary that is missing", replacedIn(doc, "/Root 1 0 R", "/Root 1 0 R /Encrypt 9 0 R"),
         "object 9 is missing"},
        {"another security handler", replacedIn(doc, "/Root 1 0 R", "/Root 1 0 R /Encrypt << /Filter /Adobe.PubSec >>"),
         "it is protected by a security handler other than the standard one (/Adobe.PubSec)"},
    };
    for (const Case& c : cases) {
        PdfReader r;
        EXPECT_FALSE(readsWhole(r, c.text)) << c.name;
        // The expected text is a part of the message, so wording around it, such as the offset,
        // may differ.
        EXPECT_NE(r.error().find(c.says), std::string::npos) << c.name << ": " << r.error();
    }
}

// Page trees are walked by their /Kids: /Count and /Type are what the walk
// finds wrong, not what decides it.
TEST(PageTree, WalkedByKidsNotCounted) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R 6 0 R 3 0 R] /Count 0 >>");
    b.object(3, "<< /Type /Pagez /Parent 2 0 R /Kids [4 0 R << /Type /Page /Parent 3 0 R >> 9 0 R 8 0 R] /Count 2 >>");
    b.object(4, "<< /Parent 3 0 R >>");
    b.object(6, "<< /Type /Page /Parent 2 0 R >>");
    b.object(8, "42");
    b.startxref(b.classicXref("/Size 10 /Root 1 0 R"));
    PdfReader r;
    ASSERT_TRUE(openText(r, b.text()));
    PageTree tree;
    // Node 3 is listed twice: refused, as its pages would be twice.
    EXPECT_FALSE(readPageTree(r, tree));
    EXPECT_NE(r.error().find("reaches page tree node 3 twice"), std::string::npos) << r.error();

    // The text keeps its length, so the table still fits. A page may be listed twice and then
    // counts as two pages, whereas a node listed twice is refused.
    const std::string once = replacedIn(b.text(), "6 0 R 3 0 R]", "6 0 R 6 0 R]");
    PdfReader r2;
    ASSERT_TRUE(openText(r2, once));
    ASSERT_TRUE(readPageTree(r2, tree)) << r2.error();
    // 4, the direct page, 6 twice; 9 names nothing and 8 is no dictionary.
    ASSERT_EQ(tree.pages.size(), 4u);
    EXPECT_EQ(tree.pages[0].number, 4);
    // A page written straight into /Kids has no number. It is found by its parent and its position
    // there, counted from 0: entry 1 of node 3.
    EXPECT_EQ(tree.pages[1].number, 0);
    EXPECT_EQ(tree.pages[1].parent, 3);
    EXPECT_EQ(tree.pages[1].kid, 1);
    EXPECT_EQ(tree.pages[2].number, 6);
    EXPECT_EQ(tree.pages[3].number, 6);
    ASSERT_EQ(tree.nodes.size(), 2u);
    EXPECT_EQ(tree.nodes[0].number, 2);
    // Two pages under node 3 and page 6 twice make 4, against a /Count of 0. Node 3 has two pages
    // and says so, and its fault is the misspelt /Type.
    EXPECT_EQ(tree.nodes[0].pages, 4);
    EXPECT_FALSE(tree.nodes[0].countRight);
    EXPECT_TRUE(tree.nodes[0].typeRight);
    EXPECT_EQ(tree.nodes[1].number, 3);
    EXPECT_TRUE(tree.nodes[1].countRight);
    EXPECT_FALSE(tree.nodes[1].typeRight);
    // Object 4 has no /Type at all. It still counts as a page, since it has no /Kids, and is noted
    // here.
    EXPECT_EQ(tree.mistypedPages, (std::vector<std::int32_t>{4}));
    Value direct;
    // Without an object number the page has to be fetched through its parent's /Kids, which
    // readPage does from the PageRef.
    ASSERT_TRUE(r2.readPage(tree.pages[1], direct));
    EXPECT_TRUE(direct.find("Type")->isName("Page"));

    // A catalog that names a page of the tree: the root is the tree's.
    PdfReader r3;
    ASSERT_TRUE(openText(r3, replacedIn(once, "/Pages 2 0 R", "/Pages 6 0 R")));
    // tree still holds the previous result. Four pages rather than eight show that a read replaces
    // it and does not add to it.
    ASSERT_TRUE(readPageTree(r3, tree)) << r3.error();
    EXPECT_FALSE(tree.rootIsPage);
    EXPECT_EQ(tree.catalogPages, 6);
    // From page 6 the reader goes up by /Parent to node 2 and walks from there. catalogPages keeps
    // what the catalog really names.
    EXPECT_EQ(tree.root, 2);
    EXPECT_EQ(tree.pages.size(), 4u);
    // ...and one that names a page of no tree.
    PdfReader r4;
    ASSERT_TRUE(openText(r4, replacedIn(replacedIn(once, "/Pages 2 0 R", "/Pages 6 0 R"),
                                        "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 99 0 R >>")));
    ASSERT_TRUE(readPageTree(r4, tree)) << r4.error();
    // /Parent 99 leads to no object, so there is no tree to climb to, and page 6 stands alone as
    // the whole document.
    EXPECT_TRUE(tree.rootIsPage);
    ASSERT_EQ(tree.pages.size(), 1u);
    EXPECT_EQ(tree.pages[0].number, 6);
}

TEST(PageTree, DepthIsBounded) {
    // Tests both sides of the limit: a chain of exactly kMaxPageTreeDepth nodes is read, one node
    // more is refused.
    for (int depth : {kMaxPageTreeDepth, kMaxPageTreeDepth + 1}) {
        PdfBuilder b;
        b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        for (int level = 0; level < depth; ++level)
            b.object(2 + level, "<< /Type /Pages /Kids [" + std::to_string(3 + level) + " 0 R] /Count 1 >>");
        // The page ends the chain. With a depth of 3, the nodes are objects 2 to 4 and the page is
        // object 5, which makes /Size 6.
        b.object(2 + depth, "<< /Type /Page >>");
        b.startxref(b.classicXref("/Size " + std::to_string(3 + depth) + " /Root 1 0 R"));
        PdfReader r;
        ASSERT_TRUE(openText(r, b.text()));
        PageTree tree;
        EXPECT_EQ(readPageTree(r, tree), depth == kMaxPageTreeDepth) << depth;
        if (depth > kMaxPageTreeDepth) {
            EXPECT_NE(r.error().find("deeper than " + std::to_string(kMaxPageTreeDepth)), std::string::npos) << r.error();
        }
    }
}

}  // namespace
