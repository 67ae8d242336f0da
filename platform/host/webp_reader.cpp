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
    ~WebpDecoder() override { WebPFree(pixels_); }

    bool start(std::FILE* file);
    bool nextRow(std::uint8_t* rgb) override;

private:
    std::uint8_t* pixels_ = nullptr;  // red, green, blue, alpha
    std::uint32_t next_ = 0;
};

bool WebpDecoder::start(std::FILE* file) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[65536];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) bytes.insert(bytes.end(), block, block + n);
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
    const std::uint8_t* p = pixels_ + std::size_t(next_++) * size_.width * 4;
    for (std::uint32_t x = 0; x < size_.width; ++x, p += 4, rgb += 3) {
        rgb[0] = overWhite(p[0], p[3]);
        rgb[1] = overWhite(p[1], p[3]);
        rgb[2] = overWhite(p[2], p[3]);
    }
    return true;
}

}  // namespace

std::unique_ptr<ImageDecoder> openWebp(FileHandle file, std::string& error) {
    auto decoder = std::make_unique<WebpDecoder>();
    if (!decoder->start(file.get())) {
        error = decoder->error();
        return nullptr;
    }
    return decoder;
}

}  // namespace platform::images
