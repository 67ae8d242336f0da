// MergePDF on real files: inputs from producers we did not write (Ghostscript,
// qpdf, mutool, cairo, an incremental update) and from our engine, made at
// test time; every merge is checked by qpdf and rendered by poppler.
#include "engine/api/drawing_calls.h"
#include "merge/korvipdc.h"
#include "tests/merge/merge_call.h"
#include "tests/merge/qpdf_trailer.h"
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <tuple>

namespace api = korvi::api;

namespace {

using testsupport::quote;
using testsupport::readFile;
using testsupport::run;
using testsupport::writeFile;

namespace fs = std::filesystem;

// One input document. The name is the key `Inputs::path` looks up and the label a failing pair is
// traced with.
struct Source {
    std::string name;
    std::string path;
};

// Two `showpage` operators make two pages, and the page counts expected further down (2 before a
// merge, 3 or 4 after it) rest on that. Each page has its own text, colour and shape, so pages in
// the wrong order render differently.
const char* const kPostScriptA = R"(%!PS
/Helvetica findfont 40 scalefont setfont
1 0 0 setrgbcolor 72 700 moveto (A one) show
0 0 1 setrgbcolor 100 100 200 150 rectfill
showpage
0 0.6 0 setrgbcolor 72 600 moveto (A two) show
newpath 300 300 80 0 360 arc fill
showpage
)";

// One page, with a page size of its own, so its image differs from the pages of the first program
// in size as well as in content.
const char* const kPostScriptB = R"(%!PS
<< /PageSize [300 420] >> setpagedevice
/Times-Roman findfont 32 scalefont setfont
0.5 0 0.5 setrgbcolor 20 350 moveto (B one) show
20 20 260 40 rectfill
showpage
)";

// Records a failure with the command and its output but lets the caller go on, so helpers that
// return a value can use it and decide by the result.
bool runOk(const std::string& command) {
    const testsupport::ToolResult r = run(command);
    EXPECT_EQ(r.exitCode, 0) << command << "\n" << r.output;
    return r.exitCode == 0;
}

// Two pages drawn by the engine, with or without object streams.
void engineDocument(const std::string& path, bool objectStreams) {
    DocInfoBlock info;
    // The zeroed record also ends the path: the units after the copied ones stay 0.
    std::memset(&info, 0, sizeof info);
    const testsupport::Utf16String wide = testsupport::utf16(path);
    std::copy(wide.begin(), wide.end(), info.writePath);
    KORVI_HANDLE h =
        api::openDocument(&info, 1, objectStreams ? 5 : 4, 0, 0, 0, "", "", nullptr, objectStreams ? 1 : 0);
    // A fatal assertion leaves just this function, not its caller. The `qpdf --check` at the end
    // of the `Inputs` constructor then reports the document that was not finished.
    ASSERT_NE(h, nullptr);
    const uint32_t colours[] = {0x0000FF, 0xFF8000};
    for (int page = 0; page < 2; ++page) {
        // The pages are 400 and 500 wide and the rectangle starts at 30 and then at 70, so the two
        // pages cannot be taken for each other once rendered.
        api::beginPage(h, 400 + 100 * page, 300);
        api::setFillColour(h, colours[page]);
        api::setStrokeColour(h, 0x000000);
        api::rectangle(h, 30 + 40 * page, 40, 200, 120);
        api::fillAndStrokePath(h, 2);
        api::endPage(h);
    }
    ASSERT_EQ(api::finishDocument(h), 1);
}

