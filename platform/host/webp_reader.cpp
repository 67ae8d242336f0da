// WebP through libwebp. Its simple decoder gives the whole picture at once,
// so the file and the decoded pixels are held; animated files are refused.
#include "platform/host/image_formats.h"

#include <webp/decode.h>

#include <algorithm>
#include <vector>

namespace platform::images {

namespace {

class WebpDecoder final : public ImageDecoder {
public:
    explicit WebpDecoder(FileHandle file) : file_(std::move(file)) {}
    ~WebpDecoder() override { WebPFree(pixels_); }

    bool start();
    bool nextRow(std::uint8_t* rgb) override;

private:
    FileHandle file_;
    std::uint8_t* pixels_ = nullptr;  // red, green, blue, alpha
    std::uint32_t next_ = 0;
};

bool WebpDecoder::start() {
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[65536];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file_.get())) > 0;) bytes.insert(bytes.end(), block, block + n);
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) {
        error_ = "the WebP header is damaged";
        return false;
    }
    if (features.has_animation) {
        error_ = "animated WebP files cannot be converted";
        return false;
    }
    int width = 0, height = 0;
    pixels_ = WebPDecodeRGBA(bytes.data(), bytes.size(), &width, &height);
    file_.reset();
    if (!pixels_ || width <= 0 || height <= 0) {
        error_ = "damaged WebP file: its image data cannot be decoded";
        return false;
    }
    size_.width = static_cast<std::uint32_t>(width);
    size_.height = static_cast<std::uint32_t>(height);
    return true;
}

bool WebpDecoder::nextRow(std::uint8_t* rgb) {
    if (next_ >= size_.height) return false;
    rgbaOverWhite(pixels_ + std::size_t(next_++) * size_.width * 4, size_.width, rgb);
    return true;
}

}  // namespace

std::unique_ptr<ImageDecoder> openWebp(FileHandle file, std::string& error) {
    return started(std::make_unique<WebpDecoder>(std::move(file)), error);
}

}  // namespace platform::images
