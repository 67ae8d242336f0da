// Files written through the exported interface, checked by readers we did not
// write: qpdf for structure, encryption and attachments, poppler for pixels.
#include "tests/engine/api_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace api = korvi::api;

namespace {

using apitest::Options;
using testsupport::quote;
using testsupport::readFile;
using testsupport::run;
using testsupport::ScratchDir;

// Both conditions have to hold. qpdf exits with 3 when it only has warnings, so a file it could
// repair fails here as well. An empty password leaves the option out altogether, which is how the
// files that open without one are read.
void expectQpdfAccepts(const std::string& path, const std::string& password = "") {
    const std::string options = password.empty() ? "" : " --password=" + quote(password);
    const auto r = run("qpdf --check" + options + " " + quote(path));
    EXPECT_EQ(r.exitCode, 0) << path << "\n" << r.output;
    EXPECT_NE(r.output.find("No syntax or stream encoding errors"), std::string::npos) << r.output;
}

// The keys of the encryption dictionary against the passwords, by the
// independent script (hashlib and python3-cryptography).
void expectKeysOfThePasswords(const std::string& path, const char* user, const char* owner, const char* revision) {
    // A null password leaves its option out, so the script is told only about the passwords the
    // file was given.
    std::string command = "/usr/bin/python3 " + testsupport::shellQuote(VELMO_SECURITY_CHECK) + " check " + quote(path);
    if (user) command += " --user " + testsupport::shellQuote(user);
    if (owner) command += " --owner " + testsupport::shellQuote(owner);
    const auto r = run(command);
    // The script's exit code is not looked at. Its whole output must be one line such as "ok R6",
    // so an error message or an extra line fails the comparison.
    EXPECT_EQ(r.output, std::string("ok ") + revision + "\n") << command;
}

// GTEST_SKIP in SetUp keeps the test body from running, so tests in this fixture can call qpdf
// without asking again. Other tools, such as pdftoppm, are not covered and need a check where they
// are used.
class OutputCheck : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    }
    // googletest builds a new fixture for each test. Within one test the loops write the same file
    // name again, so a round has to finish its checks before the next one starts.
    ScratchDir dir;
};

// One row of the table below: the name goes into the failure trace, and the page count is both
// what is written and what qpdf has to report.
struct Layout {
    const char* name;
    Options options;
    int pages;
};

TEST_F(OutputCheck, EveryLayoutIsAValidFile) {
    Options objectStreams;
    objectStreams.objectStreams = true;
    // Object streams came with PDF 1.5, so the minor version goes up together with the option.
    objectStreams.versionMinor = 5;
    Options merged;  // what the merge library starts from: no structure of the engine's own
    merged.fullDocument = 0;
    Options colourSpaces;  // numbers reserved for colour objects
    colourSpaces.colorMode = 3;
    // A copy, so it keeps the object streams and the minor version 5 and differs in the colour
    // mode alone.
    Options colourSpacesInStreams = objectStreams;
    colourSpacesInStreams.colorMode = 1;
    const Layout layouts[] = {
        {"classic", {}, 3},
        {"colour mode 3", colourSpaces, 2},
        {"colour mode 1, object streams", colourSpacesInStreams, 2},
        {"no pages", {}, 0},
        {"object streams", objectStreams, 3},
        {"object streams, no pages", objectStreams, 0},
        {"two object streams", objectStreams, 45},  // 45 pages and the tree: 46 captured objects
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        const std::string path = dir.file("layout.pdf");
        // Fatal on purpose: without a file the checks below would only repeat the same failure.
        ASSERT_TRUE(apitest::writeSample(path, l.options, l.pages));
        expectQpdfAccepts(path);
        // Valid syntax says nothing about how many pages the file has, so the count qpdf reads is
        // compared with the count asked for, 0 included.
        const auto info = run("qpdf --show-npages " + quote(path));
        EXPECT_EQ(info.output, std::to_string(l.pages) + "\n");
    }
}