// The first page's objects replaced by an update appended to the file: its
// content gains a black square. Either a new stream is added to the page's
// contents, or (generationOne, as editors that update in place do) the page's
// content stream is redefined under generation 1 of its number, and the page
// refers to it so and keeps a stale reference to generation 0, which then
// names no object.
std::string appendUpdate(const std::string& path, bool generationOne) {
    // qpdf supplies the object numbers and the page dictionary as text, which is edited by regular
    // expressions and appended behind the unchanged bytes of the file. An empty result means that
    // the file did not have the expected form; the caller writes it out as an empty file, which
    // the final check of the inputs reports.
    const std::string text = readFile(path);
    std::smatch m;
    const std::string pagesOut = run("qpdf --show-pages " + quote(path)).output;
    const std::string trailer = run("qpdf --show-object=trailer " + quote(path)).output;
    const std::regex pageRe(R"(page 1: (\d+) 0 R)"), sizeRe(R"(/Size (\d+))"), rootRe(R"(/Root (\d+) 0 R)");
    if (!std::regex_search(pagesOut, m, pageRe)) return "";
    const int page = std::stoi(m[1]);
    if (!std::regex_search(trailer, m, sizeRe)) return "";
    // /Size is one more than the highest object number, so it is itself the first free number. The
    // added stream takes it.
    const int size = std::stoi(m[1]);
    if (!std::regex_search(trailer, m, rootRe)) return "";
    const int root = std::stoi(m[1]);
    std::string dict = run("qpdf --show-object=" + std::to_string(page) + " " + quote(path)).output;
    // /Contents is either one reference, as in "5 0 R", or an array of references in brackets; the
    // first character of the match tells the two apart below.
    const std::regex contentsRe(R"(/Contents (\d+ 0 R|\[[^\]]*\]))");
    if (!std::regex_search(dict, m, contentsRe)) return "";
    std::string existing = m[1].str();
    int stream = size, generation = 0;
    std::string content = "q 0 0 0 rg 20 20 60 60 re f Q";
    if (generationOne) {
        // An array names several streams, so there is no single content stream to redefine.
        if (existing[0] == '[') return "";
        // The conversion stops at the first character that is no digit: "5 0 R" gives 5.
        stream = std::stoi(existing);
        generation = 1;
        // The decoded data is needed, because plain operators are appended to it and the new
        // stream is written without a /Filter. The line break keeps the last old operator apart
        // from the first new one.
        content = run("qpdf --show-object=" + existing.substr(0, existing.find(' ')) + " --filtered-stream-data " +
                      quote(path)).output + "\n" + content;
        // With content stream 5 the page then reads "/Contents 5 1 R /Stale 5 0 R".
        dict = std::regex_replace(dict, contentsRe, "/Contents " + std::to_string(stream) + " 1 R /Stale " + existing);
    } else {
        // Without its brackets an old array can be put into the new one: "[4 0 R 6 0 R]" with a
        // size of 12 becomes "[4 0 R 6 0 R 12 0 R]".
        if (existing[0] == '[') existing = existing.substr(1, existing.size() - 2);
        dict = std::regex_replace(dict, contentsRe, "/Contents [" + existing + " " + std::to_string(size) + " 0 R]");
    }
    // The last "startxref" is the one in force. Ten characters skip the nine of the word and a
    // line break; the number behind them becomes /Prev.
    const std::size_t prev = static_cast<std::size_t>(std::stoul(text.substr(text.rfind("startxref") + 10)));

    std::string out = text;
    // Offsets in the cross-reference table count from the start of the file, so each one is the
    // length of the text just before its object is appended. Appending anything between this line
    // and the object would make the offset wrong.
    const std::size_t streamAt = out.size();
    // /Length counts the content alone, without the line break written before "endstream".
    out += std::to_string(stream) + " " + std::to_string(generation) + " obj\n<< /Length " +
           std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream\nendobj\n";
    const std::size_t pageAt = out.size();
    out += std::to_string(page) + " 0 obj\n" + dict + "\nendobj\n";
    const std::size_t xrefAt = out.size();
    char line[96];
    // A table entry has exactly 20 bytes: ten digits, a space, five digits, a space, the letter, a
    // space and the line break. Readers compute positions from that, so the space before the line
    // break must stay.
    out += "xref\n0 1\n0000000000 65535 f \n";
    // Two subsections of one entry each, for the page and for the stream. The page keeps
    // generation 0; just the stream's entry carries the generation chosen above.
    std::snprintf(line, sizeof line, "%d 1\n%010zu 00000 n \n%d 1\n%010zu %05d n \n", page, pageAt, stream, streamAt,
                  generation);
    out += line;
    // A stream added as number 12 to a file of size 12 raises /Size to 13; a redefined stream has
    // a lower number and leaves it alone. /Prev leads to the older table, where the objects that
    // did not change are still found.
    out += "trailer\n<< /Size " + std::to_string(std::max(size, stream + 1)) + " /Root " + std::to_string(root) +
           " 0 R /Prev " + std::to_string(prev) + " >>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
    return out;
}

