// GIF through giflib, row by row unless a frame is interlaced. The first
// frame keeps its colour table (the transparent colour and the screen
// outside the frame show white paper); a file without any colour table shows
// its indices as grey levels. Opened for all its frames, the file gives each
// frame as the screen shows it then: drawn over what the earlier frames left
// (their disposal applied), as RGB.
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

constexpr int kRestoreBackground = 2, kRestorePrevious = 3;

class GifDecoder final : public ImageDecoder {
public:
    GifDecoder(FileHandle file, Frames frames) : file_(std::move(file)), frames_(frames) {}
    ~GifDecoder() override {
        int ignored = 0;
        if (gif_) DGifCloseFile(gif_, &ignored);
    }

    bool start();
    bool nextRow(std::uint8_t* row) override;
    bool nextFrame() override;

private:
    // The next image's description and its graphic control; false at the
    // file's end (error_ empty) or on damage.
    bool readImageHeader();
    void describeFirstFrame();
    bool readImageRow(std::uint32_t imageRow, const GifByteType*& indices);
    // Reads the file again from its start, drawing the first frame on the
    // screen, up to the second frame's description.
    bool replayFirstFrame(int& disposal, GifImageDesc& first);
    // Reads the rest of the image's rows, those below the screen too.
    bool drainImage();
    // Draws the image's row of indices over a row of red, green, blue.
    void paint(const GifByteType* indices, std::uint8_t* rgb) const;
    void colourOf(int index, std::uint8_t* rgb) const;
    void clearRegion(const std::uint8_t* from);

    FileHandle file_;
    Frames frames_;
    GifFileType* gif_ = nullptr;
    GifImageDesc image_{};
    const ColorMapObject* colours_ = nullptr;  // null: indices are grey levels
    int transparent_ = -1;
    int disposal_ = 0;
    std::uint32_t next_ = 0;
    std::uint64_t pagesGiven_ = 0, pixelsGiven_ = 0;
    std::vector<GifByteType> line_;
    std::vector<GifByteType> whole_;  // an interlaced image, its part on the screen
    bool interlaceRead_ = false;
    std::int64_t imageRowsRead_ = 0;
    // The first frame as a colour table: the entries for the paper and for
    // indices past the file's table.
    bool indexed_ = false;
    std::uint8_t paperIndex_ = 0, pastTableIndex_ = 0;
    // The screen as the frames leave it (kept once a second frame shows the
    // file is an animation), and the region a frame of disposal 3 covered
    // before it.
    bool keepScreen_ = false;
    std::vector<std::uint8_t> screen_;
    std::vector<std::uint8_t> saved_;
};

bool GifDecoder::start() {
    int code = 0;
    gif_ = DGifOpen(file_.get(), readGif, &code);
    if (!gif_) {
        error_ = gifError(code);
        return false;
    }
    if (!readImageHeader()) {
        if (error_.empty()) error_ = "the GIF file holds no image";
        return false;
    }
    describeFirstFrame();
    pagesGiven_ = 1;
    pixelsGiven_ = std::uint64_t(frame_.width) * frame_.height;
    return true;
}

bool GifDecoder::readImageHeader() {
    transparent_ = -1;
    disposal_ = 0;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif_, &type) == GIF_ERROR) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int function = 0;
            GifByteType* data = nullptr;
            if (DGifGetExtension(gif_, &function, &data) == GIF_ERROR) break;
            if (function == GRAPHICS_EXT_FUNC_CODE && data && data[0] >= 4) {
                transparent_ = (data[1] & 1) ? data[4] : -1;
                disposal_ = (data[1] >> 2) & 7;
            }
            while (data && DGifGetExtensionNext(gif_, &data) != GIF_ERROR) {
            }
            if (data) break;
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif_) == GIF_ERROR) break;
            image_ = gif_->Image;
            if (image_.Width <= 0 || image_.Height <= 0) {
                error_ = "damaged GIF file: an image has no size";
                return false;
            }
            colours_ = image_.ColorMap ? image_.ColorMap : gif_->SColorMap;
            if (frame_.width == 0) {  // the screen, set by the first image
                frame_.width = static_cast<std::uint32_t>(gif_->SWidth > 0 ? gif_->SWidth : image_.Left + image_.Width);
                frame_.height = static_cast<std::uint32_t>(gif_->SHeight > 0 ? gif_->SHeight : image_.Top + image_.Height);
            }
            line_.assign(static_cast<std::size_t>(image_.Width), 0);
            whole_.clear();
            interlaceRead_ = false;
            imageRowsRead_ = 0;
            next_ = 0;
            return true;
        } else if (type == TERMINATE_RECORD_TYPE) {
            return false;
        }
    }
    error_ = gifError(gif_->Error);
    return false;
}

