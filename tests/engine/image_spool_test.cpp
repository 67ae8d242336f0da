// Where images' coded data waits: small data in memory (within a bound for
// the process), larger data in a file of the job's own, and memory in place
// of a folder that takes no file.
#include "engine/image/image_spool.h"

#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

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

}  // namespace