// The input files, made once per test program.
class Inputs {
public:
    static const Inputs& get() {
        // Built at the first call, whichever test makes it, so a single test run on its own also
        // has its inputs. The language makes this initialisation happen once even with several
        // threads.
        static Inputs inputs;
        return inputs;
    }
    const std::vector<Source>& all() const { return sources_; }
    const std::string& path(const std::string& name) const {
        for (const Source& s : sources_)
            if (s.name == name) return s.path;
        // A wrong name ends the test with an exception instead of handing an empty path to a tool.
        throw std::runtime_error("no input " + name);
    }
    std::string folder() const { return dir_.path(); }

private:
    // The order matters: several inputs are made from "gs14" or "gs15", and `path` finds just what
    // has already been added.
    Inputs() {
        const std::string d = dir_.path();
        writeFile(d + "/a.ps", kPostScriptA);
        writeFile(d + "/b.ps", kPostScriptB);
        // `add` puts the quoted output path in place of "%s".
        add("gs14", "ps2pdf -dCompatibilityLevel=1.4 " + quote(d + "/a.ps") + " %s");
        add("gs15", "ps2pdf -dCompatibilityLevel=1.5 " + quote(d + "/b.ps") + " %s");
        add("qpdf-objstm", "qpdf --object-streams=generate " + quote(path("gs14")) + " %s");
        add("qpdf-linearized", "qpdf --linearize " + quote(path("gs15")) + " %s");
        add("qpdf-linearized-objstm", "qpdf --linearize --object-streams=generate " + quote(path("gs14")) + " %s");
        add("mutool", "mutool clean -gg " + quote(path("gs14")) + " %s");
        add("cairo", "pdftocairo -pdf " + quote(path("gs15")) + " %s");
        const std::string updated = d + "/updated.pdf";
        writeFile(updated, appendUpdate(path("gs14"), false));
        sources_.push_back({"incremental", updated});
        const std::string generation = d + "/generation.pdf";
        writeFile(generation, appendUpdate(path("gs14"), true));
        sources_.push_back({"generation-1", generation});
        // A version 2.0 header on a file that is otherwise the same.
        std::string v20 = readFile(path("gs14"));
        // "%PDF-1.4" and "%PDF-2.0" both have eight bytes, so the offsets in the cross-reference
        // table stay right.
        v20.replace(0, 8, "%PDF-2.0");
        writeFile(d + "/v20.pdf", v20);
        sources_.push_back({"pdf-2.0", d + "/v20.pdf"});
        for (bool objectStreams : {false, true}) {
            const std::string p = d + (objectStreams ? "/engine-objstm.pdf" : "/engine.pdf");
            engineDocument(p, objectStreams);
            sources_.push_back({objectStreams ? "engine-objstm" : "engine", p});
        }
        // The inputs are checked before a merge uses them, so a later complaint by qpdf about a
        // merged file is not one its sources already had. qpdf also exits with a code other than 0
        // for mere warnings.
        for (const Source& s : sources_) EXPECT_EQ(run("qpdf --check " + quote(s.path)).exitCode, 0) << s.name;
    }
    // The command must contain "%s"; without it `replace` throws for a position out of range. The
    // source is listed even when the command fails, and the check at the end of the constructor
    // then reports it by name.
    void add(const std::string& name, const std::string& commandWithOutput) {
        const std::string out = dir_.file(name + ".pdf");
        std::string command = commandWithOutput;
        command.replace(command.find("%s"), 2, quote(out));
        runOk(command);
        sources_.push_back({name, out});
    }

    testsupport::ScratchDir dir_;
    std::vector<Source> sources_;
};

// Every page rendered at low resolution, in order, as PPM bytes.
std::vector<std::string> render(const std::string& pdf) {
    // A folder of its own, so that the listing below holds nothing but the page images.
    testsupport::ScratchDir dir;
    // An empty list stands for a failed rendering, which `runOk` has already recorded.
    if (!runOk("pdftoppm -r 20 " + quote(pdf) + " " + quote(dir.file("p")))) return {};
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path())) files.push_back(e.path().string());
    // pdftoppm pads page numbers to a common width, so names sort in page order.
    std::sort(files.begin(), files.end());
    std::vector<std::string> pages;
    for (const std::string& f : files) pages.push_back(readFile(f));
    return pages;
}