// The same two pages are written twice, rendered at 40 dpi and compared byte for byte. Where an
// object is stored must not change a single pixel.
TEST_F(OutputCheck, ObjectStreamsRenderLikeTheClassicFile) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
    Options streams;
    streams.objectStreams = true;
    ASSERT_TRUE(apitest::writeSample(dir.file("classic.pdf"), {}, 2));
    ASSERT_TRUE(apitest::writeSample(dir.file("streams.pdf"), streams, 2));
    for (const char* name : {"classic", "streams"}) {
        // The last argument is a prefix, not a file name: pdftoppm adds the page number, giving
        // classic-1.ppm and classic-2.ppm for two pages. With ten pages or more it would pad the
        // numbers, and the names used below would no longer match.
        const auto r = run("pdftoppm -r 40 " + quote(dir.file(std::string(name) + ".pdf")) + " " + quote(dir.file(name)));
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    for (const char* page : {"-1.ppm", "-2.ppm"}) {
        const std::string classic = readFile(dir.file(std::string("classic") + page));
        // Two empty images would compare equal too, so the size is asserted before the comparison.
        ASSERT_GT(classic.size(), 1000u);
        EXPECT_EQ(classic, readFile(dir.file(std::string("streams") + page))) << page;
    }
    // The sample page is not blank.
    const std::string pixels = readFile(dir.file("classic-1.ppm"));
    // White is the byte FF three times over. Searching from the middle of the file skips the PPM
    // header, whose text bytes would otherwise count as drawn pixels.
    EXPECT_NE(pixels.find_first_not_of('\xFF', pixels.size() / 2), std::string::npos);
}

// A null password is one the file is not given. Each row needs at least one of the two, because
// the attachment check at the end builds a string from the owner password or, failing that, from
// the user password.
struct Protection {
    const char* name;
    const char* user;
    const char* owner;
    bool objectStreams;
};

// One encryption setting and what each reader says of it. The qpdf strings are searched for in its
// output, while the header is compared with exactly the first nine bytes of the file.
struct Method {
    int setting;
    const char* revision;  // as the independent check names it
    const char* qpdfRevision;
    const char* bits;
    const char* header;
};

// The line end in "R = 3\n" is part of the match, so a longer number beginning with 3 would not
// pass for it.
const Method kMethods[] = {
    {0, "R6", "R = 6\n", "\"bits\": 256", "%PDF-1.7\r"},
    {1, "R3", "R = 3\n", "\"bits\": 128", "%PDF-1.4\r"},
};

