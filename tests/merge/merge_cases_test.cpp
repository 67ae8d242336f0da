// MergePDF on files that other readers take although they are damaged or
// slightly wrong, and on files it must refuse. Each file is merged as the
// new and as the existing one, appended and inserted, and the result is
// held against qpdf's page merge of the same two files: page count and the
// text of each page, and qpdf --check of ours.
#include "engine/api/drawing_calls.h"
#include "tests/merge/merge_call.h"
#include "tests/merge/pdf_fixture.h"
#include "tests/merge/qpdf_trailer.h"
#include "tests/merge/text_edit.h"
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>

namespace {

using mergetest::replacedIn;

using mergetest::mergePdf;
using testsupport::quote;
using testsupport::readFile;
using testsupport::run;
using testsupport::writeFile;
namespace fs = std::filesystem;
namespace api = korvi::api;


// The text of every page, as poppler extracts it.
std::vector<std::string> pageTexts(const std::string& pdf) {
    const testsupport::ToolResult r = run("pdftotext -q -layout " + quote(pdf) + " -");
    std::vector<std::string> pages;
    std::string::size_type from = 0;
    for (std::string::size_type at; (at = r.output.find('\f', from)) != std::string::npos; from = at + 1)
        pages.push_back(r.output.substr(from, at - from));
    return pages;
}

// A page by this printer's engine, as a print job writes it; protected with
// an owner password alone when `method` is given (0 AES-256, 1 RC4 of 128
// bits, as the settings name them).
void printerDocument(const std::string& path, int method = -1) {
    DocInfoBlock info{};
    const testsupport::Utf16String wide = testsupport::utf16(path);
    std::copy(wide.begin(), wide.end(), info.writePath);
    SecurityRecord security{};
    security.useOwnerPassword = 1;
    std::snprintf(security.ownerPassword, sizeof security.ownerPassword, "owner");
    security.printPermission = 2;
    security.encryptionMethod = static_cast<std::uint8_t>(method < 0 ? 0 : method);
    KORVI_HANDLE h = api::openDocument(&info, 1, 4, 0, 0, 0, "", "", method < 0 ? nullptr : &security, 0);
    ASSERT_NE(h, nullptr);
    api::beginPage(h, 300, 200);
    api::setFillColour(h, 0x0000FF);
    api::rectangle(h, 30, 40, 200, 120);
    api::fillPath(h, 1);
    api::endPage(h);
    ASSERT_EQ(api::finishDocument(h), 1);
}

class MergeCases : public ::testing::Test {
protected:
    // The partners: a document made by hand, and the printer's test page
    // (where the velmopdf command is built; else a page of the engine's).
    static void SetUpTestSuite() {
        dir_ = new testsupport::ScratchDir();
        writeFile(path("hand.pdf"), fixture::textDocument({"Hand one", "Hand two"}));
        const std::string velmopdf = testsupport::buildDir() + "/cli/velmopdf";
        if (fs::exists(testsupport::utf8Path(velmopdf))) {
            const testsupport::ToolResult r = run(quote(velmopdf) + " testpage -o " + quote(path("printer.pdf")));
            ASSERT_EQ(r.exitCode, 0) << r.output;
        } else {
            printerDocument(path("printer.pdf"));
        }
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string path(const std::string& name) { return dir_->file(name); }

    // `bytes` merged as the new and as the existing file, appended and
    // inserted: the same pages as qpdf's merge, and a result qpdf checks.
    void expectMergedAsQpdfMerges(const std::string& name, const std::string& bytes) {
        const std::string file = path("case.pdf");
        writeFile(file, bytes);
        for (bool asNew : {false, true}) {
            for (bool insert : {false, true}) {
                SCOPED_TRACE(name + (asNew ? " as the new file" : " as the existing file") +
                             (insert ? ", inserted" : ", appended"));
                const std::string existing = asNew ? path("hand.pdf") : file;
                const std::string added = asNew ? file : path("printer.pdf");
                const std::string target = path("target.pdf"), reference = path("qpdf.pdf");
                fs::remove(target);
                fs::copy_file(existing, target);
                ASSERT_EQ(mergePdf(added, target, insert), 1);
                const testsupport::ToolResult check = run("qpdf --check " + quote(target));
                EXPECT_EQ(check.exitCode, 0) << check.output;
                const std::string first = insert ? added : existing, second = insert ? existing : added;
                const testsupport::ToolResult q =
                    run("qpdf --empty --pages " + quote(first) + " " + quote(second) + " -- " + quote(reference));
                ASSERT_TRUE(q.exitCode == 0 || q.exitCode == 3) << q.output;
                EXPECT_EQ(run("qpdf --show-npages " + quote(target)).output,
                          run("qpdf --show-npages " + quote(reference)).output);
                const std::vector<std::string> ours = pageTexts(target), theirs = pageTexts(reference);
                ASSERT_EQ(ours.size(), theirs.size());
                for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], theirs[i]) << "page " << i + 1;
            }
        }
    }

