// velmopdf print on EMF files written by producers we did not write (the
// real GDI under Wine, Inkscape, LibreOffice), and on files that are not pictures.
#include "tests/support/raster.h"
#include "tests/cli/overwriting_store.h"
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include "tests/emf/emf_builder.h"

using testsupport::quote;

namespace {

class VelmopdfPrint : public ::testing::Test {
protected:
    testsupport::ScratchDir scratch;

    testsupport::ToolResult velmopdf(const std::string& args) {
        return testsupport::run("VELMOPDF_HOME=" + quote(scratch.file("store")) + " " +
                                quote(testsupport::buildDir() + "/cli/velmopdf") + " print " + args);
    }
    void SetUp() override { overwriteWithoutAsking(scratch.file("store")); }
    static std::string picture(const std::string& name) {
        return std::string(VELMO_EMF_FILES) + "/" + name;
    }
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(VelmopdfPrint, PicturesOfOtherProducersPrintOnePageEachOnTheirFrames) {
    if (!testsupport::haveTool("qpdf") || !testsupport::haveTool("pdfinfo")) GTEST_SKIP() << "qpdf and pdfinfo needed";
    const struct {
        const char* file;
        const char* size;
    } cases[] = {
        {"gdi_pens.emf", "283.465 x 226.772"},      {"gdi_brushes.emf", "283.465 x 226.772"},
        {"gdi_fills.emf", "283.465 x 226.772"},     {"gdi_clipping.emf", "283.465 x 226.772"},
        {"gdi_transforms.emf", "283.465 x 226.772"}, {"gdi_mapping.emf", "283.465 x 226.772"},
        {"gdi_regions.emf", "283.465 x 226.772"},
        {"inkscape_shapes.emf", "342.992 x 255.118"}, {"libreoffice_shapes.emf", "264.472 x 179.433"},
        {"inkscape_clipped.emf", "342.992 x 255.118"},
    };
    std::string all;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        all += " " + quote(picture(c.file));
        const std::string out = scratch.file(std::string(c.file) + ".pdf");
        const auto r = velmopdf(quote(picture(c.file)) + " -o " + quote(out));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const auto check = testsupport::run("qpdf --check " + quote(out));
        EXPECT_EQ(check.exitCode, 0) << check.output;
        const auto info = testsupport::run("pdfinfo " + quote(out));
        EXPECT_TRUE(has(info.output, std::string("Page size:       ") + c.size)) << info.output;
    }
    // All of them as one job on A4, each scaled to fit.
    const std::string out = scratch.file("all.pdf");
    const auto r = velmopdf(all + " -o " + quote(out) + " --paper A4");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto info = testsupport::run("pdfinfo " + quote(out));
    EXPECT_TRUE(has(info.output, "Pages:           10")) << info.output;
    EXPECT_TRUE(has(info.output, "Page size:       595.276 x 841.89")) << info.output;
}

// The fonts pdffonts lists, each with its "emb" column (yes or no).
std::vector<std::pair<std::string, std::string>> fontRows(const std::string& pdf) {
    std::istringstream in(testsupport::run("pdffonts " + quote(pdf)).output);
    std::vector<std::pair<std::string, std::string>> rows;
    std::string row;
    for (int header = 0; header < 2 && std::getline(in, row); ++header) {
    }
    while (std::getline(in, row))
        if (row.size() > 76) rows.emplace_back(row, row.substr(72, 3) == "yes" ? "yes" : "no");
    return rows;
}

// The text of a page as pdftotext -layout gives it, each line without its spaces.
std::vector<std::string> pageLines(const std::string& pdf) {
    const auto r = testsupport::run("pdftotext -layout " + quote(pdf) + " -");
    std::vector<std::string> lines;
    std::string line;
    for (char c : r.output + "\n") {
        if (c == '\n') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else if (c != ' ' && c != '\f') {
            line += c;
        }
    }
    return lines;
}

TEST_F(VelmopdfPrint, TextOfOtherProducersComesBackInReadingOrderEmbeddedAsTheSettingsSay) {
    if (!testsupport::haveTool("pdftotext") || !testsupport::haveTool("pdffonts")) GTEST_SKIP() << "poppler needed";
    const struct {
        const char* file;
        std::vector<std::string> lines;  // in order, spaces left out; rotated text is not listed
    } cases[] = {
        {"gdi_text.emf",
         {"TextOutWinLiberationSans", "ExtTextOutWspaced", "Bolditalicserif,right", "CentredmonoΓειάМир",
          "DrawTextWwraps", "thislineofwords", "insideitsbox", "Opaquebackground"}},
        {"libreoffice_draw_text.emf", {"HelloWorldcafé€", "SerifΩmegatext"}},
        {"inkscape_text.emf", {"HelloWorldcafé€", "SerifΩmegatext"}},
        {"libreoffice_writer_text.emf",
         {"AWriterheading", "Thequickbrownfoxjumpsoverthelazydog.Prices:10€and5£;naïvecafé,Ωmega.",
          "Secondparagraphwithalongerrunoftextthatwrapsontoasecondlineofthepagebecauseitis", "longenough."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string out = scratch.file(std::string(c.file) + ".pdf");
        ASSERT_EQ(velmopdf(quote(picture(c.file)) + " -o " + quote(out)).exitCode, 0);
        const auto lines = pageLines(out);
        std::size_t next = 0;
        for (const std::string& expected : c.lines) {
            const auto at = std::find_if(lines.begin() + std::min(next, lines.size()), lines.end(),
                                         [&](const std::string& l) { return has(l, expected); });
            ASSERT_NE(at, lines.end()) << expected << " not found after line " << next;
            next = static_cast<std::size_t>(at - lines.begin()) + 1;
        }
        // The default settings embed every face the no-embed list does not name.
        const auto fonts = fontRows(out);
        EXPECT_FALSE(fonts.empty());
        for (const auto& [row, embedded] : fonts) EXPECT_EQ(embedded, "yes") << row;
    }
    // Faces the stored no-embed list names are left out, unless their text
    // needs Unicode coding. The Writer page names its face as the PDF it came
    // through did, "LiberationSerif", and names compare exactly.
    ASSERT_EQ(testsupport::run("VELMOPDF_HOME=" + quote(scratch.file("store")) + " " +
                               quote(testsupport::buildDir() + "/cli/velmopdf") +
                               " settings set 'noEmbedList=Liberation Serif,LiberationSerif'")
                  .exitCode,
              0);
    const std::string out = scratch.file("listed.pdf");
    ASSERT_EQ(velmopdf(quote(picture("libreoffice_writer_text.emf")) + " -o " + quote(out)).exitCode, 0);
    int notEmbedded = 0, embeddedCid = 0;
    for (const auto& [row, embedded] : fontRows(out)) {
        if (has(row, "Identity-H"))
            embeddedCid += embedded == "yes";
        else
            notEmbedded += embedded == "no";
    }
    EXPECT_EQ(notEmbedded, 2);  // regular and bold
    EXPECT_EQ(embeddedCid, 1);  // the run with the omega
}

// Pictures of other producers with photographs, logos, block transfers and
// pattern brushes: every bitmap record is played (none malformed) and the
// images are written at the sizes and with the filters the default settings
// call for (Flate at 64 pixels or less, JPEG above; colour downsampled to
// 300 ppi above 450); a JPEG passed as it is stays itself, a PNG stays
// lossless, a scan drawn with SRCAND is a black-and-white stencil.
TEST_F(VelmopdfPrint, PicturesWithBitmapsCarryTheirImages) {
    if (!testsupport::haveTool("pdfimages")) GTEST_SKIP() << "pdfimages needed";
    const struct {
        const char* file;
        const char* images;  // "width height filter" of each image, in order
    } cases[] = {
        {"gdi_pictures.emf",
         "48 32 image\n16 16 image\n38 38 image\n38 38 image\n38 38 image\n16 16 image\n16 16 image\n"
         "16 16 image\n16 16 image\n"},
        {"inkscape_pictures.emf", "48 32 image\n32 32 image\n"},
        {"libreoffice_pictures.emf", "48 32 image\n281 279 jpeg\n281 279 jpeg\n"},
        {"hand_photos.emf", "120 80 jpeg\n48 32 image\n48 32 image\n"},
        {"gdi_scan.emf", "1891 709 ccitt\n"},
        {"gdi_hundred_colours.emf", "100 10 image\n"},
        {"hand_short_table.emf", "104 10 image\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string out = scratch.file(std::string(c.file) + ".pdf");
        const auto r = velmopdf(quote(picture(c.file)) + " -o " + quote(out) + " --verbose");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(!has(r.output, "malformed") || has(r.output, " 0 malformed")) << r.output;
        EXPECT_EQ(testsupport::run("qpdf --check " + quote(out)).exitCode, 0);
        const auto list = testsupport::run("pdfimages -list " + quote(out) + " | tail -n +3 | awk '{print $4, $5, $9}'");
        EXPECT_EQ(list.output, c.images);
    }
}

// Inkscape's clip path (a circle, selected between saved states) clips the
// picture's drawing, and its mix record is played rather than skipped.
TEST_F(VelmopdfPrint, ClipPathsOfOtherProducersReachThePage) {
    if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf needed";
    const std::string out = scratch.file("clipped.pdf"), plain = scratch.file("plain.pdf");
    const auto r = velmopdf(quote(picture("inkscape_clipped.emf")) + " -o " + quote(out) + " --verbose");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(has(r.output, "SETROP2")) << r.output;
    ASSERT_EQ(testsupport::run("qpdf --qdf --object-streams=disable " + quote(out) + " " + quote(plain)).exitCode, 0);
    EXPECT_TRUE(has(testsupport::readFile(plain), "W* n")) << "no clip on the page";
}

// A refused call is named with the record that led to it.
TEST_F(VelmopdfPrint, RefusedCallsAreNamedWithTheirRecordWhenVerbose) {
    // A STRETCHDIBITS whose header gives its JPEG another size than the
    // JPEG's own: the driver refuses the transfer.
    std::string emf = testsupport::readFile(picture("hand_photos.emf"));
    // The first record after the header and the three of the frame: its
    // header's width (the record's bitmap info starts 80 bytes in).
    const std::size_t record = 88 + 12 + 16 + 16;
    ASSERT_GT(emf.size(), record + 100);
    ASSERT_EQ(emf[record], 81);
    emf[record + 80 + 4] = 121;
    const std::string in = scratch.file("refused.emf"), out = scratch.file("refused.pdf");
    testsupport::writeFile(in, emf);
    const auto quiet = velmopdf(quote(in) + " -o " + quote(out));
    EXPECT_TRUE(has(quiet.output, "1 drawing calls refused by the driver")) << quiet.output;
    const auto verbose = velmopdf(quote(in) + " -o " + quote(out) + " --if-exists overwrite --verbose");
    EXPECT_TRUE(has(verbose.output, "refused: DrvStretchBlt for STRETCHDIBITS (first at record 5): 1"))
        << verbose.output;
}

TEST_F(VelmopdfPrint, SkippedRecordsAreCountedByTypeWhenVerbose) {
    const std::string out = scratch.file("ink.pdf");
    const auto quiet = velmopdf(quote(picture("inkscape_shapes.emf")) + " -o " + quote(out));
    ASSERT_EQ(quiet.exitCode, 0) << quiet.output;
    const auto verbose = velmopdf(quote(picture("inkscape_shapes.emf")) + " -o " + quote(out) + " --verbose");
    ASSERT_EQ(verbose.exitCode, 0) << verbose.output;
    if (has(quiet.output, "records skipped")) {
        EXPECT_GT(verbose.output.size(), quiet.output.size());
    }
}

// Pictures and the test page print with the printer's stored settings, as an
// application's device context does: object streams once they are switched on.
TEST_F(VelmopdfPrint, StoredSettingsApply) {
    const std::string self = "VELMOPDF_HOME=" + quote(scratch.file("store")) + " " +
                             quote(testsupport::buildDir() + "/cli/velmopdf");
    const std::string out = scratch.file("stored.pdf");
    const std::string commands[] = {
        self + " print " + quote(picture("gdi_fills.emf")) + " -o " + quote(out),
        self + " testpage --through-driver -o " + quote(out),
    };
    for (const bool objectStreams : {false, true}) {
        if (objectStreams) {
            ASSERT_EQ(testsupport::run(self + " settings set ultraCompression=1").exitCode, 0);
        }
        for (const std::string& command : commands) {
            SCOPED_TRACE(command);
            const auto r = testsupport::run(command);
            ASSERT_EQ(r.exitCode, 0) << r.output;
            const std::string pdf = testsupport::readFile(out);
            EXPECT_EQ(has(pdf, "/Type /ObjStm"), objectStreams);
            if (testsupport::haveTool("qpdf")) {
                EXPECT_EQ(testsupport::run("qpdf --check " + quote(out)).exitCode, 0);
            }
        }
    }
}

// What a PDF/A level changes of a job is said in one line each; a record
// holding a password with a level (written elsewhere: the sheet and 'settings
// set' refuse it) writes a protected file that claims nothing, and says so.
TEST_F(VelmopdfPrint, PdfaSettingsSayWhatTheyChangeOfTheJob) {
    const std::string store = scratch.file("store");
    const std::string self = "VELMOPDF_HOME=" + quote(store) + " " + quote(testsupport::buildDir() + "/cli/velmopdf");
    const std::string attachment = scratch.file("note.txt");
    testsupport::writeFile(attachment, "attached\n");
    const std::string out = scratch.file("archive.pdf");
    const struct {
        const char* what;
        std::string settings;
        bool protectedBoth;
        std::vector<std::string> lines;
        std::vector<std::string> inFile, notInFile;
    } cases[] = {
        {"level 1 gives way",
         "pdfaConformance=1 ultraCompression=1 colorCompression=3 attachments=" + quote(attachment),
         false,
         {"PDF/A-1b is PDF 1.4: the document structure is not compressed",
          "PDF/A-1b is PDF 1.4: images set to JPEG 2000 are written as JPEG",
          "PDF/A-1b holds no attachments: the files to attach are left out (PDF/A-3b keeps them)"},
         {"<pdfaid:part>1</pdfaid:part>"},
         {"/Type /ObjStm", "/EmbeddedFiles"}},
        {"level 3 keeps the attachments", "pdfaConformance=3 attachments=" + quote(attachment), false, {},
         {"<pdfaid:part>3</pdfaid:part>", "/EmbeddedFiles", "/AFRelationship"}, {}},
        {"a password with a level", "pdfaConformance=2 attachments=", true,
         {"the file is not PDF/A-2b: a password protects it, and PDF/A allows no encryption"}, {"/Encrypt"},
         {"/Metadata"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(testsupport::run(self + " settings set useUserPassword=0 " + c.settings).exitCode, 0);
        if (c.protectedBoth) {
            // The password switched on behind the command's back.
            std::string record = testsupport::readFile(store + "/printers/VelmoPDF Pro/devmode");
            ASSERT_EQ(record.size(), 4552u);
            record[220 + 96] = 1;  // useUserPassword
            testsupport::writeFile(store + "/printers/VelmoPDF Pro/devmode", record);
        }
        const auto r = testsupport::run(self + " print " + quote(picture("gdi_text.emf")) + " -o " + quote(out) + " 2>&1");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::vector<std::string> said;
        std::istringstream lines(r.output);
        for (std::string line; std::getline(lines, line);)
            if (has(line, "PDF/A")) said.push_back(line.substr(line.find(": ", line.find(out)) + 2));
        EXPECT_EQ(said, c.lines) << r.output;
        const std::string pdf = testsupport::readFile(out);
        for (const std::string& part : c.inFile) EXPECT_TRUE(has(pdf, part)) << part;
        for (const std::string& part : c.notInFile) EXPECT_FALSE(has(pdf, part)) << part;
    }
}

TEST_F(VelmopdfPrint, FilesThatAreNotPicturesGiveOneErrorLine) {
    testsupport::writeFile(scratch.file("empty.emf"), "");
    testsupport::writeFile(scratch.file("doc.pdf"), std::string(200, '%'));
    testsupport::writeFile(scratch.file("keep.pdf"), "mine");
    ASSERT_EQ(::mkfifo(scratch.file("pipe.emf").c_str(), 0600), 0);
    const struct {
        std::string args;
        const char* message;
        int exitCode;
    } cases[] = {
        {quote(scratch.file("empty.emf")), "the file is empty", 1},
        {quote(scratch.file("doc.pdf")), "not an EMF file", 1},
        {quote(scratch.file("missing.emf")), "cannot read", 1},
        {quote(scratch.file("pipe.emf")), "not a regular file", 1},
        {"", "no EMF file", 2},
        {quote(scratch.file("doc.pdf")) + " --paper B9", "unknown paper", 2},
        {quote(scratch.file("doc.pdf")) + " --colour red", "unknown option", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto r = velmopdf(c.args + " -o " + quote(scratch.file("keep.pdf")));
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(has(r.output, c.message)) << r.output;
        EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << r.output;
        EXPECT_EQ(testsupport::readFile(scratch.file("keep.pdf")), "mine");
    }
}

// A job that fails while it writes (here: past the file size the process may
// write, with the signal ignored so that the write itself fails) leaves an
// existing output as it was, and no file beside it.
TEST_F(VelmopdfPrint, AFailedJobLeavesTheOutputAsItWas) {
    const std::string folder = scratch.file("out");
    ASSERT_EQ(testsupport::run("mkdir " + quote(folder)).exitCode, 0);
    const std::string out = folder + "/keep.pdf";
    std::string all;
    for (const char* name : {"gdi_fills.emf", "gdi_text.emf", "gdi_pictures.emf", "libreoffice_pictures.emf",
                             "libreoffice_shapes.emf", "inkscape_pictures.emf"})
        all += quote(picture(name)) + " ";
    // The whole job writes some 200 KB; the store is made before the limit.
    ASSERT_EQ(velmopdf(all + "-o " + quote(scratch.file("whole.pdf"))).exitCode, 0);
    testsupport::writeFile(out, "mine");
    const auto r = testsupport::run("trap '' XFSZ; ulimit -f 64; VELMOPDF_HOME=" + quote(scratch.file("store")) + " " +
                                    quote(testsupport::buildDir() + "/cli/velmopdf") + " print " + all + "-o " +
                                    quote(out));
    ASSERT_NE(r.exitCode, 0) << r.output;
    EXPECT_TRUE(has(r.output, "cannot write")) << r.output;
    EXPECT_TRUE(has(r.output, ": a write to the file failed\n")) << r.output;  // the engine's reason
    EXPECT_EQ(testsupport::readFile(out), "mine");
    EXPECT_EQ(testsupport::run("ls -A " + quote(folder)).output, "keep.pdf\n");
}

// A picture of `count` distinct bitmaps of two by two pixels, after a
// picture of `large` by `large` pixels when `large` is nonzero.
std::string distinctPictures(std::size_t count, std::uint32_t large = 0) {
    emftest::EmfBuilder emf;
    if (large) {
        const std::uint32_t stride = (3 * large + 3) / 4 * 4;
        std::vector<std::uint32_t> w{0, 0, 0, 0, 0, 0, 0, 0, large, large, 80, 40, 120, stride * large, 0, 0xCC0020,
                                     large, large, 40, large, large, 1 | 24u << 16, 0, 0, 0, 0, 0, 0};
        std::uint32_t noise = 12345;
        for (std::uint32_t k = 0; k < stride * large / 4; ++k) w.push_back(noise = noise * 1664525u + 1013904223u);
        emf.addWords(emftest::kStretchDIBits, w);
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        std::vector<std::uint32_t> w{0, 0, 0, 0, 10 * (k % 80), 10 * (k / 80), 0, 0, 2, 2, 80, 40, 120, 16, 0, 0xCC0020, 8, 8,
                                     40, 2, 2, 1 | 24u << 16, 0, 0, 0, 0, 0, 0};
        const std::uint32_t c = k * 2654435761u;
        w.insert(w.end(), {c, c ^ 0x5A5A5A5A, ~c, c >> 3});
        emf.addWords(emftest::kStretchDIBits, w);
    }
    const std::vector<std::uint8_t> bytes = emf.bytes();
    return std::string(bytes.begin(), bytes.end());
}

// Small images wait for the end of the document in memory, so thousands of
// them need no file at all. A large one waits in a spool file of its own,
// named with the process's id, so that the spools of a killed job are
// removed by the next.
TEST_F(VelmopdfPrint, ThousandsOfPicturesNeedNoFilesAndKilledJobsLeaveNoSpools) {
    testsupport::writeFile(scratch.file("many.emf"), distinctPictures(2000));
    const std::string tmp = scratch.file("tmp");
    ASSERT_EQ(testsupport::run("mkdir " + quote(tmp)).exitCode, 0);
    const std::string env = "TMPDIR=" + quote(tmp) + " VELMOPDF_HOME=" + quote(scratch.file("store")) + " ";
    const std::string command = env + quote(testsupport::buildDir() + "/cli/velmopdf");
    const std::string out = scratch.file("many.pdf");
    const auto r = testsupport::run("ulimit -n 64 && " + command + " print " + quote(scratch.file("many.emf")) +
                                    " -o " + quote(out));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    if (testsupport::haveTool("pdfimages")) {
        EXPECT_EQ(testsupport::run("pdfimages -list " + quote(out) + " | tail -n +3 | wc -l").output, "2000\n");
    }
    EXPECT_EQ(testsupport::run("ls -A " + quote(tmp)).output, "");

    // Killed while a large picture's samples, kept as they are, wait in a
    // spool; then another job.
    ASSERT_EQ(testsupport::run(command + " settings set colorCompression=0 colorDownsampleMethod=0").exitCode, 0);
    testsupport::writeFile(scratch.file("large.emf"), distinctPictures(0, 700));
    // The spool waits for the end of the document: pages after it keep the job running.
    std::string pages = quote(scratch.file("large.emf"));
    for (int k = 0; k < 40; ++k) pages += " " + quote(scratch.file("many.emf"));
    testsupport::run("(" + command + " print " + pages + " -o " +
                     quote(scratch.file("killed.pdf")) + " & pid=$!; for i in $(seq 1 400); do ls " + quote(tmp) +
                     " | grep -q velmopdf-img && break; sleep 0.01; done; kill -9 $pid; wait $pid) >/dev/null 2>&1");
    const std::string spools = "ls -A " + quote(tmp) + " | grep -c velmopdf-img";
    EXPECT_EQ(testsupport::run(spools).output, "1\n") << "one spool seen before the kill";
    ASSERT_EQ(testsupport::run(command + " print " + quote(picture("gdi_fills.emf")) + " -o " + quote(out)).exitCode, 0);
    EXPECT_EQ(testsupport::run(spools).output, "0\n");
}

using testsupport::Raster;
using testsupport::readPpm;

// The share of pixels of rows [firstRow, endRow) and columns [firstColumn,
// endColumn) whose three channels all differ by less than 10%.
double agreement(const Raster& a, const Raster& b, int firstRow = 0, int endRow = 1 << 30, int firstColumn = 0,
                 int endColumn = 1 << 30) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 0;
    std::size_t same = 0, all = 0;
    for (int y = std::max(firstRow, 0); y < std::min(endRow, a.height); ++y)
        for (int x = std::max(firstColumn, 0); x < std::min(endColumn, a.width); ++x) {
            const std::uint32_t p = a.at(x, y), q = b.at(x, y);
            bool close = true;
            for (int c = 0; c < 24; c += 8) close = close && std::abs(int((p >> c) & 0xFF) - int((q >> c) & 0xFF)) < 26;
            same += close;
            ++all;
        }
    return all ? double(same) / all : 0;
}

// The real GDI's regions, mixes and moved clip (gdi_regions.emf, drawn by
// tests/emf/producer): the colour at points of the 100 dpi raster.
TEST_F(VelmopdfPrint, RegionsMixesAndMovedClipsOfTheRealGdiShowWhereTheyShould) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm needed";
    const std::string out = scratch.file("regions.pdf");
    const auto r = velmopdf(quote(picture("gdi_regions.emf")) + " -o " + quote(out) + " --verbose");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, "");  // nothing skipped
    ASSERT_EQ(testsupport::run("pdftoppm -r 100 -singlefile " + quote(out) + " " + quote(out)).exitCode, 0);
    const Raster raster = readPpm(out + ".ppm");
    ASSERT_EQ(raster.width, 394);
    // Pixels of the 100 dpi raster (the regions are in whole pixels of the
    // producer's reference device per millimetre, so not at round millimetres).
    const struct {
        const char* what;
        std::size_t x, y;
        int red, green, blue;
    } cases[] = {
        {"filled region", 55, 55, 200, 40, 40},
        {"inside a framed region", 148, 55, 255, 255, 255},
        {"a framed region's frame, 2 mm wide", 113, 55, 40, 40, 200},
        {"outside the frame", 105, 55, 255, 255, 255},
        {"black mix", 40, 157, 0, 0, 0},
        {"inverse mix of blue", 87, 157, 215, 215, 55},
        {"leave-alone mix", 134, 157, 255, 255, 255},
        {"outside the moved clip", 166, 157, 255, 255, 255},
        {"inside the moved clip", 196, 157, 40, 40, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t at = (c.y * raster.width + c.x) * 3;
        ASSERT_LT(at + 2, raster.pixels.size());
        const int got[3] = {std::uint8_t(raster.pixels[at]), std::uint8_t(raster.pixels[at + 1]),
                            std::uint8_t(raster.pixels[at + 2])};
        EXPECT_NEAR(got[0], c.red, 26);
        EXPECT_NEAR(got[1], c.green, 26);
        EXPECT_NEAR(got[2], c.blue, 26);
    }
}

TEST_F(VelmopdfPrint, TestPageThroughTheDriverLooksAsThroughTheEngine) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm needed";
    const std::string velmopdf = "VELMOPDF_HOME=" + quote(scratch.file("store")) + " " +
                                 quote(testsupport::buildDir() + "/cli/velmopdf") + " testpage -o ";
    const std::string engine = scratch.file("engine.pdf"), driver = scratch.file("driver.pdf");
    ASSERT_EQ(testsupport::run(velmopdf + quote(engine)).exitCode, 0);
    const auto r = testsupport::run(velmopdf + quote(driver) + " --through-driver");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(testsupport::run("qpdf --check " + quote(driver)).exitCode, 0);
    for (const std::string& pdf : {engine, driver})
        ASSERT_EQ(testsupport::run("pdftoppm -r 50 -singlefile " + quote(pdf) + " " + quote(pdf)).exitCode, 0);
    // Edges differ by the driver's sixteenths of a device dot and clip bands,
    // glyph edges by the driver's device-pixel positions: the bands of shapes
    // (joins, caps, dashes and fills: 60 to 385 points from the top, at 50
    // dpi) and the images (184 to 274 points from the left, 398 to 542 from
    // the top) are compared closely, the whole page a little less so.
    const Raster a = readPpm(engine + ".ppm"), b = readPpm(driver + ".ppm");
    EXPECT_GT(agreement(a, b, 60 * 50 / 72, 385 * 50 / 72), 0.97);
    EXPECT_GT(agreement(a, b, 398 * 50 / 72, 542 * 50 / 72, 184 * 50 / 72, 274 * 50 / 72), 0.95);
    EXPECT_GT(agreement(a, b), 0.95);
    // The driver's page carries the engine page's text, every script and the vertical line included.
    const std::string engineText = testsupport::run("pdftotext -layout " + quote(engine) + " -").output;
    const std::string driverText = testsupport::run("pdftotext -layout " + quote(driver) + " -").output;
    for (const char* words : {"VelmoPDF Pro test page", "Bold", "Italic", "Dash patterns", "Ελληνικά: αβγδ",
                              "Русский: абвг", "日本語の文章", "縦書きの行", "Every glyph sits where", "searchable."}) {
        EXPECT_TRUE(has(engineText, words)) << words;
        EXPECT_TRUE(has(driverText, words)) << words << "\n" << driverText;
    }
}

}  // namespace
