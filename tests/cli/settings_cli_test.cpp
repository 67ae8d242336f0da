// velmopdf settings and caps, run as a user would, on a settings store in a
// scratch folder.
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using testsupport::quote;
using testsupport::readFile;

namespace {

// Keeps standard output and standard error apart, so a test can require silence on one and a
// message on the other.
struct Result {
    int exitCode;
    std::string out;
    std::string err;
};

class VelmopdfSettings : public ::testing::Test {
protected:
    testsupport::ScratchDir scratch;
    // Built from scratch, so it must stay declared after it. The fixture only names this folder
    // and does not create it: the first command meets a store that does not exist yet, and a test
    // may put something else in its place.
    std::string home = scratch.path() + "/store";

    // Runs one command line and waits for it. args goes into the shell text as it stands, so
    // callers quote values with spaces themselves and may use shell syntax such as $(printf ...).
    // VELMOPDF_HOME is set for this command alone. Every call writes the same stderr.txt, but its
    // text is read into the Result before returning, so a Result from an earlier call keeps its
    // own messages.
    Result velmopdf(const std::string& args) {
        const std::string errFile = scratch.file("stderr.txt");
        const std::string command = "(VELMOPDF_HOME=" + quote(home) + " " +
                                    quote(testsupport::buildDir() + "/cli/velmopdf") + " " + args + " 2>" +
                                    quote(errFile) + ")";
        testsupport::ToolResult r = testsupport::run(command);
        return {r.exitCode, r.output, readFile(errFile)};
    }
    // The raw bytes of the record, read past the program. Comparing these shows changes that the
    // text of 'settings show' might not reveal.
    std::string stored() { return readFile(home + "/printers/VelmoPDF Pro/devmode"); }
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(VelmopdfSettings, FreshStoreShowsTheDefaults) {
    Result r = velmopdf("settings show");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The newline at the end of each text pins the value: "dmPrintQuality = 600" alone would also
    // match 6000.
    for (const char* line : {"dmPaperSize = 9 (A4)\n", "dmPrintQuality = 600\n", "colorCompression = 2 (JPEG)\n",
                             "cmykProfile = \"U.S. Web Coated (SWOP) v2\"\n", "userPassword = (not set)\n",
                             "encryptionMethod = 0 (AES-256)\n",
                             "outputFolder = \"\"\n", "attachments = \n"})
        EXPECT_TRUE(has(r.out, line)) << line;
    // No newline here, because the default list goes on after these names.
    EXPECT_TRUE(has(r.out, "noEmbedList = Arial,Arial Narrow,Arial Unicode MS,"));
    EXPECT_EQ(velmopdf("settings").out, r.out) << "show is the default action";
}

// PDF/A allows no encryption: a set that leaves a password and a level on is
// refused whole, as the property sheet refuses it; one that turns either off
// in the same command is taken.
TEST_F(VelmopdfSettings, PasswordAndPdfaLevelAreNotStoredTogether) {
    // The cases share one store and depend on their order. The third stores level 3, which is why
    // the fourth is refused with no level of its own; the fifth turns the level off and the
    // password on. The sixth names the level first, while the password is still on, and is taken,
    // so the pair is judged after the whole command and not after each assignment. The last is
    // refused for its value alone.
    const struct {
        const char* assignments;
        int exitCode;
    } cases[] = {
        {"pdfaConformance=2 useOwnerPassword=1 ownerPassword=secret", 2},
        {"useUserPassword=1 pdfaConformance=1", 2},
        {"pdfaConformance=3", 0},
        {"useUserPassword=1", 2},  // the level stored before
        {"pdfaConformance=0 useUserPassword=1", 0},
        {"pdfaConformance=1 useUserPassword=0", 0},
        {"pdfaConformance=4", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignments);
        const std::string before = stored();
        Result r = velmopdf(std::string("settings set ") + c.assignments);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode == 0) continue;
        EXPECT_EQ(stored(), before) << "a refused set changes nothing";
        // The first newline must also be the last character, so a second line or any text after
        // the first fails.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
    // Level 1 comes from the sixth case; the refused 4 after it has left no trace.
    EXPECT_TRUE(has(velmopdf("settings show").out, "pdfaConformance = 1 (PDF/A-1b)\n"));
}

TEST_F(VelmopdfSettings, SetShowReset) {
    // Taken before any change, as the text that reset must bring back.
    const std::string fresh = velmopdf("settings show").out;
    // The single quotes keep the path with its space in one argument. dmPaperSize is given by name
    // here and comes back as the number 5 with the name beside it.
    Result set = velmopdf("settings set colorCompression=3 'outputFolder=/tmp/my pdfs' noEmbedList=Arial,Tahoma "
                          "userPassword=hunter2 dmPaperSize=Legal encryptionMethod=1");
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(set.out + set.err, "");
    // The size does not depend on the settings: 220 bytes of the public DEVMODEW and the 4332
    // driver bytes that 'caps' reports as DC_EXTRA make 4552.
    EXPECT_EQ(stored().size(), 4552u);

    Result show = velmopdf("settings show");
    for (const char* line : {"colorCompression = 3 (JPEG 2000)\n", "outputFolder = \"/tmp/my pdfs\"\n",
                             "noEmbedList = Arial,Tahoma\n", "userPassword = (set)\n", "dmPaperSize = 5 (Legal)\n",
                             "encryptionMethod = 1 (RC4 128-bit)\n"})
        EXPECT_TRUE(has(show.out, line)) << line;
    EXPECT_FALSE(has(show.out, "hunter2"));

    Result reset = velmopdf("settings reset");
    ASSERT_EQ(reset.exitCode, 0) << reset.err;
    // Comparing the whole text catches any shown setting that reset left behind, not just the six
    // changed above.
    EXPECT_EQ(velmopdf("settings show").out, fresh);
}

TEST_F(VelmopdfSettings, ErrorsLeaveTheStoredRecord) {
    // Stores values that differ from the defaults, so a refused command that fell back to a fresh
    // record would be noticed as well.
    ASSERT_EQ(velmopdf("settings set dmScale=80 attachments=/tmp/a.txt").exitCode, 0);
    const std::string before = stored();
    ASSERT_EQ(before.size(), 4552u);
    // Eight names, a to h, of 259 characters with seven commas between them: 8 * 259 + 7 = 2079
    // characters. Each name is within the limit for one name, so only their sum can be refused.
    std::string longList = "embedList=";
    for (char c = 'a'; c < 'i'; ++c) longList += std::string(259, c) + (c < 'h' ? "," : "");
    struct Case {
        std::string args;
        std::string mentions;
    };
    // In the case with dmScale=50 and colorQuality=101 the first assignment is valid and the
    // second is not; the stored scale must stay 80, so nothing may be written until every
    // assignment has passed. In the last case the shell's printf turns \351 into the single byte
    // E9, which the message must repeat unchanged.
    const Case cases[] = {
        {"settings set colourCompression=1", "unknown setting 'colourCompression'"},
        {"settings set colorQuality=101", "colorQuality must be 0 to 100"},
        {"settings set dmPrintQuality=720", "dmPrintQuality must be one of 150, 300, 600, 1200, 2400"},
        {"settings set dmScale=50 colorQuality=101", "colorQuality"},
        {"settings set " + quote(longList), "embedList does not fit"},
        {"settings set title=Report", "title is set by the printer for each job"},
        {"settings set dmScale", "'dmScale' is not KEY=VALUE"},
        {"settings set", "needs at least one KEY=VALUE"},
        {"settings frobnicate", "unknown settings action 'frobnicate'"},
        {"settings reset now", "'settings reset' takes no arguments"},
        {"caps everything", "'caps' takes no arguments"},
        // The record holds UTF-16 text; these bytes are no UTF-8.
        {"settings set outputFile=\"$(printf '/tmp/caf\\351.pdf')\"", "outputFile: '/tmp/caf\xe9.pdf' is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Result r = velmopdf(c.args);
        EXPECT_EQ(r.exitCode, 2) << "a usage error";
        EXPECT_EQ(r.out, "");
        // rfind with position 0 looks only at the start of the text, so this tests for a prefix.
        EXPECT_EQ(r.err.rfind("velmopdf: ", 0), 0u) << r.err;
        EXPECT_TRUE(has(r.err, c.mentions)) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_EQ(stored(), before);
    }
}

TEST_F(VelmopdfSettings, StoreThatCannotBeUsed) {
    // Has to come before any command, while the path is still free; afterwards a folder would
    // stand there.
    testsupport::writeFile(home, "a file where the store folder should be");
    Result r = velmopdf("settings show");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(has(r.err, "cannot open the printer \"VelmoPDF Pro\"")) << r.err;
    // The file in the way must survive: the program may not delete or overwrite it to make room
    // for a store.
    EXPECT_EQ(readFile(home), "a file where the store folder should be");
}

// A damaged record is kept aside under a name that says so, the user is told
// once, and the defaults are used; a later 'set' keeps only its own change.
TEST_F(VelmopdfSettings, DamagedRecordIsKeptAsideAndToldOnce) {
    // Creates the folder and a valid record to damage. The scale of 80 differs from the default,
    // so the 100 expected below can only come from the defaults.
    ASSERT_EQ(velmopdf("settings set dmScale=80").exitCode, 0);
    const std::string folder = home + "/printers/VelmoPDF Pro";
    testsupport::writeFile(folder + "/devmode", "not a record");
    Result first = velmopdf("settings show");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // Matched only up to "damaged-", since the test does not fix what follows in the name.
    EXPECT_TRUE(has(first.err, "the stored settings of \"VelmoPDF Pro\" were damaged; they are kept in '" + folder +
                                   "/devmode.damaged-"))
        << first.err;
    EXPECT_TRUE(has(first.out, "dmScale = 100\n"));
    // The pattern stands outside the quotes so that the shell expands it. cat joins all matches,
    // so a second copy would double the text and fail the comparison.
    const auto aside = testsupport::run("cat " + quote(folder) + "/devmode.damaged-*");
    EXPECT_EQ(aside.output, "not a record");
    Result second = velmopdf("settings set colorQuality=50");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.err, "") << "told once";
}

// Stored values that 'set' would refuse: printing refuses them naming the
// field; 'settings' repairs them with their defaults, saying which.
TEST_F(VelmopdfSettings, InvalidStoredValuesAreNamed) {
    ASSERT_EQ(velmopdf("settings set dmScale=80").exitCode, 0);
    // dmFields (offset 72) all ones, dmScale (offset 84) 0.
    const std::string record = home + "/printers/VelmoPDF Pro/devmode";
    // Only six bytes change and the length stays the same, so the record is still read as one and
    // its fields are judged singly, unlike the short text in the test above. The record must exist
    // by now, or these offsets would lie outside the string.
    std::string bytes = stored();
    for (int k = 72; k < 76; ++k) bytes[k] = '\xFF';
    bytes[84] = bytes[85] = 0;
    testsupport::writeFile(record, bytes);
    Result job = velmopdf("printjob -o " + quote(scratch.file("job.pdf")));
    // Exit code 1 marks a failed run, where a usage error gives 2. Both bad fields are named in
    // the same run, not just the first one found.
    EXPECT_EQ(job.exitCode, 1);
    EXPECT_TRUE(has(job.err, "velmopdf: the stored dmFields (0xFFFFFFFF) is not valid")) << job.err;
    EXPECT_TRUE(has(job.err, "velmopdf: the stored dmScale (0) is not valid")) << job.err;
    // A refused job must not leave an output file, not even an empty one.
    EXPECT_FALSE(std::ifstream(scratch.file("job.pdf")).good());

    Result set = velmopdf("settings set colorQuality=50");
    EXPECT_EQ(set.exitCode, 0);
    EXPECT_TRUE(has(set.err, "the stored dmScale (0) is not valid; its default is used")) << set.err;
    EXPECT_TRUE(has(velmopdf("settings show").out, "dmScale = 100\n"));
    // The same job now succeeds, so the set above wrote the repaired values to the record and did
    // not merely use them for itself.
    Result again = velmopdf("printjob -o " + quote(scratch.file("job.pdf")));
    EXPECT_EQ(again.exitCode, 0) << again.err;
}

// What is not a regular file in the store's place is refused at once.
TEST_F(VelmopdfSettings, PipeAsTheRecordIsRefusedAtOnce) {
    // Creates the store and its record, so that rm has a file to remove and the pipe takes its
    // exact place.
    ASSERT_EQ(velmopdf("settings reset").exitCode, 0);
    const std::string record = home + "/printers/VelmoPDF Pro/devmode";
    ASSERT_EQ(testsupport::run("rm " + quote(record) + " && mkfifo " + quote(record)).exitCode, 0);
    for (const char* args : {"settings show", "settings set dmScale=90"}) {
        // timeout: a wait on the pipe would hang the test.
        Result r = velmopdf(args);
        EXPECT_EQ(r.exitCode, 1) << args;
        EXPECT_TRUE(has(r.err, "velmopdf: cannot ")) << r.err;
    }
}

// Two 'set' at once: each waits for the other's record, none is lost.
TEST_F(VelmopdfSettings, ConcurrentSetsLoseNothing) {
    ASSERT_EQ(velmopdf("settings reset").exitCode, 0);
    // The command is put together by hand because velmopdf() runs one program at a time and sends
    // its errors to one shared file.
    const std::string self = quote(testsupport::buildDir() + "/cli/velmopdf");
    const std::string env = "VELMOPDF_HOME=" + quote(home) + " ";
    for (int round = 0; round < 5; ++round) {
        // Each round uses new numbers, so a value left from the round before cannot pass for a
        // fresh one. In round 2 they are 12 and 62; a lost change would still show 11 or 61.
        const int a = 10 + round, b = 60 + round;
        // Both programs run in the background, and wait holds the subshell until they have ended,
        // so the show below reads the final record.
        const auto r = testsupport::run("(" + env + self + " settings set colorQuality=" + std::to_string(a) + " & " +
                                        env + self + " settings set grayQuality=" + std::to_string(b) + " & wait)");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const std::string shown = velmopdf("settings show").out;
        EXPECT_TRUE(has(shown, "colorQuality = " + std::to_string(a) + "\n")) << round;
        EXPECT_TRUE(has(shown, "grayQuality = " + std::to_string(b) + "\n")) << round;
    }
}

TEST_F(VelmopdfSettings, Help) {
    // --help must win over the checks of the action itself: 'settings set' without an assignment
    // and 'caps' with another argument are both usage errors.
    for (const char* args : {"settings --help", "settings set --help", "caps --help"}) {
        SCOPED_TRACE(args);
        Result r = velmopdf(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out.rfind("Usage: velmopdf ", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(VelmopdfSettings, Capabilities) {
    Result r = velmopdf("caps");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The texts include their padding, so the column layout is checked together with the values.
    for (const char* line : {"DC_FIELDS            0x14E1F\n", "DC_PAPERS            42\n", "DC_MAXEXTENT         -1\n",
                             "DC_EXTRA             4332\n", "DC_VERSION           0x401\n", "DC_COLORDEVICE       -1\n",
                             "      1  Letter               215.9 x 279.4\n",
                             "      0  User Define          210.0 x 297.0\n", "    256  AUTO\n", "  2400 x 2400\n"})
        EXPECT_TRUE(has(r.out, line)) << line;
}

}  // namespace