    static testsupport::ScratchDir* dir_;
};

testsupport::ScratchDir* MergeCases::dir_ = nullptr;

// Damage and slips other readers get past, in files made by hand, by qpdf
// and by this printer.
TEST_F(MergeCases, DamagedFilesAreRepairedAsQpdfRepairsThem) {
    const std::string hand = fixture::textDocument({"Case one", "Case two"});
    const std::string printer = readFile(path("printer.pdf"));
    const std::size_t xref = hand.rfind("xref");
    // The printer's file with an update whose /Prev leads into its middle.
    const std::size_t printerXref = printer.rfind("startxref");
    const std::string brokenPrev = printer + "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 /Root 1 0 R /Prev " +
                                   std::to_string(printer.size() / 2) + " >>\nstartxref\n" +
                                   std::to_string(printer.size()) + "\n%%EOF\n";
    // ...and with a stream's length (direct, or the object it names) 7 bytes long.
    std::smatch m;
    std::string printerLength = printer;
    if (std::regex_search(printer, m, std::regex(R"(/Length (\d+) 0 R)")) &&
        std::regex_search(printer, m, std::regex("\n" + m[1].str() + R"( 0 obj\r?\n(\d+))"))) {
        const auto at = static_cast<std::size_t>(m.position(1));
        printerLength.replace(at, m.length(1), std::to_string(std::stoi(m[1].str()) + 7));
    } else {
        ASSERT_TRUE(std::regex_search(printer, m, std::regex(R"(/Length (\d{2,}))")));
        printerLength = replacedIn(printer, m[0].str(), "/Length " + std::to_string(std::stoi(m[1].str()) + 7));
    }
    ASSERT_NE(printerXref, std::string::npos);

    // qpdf's cross-reference stream, its /Filter null (the data unfiltered).
    const std::string plain = path("plain.pdf");
    ASSERT_EQ(run("qpdf --object-streams=generate --compress-streams=n --decode-level=none " + quote(path("hand.pdf")) +
                  " " + quote(plain)).exitCode, 0);
    const std::string filterNull = replacedIn(readFile(plain), "/Type /XRef", "/Type /XRef /Filter null");

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"a /Prev that leads outside the file", replacedIn(hand, "/Size", "/Prev 999999 /Size")},
        {"offsets that point elsewhere", replacedIn(hand, "%PDF-1.4\n", "%PDF-1.4\n%a comment line\n")},
        {"a stream whose /Length lies", replacedIn(hand, "/Length 39", "/Length 93")},
        {"no trailer and no startxref", hand.substr(0, xref)},
        {"a page tree root whose /Count is 0", replacedIn(hand, "/Count 2", "/Count 0")},
        {"a catalog whose /Type is misspelt", replacedIn(hand, "/Type /Catalog", "/Type /Catalgg")},
        {"bytes before %PDF-", "Content-Type: application/pdf\r\n\r\n" + hand},
        {"a catalog that names a page", replacedIn(hand, "/Pages 2 0 R", "/Pages 4 0 R")},
        {"a cross-reference stream with /Filter null", filterNull},
        {"the printer's file with a /Prev into its middle", brokenPrev},
        {"the printer's file with a /Length that lies", printerLength},
    };
    for (const Case& c : cases) expectMergedAsQpdfMerges(c.name, c.bytes);
}