// Rendering is slow and each source takes part in many pairs, so the pages are kept by path. That
// suits the inputs, which stay unchanged; a merge target changes under the same path and must go
// through `render`. A map does not move its elements, so a returned reference stays valid when
// later calls add entries. There is no lock: call it from the test's own thread.
const std::vector<std::string>& renderedSource(const std::string& path) {
    static std::map<std::string, std::vector<std::string>> cache;
    auto it = cache.find(path);
    if (it == cache.end()) it = cache.emplace(path, render(path)).first;
    return it->second;
}

using mergetest::mergePdf;

// Merges each input into a copy of each input, itself included, and compares the result page by
// page with the sources' own renderings. The copy is needed because the merge replaces its target,
// while the inputs are shared by the tests.
void checkEveryPair(bool insert) {
    const Inputs& inputs = Inputs::get();
    testsupport::ScratchDir work;
    for (const Source& existing : inputs.all()) {
        for (const Source& added : inputs.all()) {
            SCOPED_TRACE(added.name + " into " + existing.name);
            const std::string target = work.file("target.pdf");
            // Removed first: libstdc++ on Windows refuses overwrite_existing
            // (without inode numbers every two files look like one).
            fs::remove(target);
            fs::copy_file(existing.path, target);
            ASSERT_EQ(mergePdf(added.path, target, insert), 1);
            const testsupport::ToolResult check = run("qpdf --check " + quote(target));
            EXPECT_EQ(check.exitCode, 0) << check.output;
            const std::vector<std::string>& before = renderedSource(existing.path);
            const std::vector<std::string>& fresh = renderedSource(added.path);
            // The one page of "gs15" and the two of "gs14" are expected as B, A one, A two when
            // inserted and as A one, A two, B when appended.
            std::vector<std::string> expected = insert ? fresh : before;
            const std::vector<std::string>& second = insert ? before : fresh;
            expected.insert(expected.end(), second.begin(), second.end());
            const std::vector<std::string> merged = render(target);
            // This has to stop the test, since the loop below indexes both lists by the same
            // number.
            ASSERT_EQ(merged.size(), expected.size());
            // Comparing inside `EXPECT_TRUE` makes a failure print the page number rather than the
            // bytes of two images.
            for (std::size_t i = 0; i < merged.size(); ++i) EXPECT_TRUE(merged[i] == expected[i]) << "page " << i + 1;
            // A default-constructed iterator is the end of a listing, so the distance is the
            // number of entries. The one expected is target.pdf.
            EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 1)
                << "nothing is left beside the result";
        }
    }
}

TEST(MergeFiles, AppendsEveryPairAndEachPageRendersAsInItsSource) { checkEveryPair(false); }

TEST(MergeFiles, InsertsEveryPairAndEachPageRendersAsInItsSource) { checkEveryPair(true); }

TEST(MergeFiles, MergedFileKeepsTheExistingCatalogAndInformation) {
    const Inputs& inputs = Inputs::get();
    testsupport::ScratchDir work;
    const std::string target = work.file("target.pdf");
    fs::copy_file(inputs.path("gs14"), target);
    const std::string before = run("qpdf --show-object=trailer " + quote(target)).output;
    ASSERT_EQ(mergePdf(inputs.path("engine"), target, false), 1);
    const std::string after = run("qpdf --show-object=trailer " + quote(target)).output;
    // The matches point into `before` and `after`, so those strings must outlive them. Both are
    // filled again by the /Info search, which is why the /Root numbers are compared first.
    std::smatch a, b;
    const std::regex ref(R"(/Root (\d+ 0 R).*)"), info(R"(/Info (\d+ 0 R))");
    ASSERT_TRUE(std::regex_search(before, b, ref) && std::regex_search(after, a, ref)) << before << after;
    EXPECT_EQ(a[1], b[1]);
    ASSERT_TRUE(std::regex_search(before, b, info) && std::regex_search(after, a, info));
    EXPECT_EQ(a[1], b[1]);
    const std::string idBefore = mergetest::firstIdentifierOf(before), idAfter = mergetest::firstIdentifierOf(after);
    // Without this check a merged file that has no identifier would pass the next comparison,
    // because an empty string also differs from the old one.
    ASSERT_TRUE(!idBefore.empty() && !idAfter.empty()) << before << after;
    EXPECT_NE(idAfter, idBefore) << "a merged file gets a new identifier";
}