// Two methods times four protections give eight files. Each goes through the same path: a look at
// the raw bytes, the independent key check, opening with and without the right password, the
// permissions, and finally an attachment read back in clear.
TEST_F(OutputCheck, EncryptedFilesOpenWithEitherPassword) {
    const Protection cases[] = {
        {"both passwords", "user", "owner", false},
        {"both passwords, object streams", "user", "owner", true},
        {"owner password only", nullptr, "owner", false},
        {"user password only", "user", nullptr, false},
    };
    for (const Method& m : kMethods)
    for (const Protection& c : cases) {
        SCOPED_TRACE(std::string(m.revision) + ", " + c.name);
        Options o;
        o.encryptionMethod = m.setting;
        o.userPassword = c.user;
        o.ownerPassword = c.owner;
        o.objectStreams = c.objectStreams;
        o.title = "Secret title";
        const std::string path = dir.file("enc.pdf");
        testsupport::writeFile(dir.file("note.txt"), "attached and encrypted");
        ASSERT_TRUE(apitest::writeSample(path, o, 2, [&](KORVI_HANDLE h) {
            // Each path in the list ends with a zero unit, and the one c_str() adds after the last
            // path ends the list itself.
            const testsupport::Utf16String list = testsupport::utf16(dir.file("note.txt")) + KORVI_WCHAR(0);
            api::setAttachments(h, list.c_str());
        }));
        const std::string bytes = readFile(path);
        EXPECT_EQ(bytes.find("Secret title"), std::string::npos);
        EXPECT_EQ(bytes.substr(0, 9), m.header);
        // Readers of PDF 1.7 learn of AES-256 from Adobe's extension level 8.
        EXPECT_EQ(bytes.find("/Extensions << /ADBE << /BaseVersion /1.7 /ExtensionLevel 8 >> >>") != std::string::npos,
                  m.setting == 0);
        expectKeysOfThePasswords(path, c.user, c.owner, m.revision);
        EXPECT_EQ(bytes.find("note.txt"), std::string::npos);

        if (c.user) {
            expectQpdfAccepts(path, c.user);
            EXPECT_NE(run("qpdf --check --password=wrong " + quote(path)).exitCode, 0);
        } else {
            // Without a user password anyone may open the file; the owner password guards only the
            // permissions.
            expectQpdfAccepts(path);
        }
        if (c.owner) {
            expectQpdfAccepts(path, c.owner);
        } else {
            // Tried as an attacker would: neither the empty password nor the
            // user's lifts the permissions.
            for (const std::string guess : {"", "user"}) {
                // In this listing qpdf says whether the password supplied is the owner's. If that
                // phrase is missing, the guess gave the rights of a user at most.
                const auto shown = run("qpdf --show-encryption --password=" + quote(guess) + " " + quote(path));
                EXPECT_EQ(shown.output.find("owner password"), std::string::npos) << guess << "\n" << shown.output;
            }
            if (testsupport::haveTool("pdftotext")) {
                // Poppler gets an empty owner password and no user password at all, while this
                // file has a user password, so it must refuse to open it.
                EXPECT_NE(run("pdftotext -opw '' " + quote(path) + " -").exitCode, 0);
            }
        }

        // In the owner-only case the empty string is the user password, so the listing shows what
        // a reader without any password may do.
        const std::string password = c.user ? c.user : "";
        const auto shown = run("qpdf --show-encryption --password=" + quote(password) + " " + quote(path));
        EXPECT_NE(shown.output.find(m.qpdfRevision), std::string::npos) << shown.output;
        // -3388 is FFFFF2C4 in 32 bits. Counting from 1, bit 3 (print) and bit 10 (accessibility)
        // are set, while 4 (modify), 5 (copy), 6, 9, 11 and 12 (high resolution print) are clear.
        // The lines below check that qpdf reads the same from it.
        EXPECT_NE(shown.output.find("P = -3388\n"), std::string::npos) << shown.output;
        EXPECT_NE(shown.output.find("print low resolution: allowed"), std::string::npos);
        EXPECT_NE(shown.output.find("print high resolution: not allowed"), std::string::npos);
        EXPECT_NE(shown.output.find("extract for accessibility: allowed"), std::string::npos);
        EXPECT_NE(shown.output.find("extract for any purpose: not allowed"), std::string::npos);
        EXPECT_NE(shown.output.find("modify anything: not allowed"), std::string::npos);
        const auto json =
            run("qpdf --json --json-key=encrypt --password=" + quote(password) + " " + quote(path));
        EXPECT_NE(json.output.find(m.bits), std::string::npos) << json.output;

        // Opened with the owner password where there is one, otherwise with the user's. The plain
        // text coming back shows that the embedded file was encrypted with the key its reader
        // derives.
        const auto attached = run("qpdf --password=" + quote(c.owner ? c.owner : c.user) + " --show-attachment=" +
                                  quote("Untitled Object 1") + " " + quote(path));
        EXPECT_EQ(attached.output, "attached and encrypted");
    }
}

TEST_F(OutputCheck, WithoutPasswordsNothingIsEncrypted) {
    Options o;
    o.title = "Plain title";
    const std::string path = dir.file("plain.pdf");
    ASSERT_TRUE(apitest::writeSample(path, o, 1));
    // This command succeeds for plain and encrypted files alike, so the sentence decides, not the
    // exit code.
    const auto shown = run("qpdf --show-encryption " + quote(path));
    EXPECT_NE(shown.output.find("File is not encrypted"), std::string::npos) << shown.output;
}

TEST_F(OutputCheck, AttachmentsAreListedAndGiveTheirBytes) {
    std::string binary;
    // The first byte is already zero, so anything that treats the data as a C string would lose
    // all of it. The length is a little over 64 KiB.
    for (int k = 0; k < 70000; ++k) binary += static_cast<char>((k * 31) ^ (k >> 5));
    testsupport::writeFile(dir.file("data.bin"), binary);
    // Mixed line ends and parentheses have to come back unchanged, as nothing may normalise or
    // escape file data.
    testsupport::writeFile(dir.file("report.txt"), "figures\r\n(draft)\n");
    testsupport::Utf16String list;
    for (const std::string& p : {dir.file("report.txt"), dir.file("missing.txt"), dir.file("data.bin")})
        list += testsupport::utf16(p) + KORVI_WCHAR(0);
    for (bool objectStreams : {false, true}) {
        SCOPED_TRACE(objectStreams ? "object streams" : "classic");
        Options o;
        o.objectStreams = objectStreams;
        const std::string path = dir.file("att.pdf");
        ASSERT_TRUE(apitest::writeSample(path, o, 1, [&](KORVI_HANDLE h) { api::setAttachments(h, list.c_str()); }));
        expectQpdfAccepts(path);
        const auto listed = run("qpdf --list-attachments --verbose " + quote(path));
        // This position needs no check of its own: if the key is missing it is npos, and the
        // search for report.txt that starts there finds nothing.
        const std::size_t first = listed.output.find("Untitled Object 1 -> ");
        const std::size_t second = listed.output.find("Untitled Object 2 -> ");
        ASSERT_NE(second, std::string::npos) << listed.output;
        // The missing file stands between the two others in the list and must not use up a number:
        // data.bin is object 2, not 3.
        EXPECT_EQ(listed.output.find("Untitled Object 3"), std::string::npos) << listed.output;
        EXPECT_NE(listed.output.find("preferred name: report.txt", first), std::string::npos) << listed.output;
        EXPECT_NE(listed.output.find("preferred name: data.bin", second), std::string::npos) << listed.output;
        EXPECT_EQ(listed.output.find("missing"), std::string::npos);
        EXPECT_EQ(run("qpdf --show-attachment=" + quote("Untitled Object 1") + " " + quote(path)).output,
                  "figures\r\n(draft)\n");
        EXPECT_EQ(run("qpdf --show-attachment=" + quote("Untitled Object 2") + " " + quote(path)).output, binary);
    }
}

