// JPEG through libjpeg, one scan line at a time. CMYK files (Adobe's inverted
// ones too) are shown as RGB by the plain formula, as the system's decoder
// shows them without a colour profile.
#include "platform/host/image_formats.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace platform::images {

namespace {

// The library hands back a pointer to manager alone and stop() casts it to the whole struct, so
// manager must stay the first member.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The library requires that its error exit does not return. The text is formatted before the jump,
// and control comes back at the setjmp of whichever of readHeader() and readLine() is running.
[[noreturn]] void stop(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    info->err->format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// A file cut short is filled with grey by the library after a warning; here
// it is an error, so that a damaged photograph is never converted unnoticed.
void warn(j_common_ptr info, int level) {
    // Negative levels are warnings and the others are trace messages. Warnings other than these
    // two are dropped and decoding goes on.
    if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER)) stop(info);
}

class JpegDecoder final : public ImageDecoder {
public:
    explicit JpegDecoder(FileHandle file) : file_(std::move(file)) {
        // info_ keeps a pointer into errors_, so the decoder must stay where it was built;
        // openJpeg makes it on the heap.
        info_.err = jpeg_std_error(&errors_.manager);
        errors_.manager.error_exit = stop;
        errors_.manager.emit_message = warn;
        errors_.message[0] = 0;
    }
    ~JpegDecoder() override {
        if (created_) jpeg_destroy_decompress(&info_);
    }

    bool start();
    bool nextRow(std::uint8_t* rgb) override;

private:
    bool readHeader();
    bool readLine();

    FileHandle file_;
    jpeg_decompress_struct info_{};
    JpegErrors errors_{};
    bool created_ = false;
    bool cmyk_ = false;
    bool inverted_ = false;  // Adobe's CMYK stores 255 - ink
    std::vector<std::uint8_t> line_;
};

bool JpegDecoder::readHeader() {
    // The jump target is valid only until the function that called setjmp returns, so each method
    // that calls the library sets its own. No object with a destructor may live here, because a
    // jump would skip it.
    if (setjmp(errors_.jump)) return false;
    jpeg_create_decompress(&info_);
    created_ = true;
    jpeg_stdio_src(&info_, file_.get());
    jpeg_read_header(&info_, TRUE);
    // The library can turn YCCK into CMYK but not into RGB, so both kinds come out as CMYK and
    // nextRow() does the rest.
    cmyk_ = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
    inverted_ = cmyk_ && info_.saw_Adobe_marker;
    info_.out_color_space = cmyk_ ? JCS_CMYK : JCS_RGB;
    // For a progressive file this reads every scan, so damage late in the file can already fail
    // start().
    jpeg_start_decompress(&info_);
    return true;
}

bool JpegDecoder::start() {
    if (!readHeader()) {
        error_ = errors_.message[0] ? std::string("damaged JPEG file: ") + errors_.message : "the JPEG header is damaged";
        return false;
    }
    size_.width = info_.output_width;
    size_.height = info_.output_height;
    // Unit 1 is dots per inch and 2 is dots per centimetre: 118 per centimetre gives 299.72 per
    // inch. With unit 0 the densities are only a ratio, and the resolution stays 0, unknown.
    const double perInch = info_.density_unit == 1 ? 1.0 : info_.density_unit == 2 ? 2.54 : 0.0;
    size_.dpiX = info_.X_density * perInch;
    size_.dpiY = info_.Y_density * perInch;
    if (info_.output_components != (cmyk_ ? 4 : 3)) {
        error_ = "unreadable JPEG file: its colour components cannot be shown";
        return false;
    }
    line_.resize(std::size_t(size_.width) * info_.output_components);
    return true;
}

bool JpegDecoder::readLine() {
    if (setjmp(errors_.jump)) return false;
    JSAMPROW row = line_.data();
    return jpeg_read_scanlines(&info_, &row, 1) == 1;
}

bool JpegDecoder::nextRow(std::uint8_t* rgb) {
    // The library advances output_scanline itself, so it serves as the row counter. The end of the
    // image returns false without setting error_.
    if (info_.output_scanline >= info_.output_height) return false;
    if (!readLine()) {
        error_ = errors_.message[0] ? std::string("damaged JPEG file: ") + errors_.message : "damaged JPEG file";
        return false;
    }
    if (!cmyk_) {
        std::copy(line_.begin(), line_.end(), rgb);
        return true;
    }
    const std::uint8_t* p = line_.data();
    for (std::uint32_t x = 0; x < size_.width; ++x, p += 4, rgb += 3) {
        // Both k and paper are light left over, 255 meaning no ink. Paper 200 under k 128 gives
        // (25600 + 127) / 255 = 100; the 127 rounds to the nearest value.
        const unsigned k = inverted_ ? p[3] : 255u - p[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned paper = inverted_ ? p[c] : 255u - p[c];
            rgb[c] = static_cast<std::uint8_t>((paper * k + 127) / 255);
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<ImageDecoder> openJpeg(FileHandle file, std::string& error) {
    return started(std::make_unique<JpegDecoder>(std::move(file)), error);
}

}  // namespace platform::images