// A small file whose one page is object 8,000,000: the merged file's
// table lists the objects there are, not every number below the highest.
TEST_F(MergeCases, HighObjectNumbersKeepTheMergedFileSmall) {
    fixture::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [8000000 0 R] /Count 1 >>");
    b.object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.object(8000000, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
                      "/Resources << /Font << /F1 3 0 R >> >> >>");
    b.stream(4, "", "BT /F1 18 Tf 20 100 Td (Far away) Tj ET");
    b.startxref(b.classicXref("/Size 8000001 /Root 1 0 R"));
    expectMergedAsQpdfMerges("a page numbered 8000000", b.text());
    for (bool asNew : {false, true}) {
        const std::string file = path("case.pdf"), target = path("target.pdf");
        writeFile(target, asNew ? readFile(path("hand.pdf")) : b.text());
        ASSERT_EQ(mergePdf(asNew ? file : path("printer.pdf"), target, false), 1);
        EXPECT_LT(fs::file_size(target), fs::file_size(path("printer.pdf")) + 8192) << (asNew ? "as new" : "as existing");
    }
}

// What cannot be merged leaves the existing file as it was, byte for byte.
TEST_F(MergeCases, RefusedFilesLeaveTheExistingFileAsItWas) {
    const std::string hand = fixture::textDocument({"Case one", "Case two"});
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"not a PDF", "this is a letter, not a PDF\n"},
        {"empty", ""},
        {"a file cut off before its last page", hand.substr(0, hand.find("6 0 obj"))},
        {"a page tree that loops", replacedIn(hand, "/Kids [4 0 R 6 0 R ]", "/Kids [4 0 R 2 0 R ]")},
    };
    for (const Case& c : cases) {
        for (bool asNew : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (asNew ? " as the new file" : " as the existing file"));
            const std::string file = path("case.pdf"), target = path("target.pdf");
            writeFile(file, c.bytes);
            const std::string existingBytes = asNew ? readFile(path("hand.pdf")) : c.bytes;
            writeFile(target, existingBytes);
            EXPECT_EQ(mergePdf(asNew ? file : path("printer.pdf"), target, false), 0);
            EXPECT_TRUE(readFile(target) == existingBytes);
        }
    }
}

// The form fields qpdf lists, as "full name=value" (values as qpdf writes them: "u:" text).
std::vector<std::string> formFields(const std::string& pdf) {
    const std::string json = run("qpdf --json --json-key=acroform " + quote(pdf)).output;
    std::vector<std::string> out;
    const std::regex field(R"re("fullname": "([^"]*)"[\s\S]*?"value": "([^"]*)")re");
    for (std::sregex_iterator it(json.begin(), json.end(), field), end; it != end; ++it)
        out.push_back((*it)[1].str() + "=" + (*it)[2].str());
    return out;
}

std::string objectOf(const std::string& pdf, const std::string& number) {
    return run("qpdf --show-object=" + number + " " + quote(pdf)).output;
}

// The merged form's dictionary, as qpdf shows it.
std::string formOf(const std::string& pdf) {
    std::smatch m;
    const std::string catalog = objectOf(pdf, "trailer");
    if (!std::regex_search(catalog, m, std::regex(R"(/Root (\d+) 0 R)"))) return "";
    const std::string root = objectOf(pdf, m[1].str());
    if (!std::regex_search(root, m, std::regex(R"(/AcroForm (\d+) 0 R)"))) return "";
    return objectOf(pdf, m[1].str());
}

