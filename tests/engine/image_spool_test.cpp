// Where images' coded data waits: small data in memory (within a bound for
// the process), larger data in a file of the job's own, and memory in place
// of a folder that takes no file; bytes rewritten after they were delivered
// reach the data wherever they wait (the file, the block not yet written,
// memory), and a rewrite of bytes never delivered marks the data lost.
#include "engine/image/image_spool.h"
#include "tests/engine/image_fixtures.h"
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using imagetest::Bytes;
using korvi::ImageSpool;

std::size_t spoolFiles(const std::string& folder) {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        n += entry.path().filename().string().rfind("velmopdf-img", 0) == 0;
    return n;
}

std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<std::uint8_t>(k * 31 + seed);
    return out;
}

std::vector<std::uint8_t> readBack(ImageSpool& spool) {
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(spool.read([&](const std::uint8_t* p, std::size_t n) { out.insert(out.end(), p, p + n); }));
    return out;
}

TEST(ImageSpool, SmallDataWaitsInMemoryLargerInAFileOfItsOwn) {
    testsupport::ScratchDir dir;
    testsupport::TemporaryFolder folder(dir.path());
    const struct {
        const char* name;
        std::size_t size;
        std::size_t files;
    } cases[] = {
        {"a small image", 1000, 0},
        {"as much as memory holds for one", ImageSpool::kHeldWhole, 0},
        {"a byte more", ImageSpool::kHeldWhole + 1, 1},
        {"many blocks", 3 * ImageSpool::kBlockSize + 17, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> data = bytes(c.size, 7);
        {
            ImageSpool spool;
            // Written in pieces, as a coder writes.
            for (std::size_t at = 0; at < data.size(); at += 4096)
                spool.rawWrite(data.data() + at, std::min<std::size_t>(4096, data.size() - at));
            ASSERT_TRUE(spool.finish());
            EXPECT_EQ(spool.inMemory(), c.files == 0);
            EXPECT_EQ(spoolFiles(dir.path()), c.files);
            EXPECT_EQ(readBack(spool), data);
        }
        EXPECT_EQ(spoolFiles(dir.path()), 0u) << "the spool's file goes with it";
    }
}

TEST(ImageSpool, SmallImagesOfTheProcessTakeFilesPastTheirMemory) {
    testsupport::ScratchDir dir;
    testsupport::TemporaryFolder folder(dir.path());
    const std::size_t fit = ImageSpool::kMostHeldSmall / ImageSpool::kHeldWhole;
    std::vector<std::unique_ptr<ImageSpool>> spools;
    const std::vector<std::uint8_t> data = bytes(ImageSpool::kHeldWhole, 3);
    for (std::size_t k = 0; k < fit + 2; ++k) {
        spools.push_back(std::make_unique<ImageSpool>());
        spools.back()->rawWrite(data.data(), data.size());
        ASSERT_TRUE(spools.back()->finish());
    }
    EXPECT_EQ(spoolFiles(dir.path()), 2u);
    EXPECT_FALSE(spools.back()->inMemory());
    EXPECT_EQ(readBack(*spools.back()), data);
    // Memory given back is there for the next.
    spools.erase(spools.begin());
    ImageSpool next;
    next.rawWrite(data.data(), data.size());
    EXPECT_TRUE(next.inMemory());
}

TEST(ImageSpool, MemoryStandsInForAFolderThatTakesNoFile) {
    testsupport::ScratchDir dir;
    testsupport::TemporaryFolder folder(dir.path() + "/no/such/folder");
    const std::vector<std::uint8_t> data = bytes(2 * ImageSpool::kBlockSize, 5);
    ImageSpool spool;
    spool.rawWrite(data.data(), data.size());
    ASSERT_TRUE(spool.finish());
    EXPECT_TRUE(spool.inMemory());
    EXPECT_EQ(readBack(spool), data);
}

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
    // Without a folder that takes a file, memory stands in for it; with one,
    // data past what memory holds for an image is in the file.
    std::optional<testsupport::TemporaryFolder> missing;
    if (inMemory) missing.emplace(dir.file("no/such/folder"));
    korvi::ImageSpool spool;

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
    EXPECT_EQ(spool.inMemory(), inMemory);
    Bytes back;
    ASSERT_TRUE(spool.read([&](const std::uint8_t* p, std::size_t n) { back.insert(back.end(), p, p + n); }));
    EXPECT_TRUE(back == expected) << "the data read back differs";
}

INSTANTIATE_TEST_SUITE_P(
    Places, SpoolRewrites,
    ::testing::Combine(::testing::Values(RewriteCase{"StillBuffered", kBlock + 200, kBlock + 10, 8},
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