// Inputs the merge must refuse (damaged ones are in merge_cases_test):
// MergePDF returns 0 and the existing file keeps every byte; nothing is left
// in its folder.
TEST(MergeFiles, BadInputsLeaveTheExistingFileUntouched) {
    const Inputs& inputs = Inputs::get();
    testsupport::ScratchDir work;
    const std::string good = readFile(inputs.path("gs14"));
    const std::string encrypted = work.file("encrypted.pdf");
    // The encrypted copies stay in the work folder and count among the files expected there below.
    runOk("qpdf --encrypt user owner 256 -- " + quote(inputs.path("gs14")) + " " + quote(encrypted));
    const std::string encryptedRc4 = work.file("encrypted-rc4.pdf");
    // qpdf writes RC4 encryption just when weak algorithms are allowed explicitly.
    runOk("qpdf --allow-weak-crypto --encrypt user owner 128 --use-aes=n -- " + quote(inputs.path("gs14")) + " " + quote(encryptedRc4));

    struct Bad {
        const char* name;
        std::string bytes;
    };
    const std::vector<Bad> bad = {
        {"encrypted (AES)", readFile(encrypted)},
        {"encrypted (RC4)", readFile(encryptedRc4)},
        {"not a PDF", "this is a letter, not a PDF\n"},
        {"empty", ""},
    };
    const std::string goodNew = inputs.path("gs15");
    for (const Bad& b : bad) {
        // Each bad document is tried in both roles, with a good one as its partner, so the refusal
        // cannot depend on which of the two is opened first.
        for (bool badIsNew : {false, true}) {
            SCOPED_TRACE(std::string(b.name) + (badIsNew ? " as the new document" : " as the existing file"));
            const std::string badFile = work.file("bad.pdf");
            const std::string target = work.file("target.pdf");
            writeFile(badFile, b.bytes);
            const std::string existingBytes = badIsNew ? good : b.bytes;
            // Written afresh each time, so that no round sees what an earlier one left.
            writeFile(target, existingBytes);
            EXPECT_EQ(mergePdf(badIsNew ? badFile : goodNew, target, false), 0);
            EXPECT_TRUE(readFile(target) == existingBytes);
            // The four are the two encrypted copies, bad.pdf and target.pdf. A new helper file in
            // this folder changes the number.
            EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 4)
                << "no temporary file is left";
        }
    }
    const std::string target = work.file("target.pdf");
    writeFile(target, good);
    EXPECT_EQ(mergePdf(work.file("does-not-exist.pdf"), target, false), 0);
    // A missing existing file is an error and not a request to create one, as the next check
    // shows.
    EXPECT_EQ(mergePdf(goodNew, work.file("does-not-exist.pdf"), false), 0);
    EXPECT_FALSE(fs::exists(work.file("does-not-exist.pdf")));
    // Called directly here, since null names cannot be passed through a helper that takes strings.
    EXPECT_EQ(MergePDF(nullptr, nullptr, 0), 0);
}

TEST(MergeFiles, FailedWriteIsNotReportedAsSuccess) {
    // A file size limit makes the engine's writes fail part way: the merge
    // must notice, report failure and leave the existing file as it was.
    const Inputs& inputs = Inputs::get();
    testsupport::ScratchDir work;
    const std::string big = work.file("big.pdf");
    std::string pages;
    // Forty times two pages give a document well above the size limit set below.
    for (int i = 0; i < 40; ++i) pages += " " + quote(inputs.path("gs14"));
    runOk("qpdf --empty --pages" + pages + " -- " + quote(big));
    const std::string before = readFile(big);
    // bash counts `ulimit -f` in units of 1024 bytes, so the limit is 4 KiB. The existing file
    // must be clearly larger, or the merged one might fit and nothing would fail.
    ASSERT_GT(before.size(), 8u * 1024);
    const std::string velmopdf = testsupport::buildDir() + "/cli/velmopdf";
    // Going over the limit normally kills the process with SIGXFSZ. An ignored signal stays
    // ignored across `exec`, so the write returns an error instead, and that is the path under
    // test. The limit is set in the child shell and does not touch the test program.
    const testsupport::ToolResult r = run("bash -c " + quote("trap '' XFSZ; ulimit -f 4; exec " + quote(velmopdf) +
                                                             " merge " + quote(inputs.path("gs15")) + " " + quote(big)));
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("could not be written completely"), std::string::npos) << r.output;
    EXPECT_TRUE(readFile(big) == before);
    EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 1);
}