// A form merged into another, or into a file without one: its fields keep
// their values (renamed where the existing form has the name), its fonts
// and default appearances keep what they show.
TEST_F(MergeCases, FormsAreMergedWithTheirFields) {
    using fixture::formDocument;
    const std::string noForm = fixture::textDocument({"Plain page"});
    const std::string helvetica = formDocument("New form", {{"name", "Alice", ""}, {"city", "Paris", ""}});
    struct Case {
        const char* name;
        std::string existing, added;
        std::vector<std::string> fields;
        std::vector<std::string> formHas;   // texts the merged /AcroForm shows
    };
    const Case cases[] = {
        {"a form into a file without one", noForm,
         formDocument("New form", {{"name", "Alice", ""}, {"city", "Paris", ""}}, "/NeedAppearances true"),
         {"name=u:Alice", "city=u:Paris"},
         {"/NeedAppearances true", "/Helv "}},
        {"a form into one with the same field name", formDocument("Old form", {{"name", "Bob", ""}}), helvetica,
         {"name=u:Bob", "name_2=u:Alice", "city=u:Paris"},
         {"/DA (/Helv 0 Tf 0 g)"}},
        // /Helv names Times in the new form: that font is renamed, and the
        // new fields' default appearance names it so.
        {"fonts of one name that differ", formDocument("Old form", {{"name", "Bob", ""}}),
         formDocument("New form", {{"city", "Paris", ""}}, "", "/Helv 0 Tf 0 g", "Times-Roman"),
         {"name=u:Bob", "city=u:Paris"},
         {"/Helv 3 0 R", "/Helv_2 ", "/DA (/Helv 0 Tf 0 g)"}},
        {"appearances and quadding that differ", formDocument("Old form", {{"name", "Bob", ""}}),
         formDocument("New form", {{"city", "Paris", ""}, {"zip", "75001", "/Q 2"}}, "/Q 1", "/Helv 10 Tf 1 0 0 rg"),
         {"name=u:Bob", "city=u:Paris", "zip=u:75001"},
         {"/DA (/Helv 0 Tf 0 g)"}},
        {"need-appearances and signature flags, the stronger", formDocument("Old form", {{"name", "Bob", ""}}, "/SigFlags 1"),
         formDocument("New form", {{"city", "Paris", ""}}, "/NeedAppearances true /SigFlags 2"),
         {"name=u:Bob", "city=u:Paris"},
         {"/NeedAppearances true", "/SigFlags 3"}},
        {"a signed file", formDocument("Signed", {{"sig", "", "", "Sig"}}, "/SigFlags 3"), helvetica,
         {"sig=8 0 R", "name=u:Alice", "city=u:Paris"},
         {"/SigFlags 3"}},
        {"a file with a form, and new pages without one", formDocument("Old form", {{"name", "Bob", ""}}), noForm,
         {"name=u:Bob"},
         {}},
    };
    const std::string existing = path("existing.pdf"), added = path("added.pdf"), target = path("target.pdf");
    for (const Case& c : cases) {
        writeFile(existing, c.existing);
        writeFile(added, c.added);
        for (bool insert : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (insert ? ", inserted" : ", appended"));
            writeFile(target, c.existing);
            ASSERT_EQ(mergePdf(added, target, insert), 1);
            const testsupport::ToolResult check = run("qpdf --check " + quote(target));
            EXPECT_EQ(check.exitCode, 0) << check.output;
            std::vector<std::string> fields = formFields(target), expected = c.fields;
            std::sort(fields.begin(), fields.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(fields, expected);
            const std::string form = formOf(target);
            for (const std::string& has : c.formHas) EXPECT_NE(form.find(has), std::string::npos) << has << " in " << form;
            // The same pages as qpdf's merge shows, the fields' values among them.
            const std::string reference = path("qpdf.pdf");
            run("qpdf --empty --pages " + quote(insert ? added : existing) + " " + quote(insert ? existing : added) +
                " -- " + quote(reference));
            EXPECT_EQ(pageTexts(target), pageTexts(reference));
            const std::string text = run("pdftotext " + quote(target) + " -").output;
            for (const std::string value : {"Alice", "Paris", "Bob"})
                EXPECT_EQ(text.find(value) != std::string::npos,
                          (c.existing + c.added).find("(" + value + ")") != std::string::npos)
                    << value;
        }
    }
    // The new fields take the default appearance and quadding of their form,
    // where the merged form's differ, and a field's own stays.
    writeFile(target, cases[3].existing);
    writeFile(added, cases[3].added);
    ASSERT_EQ(mergePdf(added, target, false), 1);
    const std::string all = readFile(target);
    auto fieldObject = [&](const std::string& name) {
        const std::size_t at = all.find("/T (" + name + ")");
        return at == std::string::npos ? std::string() : all.substr(at, all.find("endobj", at) - at);
    };
    EXPECT_NE(fieldObject("city").find("/DA (/Helv 10 Tf 1 0 0 rg)"), std::string::npos) << fieldObject("city");
    EXPECT_NE(fieldObject("city").find("/Q 1"), std::string::npos) << fieldObject("city");
    EXPECT_NE(fieldObject("zip").find("/Q 2"), std::string::npos) << fieldObject("zip");
    EXPECT_EQ(fieldObject("zip").find("/Q 1"), std::string::npos) << fieldObject("zip");
    EXPECT_EQ(fieldObject("name").find("/DA"), std::string::npos) << fieldObject("name");
    // A renamed font is named by the new fields' appearance.
    writeFile(target, cases[2].existing);
    writeFile(added, cases[2].added);
    ASSERT_EQ(mergePdf(added, target, false), 1);
    EXPECT_NE(readFile(target).find("/DA (/Helv_2 0 Tf 0 g)"), std::string::npos);
    // A signed file is updated, not written anew: every byte it was signed
    // with stays where it was, appended to or inserted into.
    for (bool insert : {false, true}) {
        writeFile(target, cases[5].existing);
        writeFile(added, cases[5].added);
        ASSERT_EQ(mergePdf(added, target, insert), 1);
        const std::string before = cases[5].existing, after = readFile(target);
        EXPECT_TRUE(after.compare(0, before.size(), before) == 0) << (insert ? "inserted" : "appended");
        EXPECT_GT(after.size(), before.size());
    }
}