void GifDecoder::describeFirstFrame() {
    if (!colours_) {
        frame_.layout = PixelLayout::Grey;
        warn("the GIF file has no colour table: its colours are shown as grey levels");
        return;
    }
    const int count = std::min(colours_->ColorCount, 256);
    const bool coversScreen = image_.Left == 0 && image_.Top == 0 && std::uint32_t(image_.Width) >= frame_.width &&
                              std::uint32_t(image_.Height) >= frame_.height;
    // Room for the paper and for indices past the table, unless neither can occur.
    indexed_ = count + 2 <= 256 || (count == 256 && coversScreen);
    if (!indexed_) {
        frame_.layout = PixelLayout::Rgb;
        return;
    }
    frame_.layout = PixelLayout::Indexed;
    for (int k = 0; k < count; ++k) {
        const GifColorType& c = colours_->Colors[k];
        frame_.palette.push_back(k == transparent_ ? 0xFFFFFFu : paletteEntry(c.Red, c.Green, c.Blue));
    }
    if (count < 256) {
        paperIndex_ = static_cast<std::uint8_t>(count);
        pastTableIndex_ = static_cast<std::uint8_t>(count + 1);
        frame_.palette.push_back(0xFFFFFFu);
        frame_.palette.push_back(0);
    }
}

bool GifDecoder::readImageRow(std::uint32_t imageRow, const GifByteType*& indices) {
    const std::size_t width = line_.size();
    if (!image_.Interlace) {
        indices = line_.data();
        ++imageRowsRead_;
        return DGifGetLine(gif_, line_.data(), static_cast<int>(width)) != GIF_ERROR;
    }
    // The passes come in any row order: the part of the image on the screen
    // is kept (an image may claim far more than the screen shows).
    const std::size_t keptWidth =
        std::min<std::size_t>(width, frame_.width - std::min<std::size_t>(frame_.width, image_.Left));
    const std::size_t keptRows =
        std::min<std::size_t>(image_.Height, frame_.height - std::min<std::size_t>(frame_.height, image_.Top));
    if (!interlaceRead_) {
        if (std::uint64_t(keptWidth) * keptRows > kMaxWholeBytes) {
            error_ = kTooLargeWhole;
            return false;
        }
        whole_.assign(keptWidth * keptRows, 0);
        static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < image_.Height; y += step[pass]) {
                if (DGifGetLine(gif_, line_.data(), static_cast<int>(width)) == GIF_ERROR) return false;
                if (std::size_t(y) < keptRows)
                    std::copy_n(line_.data(), keptWidth, whole_.data() + keptWidth * static_cast<std::size_t>(y));
            }
        interlaceRead_ = true;
    }
    indices = whole_.data() + keptWidth * imageRow;
    return true;
}

void GifDecoder::colourOf(int index, std::uint8_t* rgb) const {
    if (!colours_) {
        rgb[0] = rgb[1] = rgb[2] = static_cast<std::uint8_t>(index);
    } else if (index < colours_->ColorCount) {
        const GifColorType& c = colours_->Colors[index];
        rgb[0] = c.Red, rgb[1] = c.Green, rgb[2] = c.Blue;
    } else {
        rgb[0] = rgb[1] = rgb[2] = 0;
    }
}

void GifDecoder::paint(const GifByteType* indices, std::uint8_t* rgb) const {
    for (int x = 0; x < image_.Width; ++x) {
        const std::int64_t column = std::int64_t(image_.Left) + x;
        if (column >= frame_.width) break;
        if (indices[x] != transparent_) colourOf(indices[x], rgb + column * 3);
    }
}

bool GifDecoder::nextRow(std::uint8_t* row) {
    if (next_ >= frame_.height) return false;
    const std::uint32_t y = next_++;
    const std::size_t width = frame_.width;
    const std::int64_t imageRow = std::int64_t(y) - image_.Top;
    const GifByteType* indices = nullptr;
    if (imageRow >= 0 && imageRow < image_.Height && !readImageRow(static_cast<std::uint32_t>(imageRow), indices)) {
        if (error_.empty()) error_ = gifError(gif_->Error);
        return false;
    }
    if (keepScreen_ && indices) paint(indices, screen_.data() + width * 3 * y);
    if (frame_.layout == PixelLayout::Rgb) {
        if (keepScreen_) {
            std::copy_n(screen_.data() + width * 3 * y, width * 3, row);
        } else {
            std::fill_n(row, width * 3, 0xFF);
            if (indices) paint(indices, row);
        }
        return true;
    }
    // The first frame: indices, or grey levels without a table.
    const bool grey = frame_.layout == PixelLayout::Grey;
    std::fill_n(row, width, grey ? 0xFF : paperIndex_);
    for (int x = 0; indices && x < image_.Width; ++x) {
        const std::int64_t column = std::int64_t(image_.Left) + x;
        if (column >= frame_.width) break;
        const int index = indices[x];
        const bool inTable = grey || index < colours_->ColorCount;
        if (index == transparent_)  // white: the paper, or its own entry made white
            row[column] = grey ? 0xFF : inTable ? static_cast<std::uint8_t>(index) : paperIndex_;
        else
            row[column] = inTable ? static_cast<std::uint8_t>(index) : pastTableIndex_;
    }
    return true;
}

