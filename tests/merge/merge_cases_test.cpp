// MergePDF on files that other readers take although they are damaged or
// slightly wrong, and on files it must refuse. Each file is merged as the
// new and as the existing one, appended and inserted, and the result is
// held against qpdf's page merge of the same two files: page count and the
// text of each page, and qpdf --check of ours.
#include "merge/korvipdc.h"
#include "tests/merge/pdf_fixture.h"
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

using testsupport::quote;
using testsupport::readFile;
using testsupport::run;
using testsupport::writeFile;
namespace fs = std::filesystem;

int merge(const std::string& newPath, const std::string& existingPath, bool insert) {
    const testsupport::Utf16String n = testsupport::utf16(newPath), e = testsupport::utf16(existingPath);
    return MergePDF(n.c_str(), e.c_str(), insert ? 1 : 0);
}

// The text of every page, as poppler extracts it.
std::vector<std::string> pageTexts(const std::string& pdf) {
    const testsupport::ToolResult r = run("pdftotext -q -layout " + quote(pdf) + " -");
    std::vector<std::string> pages;
    std::string::size_type from = 0;
    for (std::string::size_type at; (at = r.output.find('\f', from)) != std::string::npos; from = at + 1)
        pages.push_back(r.output.substr(from, at - from));
    return pages;
}

std::string replacedIn(std::string text, const std::string& what, const std::string& with) {
    const std::size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

class MergeCases : public ::testing::Test {
protected:
    // The partners: a document made by hand, and the printer's test page.
    static void SetUpTestSuite() {
        dir_ = new testsupport::ScratchDir();
        writeFile(path("hand.pdf"), fixture::textDocument({"Hand one", "Hand two"}));
        const testsupport::ToolResult r =
            run(quote(testsupport::buildDir() + "/cli/velmopdf") + " testpage -o " + quote(path("printer.pdf")));
        ASSERT_EQ(r.exitCode, 0) << r.output;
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
                ASSERT_EQ(merge(added, target, insert), 1);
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
    std::smatch m;
    ASSERT_TRUE(std::regex_search(printer, m, std::regex(R"(/Length (\d{3,}))")));
    const std::string printerLength =
        replacedIn(printer, m[0].str(), "/Length " + std::to_string(std::stoi(m[1].str()) + 7));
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
            EXPECT_EQ(merge(asNew ? file : path("printer.pdf"), target, false), 0);
            EXPECT_TRUE(readFile(target) == existingBytes);
        }
    }
}

}  // namespace