std::string encryptionOf(const std::string& pdf) {
    return run("qpdf --show-encryption " + quote(pdf)).output;
}

// Files that open without a password (an owner password only), of every
// revision, by qpdf and by this printer: merged as qpdf merges them (so the
// new pages in a protected result read with its key: the text of each page
// matches qpdf's unprotected merge); as the existing file, the result keeps
// its protection and identifier.
TEST_F(MergeCases, ProtectedFilesThatOpenWithoutAPassword) {
    const std::string form = path("form.pdf");
    writeFile(form, fixture::formDocument("Protected form", {{"name", "Alice", ""}}, "/NeedAppearances true"));
    ASSERT_EQ(run("qpdf --object-streams=generate " + quote(path("hand.pdf")) + " " + quote(path("hand-objstm.pdf"))).exitCode, 0);
    struct Case {
        const char* name;
        std::string encrypt;  // qpdf's options, or the printer's method ("0" or "1")
    };
    const Case cases[] = {
        {"RC4 of 40 bits (revision 2)", "--allow-weak-crypto --encrypt '' owner 40 --"},
        {"RC4 of 128 bits (revision 3)", "--allow-weak-crypto --encrypt '' owner 128 --use-aes=n --"},
        {"RC4 of 128 bits with crypt filters (revision 4)", "--allow-weak-crypto --encrypt '' owner 128 --use-aes=n --force-V4 --"},
        {"AES-128 (revision 4)", "--encrypt '' owner 128 --use-aes=y --"},
        {"AES-128 with object streams", "--encrypt '' owner 128 --use-aes=y -- --object-streams=generate"},
        {"AES-128, metadata unencrypted", "--encrypt '' owner 128 --use-aes=y --cleartext-metadata --"},
        {"AES-256 (revision 5)", "--allow-weak-crypto --encrypt '' owner 256 --force-R5 --"},
        {"AES-256 (revision 6)", "--encrypt '' owner 256 --"},
        {"AES-256 (revision 6) with object streams and metadata unencrypted",
         "--encrypt '' owner 256 --cleartext-metadata -- --object-streams=generate"},
        {"the printer's RC4 of 128 bits", "1"},
        {"the printer's AES-256", "0"},
    };
    for (const Case& c : cases) {
        const std::string file = path("protected.pdf");
        fs::remove(file);
        const bool printer = c.encrypt.size() == 1;
        if (printer) {
            printerDocument(file, c.encrypt[0] - '0');
        } else {
            const testsupport::ToolResult r = run("qpdf " + c.encrypt + " " + quote(form) + " " + quote(file));
            ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 3) << r.output;
        }
        const std::string bytes = readFile(file);
        expectMergedAsQpdfMerges(c.name, bytes);
        // As the existing file: the same protection and identifier, and the
        // fields readable with the empty password.
        SCOPED_TRACE(c.name);
        const std::string target = path("target.pdf");
        writeFile(target, bytes);
        ASSERT_EQ(mergePdf(path("printer.pdf"), target, false), 1);
        const std::string before = encryptionOf(file), after = encryptionOf(target);
        EXPECT_EQ(after, before);
        EXPECT_NE(after.find("R = "), std::string::npos) << after;
        const std::string trailerBefore = objectOf(file, "trailer"), trailerAfter = objectOf(target, "trailer");
        const std::string idBefore = mergetest::firstIdentifierOf(trailerBefore);
        ASSERT_NE(idBefore, "") << trailerBefore;
        EXPECT_EQ(mergetest::firstIdentifierOf(trailerAfter), idBefore) << trailerAfter;
        if (!printer) {
            std::vector<std::string> fields = formFields(target);
            EXPECT_EQ(fields, std::vector<std::string>{"name=u:Alice"});
        }
        // New objects that lay in object streams are written as objects of
        // their own, encrypted (the merged file's object streams would not be).
        writeFile(target, bytes);
        ASSERT_EQ(mergePdf(path("hand-objstm.pdf"), target, true), 1);
        EXPECT_NE(run("pdftotext " + quote(target) + " -").output.find("Hand two"), std::string::npos);
    }
}

