// Memory exhaustion inside the engine: every export catches it, and the
// document is then reported incomplete instead of being taken for whole.
// zlib and libdeflate allocate through operator new, so the failing
// allocator reaches their allocations too.
#include "tests/engine/api_fixtures.h"
#include "tests/support/failing_allocator.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>

namespace api = korvi::api;

namespace {

using testsupport::ScratchDir;

// A file to attach: attachments are coded by zlib's streaming deflate.
std::u16string attachment(ScratchDir& dir) {
    const std::string path = dir.file("attached.txt");
    std::ofstream(path) << std::string(5000, 'a');
    return std::u16string(path.begin(), path.end()) + u'\0';
}

// A Flate image: its stream is coded while the page's content stream is
// open, so it needs a compressor of its own (none is kept for it).
void drawImage(KORVI_HANDLE h) {
    ImageRequest request{};
    request.sourceWidth = request.targetWidth = 40;
    request.sourceHeight = request.targetHeight = 30;
    request.bitsPerPixel = 24;
    ImageClassSettings flate{};
    flate.compression = 1;
    if (api::beginImage(h, &request, &flate, &flate, &flate) != 1) return;
    // Not on the heap: only the engine's allocations may fail.
    std::array<unsigned char, 40 * 3> row;
    row.fill(0x80);
    for (int y = 0; y < 30; ++y) api::addImageRow(h, row.data(), static_cast<int32_t>(row.size()));
    const ImagePlacement place{40, 0, 0, 30, 10, 50};
    api::placeImage(h, &place);
}

// A small document through every kind of call; the result FreePaintHandlerEx
// gave, and why it failed.
int writeDocument(const std::string& path, const std::u16string& attached, std::string& reason) {
    KORVI_HANDLE h = apitest::open(path);
    if (!h) return -1;
    api::setAttachments(h, reinterpret_cast<const KORVI_WCHAR*>(attached.c_str()));
    apitest::drawSamplePage(h, 1);
    api::beginPage(h, 300, 200);
    drawImage(h);
    api::endPage(h);
    api::saveState(h);
    apitest::drawSamplePage(h, 2);
    char why[128] = {};
    const int result = api::finishDocument(h, why, sizeof why);
    reason = why;
    return result;
}

// What a document written under an allocation failure may be: failed with
// the reason, never created, or whole (a coder that could not have its
// compressor fell back to zlib); whole when no allocation failed.
void expectOutcome(const std::string& path, bool failed, int result, const std::string& reason, long k) {
    if (!failed) {
        EXPECT_EQ(result, 1) << reason;
    } else if (result == 1) {
        const testsupport::ToolResult check = testsupport::run("qpdf --check " + testsupport::quote(path));
        EXPECT_EQ(check.exitCode, 0) << "allocation " << k << ": " << check.output;
    } else if (result == 0) {
        EXPECT_EQ(reason, "the engine ran out of memory") << "allocation " << k;
    } else {
        EXPECT_EQ(result, -1) << "allocation " << k;  // the file was never created
    }
}

// Every allocation of a document fails once, zlib's and libdeflate's among
// them. A zlib deflater that could not start (no memory in deflateInit) used
// to be called again and again for bytes it never took, and the document
// hung; now the stream and the document fail at once, with the reason.
TEST(AllocationFailure, EveryAllocationOfADocumentMayFail) {
    ScratchDir dir;
    // An empty temporary folder: what the first document lists of it (the
    // spools of ended jobs) is the same on every machine.
    testsupport::TemporaryFolder temporary(dir.path());
    const std::string path = dir.file("sweep.pdf");
    const std::u16string attached = attachment(dir);
    std::string reason;
    const long runs = testsupport::sweepAllocationFailures(
        [&] { return writeDocument(path, attached, reason); },
        [&](int result, long k, bool failed) { expectOutcome(path, failed, result, reason, k); });
    EXPECT_GT(runs, 10);
    EXPECT_EQ(writeDocument(path, attached, reason), 1) << reason;
}

TEST(AllocationFailure, AnExportThatRunsOutFailsTheDocument) {
    ScratchDir dir;
    KORVI_HANDLE h = apitest::open(dir.file("b.pdf"));
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(api::beginPage(h, 300, 200), 1);
    testsupport::failAllocationAfter(0);
    api::writeNumber(h, 1.5, 40);  // a number with many decimals is formatted on the heap
    EXPECT_TRUE(testsupport::allocationFailed());
    testsupport::failAllocationAfter(-1);
    EXPECT_EQ(api::endPage(h), 0);
    // The document keeps why it failed, and says it as far as the room allows.
    char reason[64] = "unchanged";
    EXPECT_EQ(api::failureReason(h, reason, sizeof reason), 1);
    EXPECT_STREQ(reason, "the engine ran out of memory");
    char shortRoom[8] = "xxxxxxx";
    EXPECT_EQ(api::failureReason(h, shortRoom, sizeof shortRoom), 1);
    EXPECT_STREQ(shortRoom, "the eng");
    EXPECT_EQ(api::finishDocument(h, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "the engine ran out of memory");
}

}  // namespace