// What cannot be attached is left out, the document still written, and
// listed with why, in the order given, for the job to say so.
TEST_F(OutputCheck, AttachmentsThatCannotBeAttachedAreListedWithWhy) {
    testsupport::writeFile(dir.file("kept.txt"), "kept");
    ASSERT_EQ(run("mkdir " + quote(dir.file("folder"))).exitCode, 0);
    struct Case {
        std::string path;
        char why;  // 0: attached
    };
    // The first row has to stay the only one attached, since the counts below are cases.size() -
    // 1, and the second has to stay the first one left out, since the short buffer is measured by
    // its path.
    std::vector<Case> cases = {
        {dir.file("kept.txt"), 0},
        {dir.file("missing.txt"), '1'},
        {dir.file("folder"), '2'},
    };
#ifndef _WIN32
    // A pipe is never read (nothing would ever end it), and a file of 3 GiB
    // (sparse: no disk taken) passes the 2 GiB a file of ours can hold.
    ASSERT_EQ(run("mkfifo " + quote(dir.file("pipe")) + " && truncate -s 3G " + quote(dir.file("huge.bin"))).exitCode,
              0);
    cases.push_back({dir.file("pipe"), '2'});
    cases.push_back({dir.file("huge.bin"), '4'});
#endif
    testsupport::Utf16String list;
    for (const Case& c : cases) list += testsupport::utf16(c.path) + KORVI_WCHAR(0);
    // Filled with 0x7777 so that each zero found later was written by the call. A buffer of zeros
    // would hide a missing end.
    std::vector<KORVI_WCHAR> leftOut(4096, KORVI_WCHAR(0x7777));
    int32_t count = -1;
    const std::string path = dir.file("att.pdf");
    ASSERT_TRUE(apitest::writeSample(path, {}, 1, [&](KORVI_HANDLE h) {
        api::setAttachments(h, list.c_str());
        // The room is given in 16-bit units, not bytes, and the call comes after the list has been
        // set on the same handle.
        count = api::leftOutAttachments(h, leftOut.data(), static_cast<int32_t>(leftOut.size()));
    }));
    // Each entry is the reason as one character, the path and a zero, and one more zero ends the
    // list. For the missing file that is '1', its path, 0.
    testsupport::Utf16String expected;
    for (const Case& c : cases)
        if (c.why) expected += KORVI_WCHAR(c.why) + testsupport::utf16(c.path) + KORVI_WCHAR(0);
    expected += KORVI_WCHAR(0);
    EXPECT_EQ(count, static_cast<int32_t>(cases.size() - 1));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), leftOut.begin()));
    EXPECT_EQ(run("qpdf --show-attachment=" + quote("Untitled Object 1") + " " + quote(path)).output, "kept");
    EXPECT_EQ(run("qpdf --list-attachments " + quote(path) + " | grep -c Untitled").output, "1\n");

    // Entries past the room given are left off whole; the list stays ended.
    const std::size_t room = 2 + testsupport::utf16(cases[1].path).size() + 1 + 2;
    std::vector<KORVI_WCHAR> little(room, KORVI_WCHAR(0x7777));
    ASSERT_TRUE(apitest::writeSample(path, {}, 1, [&](KORVI_HANDLE h) {
        api::setAttachments(h, list.c_str());
        count = api::leftOutAttachments(h, little.data(), static_cast<int32_t>(little.size()));
    }));
    // The count is still that of all files left out, not of the entries that fitted, so a caller
    // can tell that the list is short.
    EXPECT_EQ(count, static_cast<int32_t>(cases.size() - 1));
    const testsupport::Utf16String first = KORVI_WCHAR('1') + testsupport::utf16(cases[1].path) + KORVI_WCHAR(0);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), little.begin()));
    EXPECT_EQ(little[first.size()], KORVI_WCHAR(0));
}