// The merged file has the existing file's protection: the new pages'
// protection, where the existing file has none, is not kept, and that is said.
TEST_F(MergeCases, ProtectionTheMergedFileDoesNotKeepIsSaid) {
    const std::string velmopdf = quote(testsupport::buildDir() + "/cli/velmopdf");
    const std::string protectedFile = path("protected.pdf"), target = path("target.pdf");
    printerDocument(protectedFile, 0);
    const struct {
        const char* what;
        std::string newFile, existing;
        bool said;
    } cases[] = {
        {"protected pages into a plain file", protectedFile, path("hand.pdf"), true},
        {"plain pages into a protected file", path("hand.pdf"), protectedFile, false},
        {"plain pages into a plain file", path("printer.pdf"), path("hand.pdf"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(target, readFile(c.existing));
        const testsupport::ToolResult r = run(velmopdf + " merge " + quote(c.newFile) + " " + quote(target));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output.find("the merged file is not protected") != std::string::npos, c.said) << r.output;
        EXPECT_EQ(encryptionOf(target).find("R = ") != std::string::npos, c.existing == protectedFile);
    }
}

// A file that needs a password is refused in one line that says so.
TEST_F(MergeCases, FilesThatNeedAPasswordAreRefusedSayingSo) {
    const std::string file = path("locked.pdf"), target = path("target.pdf");
    const std::string velmopdf = quote(testsupport::buildDir() + "/cli/velmopdf");
    for (const char* bits : {"128 --use-aes=n", "256 --force-R5", "256"}) {
        ASSERT_EQ(run(std::string("qpdf --allow-weak-crypto --encrypt user owner ") + bits + " -- " + quote(path("hand.pdf")) +
                      " " + quote(file)).exitCode, 0);
        for (bool asNew : {false, true}) {
            SCOPED_TRACE(std::string(bits) + (asNew ? " as the new file" : " as the existing file"));
            const std::string existingBytes = readFile(asNew ? path("hand.pdf") : file);
            writeFile(target, existingBytes);
            const testsupport::ToolResult r =
                run(velmopdf + " merge " + quote(asNew ? file : path("printer.pdf")) + " " + quote(target));
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.output.find(std::string(asNew ? "the new" : "the existing") +
                                    " document: it needs a password to be opened"), std::string::npos) << r.output;
            EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
            EXPECT_TRUE(readFile(target) == existingBytes);
        }
    }
}

}  // namespace
