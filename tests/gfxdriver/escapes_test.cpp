// The private escapes through ExtEscape, and the support query of DrvDrawEscape.
#include "linked_driver.h"
#include "tests/engine/jpeg_fixtures.h"

#include <cstring>
#include <vector>

using velmocommon::DriverDevmode;
using velmocommon::ESC_GET_FAILURE_REASON;
using velmocommon::ESC_GET_ARCHIVE_NOTES;
using velmocommon::ESC_GET_LEFT_OUT_ATTACHMENTS;
using velmocommon::ESC_GET_SETTINGS;
using velmocommon::ESC_SET_APPEND_MODE;
using velmocommon::ESC_SET_DOCINFO;
using velmocommon::ESC_SET_OUTPUT_PATH;
using velmocommon::PoolEntry;
using velmocommon::isPoolPacked;
using velmocommon::kOutputPathSize;
using velmocommon::kOutputPathUnits;
using velmocommon::poolString;
using velmocommon::setPoolList;

using namespace korvipdf;  // the driver's internals under test

namespace {

using gfxtest::LinkedDriver;

// Gives the path in the fixed-size block the escape demands. The zero fill supplies the
// terminator, since only the characters are copied: "/x.pdf" takes 12 bytes and the rest stays
// zero. The path must fit the block, as nothing here checks its length.
std::vector<unsigned char> outputPath(const std::u16string& path) {
    std::vector<unsigned char> buffer(kOutputPathSize, 0);
    std::memcpy(buffer.data(), path.data(), 2 * path.size());
    return buffer;
}

// Fills the fields with differing texts, so that a mix-up between them would show in a byte
// comparison. The block starts zeroed, which ends each string shorter than its field. Title and
// subject must fit their fields, as the copies do not check.
DocInfoBlock docInfo(const std::u16string& title, const std::u16string& subject) {
    DocInfoBlock block{};
    std::copy(title.begin(), title.end(), block.title);
    std::copy(subject.begin(), subject.end(), block.subject);
    std::copy_n(u"Ann", 3, block.author);
    std::copy_n(u"k1 k2", 5, block.keywords);
    std::copy_n(u"Writer", 6, block.creator);
    std::copy_n(u"Maker", 5, block.producer);
    std::copy_n(u"/tmp/out.pdf", 12, block.writePath);
    return block;
}

class Escapes : public LinkedDriver {
protected:
    // The base set-up runs first because the context is made through the linked driver. A failed
    // assertion here keeps the test body from running with a null context.
    void SetUp() override {
        LinkedDriver::SetUp();
        dc = createDC(gfxtest::defaultDevmode());
        ASSERT_TRUE(dc);
    }
    // Fresh for each test, so settings changed by one do not reach the next. As a member of the
    // derived class it is destroyed before the LinkedDriver part.
    std::unique_ptr<hostgdi::PrinterDC> dc;
};

TEST_F(Escapes, GetSettingsNeedsRoomForTheWholeRecord) {
    // One byte longer than the record, to show that a larger buffer is accepted and its extra byte
    // left alone.
    std::vector<unsigned char> out(sizeof(DriverDevmode) + 1, 0xCD);
    // No buffer and no size still gives 1, although nothing can be copied; a buffer one byte short
    // gives 0 and stays untouched.
    EXPECT_EQ(dc->extEscape(ESC_GET_SETTINGS, 0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(dc->extEscape(ESC_GET_SETTINGS, 0, nullptr, sizeof(DriverDevmode) - 1, out.data()), 0);
    EXPECT_EQ(out[0], 0xCD);
    EXPECT_EQ(dc->extEscape(ESC_GET_SETTINGS, 0, nullptr, static_cast<int>(out.size()), out.data()), 1);
    EXPECT_EQ(std::memcmp(out.data(), deviceOf(*dc).settings, sizeof(DriverDevmode)), 0);
    EXPECT_EQ(out.back(), 0xCD);
}

// The fixed-size escapes want their exact size, so one byte more is refused just like one byte
// less. Codes on both sides of the private range are not handled, and the support query does not
// announce the private escapes: its four bytes are 0x00010001, lowest byte first.
TEST_F(Escapes, WrongInputLeavesTheRecordUnchanged) {
    // Longer than the largest size claimed below, so even a full read stays inside it. The bytes
    // are not zero, so that a wrongly accepted input would change the record.
    const std::vector<unsigned char> big(4096, 'x');
    const struct {
        const char* name;
        std::uint32_t code;
        int size;
        const void* input;
    } cases[] = {
        {"output path of 519 bytes", ESC_SET_OUTPUT_PATH, 519, big.data()},
        {"output path of 521 bytes", ESC_SET_OUTPUT_PATH, 521, big.data()},
        {"output path without input", ESC_SET_OUTPUT_PATH, 520, nullptr},
        {"docinfo of 1935 bytes", ESC_SET_DOCINFO, 1935, big.data()},
        {"docinfo of 1937 bytes", ESC_SET_DOCINFO, 1937, big.data()},
        {"docinfo without input", ESC_SET_DOCINFO, 1936, nullptr},
        {"append mode of 0 bytes", ESC_SET_APPEND_MODE, 0, big.data()},
        {"append mode of 2 bytes", ESC_SET_APPEND_MODE, 2, big.data()},
        {"append mode without input", ESC_SET_APPEND_MODE, 1, nullptr},
        {"code below the range", 0x10000, 1, big.data()},
        {"code above the range", velmocommon::ESC_GET_KEPT_PAGES + 1, 1, big.data()},
        {"support query", QUERYESCSUPPORT, 4, "\x01\x00\x01\x00"},
    };
    const DriverDevmode before = settingsOf(*dc);
    for (const auto& c : cases) {
        EXPECT_EQ(dc->extEscape(static_cast<int>(c.code), c.size, c.input, 0, nullptr), 0) << c.name;
        // Compared after each case rather than once at the end, so the failing case is named.
        const DriverDevmode after = settingsOf(*dc);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << c.name;
    }
}

// Empty before a job fails; the reason as far as the buffer holds it,
// always terminated.
TEST_F(Escapes, FailureReasonIsCutToTheBufferAndTerminated) {
    std::vector<char> out(64, 'x');
    // A null buffer of size 0 gives 1, while the last line of this test passes a real buffer of
    // size 0 and gets 0: there is no room even for the terminator.
    EXPECT_EQ(dc->extEscape(ESC_GET_FAILURE_REASON, 0, nullptr, 0, nullptr), 1);
    ASSERT_EQ(dc->extEscape(ESC_GET_FAILURE_REASON, 0, nullptr, static_cast<int>(out.size()), out.data()), 1);
    EXPECT_STREQ(out.data(), "");
    // Set directly on the device, which saves running a job that fails.
    deviceOf(*dc).failureReason = "a write to the file failed";
    ASSERT_EQ(dc->extEscape(ESC_GET_FAILURE_REASON, 0, nullptr, static_cast<int>(out.size()), out.data()), 1);
    EXPECT_STREQ(out.data(), "a write to the file failed");
    std::fill(out.begin(), out.end(), 'x');
    // Eight bytes hold seven characters and the terminator, so the text is cut to "a write" and
    // the ninth byte keeps its filler.
    ASSERT_EQ(dc->extEscape(ESC_GET_FAILURE_REASON, 0, nullptr, 8, out.data()), 1);
    EXPECT_STREQ(out.data(), "a write");
    EXPECT_EQ(out[8], 'x');
    EXPECT_EQ(dc->extEscape(ESC_GET_FAILURE_REASON, 0, nullptr, 0, out.data()), 0);
}

// The entries that fit whole, and the list always ended.
TEST_F(Escapes, LeftOutAttachmentsAreHandedOnWholeEntriesAtATime) {
    // Joined piece by piece because a plain literal would end at its first zero. The first entry
    // takes 16 units with its terminator and the second 11; one more zero ends the list, 28 units
    // or 56 bytes in all.
    const std::u16string entries = std::u16string(u"1/a/missing.txt") + u'\0' + u"2/a/folder" + u'\0';
    deviceOf(*dc).leftOutAttachments = entries;
    // An entry is handed on only if the list's end still fits behind it. 34 bytes are 17 units,
    // enough for the first entry and the end; 32 bytes would hold the entry alone, so it is
    // dropped and just the end is written.
    const struct {
        const char* name;
        int bytes;
        std::u16string expected;
    } cases[] = {
        {"all of them", 64, entries + u'\0'},
        {"room for the first", 2 * 17, entries.substr(0, 16) + u'\0'},
        {"room for the first but the list's end", 2 * 16, std::u16string(1, u'\0')},
        {"room for the end alone", 2, std::u16string(1, u'\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // More units than the largest case announces, so the one just past the room given can be
        // checked inside the array.
        std::vector<char16_t> out(40, u'x');
        ASSERT_EQ(dc->extEscape(ESC_GET_LEFT_OUT_ATTACHMENTS, 0, nullptr, c.bytes, out.data()), 1);
        // Built with an explicit length, since the zeros between the entries would otherwise end
        // the string early.
        EXPECT_EQ(std::u16string(out.data(), c.expected.size()), c.expected);
        EXPECT_EQ(out[std::size_t(c.bytes / 2)], u'x') << "nothing past the room given";
    }
    std::vector<char16_t> out(4, u'x');
    // One byte cannot hold even the single unit that ends the list, so the escape fails instead of
    // returning an unended list.
    EXPECT_EQ(dc->extEscape(ESC_GET_LEFT_OUT_ATTACHMENTS, 0, nullptr, 1, out.data()), 0);
    deviceOf(*dc).leftOutAttachments.clear();
    ASSERT_EQ(dc->extEscape(ESC_GET_LEFT_OUT_ATTACHMENTS, 0, nullptr, 8, out.data()), 1);
    EXPECT_EQ(out[0], u'\0');
}

// With a null surface there is no device to work on, and the result is 0. That holds even for the
// settings escape without a buffer, which gives 1 when a device is there.
TEST_F(Escapes, EscapesWithoutADeviceAreNotHandled) {
    const std::vector<unsigned char> path = outputPath(u"/x.pdf");
    // The entry point takes its input through a non-const pointer, hence the cast.
    EXPECT_EQ(DrvEscape(nullptr, ESC_SET_OUTPUT_PATH, kOutputPathSize, const_cast<unsigned char*>(path.data()), 0,
                        nullptr),
              0u);
    EXPECT_EQ(DrvEscape(nullptr, ESC_GET_SETTINGS, 0, nullptr, 0, nullptr), 0u);
}

TEST_F(Escapes, OutputPathAndAppendModeAreStored) {
    const std::vector<unsigned char> path = outputPath(u"/home/ann/out.pdf");
    ASSERT_EQ(dc->extEscape(ESC_SET_OUTPUT_PATH, kOutputPathSize, path.data(), 0, nullptr), 1);
    const std::uint8_t action = 3;
    ASSERT_EQ(dc->extEscape(ESC_SET_APPEND_MODE, 1, &action, 0, nullptr), 1);
    const DriverDevmode after = settingsOf(*dc);
    EXPECT_EQ(poolString(after.settings, PoolEntry::DestinationPath), u"/home/ann/out.pdf");
    EXPECT_EQ(after.settings.existingFileAction, 3);
    // Storing the path changes the record's string pool, which must still be packed afterwards.
    EXPECT_TRUE(isPoolPacked(after.settings));
}

// The document information is the job's, kept whole as the engine takes it;
// the settings record does not change, however full its string pool.
TEST_F(Escapes, DocInfoIsKeptWholeForTheJob) {
    DriverDevmode crowded = gfxtest::defaultDevmode();
    // The list grows by one string of 100 units until the pool refuses it, so at the end of the
    // loop it holds one string too many.
    std::vector<WString> attachments;
    while (setPoolList(crowded.settings, PoolEntry::Attachments, attachments)) attachments.push_back(WString(100, u'f'));
    attachments.pop_back();
    // Stores the longest list that fits once more, so the test does not depend on what the refused
    // call left in the record.
    ASSERT_TRUE(setPoolList(crowded.settings, PoolEntry::Attachments, attachments));
    for (const DriverDevmode& dm : {gfxtest::defaultDevmode(), crowded}) {
        auto job = createDC(dm);
        ASSERT_TRUE(job);
        const DriverDevmode before = settingsOf(*job);
        const DocInfoBlock block = docInfo(u"", std::u16string(100, u's'));
        ASSERT_EQ(job->extEscape(ESC_SET_DOCINFO, sizeof block, &block, 0, nullptr), 1);
        EXPECT_EQ(std::memcmp(&deviceOf(*job).documentInfo, &block, sizeof block), 0);
        // The second block has a title and no subject, the reverse of the first. A merge of the
        // two would keep the old subject of 100 units, so equality proves that the whole block is
        // replaced.
        const DocInfoBlock second = docInfo(u"Second title", u"");
        ASSERT_EQ(job->extEscape(ESC_SET_DOCINFO, sizeof second, &second, 0, nullptr), 1);
        EXPECT_EQ(std::memcmp(&deviceOf(*job).documentInfo, &second, sizeof second), 0);
        const DriverDevmode after = settingsOf(*job);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    }
}

// Fields without their terminator are read to the end of their slot and no
// further: the title of 128 units reaches the file whole, and the write path
// ends where its field does.
TEST_F(Escapes, UnterminatedStringsStopAtTheirField) {
    DocInfoBlock block{};
    // Fills the field to its last unit and leaves no room for a terminator.
    std::fill(std::begin(block.title), std::end(block.title), u'a');
    const std::string path = scratch().file("unterminated.pdf");
    std::copy(path.begin(), path.end(), block.writePath);
    ASSERT_EQ(dc->extEscape(ESC_SET_DOCINFO, sizeof block, &block, 0, nullptr), 1);
    std::vector<WCHAR> units(kOutputPathUnits, u'p');
    // Stores a destination of nothing but "p" in the settings. The file is still found under the
    // path from the document information, so that one decides where the job is written.
    ASSERT_EQ(dc->extEscape(ESC_SET_OUTPUT_PATH, kOutputPathSize, units.data(), 0, nullptr), 1);
    EXPECT_EQ(poolString(settingsOf(*dc).settings, PoolEntry::DestinationPath).size(), kOutputPathUnits);
    // The title can only be checked in a finished file, so a job of one empty page is run to its
    // end.
    ASSERT_GT(dc->startDoc(u"doc"), 0);
    ASSERT_GT(dc->startPage(), 0);
    ASSERT_GT(dc->endPage(), 0);
    ASSERT_GT(dc->endDoc(), 0);
    // The title is expected as a hexadecimal string in UTF-16: FEFF is the byte order mark and
    // each "a" becomes 0061. Searching for the closing bracket right after the 128th shows that
    // nothing beyond the field was read.
    std::string title = "/Title<FEFF";
    for (int k = 0; k < 128; ++k) title += "0061";
    EXPECT_NE(testsupport::readFile(path).find(title + ">"), std::string::npos);
}

// What an application asks before it hands a JPEG or PNG over as it is.
TEST_F(Escapes, TheChecksOfJpegAndPngSourcesAnswerThroughTheDeviceContext) {
    const std::vector<std::uint8_t> jpeg = jpegtest::makeJpeg(20, 10);
    const std::uint32_t checks[] = {CHECKJPEGFORMAT, CHECKPNGFORMAT};
    for (const std::uint32_t code : checks) {
        EXPECT_EQ(dc->extEscape(QUERYESCSUPPORT, sizeof code, &code, 0, nullptr), 1) << code;
        // Neither of the two possible answers, so a call that writes nothing is noticed.
        DWORD answer = 7;
        // The return value only says that the check was carried out; the verdict on the data is in
        // the answer. The same JPEG therefore gives 1 from both calls, but an answer of 1 from the
        // JPEG check and 0 from the PNG check.
        ASSERT_EQ(dc->extEscape(static_cast<int>(code), static_cast<int>(jpeg.size()), jpeg.data(), sizeof answer,
                                &answer),
                  1);
        EXPECT_EQ(answer, code == CHECKJPEGFORMAT ? 1u : 0u) << "a JPEG is no PNG";
    }
}

// The query's code is read lowest byte first, and two bytes are enough: 0x14, 0x10 is 0x1014, the
// code of ENCAPSULATED_POSTSCRIPT. Announcing that escape does not mean carrying it out here, as
// the call itself gives 0.
TEST_F(Escapes, DrawEscapeAnswersOnlyTheSupportQuery) {
    const struct {
        const char* name;
        ULONG code;
        std::vector<unsigned char> input;
        ULONG result;
    } cases[] = {
        {"query for the query", QUERYESCSUPPORT, {8, 0, 0, 0}, 1},
        {"query for encapsulated PostScript", QUERYESCSUPPORT, {0x14, 0x10}, 1},
        {"query for a private escape", QUERYESCSUPPORT, {0x01, 0x00, 0x01, 0x00}, 0},
        {"query too short to hold a code", QUERYESCSUPPORT, {8}, 0},
        {"query without input", QUERYESCSUPPORT, {}, 0},
        {"encapsulated PostScript itself", ENCAPSULATED_POSTSCRIPT, {8, 0}, 0},
        {"a private escape", ESC_GET_SETTINGS, {8, 0}, 0},
    };
    for (const auto& c : cases) {
        // A copy, because the entry point wants a pointer it could write through and the table is
        // const.
        std::vector<unsigned char> input = c.input;
        EXPECT_EQ(DrvDrawEscape(dc->surface(), c.code, nullptr, nullptr, static_cast<ULONG>(input.size()),
                                input.empty() ? nullptr : input.data()),
                  c.result)
            << c.name;
    }
    // The same query once more through the device context, this time with the code as a full four
    // bytes.
    const std::uint32_t query = ENCAPSULATED_POSTSCRIPT;
    EXPECT_EQ(dc->drawEscape(QUERYESCSUPPORT, sizeof query, &query), 1);
}

}  // namespace
