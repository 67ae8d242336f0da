// WebP through libwebp. Its decoders give the whole picture at once, so the
// file and the decoded pixels are held; of an animation, the first frame on
// its canvas.
#include "platform/host/image_formats.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace platform::images {

namespace {

struct DeleteAnimation {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// All decoding happens in start(), which leaves the picture in pixels_; nextRow() then only blends
// rows and cannot fail, so its false means the end.
class WebpDecoder final : public ImageDecoder {
public:
    explicit WebpDecoder(FileHandle file) : file_(std::move(file)) {}

    bool start();
    bool nextRow(std::uint8_t* rgb) override;

private:
    bool decodeStill(const std::vector<std::uint8_t>& bytes, const WebPBitstreamFeatures& features);
    bool decodeFirstFrame(const std::vector<std::uint8_t>& bytes);

    FileHandle file_;
    // Rows run from the top without padding, so a row takes exactly width * 4 bytes.
    std::vector<std::uint8_t> pixels_;  // red, green, blue, alpha
    std::uint32_t next_ = 0;
};

bool WebpDecoder::decodeStill(const std::vector<std::uint8_t>& bytes, const WebPBitstreamFeatures& features) {
    size_.width = static_cast<std::uint32_t>(features.width);
    size_.height = static_cast<std::uint32_t>(features.height);
    pixels_.resize(std::size_t(size_.width) * size_.height * 4);
    // The library gets the buffer's size and the bytes per row, and returns null if the data is
    // damaged or does not fit.
    return WebPDecodeRGBAInto(bytes.data(), bytes.size(), pixels_.data(), pixels_.size(),
                              static_cast<int>(size_.width * 4)) != nullptr;
}

bool WebpDecoder::decodeFirstFrame(const std::vector<std::uint8_t>& bytes) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return false;
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    // This only points at the caller's bytes, which must outlive the animation decoder; start()
    // holds them until it returns.
    const WebPData data{bytes.data(), bytes.size()};
    std::unique_ptr<WebPAnimDecoder, DeleteAnimation> animation(WebPAnimDecoderNew(&data, &options));
    WebPAnimInfo info{};
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    // The order matters: the decoder may be null, and the frame is wanted only once the canvas
    // size is known.
    if (!animation || !WebPAnimDecoderGetInfo(animation.get(), &info) ||
        !WebPAnimDecoderGetNext(animation.get(), &frame, &timestamp))
        return false;
    size_.width = info.canvas_width;
    size_.height = info.canvas_height;
    // The frame's memory belongs to the animation decoder, which is deleted on return, so the
    // pixels are copied out.
    pixels_.assign(frame, frame + std::size_t(size_.width) * size_.height * 4);
    return true;
}

bool WebpDecoder::start() {
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[65536];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file_.get())) > 0;) bytes.insert(bytes.end(), block, block + n);
    // The file is no longer needed once its bytes are held, so it is closed before the decoding.
    file_.reset();
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK || features.width <= 0 ||
        features.height <= 0) {
        error_ = "the WebP header is damaged";
        return false;
    }
    // Checked before either decoding method allocates pixels, and in 64 bits so that the product
    // cannot wrap. 8192 by 8192 comes to exactly 268435456 bytes and is still accepted.
    if (std::uint64_t(features.width) * std::uint64_t(features.height) * 4 > kMaxWholeBytes) {
        error_ = kTooLargeWhole;
        return false;
    }
    if (!(features.has_animation ? decodeFirstFrame(bytes) : decodeStill(bytes, features))) {
        error_ = "damaged WebP file: its image data cannot be decoded";
        return false;
    }
    return true;
}

bool WebpDecoder::nextRow(std::uint8_t* rgb) {
    if (next_ >= size_.height) return false;
    // The row number is used before it is advanced: at a width of 100, row 3 starts at byte 1200.
    rgbaOverWhite(pixels_.data() + std::size_t(next_++) * size_.width * 4, size_.width, rgb);
    return true;
}

}  // namespace

std::unique_ptr<ImageDecoder> openWebp(FileHandle file, std::string& error) {
    return started(std::make_unique<WebpDecoder>(std::move(file)), error);
}

}  // namespace platform::images
