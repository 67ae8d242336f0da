// GIF through giflib: the first frame on the logical screen, row by row
// unless the frame is interlaced. The screen outside the frame and the
// transparent colour show white paper.
#include "platform/host/image_formats.h"

#include <gif_lib.h>

#include <algorithm>
#include <vector>

namespace platform::images {

namespace {

int readGif(GifFileType* gif, GifByteType* bytes, int n) {
    return static_cast<int>(std::fread(bytes, 1, static_cast<std::size_t>(n), static_cast<std::FILE*>(gif->UserData)));
}

std::string gifError(int code) {
    const char* text = GifErrorString(code);
    return std::string("damaged GIF file: ") + (text ? text : "unknown error");
}

class GifDecoder final : public ImageDecoder {
public:
    explicit GifDecoder(FileHandle file) : file_(std::move(file)) {}
    ~GifDecoder() override {
        int ignored = 0;
        if (gif_) DGifCloseFile(gif_, &ignored);
    }

    bool start();
    bool nextRow(std::uint8_t* rgb) override;

private:
    bool readFrameRow(std::uint32_t frameRow, const GifByteType*& indices);

    FileHandle file_;
    GifFileType* gif_ = nullptr;
    int transparent_ = -1;
    GifImageDesc frame_{};
    const ColorMapObject* colours_ = nullptr;
    std::uint32_t next_ = 0;
    std::vector<GifByteType> line_;
    std::vector<GifByteType> whole_;  // an interlaced frame, its part on the screen
    bool interlaceRead_ = false;
};

bool GifDecoder::start() {
    int code = 0;
    gif_ = DGifOpen(file_.get(), readGif, &code);
    if (!gif_) {
        error_ = gifError(code);
        return false;
    }
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif_, &type) == GIF_ERROR) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int function = 0;
            GifByteType* data = nullptr;
            if (DGifGetExtension(gif_, &function, &data) == GIF_ERROR) break;
            if (function == GRAPHICS_EXT_FUNC_CODE && data && data[0] >= 4)
                transparent_ = (data[1] & 1) ? data[4] : -1;
            while (data && DGifGetExtensionNext(gif_, &data) != GIF_ERROR) {
            }
            if (data) break;
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif_) == GIF_ERROR) break;
            frame_ = gif_->Image;
            colours_ = frame_.ColorMap ? frame_.ColorMap : gif_->SColorMap;
            if (!colours_ || frame_.Width <= 0 || frame_.Height <= 0) {
                error_ = "damaged GIF file: the first image has no colours or no size";
                return false;
            }
            size_.width = static_cast<std::uint32_t>(gif_->SWidth > 0 ? gif_->SWidth : frame_.Left + frame_.Width);
            size_.height = static_cast<std::uint32_t>(gif_->SHeight > 0 ? gif_->SHeight : frame_.Top + frame_.Height);
            line_.resize(static_cast<std::size_t>(frame_.Width));
            return true;
        } else if (type == TERMINATE_RECORD_TYPE) {
            error_ = "the GIF file holds no image";
            return false;
        }
    }
    error_ = gifError(gif_->Error);
    return false;
}

bool GifDecoder::readFrameRow(std::uint32_t frameRow, const GifByteType*& indices) {
    const std::size_t width = line_.size();
    if (!frame_.Interlace) {
        indices = line_.data();
        return DGifGetLine(gif_, line_.data(), static_cast<int>(width)) != GIF_ERROR;
    }
    // The passes come in any row order: the part of the frame on the screen
    // is kept (a frame may claim far more than the screen shows).
    const std::size_t keptWidth = std::min<std::size_t>(width, size_.width - std::min<std::size_t>(size_.width, frame_.Left));
    if (!interlaceRead_) {
        const std::size_t keptRows = std::min<std::size_t>(frame_.Height, size_.height - frame_.Top);
        if (std::uint64_t(keptWidth) * keptRows > kMaxWholeBytes) {
            error_ = kTooLargeWhole;
            return false;
        }
        whole_.resize(keptWidth * keptRows);
        static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < frame_.Height; y += step[pass]) {
                if (DGifGetLine(gif_, line_.data(), static_cast<int>(width)) == GIF_ERROR) return false;
                if (std::size_t(y) < keptRows)
                    std::copy_n(line_.data(), keptWidth, whole_.data() + keptWidth * static_cast<std::size_t>(y));
            }
        interlaceRead_ = true;
    }
    indices = whole_.data() + keptWidth * frameRow;
    return true;
}

bool GifDecoder::nextRow(std::uint8_t* rgb) {
    if (next_ >= size_.height) return false;
    const std::uint32_t y = next_++;
    std::fill(rgb, rgb + std::size_t(size_.width) * 3, 0xFF);
    const std::int64_t frameRow = std::int64_t(y) - frame_.Top;
    if (frameRow < 0 || frameRow >= frame_.Height) return true;
    const GifByteType* indices = nullptr;
    if (!readFrameRow(static_cast<std::uint32_t>(frameRow), indices)) {
        if (error_.empty()) error_ = gifError(gif_->Error);
        return false;
    }
    for (int x = 0; x < frame_.Width; ++x) {
        const std::int64_t column = std::int64_t(frame_.Left) + x;
        if (column >= size_.width) break;
        const int index = indices[x];
        if (index == transparent_) continue;
        std::uint8_t* out = rgb + column * 3;
        if (index < colours_->ColorCount) {
            const GifColorType& c = colours_->Colors[index];
            out[0] = c.Red;
            out[1] = c.Green;
            out[2] = c.Blue;
        } else {
            out[0] = out[1] = out[2] = 0;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<ImageDecoder> openGif(FileHandle file, std::string& error) {
    return started(std::make_unique<GifDecoder>(std::move(file)), error);
}

}  // namespace platform::images