TEST(MergeFiles, ConcurrentMergesIntoOneFolderDoNotCollide) {
    const Inputs& inputs = Inputs::get();
    testsupport::ScratchDir work;
    constexpr int kMerges = 8;
    for (int i = 0; i < kMerges; ++i) fs::copy_file(inputs.path("gs14"), work.file(std::to_string(i) + ".pdf"));
    // Sized before the threads start, so each one writes an element of its own without a lock and
    // nothing is reallocated. The -1 tells a merge that never returned a result from one that
    // returned 0.
    std::vector<int> results(kMerges, -1);
    std::vector<std::thread> threads;
    // The number is captured by value because the loop goes on changing it. Odd numbers insert and
    // even ones append, so both kinds run side by side.
    for (int i = 0; i < kMerges; ++i)
        threads.emplace_back([&, i] { results[static_cast<std::size_t>(i)] = mergePdf(inputs.path("engine"), work.file(std::to_string(i) + ".pdf"), i % 2); });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kMerges; ++i) {
        EXPECT_EQ(results[static_cast<std::size_t>(i)], 1) << i;
        const std::string pages = run("qpdf --show-npages " + quote(work.file(std::to_string(i) + ".pdf"))).output;
        // Two pages of "gs14" and two from the engine. A merge that picked up another one's
        // temporary file could show here as a wrong count.
        EXPECT_EQ(pages, "4\n") << i;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), kMerges);
}

TEST(MergeFiles, NamesOutsideTheAnsiCodePage) {
    const Inputs& inputs = Inputs::get();
    testsupport::ScratchDir work;
    // The names are spelled as UTF-8 bytes, so they do not depend on the encoding the compiler
    // assumes for this source.
    const std::string folder = work.file("Ordner \xE6\x96\x87\xE6\x9B\xB8");  // "文書"
    fs::create_directory(testsupport::utf8Path(folder));
    // The euro sign with a Greek letter, and a Cyrillic name. The file system calls get them
    // through `utf8Path`, the merge as UTF-8 strings.
    const std::string added = folder + "/neu \xE2\x82\xAC \xCE\xA9.pdf", target = folder + "/\xD0\x90\xD0\xB1\xD0\xB2.pdf";
    fs::copy_file(inputs.path("gs15"), testsupport::utf8Path(added));
    fs::copy_file(inputs.path("gs14"), testsupport::utf8Path(target));
    ASSERT_EQ(mergePdf(added, target, false), 1);
    EXPECT_EQ(run("qpdf --show-npages " + quote(target)).output, "3\n");
}

