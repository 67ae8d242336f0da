// Protected files as readers we did not write see them: qpdf, poppler, MuPDF
// and pdf.js, and the independent script of the keys. For each method a table
// of documents: who has a password, every permission choice, the longest
// passwords and characters of the code page above 127, with and without
// object streams; every document has text in an embedded font, an image and
// an attachment.
#include "tests/engine/api_fixtures.h"
#include "tests/engine/text_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace api = korvi::api;

namespace {

using testsupport::quote;
using testsupport::readFile;
using testsupport::run;
using testsupport::shellQuote;

const std::u16string kText = u"Protected page";
const std::string kAttached = "attached under the same key";

struct Document {
    const char* name;
    const char* user;   // 8-bit text of code page 1252, as the settings hold it; null: off
    const char* owner;
    int print, change, copy, accessibility;
    bool objectStreams;
    int permissions;  // /P
    const char* userOpens;  // the password a reader is given to open it (UTF-8), when not the user's
};

const Document kDocuments[] = {
    {"user password only", "user", nullptr, 0, 0, 0, 1, false, -3392, nullptr},
    {"owner password only", nullptr, "owner", 1, 1, 1, 0, false, -2348, nullptr},
    {"both, object streams", "user", "owner", 2, 2, 0, 0, true, -1596, nullptr},
    {"both, commenting", "user", "owner", 0, 3, 0, 1, false, -3104, nullptr},
    {"both, any change, object streams", "user", "owner", 2, 4, 1, 1, true, -4, nullptr},
    {"32 characters", "0123456789abcdef0123456789ABCDEF", "ownerownerownerownerownerowner12", 0, 0, 0, 1, false, -3392,
     nullptr},
    // The record holds 32 characters: the rest never reaches the file.
    {"40 characters", "0123456789abcdef0123456789ABCDEFoverflow", "owner", 0, 0, 0, 1, false, -3392,
     "0123456789abcdef0123456789ABCDEF"},
    {"characters above 127", "p\xE4ssw\xF6rd", "Gr\xF6\xDF" "e\xA7", 0, 0, 0, 1, true, -3392, nullptr},
};

struct Method {
    int setting;
    const char* revision;
    const char* qpdfParameters;  // what qpdf's JSON says of the method
};

const Method kMethods[] = {
    {0, "6", "\"R\": 6,\n      \"V\": 5,\n      \"bits\": 256,\n      \"filemethod\": \"AESv3\""},
    {1, "3", "\"R\": 3,\n      \"V\": 2,\n      \"bits\": 128,\n      \"filemethod\": \"RC4\""},
};

// Code page 1252 text as UTF-8 (what a reader's user types).
std::string utf8(const char* cp1252) {
    std::string out;
    for (const char* p = cp1252; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {  // the rows use Latin-1 letters only
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Writes the document: one page with a line of text, an image, an attachment.
void write(const std::string& path, const std::string& attachment, const Document& d, const Method& m,
           const glyphs::Face& face) {
    const DocInfoBlock info = apitest::infoFor(path, "Protected");
    SecurityRecord security{};
    security.useUserPassword = d.user != nullptr;
    security.useOwnerPassword = d.owner != nullptr;
    std::snprintf(security.userPassword, sizeof security.userPassword, "%s", d.user ? d.user : "");
    std::snprintf(security.ownerPassword, sizeof security.ownerPassword, "%s", d.owner ? d.owner : "");
    security.printPermission = static_cast<std::uint8_t>(d.print);
    security.changePermission = static_cast<std::uint8_t>(d.change);
    security.encryptionMethod = static_cast<std::uint8_t>(m.setting);
    security.allowCopy = d.copy;
    security.allowAccessibility = d.accessibility;
    KORVI_HANDLE h = api::openDocument(&info, 1, 4, 7, 0, 0, "", "", &security, d.objectStreams ? 1 : 0);
    ASSERT_NE(h, nullptr);
    const testsupport::Utf16String list = testsupport::utf16(attachment) + KORVI_WCHAR(0);
    api::setAttachments(h, list.c_str());
    api::beginPage(h, 300, 200);
    FontRequest r = texttest::requestFor(face, u"Liberation Sans", 0, false);
    ASSERT_EQ(api::selectFont(h, &r, 1, 1, 100), 1);
    texttest::show(h, face, kText, 20, 40, 14);
    ImageRequest image{};
    image.sourceWidth = image.targetWidth = image.sourceHeight = image.targetHeight = 8;
    image.bitsPerPixel = 24;
    ImageClassSettings flate{};
    flate.compression = 1;
    ASSERT_EQ(api::beginImage(h, &image, &flate, &flate, &flate), 1);
    for (int y = 0; y < 8; ++y) {
        unsigned char row[24];
        for (int x = 0; x < 24; ++x) row[x] = static_cast<unsigned char>(y * 30 + x * 5);
        api::addImageRow(h, row, sizeof row);
    }
    const ImagePlacement place{80, 0, 0, 80, 200, 100};
    api::placeImage(h, &place);
    api::endPage(h);
    ASSERT_TRUE(apitest::finished(h));
}

class Protection : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"qpdf", "pdftotext", "pdfimages", "mutool"})
            if (!testsupport::haveTool(tool)) GTEST_SKIP() << tool << " is not installed";
        testsupport::writeFile(dir.file("note.txt"), kAttached);
    }
    testsupport::ScratchDir dir;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(Protection, ReadersOpenEachDocumentWithItsPasswords) {
    const glyphs::Face face(glyphs::fontFileFor("Liberation Sans"));
    for (const Method& m : kMethods) {
        for (const Document& d : kDocuments) {
            SCOPED_TRACE(std::string("revision ") + m.revision + ", " + d.name);
            const std::string path = dir.file("protected.pdf");
            write(path, dir.file("note.txt"), d, m, face);
            const std::string file = quote(path);
            const std::string user = d.userOpens ? d.userOpens : d.user ? utf8(d.user) : "";
            std::vector<std::string> passwords = {user};
            if (d.owner) passwords.push_back(utf8(d.owner));

            // The keys, by the independent script (passwords as the record holds them).
            std::string command = "/usr/bin/python3 " + shellQuote(VELMO_SECURITY_CHECK) + " check " + file;
            if (d.user) command += " --user " + shellQuote(user);
            if (d.owner) command += " --owner " + shellQuote(utf8(d.owner));
            EXPECT_EQ(run(command).output, std::string("ok R") + m.revision + "\n");

            for (const std::string& password : passwords) {
                const auto shown = run("qpdf --json --json-key=encrypt --password=" + shellQuote(password) + " " + file);
                EXPECT_TRUE(has(shown.output, "\"P\": " + std::to_string(d.permissions) + ",\n      " +
                                                  m.qpdfParameters))
                    << shown.output;
                EXPECT_TRUE(has(shown.output, std::string("\"extract\": ") + (d.copy ? "true" : "false")));
                EXPECT_TRUE(has(shown.output, std::string("\"printhigh\": ") + (d.print == 2 ? "true" : "false")));
                EXPECT_TRUE(has(shown.output, std::string("\"printlow\": ") + (d.print > 0 ? "true" : "false")));
                const auto checked = run("qpdf --check --password=" + shellQuote(password) + " " + file);
                EXPECT_EQ(checked.exitCode, 0) << password << "\n" << checked.output;
                EXPECT_EQ(run("qpdf --password=" + shellQuote(password) + " --show-attachment=" +
                              quote("Untitled Object 1") + " " + file)
                              .output,
                          kAttached);
            }
            // Without a password only a file with no user password opens.
            EXPECT_EQ(run("qpdf --check " + file).exitCode == 0, d.user == nullptr);

            // The page, with the user's password, through poppler and MuPDF.
            // Poppler takes a revision 3 password as its bytes: the code
            // page's, as the printer stored them.
            const std::string bytes = d.userOpens ? d.userOpens : d.user ? d.user : "";
            const std::string pw = shellQuote(m.setting == 1 ? bytes : user);
            EXPECT_TRUE(has(run("pdftotext -upw " + pw + " " + file + " -").output, "Protected page"));
            EXPECT_TRUE(has(run("mutool draw -q -p " + shellQuote(user) + " -F txt " + file + " 2>/dev/null").output,
                            "Protected page"));
            const auto images = run("pdfimages -list -upw " + pw + " " + file);
            EXPECT_TRUE(has(images.output, "    8     8  rgb     3   8  image")) << images.output;
        }
    }
}

// A second reader that shares no code with the tools above: pdf.js opens an
// AES-256 file with its user password, and with no other.
TEST_F(Protection, PdfJsReadsAes256Files) {
    const std::string installed = VELMO_PDFJS;
    if (!std::filesystem::exists(installed + "/node_modules/pdfjs-dist"))
        GTEST_SKIP() << "pdf.js is not installed (the test pdfjs.install needs node and npm)";
    const std::string script = shellQuote(installed + "/page_text.mjs");
    const glyphs::Face face(glyphs::fontFileFor("Liberation Sans"));
    for (const Document* d : {&kDocuments[0], &kDocuments[7]}) {
        SCOPED_TRACE(d->name);
        const std::string path = dir.file("aes.pdf");
        write(path, dir.file("note.txt"), *d, kMethods[0], face);
        const auto opened = run("node " + script + " " + quote(path) + " " + shellQuote(utf8(d->user)) + " 2>/dev/null");
        EXPECT_TRUE(has(opened.output, "pdf.js: Protected page")) << opened.output;
        const auto refused = run("node " + script + " " + quote(path) + " wrong 2>/dev/null");
        EXPECT_NE(refused.exitCode, 0);
        EXPECT_TRUE(has(refused.output, "PasswordException")) << refused.output;
    }
}

}  // namespace
