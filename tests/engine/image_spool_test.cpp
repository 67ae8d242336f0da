// The image spool: bytes rewritten after they were delivered reach the data
// wherever they wait (the file, the block not yet written, memory), and a
// rewrite of bytes never delivered marks the data lost.
#include "engine/image/image_spool.h"
#include "tests/engine/image_fixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using imagetest::Bytes;

struct RewriteCase {
    const char* name;
    std::uint64_t written;  // bytes delivered before the rewrite
    std::uint64_t offset;
    std::size_t length;
};

constexpr std::uint64_t kBlock = korvi::ImageSpool::kBlockSize;

class SpoolRewrites : public ::testing::TestWithParam<std::tuple<RewriteCase, bool>> {};

TEST_P(SpoolRewrites, ReachTheDataWhereverItWaits) {
    const auto& [c, inMemory] = GetParam();
    testsupport::ScratchDir dir;
    std::unique_ptr<imagetest::MissingTemporaryFolder> missing;
    if (inMemory) missing = std::make_unique<imagetest::MissingTemporaryFolder>(dir.file("no/such/folder"));
    korvi::ImageSpool spool;
    ASSERT_EQ(spool.inMemory(), inMemory);

    Bytes expected(c.written);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = std::uint8_t(i * 7 + i / 251);
    // Delivered in pieces of odd sizes, as a coder does.
    for (std::size_t at = 0; at < expected.size(); at += 40000)
        spool.rawWrite(expected.data() + at, std::min<std::size_t>(40000, expected.size() - at));
    const Bytes patch(c.length, 0xA5);
    spool.rewrite(c.offset, patch.data(), patch.size());
    std::copy(patch.begin(), patch.end(), expected.begin() + long(c.offset));
    spool.rawWrite("end", 3);
    expected.insert(expected.end(), {'e', 'n', 'd'});

    ASSERT_TRUE(spool.finish());
    Bytes back;
    ASSERT_TRUE(spool.read([&](const std::uint8_t* p, std::size_t n) { back.insert(back.end(), p, p + n); }));
    EXPECT_TRUE(back == expected) << "the data read back differs";
}

INSTANTIATE_TEST_SUITE_P(
    Places, SpoolRewrites,
    ::testing::Combine(::testing::Values(RewriteCase{"StillBuffered", 100, 10, 8},
                                         RewriteCase{"InTheFile", 3 * kBlock + 5, 0, 8},
                                         RewriteCase{"AcrossTheFileAndTheBuffer", kBlock + 100, kBlock - 4, 8},
                                         RewriteCase{"TheLastBytes", 2 * kBlock + 17, 2 * kBlock + 9, 8}),
                       ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "InMemory" : "InAFile");
    });

TEST(ImageSpool, ARewritePastTheDataLosesIt) {
    for (const std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{95}, std::uint64_t{200}}) {
        korvi::ImageSpool spool;
        const Bytes data(100, 1);
        spool.rawWrite(data.data(), data.size());
        spool.rewrite(offset, data.data(), 10 + (offset == 0 ? 100 : 0));
        EXPECT_FALSE(spool.finish()) << "offset " << offset;
        EXPECT_TRUE(spool.failed());
    }
}

}  // namespace
