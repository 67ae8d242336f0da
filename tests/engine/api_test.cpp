// The exported interface: handles, pages, the writer primitives and the
// results that tell a caller whether the file is complete.
#include "tests/engine/api_fixtures.h"
#include "tests/engine/engine_fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

namespace api = korvi::api;

namespace {

using apitest::Options;
using enginetest::inflateAll;
using enginetest::literalAfter;
using enginetest::objectText;
using enginetest::streamData;
using testsupport::readFile;
using testsupport::ScratchDir;

// The calls without a result are checked only by returning at all; those with one must give 0 or a
// null pointer. A new export that takes a handle belongs in this list too.
TEST(EngineApi, NullHandlesAndRecordsAreIgnored) {
    EXPECT_EQ(api::openDocument(nullptr, 1, 4, 0, 0, 0, "", "", nullptr, 0), nullptr);
    api::closeDocument(nullptr);
    EXPECT_EQ(api::finishDocument(nullptr), 0);
    // Filled beforehand so that the empty string below proves the call cleared the buffer even
    // without a document. It is filled again before failureReason, because finishDocument has
    // already emptied it.
    char reason[8] = "x";
    EXPECT_EQ(api::finishDocument(nullptr, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "");
    reason[0] = 'x';
    EXPECT_EQ(api::failureReason(nullptr, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "");
    EXPECT_EQ(api::beginPage(nullptr, 100, 100), 0);
    EXPECT_EQ(api::endPage(nullptr), 0);
    api::moveTo(nullptr, 1, 2);
    api::lineTo(nullptr, 1, 2);
    api::curveTo(nullptr, 1, 2, 3, 4, 5, 6);
    api::rectangle(nullptr, 1, 2, 3, 4);
    api::closeSubpath(nullptr);
    api::fillPath(nullptr, 2);
    api::fillAndStrokePath(nullptr, 2);
    api::strokePath(nullptr);
    api::endPathUnpainted(nullptr);
    api::clipToPath(nullptr, 1);
    api::saveState(nullptr);
    api::restoreState(nullptr);
    const LineStyle style{};
    api::setLineStyle(nullptr, &style);
    const PdfMatrix m{};
    api::concatMatrix(nullptr, &m);
    api::setFillColour(nullptr, 0);
    api::setStrokeColour(nullptr, 0);
    EXPECT_EQ(api::armTransparentColour(nullptr, 0), nullptr);
    EXPECT_EQ(api::disarmTransparentColour(nullptr), nullptr);
    // Attachment names each end in a zero and one more zero ends the list, so this is a list of
    // the single name "a".
    const KORVI_WCHAR oneName[] = {'a', 0, 0};
    api::setAttachments(nullptr, oneName);
    api::beginObject(nullptr, 1, 0);
    api::endObject(nullptr);
    api::reserveObjects(nullptr, 10);
    api::writeBytes(nullptr, "x", 1);
    api::writeNumber(nullptr, 1.5, 2);
    unsigned char s[32] = {};
    api::setTrailer(nullptr, 1, 2);
    api::setFileIdentifier(nullptr, s);
    api::setObjectLocator(nullptr, nullptr, nullptr);
    api::setMinimumSize(nullptr, 5);
    unsigned char key[32];
    api::setFileKey(nullptr, "u", key, -4, key);
    api::computeUserKey(nullptr, key, key);
    api::computeOwnerKey(nullptr, "o", "u", key);
}

// The three paths fail for different reasons: an empty name, a folder that does not exist, and a
// path that is itself a folder. No handle comes back, so there is nothing to close.
TEST(EngineApi, FilesThatCannotBeCreatedGiveNoHandle) {
    ScratchDir dir;
    for (const std::string& path : {std::string(), dir.file("missing/sub/x.pdf"), dir.path()}) {
        EXPECT_EQ(apitest::open(path), nullptr) << path;
    }
}

TEST(EngineApi, HeaderNamesTheVersion) {
    ScratchDir dir;
    // A minor version of 15 is expected to give the 1.5 header, while 4 gives 1.4.
    for (auto [minor, header] : {std::pair{4, "%PDF-1.4\r%\xE2\xE3\xCF\xD3\r\n"}, {15, "%PDF-1.5\r%\xE2\xE3\xCF\xD3\r\n"}}) {
        Options o;
        o.versionMinor = minor;
        const std::string path = dir.file("v.pdf");
        ASSERT_TRUE(apitest::writeSample(path, o, 1));
        // The header is 16 bytes long: 8 for the version text, a carriage return, a percent sign,
        // four bytes above ASCII and the final line end of two.
        EXPECT_EQ(readFile(path).substr(0, 16), header);
    }
}

TEST(EngineApi, AnExistingFileIsReplaced) {
    ScratchDir dir;
    const std::string path = dir.file("old.pdf");
    // The old file is made much longer than a one-page document. If opening did not cut it to
    // nothing, its tail would remain after the new bytes, and the size, the search for the old
    // text and the check of the last bytes would all show it.
    std::string old;
    while (old.size() < 200000) old += "OLD CONTENT ";
    testsupport::writeFile(path, old);
    ASSERT_TRUE(apitest::writeSample(path, {}, 1));
    const std::string bytes = readFile(path);
    EXPECT_LT(bytes.size(), 200000u);
    EXPECT_EQ(bytes.substr(0, 8), "%PDF-1.4");
    EXPECT_EQ(bytes.find("OLD CONTENT"), std::string::npos);
    // The end marker is five characters and its line end two, hence the last 7 bytes.
    EXPECT_EQ(bytes.substr(bytes.size() - 7), "%%EOF\r\n");
}

TEST(EngineApi, PrintJobObjectNumbers) {
    ScratchDir dir;
    const std::string path = dir.file("job.pdf");
    ASSERT_TRUE(apitest::writeSample(path, {}, 1));
    const std::string file = readFile(path);
    // Catalog 1, page tree 2, information 3, then page 4 with contents 5 and length 6.
    EXPECT_NE(objectText(file, 1).find("/Type /Catalog"), std::string::npos);
    EXPECT_NE(objectText(file, 2).find("/Kids[ 4 0 R ]"), std::string::npos);
    EXPECT_NE(objectText(file, 3).find("/CreationDate"), std::string::npos);
    // Offset 16 is the length of the header, so nothing stands between the header and object 3.
    // Objects are therefore not written in the order of their numbers.
    EXPECT_EQ(file.find("3 0 obj"), 16u);  // the information dictionary comes first
    EXPECT_NE(objectText(file, 4).find("/Contents 5 0 R"), std::string::npos);
    EXPECT_NE(objectText(file, 5).find("/Length 6 0 R"), std::string::npos);
    // The trailer has to name the same numbers as the objects checked above, with the line ends
    // exactly as written here.
    EXPECT_NE(file.find("/Root 1 0 R\r\n/Info 3 0 R\r\n"), std::string::npos);
}

// Every mode but device RGB numbers its two colour objects after the page
// tree, so the information dictionary follows them.
TEST(EngineApi, ColourModesNumberTheirObjectsBeforeTheInformation) {
    const struct {
        int mode;
        // Expected number of the information dictionary. The page takes the next number and its
        // contents the one after, so the contents are info + 2: object 5 in mode 0 and object 7 in
        // the other modes.
        int info;
    } cases[] = {{0, 3}, {1, 5}, {2, 5}, {3, 5}};
    for (const auto& c : cases) {
        ScratchDir dir;
        const std::string path = dir.file("colour.pdf");
        Options o;
        o.colorMode = c.mode;
        ASSERT_TRUE(apitest::writeSample(path, o, 1));
        const std::string file = readFile(path);
        EXPECT_NE(objectText(file, c.info).find("/CreationDate"), std::string::npos) << c.mode;
        EXPECT_NE(file.find("/Info " + std::to_string(c.info) + " 0 R"), std::string::npos) << c.mode;
        // Outside device RGB colours are written in the /Cs1 space.
        EXPECT_NE(inflateAll(streamData(file, c.info + 2)).find(c.mode == 0 ? " rg\r\n" : " scn\r\n"), std::string::npos)
            << c.mode;
    }
}

// Reads the finished file and inflates one content stream. The default of 5 fits the first page of
// a document in mode 0; each page takes three numbers (page, contents, length), so the second
// page's contents are object 8. Call it only after the document is finished.
std::string contentOfPage(const std::string& path, int contentsObject = 5) {
    return inflateAll(streamData(readFile(path), contentsObject));
}

// The save level belongs to the page: levels left open are all closed, and
// the next page starts balanced.
TEST(EngineApi, EachPageClosesTheLevelsItLeftOpen) {
    ScratchDir dir;
    const std::string path = dir.file("q.pdf");
    KORVI_HANDLE h = apitest::open(path);
    api::beginPage(h, 100, 100);  // page 4, contents 5, length 6
    api::saveState(h);
    api::saveState(h);
    EXPECT_EQ(api::endPage(h), 1);
    api::beginPage(h, 100, 100);  // page 7, contents 8, length 9
    // No level is open on this page, so this restore must write nothing. Were it written, or had
    // the first page's count leaked into this one, the stream would begin with a stray Q.
    api::restoreState(h);
    api::saveState(h);
    api::restoreState(h);
    EXPECT_EQ(api::endPage(h), 1);
    ASSERT_TRUE(apitest::finished(h));
    // The test saved twice and restored nothing; both Q operators come from endPage.
    EXPECT_EQ(contentOfPage(path, 5), "q\r\nq\r\nQ\r\nQ\r\n");
    EXPECT_EQ(contentOfPage(path, 8), "q\r\nQ\r\n");
}

TEST(EngineApi, DrawingWithoutAPageWritesNothing) {
    ScratchDir dir;
    const std::string path = dir.file("nopage.pdf");
    KORVI_HANDLE h = apitest::open(path);
    // Calls made before any page are dropped, not kept for the next page: the page begun below
    // must come out empty.
    api::moveTo(h, 1, 2);
    api::rectangle(h, 1, 2, 3, 4);
    api::saveState(h);
    api::setFillColour(h, 255);
    // Ending a page that was never begun gives 0 but does not fail the document, which still
    // finishes as complete.
    EXPECT_EQ(api::endPage(h), 0);
    api::beginPage(h, 100, 100);
    EXPECT_EQ(api::endPage(h), 1);
    ASSERT_TRUE(apitest::finished(h));
    EXPECT_EQ(contentOfPage(path), "");
    // Page contents are compressed, so this search of the raw bytes looks for a moveTo operator
    // written straight into the file, outside a content stream.
    EXPECT_EQ(readFile(path).find(" m\r\n"), std::string::npos);
}

TEST(EngineApi, APageLeftOpenIsEndedWithTheDocument) {
    ScratchDir dir;
    const std::string path = dir.file("open.pdf");
    KORVI_HANDLE h = apitest::open(path);
    api::beginPage(h, 100, 100);
    api::strokePath(h);
    api::beginPage(h, 100, 100);  // ends the first page
    api::endPathUnpainted(h);
    ASSERT_TRUE(apitest::finished(h));
    // Each page has a different operator, so the two streams show that the stroke stayed on the
    // first page and the unpainted path went to the second.
    EXPECT_EQ(contentOfPage(path, 5), "S\r\n");
    EXPECT_EQ(contentOfPage(path, 8), "n\r\n");
    // Both pages are in the page tree, the one ended by beginPage and the one ended by
    // finishDocument.
    EXPECT_NE(objectText(readFile(path), 2).find("/Count 2"), std::string::npos);
}

TEST(EngineApi, ReleaseHandlerArmsAndDisarmsTheTransparentColour) {
    ScratchDir dir;
    KORVI_HANDLE h = apitest::open(dir.file("t.pdf"));
    // With a live handle both calls give that handle back; with a null handle they give null, as
    // the test of null handles checks.
    EXPECT_EQ(api::armTransparentColour(h, 0xFFFFFF), h);
    EXPECT_EQ(api::disarmTransparentColour(h), h);
    api::closeDocument(h);
}

// On Linux /dev/full accepts being opened and fails writes as if the disk were full. The check for
// a character device matters: an ordinary file of that name would take the bytes, and the test
// would wrongly expect a failure.
bool haveDevFull() {
    struct stat st {};
    return ::stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode) && ::access("/dev/full", W_OK) == 0;
}

TEST(EngineApi, AFailedWriteIsReported) {
    if (!haveDevFull()) GTEST_SKIP() << "no /dev/full";
    // Small enough to stay buffered until the end: the final flush fails.
    EXPECT_FALSE(apitest::writeSample("/dev/full", {}, 1));

    // A failure in the middle: pages ended afterwards report it at once.
    KORVI_HANDLE h = apitest::open("/dev/full");
    ASSERT_NE(h, nullptr);
    api::beginPage(h, 100, 100);
    EXPECT_EQ(api::endPage(h), 1);  // nothing has reached the file yet
    char reason[64] = "x";
    // While nothing has failed the result is 0 and the buffer is emptied, so a caller never reads
    // stale text.
    EXPECT_EQ(api::failureReason(h, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "");
    // Far more than the engine holds back before writing, so the device is reached, and refuses,
    // while the document is still open.
    const std::vector<char> filler(300000, ' ');
    api::writeBytes(h, filler.data(), static_cast<int32_t>(filler.size()));
    api::beginPage(h, 100, 100);
    // The failure stays with the document: a page begun after it cannot end well, and
    // finishDocument gives the same verdict with its reason.
    EXPECT_EQ(api::endPage(h), 0);
    EXPECT_EQ(api::finishDocument(h, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "a write to the file failed");
}

TEST(EngineApi, EncryptionPrimitivesMatchTheFile) {
    ScratchDir dir;
    const std::string path = dir.file("enc.pdf");
    Options o;
    o.userPassword = "user";
    o.ownerPassword = "owner";
    o.title = "T";
    o.encryptionMethod = 1;  // the primitives are those of revision 3
    KORVI_HANDLE h = apitest::open(path, o);
    ASSERT_NE(h, nullptr);
    unsigned char owner[32];
    // The owner entry depends on the two passwords alone, not on the identifier, so it can be
    // computed here and compared with the file later.
    api::computeOwnerKey(h, "owner", "user", owner);
    ASSERT_TRUE(apitest::finished(h));
    const std::string file = readFile(path);

    const std::size_t e = file.find("/Encrypt ");
    ASSERT_NE(e, std::string::npos);
    // The searched text is 9 characters long, so e + 9 is where the object number starts; stoi
    // stops at the space after it.
    const std::string dictionary = objectText(file, std::stoi(file.substr(e + 9)));
    // The entry is 32 raw bytes that may include zeros, so the string is built with its length and
    // not as a C string.
    EXPECT_EQ(literalAfter(dictionary, "/O"), std::string(reinterpret_cast<char*>(owner), 32));

    // Another handle given the file's identifier, /O and /P through FlushToMem
    // has the same file key: it decrypts the title and gives the same /U.
    unsigned char id[32];
    // The identifier is two halves of 16 bytes in hex, parted by two characters. Byte k is at 2 *
    // k, and from byte 16 on two further: byte 15 is at 30 and byte 16 at 34.
    const std::size_t at = file.rfind("/ID [<") + 6;
    for (int k = 0; k < 32; ++k)
        id[k] = static_cast<unsigned char>(std::stoi(file.substr(at + 2 * k + (k >= 16 ? 2 : 0), 2), nullptr, 16));
    korvi::Key32 ownerKey;
    std::copy(owner, owner + 32, ownerKey.begin());
    // The number is the file's /P and enters the key, so it must agree with the permissions
    // securityFor sets. Changing those flags means changing it here and in setFileKey below.
    const korvi::FileKey fileKey = korvi::computeFileKey(korvi::padPassword("user"), ownerKey, -3388, id);
    // Strings are encrypted with a key that also depends on the object's number, hence the 3 of
    // the information dictionary. The title is UTF-16 with a byte order mark: FE FF, then 00 54
    // for T. The length 4 is given because of the zero byte.
    EXPECT_EQ(enginetest::rc4Crypt(fileKey, 3, literalAfter(objectText(file, 3), "/Title")),
              std::string("\xFE\xFF\x00T", 4));
    KORVI_HANDLE other = apitest::open(dir.file("other.pdf"));
    unsigned char user[32];
    // The wrong password guards against a comparison that would pass for any key: its /U must
    // differ from the file's.
    for (const char* password : {"user", "wrong"}) {
        api::setFileKey(other, password, owner, -3388, id);
        api::computeUserKey(other, id, user);
        EXPECT_EQ(literalAfter(dictionary, "/U") == std::string(reinterpret_cast<char*>(user), 32),
                  std::string(password) == "user")
            << password;
    }
    api::closeDocument(other);
}

TEST(EngineApi, SetPdfStreamReplacesTheIdentifier) {
    ScratchDir dir;
    const std::string path = dir.file("id.pdf");
    unsigned char id[32];
    // The bytes run from A0 to BF, all different, so a swapped, repeated or missing byte would
    // show in the hex text.
    for (int k = 0; k < 32; ++k) id[k] = static_cast<unsigned char>(0xA0 + k);
    // The callback runs after the document is opened and before its first page. The first 16 bytes
    // fill the first half of the identifier and the other 16 the second.
    ASSERT_TRUE(apitest::writeSample(path, {}, 1, [&](KORVI_HANDLE h) { api::setFileIdentifier(h, id); }));
    EXPECT_NE(readFile(path).find("/ID [<A0A1A2A3A4A5A6A7A8A9AAABACADAEAF><B0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF>]"),
              std::string::npos);
}

// A file written under a temporary name beside its destination, to be
// renamed when complete, has the identifier it would have had if written at
// the destination: it is made from the destination's name.
TEST(EngineApi, IdentifierIsMadeFromTheDestinationsName) {
    ScratchDir dir;
    auto identifier = [&](const std::string& name) {
        // EXPECT and not ASSERT, because the lambda returns a value and ASSERT can only be used
        // where the function returns void.
        EXPECT_TRUE(apitest::writeSample(dir.file(name), {}, 1));
        const std::string text = readFile(dir.file(name));
        const std::size_t at = text.find("/ID [<");
        // 72 characters take in both halves: 6 of opening text, 32 hex digits, 2 between the
        // halves and 32 more. A missing identifier gives an empty string, which is checked before
        // the comparisons count.
        return at == std::string::npos ? std::string() : text.substr(at, 72);
    };
    // The identifier also holds the time in seconds: retry across a second's turn.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::time_t start = std::time(nullptr);
        const std::string atDestination = identifier("doc.pdf");
        const std::string beside = identifier("doc.pdf.~velmo4242-1a2b.tmp");
        const std::string other = identifier("other.pdf");
        // The three files can be compared only if they were written in the same second, so an
        // attempt that crossed into the next one is thrown away before anything is compared.
        if (std::time(nullptr) != start) continue;
        ASSERT_FALSE(atDestination.empty());
        EXPECT_EQ(beside, atDestination);
        // The first 38 characters are the opening text and the first half of the identifier, so it
        // is the first half that must change with the name.
        EXPECT_NE(other.substr(0, 38), atDestination.substr(0, 38));
        return;
    }
    GTEST_SKIP() << "the clock turned a second during every attempt";
}

}  // namespace
