// WebP through libwebp. Its decoders give the whole picture at once, so the
// file (its size checked first) and the decoded pixels are held, within
// kMaxWholeBytes. The profile (ICCP) and the orientation (EXIF) come from
// the file's chunks; of an animation, every frame on its canvas when all are
// wanted, else the first.
#include "platform/host/exif.h"
#include "platform/host/image_formats.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace platform::images {

namespace {

// Turns a WebP file into rows shown over white, decoding as late as it can. start() loads the
// bytes, checks the sizes and reads the chunks; pixels are first decoded when nextRow() is asked
// for a row. Still pictures and animations then meet in canvas_, a pointer to the current
// picture's RGBA pixels that is null while that picture is undecoded. nextFrame() resets canvas_
// and next_ so that the following nextRow() fetches another frame. start() must have succeeded
// before either is called.
struct DeleteAnimation {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};
struct DeleteDemux {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

class WebpDecoder final : public ImageDecoder {
public:
    WebpDecoder(FileHandle file, Frames frames) : file_(std::move(file)), frames_(frames) {}

    bool start();
    bool nextRow(std::uint8_t* row) override;
    bool nextFrame() override;

private:
    bool readFile();
    void readChunks();
    bool decodeStill();
    bool decodeFrame();

    FileHandle file_;
    Frames frames_;
    std::vector<std::uint8_t> bytes_;  // the file
    WebPBitstreamFeatures features_{};
    // The decoder reads from bytes_ as long as it lives, so it stands after bytes_ and is
    // destroyed before it.
    std::unique_ptr<WebPAnimDecoder, DeleteAnimation> animation_;
    std::vector<std::uint8_t> pixels_;  // red, green, blue, alpha
    const std::uint8_t* canvas_ = nullptr;  // the animation's, or pixels_
    std::uint64_t pagesGiven_ = 0;
    std::uint32_t next_ = 0;
};

bool WebpDecoder::readFile() {
    struct stat st {};
    if (fstat(fileno(file_.get()), &st) != 0 || st.st_size < 0) {
        error_ = "the WebP file's size cannot be read";
        return false;
    }
    // Read whole, so its size comes first: a few bytes of header may sit on
    // a file of gigabytes.
    if (std::uint64_t(st.st_size) > kMaxWholeBytes) {
        error_ = "the WebP file is too large to decode in memory";
        return false;
    }
    bytes_.resize(static_cast<std::size_t>(st.st_size));
    const std::size_t got = std::fread(bytes_.data(), 1, bytes_.size(), file_.get());
    // A short read leaves only the bytes that came; start() then judges them by the header, and an
    // empty file fails there.
    bytes_.resize(got);
    file_.reset();
    return true;
}

void WebpDecoder::readChunks() {
    const WebPData data{bytes_.data(), bytes_.size()};
    std::unique_ptr<WebPDemuxer, DeleteDemux> demux(WebPDemux(&data));
    // Nothing here is required for decoding, so without a demuxer the frame keeps its defaults: no
    // profile, orientation 1, lossless.
    if (!demux) return;
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demux.get(), "ICCP", 1, &chunk)) {
        frame_.iccProfile.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    if (WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) {
        const ExifFacts facts = readExif(chunk.chunk.bytes, chunk.chunk.size);
        if (facts.orientation) frame_.orientation = facts.orientation;
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    // Lossless only when every frame is.
    WebPIterator frame;
    if (WebPDemuxGetFrame(demux.get(), 1, &frame)) {
        bool lossless = true;
        do {
            WebPBitstreamFeatures f{};
            // Format 2 is libwebp's value for lossless; 1 is lossy and 0 undefined or mixed. The
            // loop ends at the first frame that is not 2.
            lossless = lossless && WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &f) == VP8_STATUS_OK &&
                       f.format == 2;
        } while (lossless && WebPDemuxNextFrame(&frame));
        WebPDemuxReleaseIterator(&frame);
        frame_.lossless = lossless;
    }
}

bool WebpDecoder::start() {
    if (!readFile()) return false;
    if (WebPGetFeatures(bytes_.data(), bytes_.size(), &features_) != VP8_STATUS_OK || features_.width <= 0 ||
        features_.height <= 0) {
        error_ = "the WebP header is damaged";
        return false;
    }
    frame_.width = static_cast<std::uint32_t>(features_.width);
    frame_.height = static_cast<std::uint32_t>(features_.height);
    // Widened before multiplying: 40000 x 40000 x 4 is 6,400,000,000, which would wrap in 32 bits.
    if (std::uint64_t(frame_.width) * frame_.height * 4 > kMaxWholeBytes) {
        error_ = kTooLargeWhole;
        return false;
    }
    readChunks();
    pagesGiven_ = 1;
    return true;
}

bool WebpDecoder::decodeStill() {
    // Allocated only at the first row; start() has already held the product within kMaxWholeBytes.
    pixels_.resize(std::size_t(frame_.width) * frame_.height * 4);
    canvas_ = pixels_.data();
    return WebPDecodeRGBAInto(bytes_.data(), bytes_.size(), pixels_.data(), pixels_.size(),
                              static_cast<int>(frame_.width * 4)) != nullptr;
}

bool WebpDecoder::decodeFrame() {
    if (!animation_) {
        WebPAnimDecoderOptions options;
        if (!WebPAnimDecoderOptionsInit(&options)) return false;
        options.color_mode = MODE_RGBA;
        options.use_threads = 0;
        const WebPData data{bytes_.data(), bytes_.size()};
        animation_.reset(WebPAnimDecoderNew(&data, &options));
        WebPAnimInfo info{};
        // nextRow() steps through the canvas by frame_.width, so a canvas of another size would be
        // read at the wrong places or past its end.
        if (!animation_ || !WebPAnimDecoderGetInfo(animation_.get(), &info) || info.canvas_width != frame_.width ||
            info.canvas_height != frame_.height)
            return false;
    }
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(animation_.get(), &canvas, &timestamp)) return false;
    // The canvas belongs to the animation decoder and is overwritten by its next frame; it is not
    // freed here.
    canvas_ = canvas;
    return true;
}