TEST(MergeLibrary, ExportsMergePdfOnly) {
    // Lists the dynamic symbols the library itself defines, leaving out those it imports.
    const testsupport::ToolResult r =
        run("nm -D --defined-only " + quote(testsupport::buildDir() + "/merge/libkorvipdc.so"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::string> names;
    std::istringstream lines(r.output);
    // The name is the last column: "... T MergePDF" gives "MergePDF".
    for (std::string line; std::getline(lines, line);) names.push_back(line.substr(line.rfind(' ') + 1));
    // The whole list is compared, so one more exported symbol fails the test, and so does a C++
    // mangled form of this name.
    EXPECT_EQ(names, std::vector<std::string>{"MergePDF"});
}

TEST(VelmopdfMerge, CommandLine) {
    const Inputs& inputs = Inputs::get();
    testsupport::ScratchDir work;
    const std::string velmopdf = quote(testsupport::buildDir() + "/cli/velmopdf");
    const testsupport::ToolResult help = run(velmopdf + " merge --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--insert"), std::string::npos);

    const std::string target = work.file("target.pdf");
    fs::copy_file(inputs.path("gs14"), target);
    // The option stands after the file names here, and that position must work too.
    EXPECT_EQ(run(velmopdf + " merge " + quote(inputs.path("gs15")) + " " + quote(target) + " --insert").exitCode, 0);
    EXPECT_EQ(run("qpdf --show-npages " + quote(target)).output, "3\n");
    // Inserted pages come first, so the first page must look like the one page of "gs15". The
    // target is rendered directly because its content changes during this test.
    EXPECT_TRUE(render(target)[0] == renderedSource(inputs.path("gs15"))[0]);

    const std::string before = readFile(target);
    const std::string notPdf = work.file("letter.txt");
    writeFile(notPdf, "Dear reader,\n");
    struct Case {
        std::string args;
        const char* says;
        int exitCode;  // 2 for a bad command line, 1 for a merge that fails
    };
    for (const Case& c : {Case{"merge", "give NEW.pdf and EXISTING.pdf", 2},
                          Case{"merge " + quote(target), "give NEW.pdf and EXISTING.pdf", 2},
                          Case{"merge --append a b", "unknown option '--append'", 2},
                          Case{"merge " + quote(notPdf) + " " + quote(target), "the new document: not a PDF file", 1}}) {
        const testsupport::ToolResult r = run(velmopdf + " " + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        // Scripts and users get exactly one line per error, so the line breaks are counted and not
        // just the message searched for.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << "one line: " << r.output;
    }
    EXPECT_TRUE(readFile(target) == before);

    // After "--" a name that begins with "-" is a file.
    fs::copy_file(inputs.path("gs15"), work.file("-new.pdf"));
    // The name must begin with "-", so the command runs inside the folder and uses relative names.
    // The path of the program is made absolute because the change of folder comes first.
    const testsupport::ToolResult dashed = run("cd " + quote(work.path()) + " && " +
                                               quote(fs::absolute(testsupport::buildDir() + "/cli/velmopdf").string()) +
                                               " merge -- -new.pdf target.pdf");
    EXPECT_EQ(dashed.exitCode, 0) << dashed.output;
    EXPECT_EQ(run("qpdf --show-npages " + quote(target)).output, "4\n");
}

// Two merges into one file at the same time, as two processes: the second
// waits for the first and merges into its result; no page is lost.
TEST(VelmopdfMerge, ConcurrentMergesIntoOneFileLoseNoPage) {
    const Inputs& inputs = Inputs::get();
    testsupport::ScratchDir work;
    const std::string velmopdf = quote(testsupport::buildDir() + "/cli/velmopdf");
    const std::string target = work.file("target.pdf");
    fs::copy_file(inputs.path("gs14"), target);
    // The two pages of "gs14" before the first round.
    int expected = 2;
    for (int round = 0; round < 4; ++round) {
        const std::string one = velmopdf + " merge " + quote(inputs.path("engine")) + " " + quote(target);
        const std::string two = velmopdf + " merge --insert " + quote(inputs.path("gs15")) + " " + quote(target);
        // Each job is waited for by its number, because a plain `wait` would return 0 even when a
        // merge had failed.
        const testsupport::ToolResult r = run("(" + one + " & " + two + " & wait %1 && wait %2)");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // Two pages from the engine's document and one from "gs15", whichever merge goes first.
        // The counts after the four rounds are 5, 8, 11 and 14.
        expected += 2 + 1;
        EXPECT_EQ(run("qpdf --show-npages " + quote(target)).output, std::to_string(expected) + "\n") << round;
    }
    EXPECT_EQ(run("qpdf --check " + quote(target)).exitCode, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 1);
}

// What the merge does around the file it replaces: links followed, mode
// kept, pipes refused at once, names kept byte for byte, temporaries of
// killed merges removed.
TEST(VelmopdfMerge, ReplacesOnlyTheFileTheUserMeant) {
    const Inputs& inputs = Inputs::get();
    testsupport::ScratchDir work;
    const std::string velmopdf = quote(testsupport::buildDir() + "/cli/velmopdf");
    // When the time runs out, `timeout` exits with 124, which is neither the 0 nor the 1 expected
    // below.
    auto merge = [&](const std::string& added, const std::string& target) {
        // A bounded wait: a merge that waits on a pipe fails the test instead of hanging it.
        return run("timeout 20 " + velmopdf + " merge " + quote(added) + " " + quote(target));
    };
    auto pages = [&](const std::string& path) { return run("qpdf --show-npages " + quote(path)).output; };
    auto mode = [](const std::string& path) {
        struct stat st {};
        // The mask drops the file type and keeps the permission and special bits. A file that
        // cannot be examined gives 0, which equals none of the modes tested.
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };

    // A link to the document: the document is updated, the link stays a link.
    fs::create_directory(work.file("docs"));
    const std::string document = work.file("docs/report.pdf"), link = work.file("link.pdf");
    fs::copy_file(inputs.path("gs14"), document);
    // A relative link is resolved from the folder it lies in, so it leads to docs/report.pdf in
    // the work folder.
    fs::create_symlink("docs/report.pdf", link);
    ASSERT_EQ(merge(inputs.path("gs15"), link).exitCode, 0);
    // Renaming a finished file over the link itself would leave a regular file here and the old
    // document in docs.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(pages(document), "3\n");

    // The destination's mode is kept, read-only included.
    for (unsigned m : {0600u, 0444u, 0640u}) {
        const std::string target = work.file("mode.pdf");
        fs::remove(target);
        fs::copy_file(inputs.path("gs14"), target);
        ASSERT_EQ(::chmod(target.c_str(), m), 0);
        ASSERT_EQ(merge(inputs.path("gs15"), target).exitCode, 0) << std::oct << m;
        EXPECT_EQ(mode(target), m) << std::oct << m;
        fs::remove(target);
    }

    // A pipe as either file is refused at once with a clear message.
    const std::string pipe = work.file("pipe.pdf");
    ASSERT_EQ(run("mkfifo " + quote(pipe)).exitCode, 0);
    const std::string plain = work.file("plain.pdf");
    fs::copy_file(inputs.path("gs14"), plain);
    // The message must name the document at fault, so each role has its own text.
    for (const auto& [added, target, says] :
         {std::tuple{pipe, plain, "the new document: it is not a regular file"},
          std::tuple{inputs.path("gs15"), pipe, "the existing document: it is not a regular file"}}) {
        const testsupport::ToolResult r = merge(added, target);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(says), std::string::npos) << r.output;
    }
    EXPECT_EQ(pages(plain), "2\n");

    // Names that are not UTF-8 reach the file system byte for byte.
    const std::string latin1 = work.file("caf\xE9.pdf");
    fs::copy_file(inputs.path("gs14"), latin1);
    EXPECT_EQ(merge(inputs.path("gs15"), latin1).exitCode, 0);
    EXPECT_EQ(pages(latin1), "3\n");

    // A temporary left by a killed merge (its process is gone) goes at the
    // next merge of that file; one of a running process stays.
    const std::string target = work.file("again.pdf");
    fs::copy_file(inputs.path("gs14"), target);
    // The single quotes keep the outer shell from expanding `$$`, so the inner shell prints its
    // own process number.
    std::string endedProcess = run("sh -c 'echo $$'").output;  // a shell that has ended since
    // Removes the line break of the output, which would otherwise become part of the file name.
    endedProcess.pop_back();
    // The process number follows ".~velmo" in the name: a shell numbered 4242 gives
    // "again.pdf.~velmo4242-1f.tmp". The merge can tell from it whose temporary this is.
    const std::string dead = target + ".~velmo" + endedProcess + "-1f.tmp";
    const std::string alive = target + ".~velmo1-2e.tmp";  // process 1 runs as long as the system
    writeFile(dead, "half a merge");
    writeFile(alive, "someone else's");
    ASSERT_EQ(merge(inputs.path("gs15"), target).exitCode, 0);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(alive));
}

