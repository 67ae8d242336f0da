// Pictures read from their files: large ones mapped from a snapshot that the
// user's file can no longer change, their pages given back while they play
// and read again unchanged; files that cannot be pictures give one reason.
#include "emf_builder.h"
#include "tests/gfxdriver/drawing_job.h"

#include "emf/emf_player.h"
#include "emf/picture_file.h"

#include <filesystem>
#include <fstream>

namespace {

using emftest::EmfBuilder;

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A picture of one 24-bit bitmap large enough to be mapped, in four
// quarters: red and green above, blue and white below.
std::vector<std::uint8_t> quartersPicture() {
    constexpr std::uint32_t side = 1200, stride = side * 3;
    static_assert(std::size_t{stride} * side >= emf::kMappedPictureSize);
    std::vector<std::uint8_t> bits(std::size_t{stride} * side);
    for (std::uint32_t y = 0; y < side; ++y)  // bottom-up: row 0 is the lowest
        for (std::uint32_t x = 0; x < side; ++x) {
            const bool upper = y >= side / 2, left = x < side / 2;
            const std::uint32_t rgb = upper ? (left ? 0xFF0000 : 0x00FF00) : (left ? 0x0000FF : 0xFFFFFF);
            std::uint8_t* p = &bits[std::size_t{y} * stride + x * 3];
            p[0] = rgb & 0xFF, p[1] = (rgb >> 8) & 0xFF, p[2] = rgb >> 16;  // blue, green, red
        }
    std::vector<std::uint32_t> words{0,  0,    0,           0,    0, 0, 0, 0, side, side, 80, 40, 120,
                                     std::uint32_t(bits.size()), 0, 0xCC0020, 1000, 1000,
                                     40, side, side, 1 | 24 << 16, 0, 0, 0, 0, 0, 0};
    words.resize(words.size() + bits.size() / 4);
    std::memcpy(words.data() + 28, bits.data(), bits.size());
    return EmfBuilder().addWords(emftest::kStretchDIBits, words).bytes();
}

class PictureFile : public gfxtest::DrawingJob {};

TEST_F(PictureFile, ALargePictureIsASnapshotWhosePagesComeBackUnchanged) {
    if (!testsupport::haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm needed";
    const std::vector<std::uint8_t> bytes = quartersPicture();
    const std::string path = scratch().file("photo.emf");
    writeFile(path, bytes);
    std::string error;
    std::optional<emf::Picture> picture = emf::readPicture(path, error);
    ASSERT_TRUE(picture) << error;
    EXPECT_TRUE(picture->source().releasable());
    // The user's file cut short while the job runs changes nothing.
    std::filesystem::resize_file(path, 0);
    const auto same = [&] {
        const auto b = picture->source().bytes();
        return std::equal(b.begin(), b.end(), bytes.begin(), bytes.end());
    };
    EXPECT_TRUE(same());
    picture->source().release();
    EXPECT_TRUE(same());

    emf::PlayReport report;
    drawPage([&](hostgdi::PrinterDC& dc, SURFOBJ*) {
        hostgdi::DrawingContext context(dc);
        const emf::ReleaseWhilePlaying release(*picture);
        report = emf::play(*picture, context, emf::Destination{0, 0, 720, 720});
    });
    EXPECT_EQ(report.malformed + report.skippedTotal() + report.failedDriverCalls, 0u);
    EXPECT_FALSE(report.truncated);
    EXPECT_TRUE(same());
    // The frame of 100 by 80 mm maps onto 720 by 720 points; the bitmap
    // covers 100 by 100 mm of it, so its quarters meet at (360, 450).
    const gfxtest::Raster r = renderPage();
    const struct {
        int x, y;
        std::uint32_t rgb;
    } spots[] = {{180, 225, 0x0000FF}, {540, 225, 0x00FF00}, {180, 675, 0xFF0000}, {540, 675, 0xFFFFFF}};  // red in the low byte
    for (const auto& spot : spots) {
        const std::uint32_t got = r.at(spot.x, spot.y);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int(got >> shift & 0xFF), int(spot.rgb >> shift & 0xFF), 12)
                << spot.x << "," << spot.y << " got " << std::hex << got;
    }
}

TEST_F(PictureFile, SmallPicturesAreReadAndFilesThatAreNoPictureGiveOneReason) {
    const std::string small = scratch().file("small.emf"), empty = scratch().file("empty.emf"),
                      notEmf = scratch().file("large.pdf"), missing = scratch().file("missing.emf");
    writeFile(small, EmfBuilder().bytes());
    writeFile(empty, {});
    writeFile(notEmf, std::vector<std::uint8_t>(emf::kMappedPictureSize + 4, '%'));
    std::string error;
    const std::optional<emf::Picture> picture = emf::readPicture(small, error);
    ASSERT_TRUE(picture) << error;
    EXPECT_FALSE(picture->source().releasable());

    const struct {
        std::string path, reason;
    } cases[] = {
        {missing, "cannot read " + missing + ": No such file or directory"},
        {scratch().path(), "cannot read " + scratch().path() + ": it is not a regular file"},
        {empty, empty + ": the file is empty"},
        {notEmf, notEmf + ": not an EMF file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        error.clear();
        EXPECT_FALSE(emf::readPicture(c.path, error));
        EXPECT_EQ(error, c.reason);
    }
}

}  // namespace