bool GifDecoder::replayFirstFrame(int& disposal, GifImageDesc& first) {
    int code = 0;
    DGifCloseFile(gif_, &code);
    std::rewind(file_.get());
    gif_ = DGifOpen(file_.get(), readGif, &code);
    if (!gif_ || !readImageHeader()) return false;
    screen_.assign(std::size_t(frame_.width) * frame_.height * 3, 0xFF);
    for (std::int64_t y = 0; y < image_.Height && image_.Top + y < frame_.height; ++y) {
        const GifByteType* indices = nullptr;
        if (!readImageRow(static_cast<std::uint32_t>(y), indices)) return false;
        paint(indices, screen_.data() + (std::size_t(image_.Top) + std::size_t(y)) * frame_.width * 3);
    }
    if (!drainImage()) return false;
    disposal = disposal_;
    first = image_;
    return readImageHeader();
}

bool GifDecoder::drainImage() {
    const GifByteType* ignored = nullptr;
    if (image_.Interlace) return interlaceRead_ || readImageRow(0, ignored);
    while (imageRowsRead_ < image_.Height)
        if (!readImageRow(static_cast<std::uint32_t>(imageRowsRead_), ignored)) return false;
    return true;
}

// The screen where the last frame was, before the next is drawn.
void GifDecoder::clearRegion(const std::uint8_t* from) {
    const std::size_t width = frame_.width;
    const std::size_t left = std::min<std::size_t>(image_.Left, width);
    const std::size_t right = std::min<std::size_t>(std::size_t(image_.Left) + image_.Width, width);
    const std::size_t top = std::min<std::size_t>(image_.Top, frame_.height);
    const std::size_t bottom = std::min<std::size_t>(std::size_t(image_.Top) + image_.Height, frame_.height);
    for (std::size_t y = top; y < bottom; ++y) {
        std::uint8_t* at = screen_.data() + (y * width + left) * 3;
        if (from) {
            std::copy_n(from, (right - left) * 3, at);
            from += (right - left) * 3;
        } else {
            std::fill_n(at, (right - left) * 3, 0xFF);
        }
    }
}

bool GifDecoder::nextFrame() {
    if (frames_ == Frames::First) return false;
    error_.clear();
    // The rest of this frame's rows, drawn on the screen.
    std::vector<std::uint8_t> skipped(rowBytes(frame_.layout, frame_.width));
    while (next_ < frame_.height)
        if (!nextRow(skipped.data())) return false;
    if (!drainImage()) {
        if (error_.empty()) error_ = gifError(gif_->Error);
        return false;
    }
    int disposal = disposal_;
    GifImageDesc previous = image_;
    if (!readImageHeader()) {
        // Damage past a whole frame ends the animation there, as viewers end it.
        if (!error_.empty()) warn(error_ + "; the frames after frame " + std::to_string(pagesGiven_) + " are left out");
        error_.clear();
        return false;
    }
    if (++pagesGiven_ > kMaxAnimationFrames ||
        (pixelsGiven_ += std::uint64_t(frame_.width) * frame_.height) > kMaxAnimationPixels) {
        error_ = kTooManyFrames;
        return false;
    }
    if (!keepScreen_) {
        if (std::uint64_t(frame_.width) * frame_.height * 3 > kMaxWholeBytes) {
            error_ = kTooLargeWhole;
            return false;
        }
        if (!replayFirstFrame(disposal, previous)) {
            if (error_.empty()) error_ = gifError(gif_ ? gif_->Error : D_GIF_ERR_OPEN_FAILED);
            return false;
        }
        keepScreen_ = true;
    }
    const GifImageDesc current = image_;
    image_ = previous;
    // Restoring what was there before the first frame is clearing.
    if (disposal == kRestorePrevious && !saved_.empty())
        clearRegion(saved_.data());
    else if (disposal == kRestorePrevious || disposal == kRestoreBackground)
        clearRegion(nullptr);
    image_ = current;
    saved_.clear();
    if (disposal_ == kRestorePrevious) {
        const std::size_t width = frame_.width;
        const std::size_t left = std::min<std::size_t>(image_.Left, width);
        const std::size_t right = std::min<std::size_t>(std::size_t(image_.Left) + image_.Width, width);
        for (std::size_t y = image_.Top; y < std::min<std::size_t>(std::size_t(image_.Top) + image_.Height, frame_.height); ++y)
            saved_.insert(saved_.end(), screen_.begin() + static_cast<std::ptrdiff_t>((y * width + left) * 3),
                          screen_.begin() + static_cast<std::ptrdiff_t>((y * width + right) * 3));
    }
    frame_.layout = PixelLayout::Rgb;
    frame_.palette.clear();
    return true;
}

}  // namespace

std::unique_ptr<ImageDecoder> openGif(FileHandle file, std::string& error, Frames frames) {
    return started(std::make_unique<GifDecoder>(std::move(file), frames), error);
}

}  // namespace platform::images