// A path longer than the engine's record holds is refused saying which limit
// applies; the same file given by a short relative path merges.
TEST(VelmopdfMerge, LongPathsNameTheLimit) {
    const Inputs& inputs = Inputs::get();
    testsupport::ScratchDir work;
    // The path grows by 41 characters at a time until it has at least 230. Names of 40 characters
    // keep each folder below the usual limit for a single name, so it is the length of the whole
    // path that counts.
    std::string folder = work.path();
    while (folder.size() < 230) folder += "/" + std::string(40, 'd');
    fs::create_directories(folder);
    const std::string target = folder + "/target.pdf";
    fs::copy_file(inputs.path("gs14"), target);
    // Absolute, because the second merge runs after a change of folder.
    const std::string velmopdf = quote(fs::absolute(testsupport::buildDir() + "/cli/velmopdf").string());
    const testsupport::ToolResult r = run(velmopdf + " merge " + quote(inputs.path("gs15")) + " " + quote(target));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("the PDF engine takes at most 259"), std::string::npos) << r.output;
    EXPECT_EQ(run("cd " + quote(folder) + " && " + velmopdf + " merge " + quote(inputs.path("gs15")) + " target.pdf").exitCode, 0);
    // Two pages and one: the refused attempt added nothing, and the one with the short name merged
    // into the same file.
    EXPECT_EQ(run("qpdf --show-npages " + quote(target)).output, "3\n");
}

}  // namespace
