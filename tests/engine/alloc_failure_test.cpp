// Memory exhaustion inside the engine: every export catches it, and the
// document is then reported incomplete instead of being taken for whole.
// Its own program, since it replaces the global allocation functions.
#include "tests/engine/api_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

// Allocations left before one fails; negative means never.
long gAllocationsLeft = -1;

struct FailNextAllocation {
    explicit FailNextAllocation(long after = 0) { gAllocationsLeft = after; }
    ~FailNextAllocation() { gAllocationsLeft = -1; }
};

}  // namespace

void* operator new(std::size_t n) {
    if (gAllocationsLeft == 0) {
        gAllocationsLeft = -1;
        throw std::bad_alloc();
    }
    if (gAllocationsLeft > 0) --gAllocationsLeft;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using testsupport::ScratchDir;

TEST(AllocationFailure, InitializeReturnsNull) {
    ScratchDir dir;
    const DocInfoBlock info = apitest::infoFor(dir.file("a.pdf"));
    FailNextAllocation fail;
    EXPECT_EQ(InitializePDFFile(&info, 1, 4, 0, 0, 0, "", "", nullptr, 0), nullptr);
}

TEST(AllocationFailure, ADrawingCallFailsTheDocument) {
    ScratchDir dir;
    KORVI_HANDLE h = apitest::open(dir.file("b.pdf"));
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(BeginNewPage(h, 300, 200), 1);
    {
        FailNextAllocation fail;
        StartRepaint(h, 10, 20, 100, 50);  // formats its operator line on the heap
    }
    EXPECT_EQ(FinalizeEx(h), 0);
    EXPECT_EQ(FreePaintHandlerEx(h), 0);
}

TEST(AllocationFailure, BeginNewPageReportsIt) {
    ScratchDir dir;
    KORVI_HANDLE h = apitest::open(dir.file("c.pdf"));
    ASSERT_NE(h, nullptr);
    {
        FailNextAllocation fail;
        EXPECT_EQ(BeginNewPage(h, 300, 200), 0);
    }
    EXPECT_EQ(FreePaintHandlerEx(h), 0);
}

TEST(AllocationFailure, FinishingReportsIt) {
    ScratchDir dir;
    KORVI_HANDLE h = apitest::open(dir.file("d.pdf"));
    ASSERT_NE(h, nullptr);
    apitest::drawSamplePage(h, 1);
    FailNextAllocation fail(3);
    EXPECT_EQ(FreePaintHandlerEx(h), 0);
}

}  // namespace