// A name tree is sorted by bytes, so "Untitled Object 10" and "Untitled Object 11" belong between
// 1 and 2, not after 9. Eleven files are enough to show a tree left in numeric order, where a
// reader that searches by halves can miss keys.
TEST_F(OutputCheck, TenAttachmentsFormAValidNameTree) {
    testsupport::Utf16String list;
    for (int k = 1; k <= 11; ++k) {
        const std::string p = dir.file("f" + std::to_string(k) + ".txt");
        testsupport::writeFile(p, "content " + std::to_string(k));
        list += testsupport::utf16(p) + KORVI_WCHAR(0);
    }
    const std::string path = dir.file("many.pdf");
    ASSERT_TRUE(apitest::writeSample(path, {}, 1, [&](KORVI_HANDLE h) { api::setAttachments(h, list.c_str()); }));
    expectQpdfAccepts(path);
    // These are the keys around the place where byte order and numeric order part.
    for (int k : {1, 2, 10, 11}) {
        const std::string key = "Untitled Object " + std::to_string(k);
        EXPECT_EQ(run("qpdf --show-attachment=" + quote(key) + " " + quote(path)).output,
                  "content " + std::to_string(k))
            << key;
    }
}

// The object-writer primitives, driven the way the merge library drives them:
// numbers dictated from outside, objects written by hand.
TEST_F(OutputCheck, WriterPrimitivesBuildAValidFile) {
    for (bool objectStreams : {false, true}) {
        SCOPED_TRACE(objectStreams ? "object streams" : "classic");
        Options o;
        o.fullDocument = 0;
        o.objectStreams = objectStreams;
        const std::string path = dir.file("prim.pdf");
        KORVI_HANDLE h = apitest::open(path, o);
        ASSERT_NE(h, nullptr);
        api::reserveObjects(h, 10);  // objects 1..10 belong to the caller; the engine's page tree root took 1
        // Begin, bytes, end, one object at a time. The flag lets an object go into an object
        // stream; the catalog is written with 0, the page tree and the page with 1.
        auto object = [&](int n, bool inStream, const std::string& body) {
            api::beginObject(h, n, inStream ? 1 : 0);
            api::writeBytes(h, body.data(), static_cast<int32_t>(body.size()));
            api::endObject(h);
        };
        // The caller writes only 5, 6 and 7 of its ten numbers, and qpdf has to accept the file
        // with the rest left unused.
        object(5, false, "<< /Type /Catalog /Pages 6 0 R >>\r\n");
        object(6, true, "<< /Type /Pages /Kids [7 0 R] /Count 1 >>\r\n");
        // Written in pieces to mix raw bytes with formatted numbers inside one object. The box
        // comes to 0 0 200.5 100, and the separating space is the caller's to write.
        api::beginObject(h, 7, 1);
        const std::string page = "<< /Type /Page /Parent 6 0 R /MediaBox [0 0 ";
        api::writeBytes(h, page.data(), static_cast<int32_t>(page.size()));
        api::writeNumber(h, 200.5, 2);
        api::writeBytes(h, " ", 1);
        api::writeNumber(h, 100, 0);
        const std::string rest = "] >>\r\n";
        api::writeBytes(h, rest.data(), static_cast<int32_t>(rest.size()));
        api::endObject(h);
        // Object 5 becomes /Root, and 0 in place of an information dictionary means none, as the
        // searches for both keys confirm.
        api::setTrailer(h, 5, 0);
        api::setMinimumSize(h, 12);
        ASSERT_TRUE(apitest::finished(h));
        expectQpdfAccepts(path);
        const std::string bytes = readFile(path);
        // Searching the raw bytes works in both modes, because the dictionary of a cross-reference
        // stream is itself never compressed.
        EXPECT_EQ(bytes.find("/Info"), std::string::npos);
        EXPECT_NE(bytes.find("/Root 5 0 R"), std::string::npos);
        if (objectStreams) {
            EXPECT_NE(bytes.find("/Size 13"), std::string::npos);  // at least the minimum size
        }
    }
}

}  // namespace