bool WebpDecoder::nextRow(std::uint8_t* row) {
    if (next_ >= frame_.height) return false;
    if (!canvas_ && !(features_.has_animation ? decodeFrame() : decodeStill())) {
        error_ = "damaged WebP file: its image data cannot be decoded";
        return false;
    }
    // Four bytes a pixel: at width 100, row 3 starts at byte 1200.
    rgbaOverWhite(canvas_ + std::size_t(next_++) * frame_.width * 4, frame_.width, row);
    return true;
}

bool WebpDecoder::nextFrame() {
    if (frames_ == Frames::First || !features_.has_animation) return false;
    error_.clear();
    // Making the decoder also takes the first frame, so the next one it gives is the second.
    if (!animation_ && !decodeFrame()) {  // the first frame was never asked for
        error_ = "damaged WebP file: its image data cannot be decoded";
        return false;
    }
    // error_ is empty here, which tells the end of the animation from damage.
    if (!WebPAnimDecoderHasMoreFrames(animation_.get())) return false;
    // Counts the picture about to be given, before any of it is decoded. Each costs a full canvas,
    // so the tenth of 1000 x 1000 brings the total to 10,000,000 pixels.
    if (++pagesGiven_ > kMaxAnimationFrames ||
        pagesGiven_ * frame_.width * frame_.height > kMaxAnimationPixels) {
        error_ = kTooManyFrames;
        return false;
    }
    canvas_ = nullptr;
    next_ = 0;
    return true;
}

}  // namespace

std::unique_ptr<ImageDecoder> openWebp(FileHandle file, std::string& error, Frames frames) {
    return started(std::make_unique<WebpDecoder>(std::move(file), frames), error);
}

}  // namespace platform::images
