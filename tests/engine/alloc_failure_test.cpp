// Memory exhaustion inside the engine: every export catches it, and the
// document is then reported incomplete instead of being taken for whole.
#include "tests/engine/api_fixtures.h"
#include "tests/support/failing_allocator.h"

#include <gtest/gtest.h>

namespace api = korvi::api;

namespace {

using testsupport::ScratchDir;

// A small document through every kind of call; the result FreePaintHandlerEx gave.
int writeDocument(const std::string& path) {
    KORVI_HANDLE h = apitest::open(path);
    if (!h) return -1;
    apitest::drawSamplePage(h, 1);
    api::saveState(h);
    apitest::drawSamplePage(h, 2);
    return api::finishDocument(h);
}

TEST(AllocationFailure, EveryAllocationOfADocumentMayFail) {
    ScratchDir dir;
    const std::string path = dir.file("sweep.pdf");
    const long runs = testsupport::sweepAllocationFailures(
        [&] { return writeDocument(path); },
        [&](int result, long k, bool failed) {
            // A failed allocation never yields a document reported whole.
            if (failed) EXPECT_NE(result, 1) << "allocation " << k;
            else EXPECT_EQ(result, 1);
        });
    EXPECT_GT(runs, 10);
    EXPECT_EQ(writeDocument(path), 1);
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
