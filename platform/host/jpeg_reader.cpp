// JPEG through libjpeg, one scan line at a time: grey, RGB or CMYK as the
// file codes it (Adobe's inverted CMYK turned the right way), with its ICC
// profile (APP2) and its EXIF orientation and resolution (APP1). Decoding
// starts only when the first row is asked for: a file that is copied as it
// is is never decoded. The library's memory and the number of progressive
// scans are bounded, and its warnings are kept for the user; a file cut
// short is an error.
#include "platform/host/exif.h"
#include "platform/host/image_formats.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace platform::images {

namespace {

// The library's buffers (the coefficients of a progressive picture): a
// 170-million-pixel progressive photograph fits, a small file claiming
// 65,500 by 65,500 pixels is refused before it is read.
constexpr long kMaxLibraryMemory = 512L << 20;

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    std::vector<std::string>* warnings;
};

// The library requires that its error exit does not return. The text is formatted before the jump,
// and control comes back at the setjmp of whichever of readHeader() and readLine() is running.
[[noreturn]] void stop(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    info->err->format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Damaged data is mended by the library and said in a warning. A file cut
// short is filled with grey, so it is an error: a damaged photograph is
// never converted unnoticed.
void onMessage(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace messages
    if (info->err->msg_code == JWRN_JPEG_EOF) stop(info);
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (errors->warnings->size() >= 8) return;
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    // No exception may pass through the library's frames.
    try {
        errors->warnings->emplace_back(text);
    } catch (...) {
    }
}

struct ScanLimit {
    jpeg_progress_mgr manager;
};

void countScans(j_common_ptr info) {
    auto* decoder = reinterpret_cast<j_decompress_ptr>(info);
    if (decoder->input_scan_number > kMaxJpegScans) {
        auto* errors = reinterpret_cast<JpegErrors*>(info->err);
        std::snprintf(errors->message, sizeof errors->message, "more than %d progressive scans", kMaxJpegScans);
        std::longjmp(errors->jump, 1);
    }
}

class JpegDecoder final : public ImageDecoder {
public:
    explicit JpegDecoder(FileHandle file) : file_(std::move(file)) {
        info_.err = jpeg_std_error(&errors_.manager);
        errors_.manager.error_exit = stop;
        errors_.manager.emit_message = onMessage;
        errors_.message[0] = 0;
        errors_.warnings = &libraryWarnings_;
        scans_.manager.progress_monitor = countScans;
    }
    ~JpegDecoder() override {
        if (created_) jpeg_destroy_decompress(&info_);
    }

    bool start();
    bool nextRow(std::uint8_t* row) override;

private:
    bool readHeader();
    bool beginDecoding();
    bool readLine(std::uint8_t* into);
    void readMarkers();
    std::string failure(const char* what) const {
        // The library's memory bound: it would need a buffer of disk for the rest.
        const int code = errors_.manager.msg_code;
        if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY) return kTooLargeWhole;
        return errors_.message[0] ? std::string("damaged JPEG file: ") + errors_.message : what;
    }
    void passWarnings() {
        for (const std::string& text : libraryWarnings_) warn(text);
        libraryWarnings_.clear();
    }

    FileHandle file_;
    jpeg_decompress_struct info_{};
    JpegErrors errors_{};
    ScanLimit scans_{};
    std::vector<std::string> libraryWarnings_;
    bool created_ = false;
    bool decoding_ = false;
    bool inverted_ = false;  // Adobe's CMYK stores 255 - ink
};

bool JpegDecoder::readHeader() {
    if (setjmp(errors_.jump)) return false;
    jpeg_create_decompress(&info_);
    created_ = true;
    info_.mem->max_memory_to_use = kMaxLibraryMemory;
    info_.progress = &scans_.manager;
    jpeg_stdio_src(&info_, file_.get());
    jpeg_save_markers(&info_, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&info_, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info_, TRUE);
    const bool cmyk = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
    inverted_ = cmyk && info_.saw_Adobe_marker;
    info_.out_color_space = cmyk ? JCS_CMYK : info_.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    JOCTET* profile = nullptr;
    unsigned profileLength = 0;
    if (jpeg_read_icc_profile(&info_, &profile, &profileLength) && profile) {
        frame_.iccProfile.assign(profile, profile + profileLength);
        std::free(profile);
    }
    return true;
}

void JpegDecoder::readMarkers() {
    ExifFacts exif;
    for (jpeg_saved_marker_ptr m = info_.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
            exif = readExif(m->data, m->data_length);
            break;
        }
    if (exif.orientation) frame_.orientation = exif.orientation;
    // JFIF's density when it names a unit, else EXIF's resolution.
    const double perInch = info_.density_unit == 1 ? 1.0 : info_.density_unit == 2 ? 2.54 : 0.0;
    if (info_.saw_JFIF_marker && perInch > 0 && info_.X_density > 0 && info_.Y_density > 0) {
        frame_.dpiX = info_.X_density * perInch;
        frame_.dpiY = info_.Y_density * perInch;
    } else {
        frame_.dpiX = exif.dpiX;
        frame_.dpiY = exif.dpiY;
    }
}

bool JpegDecoder::start() {
    if (!readHeader()) {
        error_ = failure("the JPEG header is damaged");
        return false;
    }
    passWarnings();
    readMarkers();
    frame_.width = info_.image_width;
    frame_.height = info_.image_height;
    frame_.lossless = false;
    frame_.jpegFile = true;
    switch (info_.out_color_space) {
    case JCS_GRAYSCALE: frame_.layout = PixelLayout::Grey; break;
    case JCS_CMYK: frame_.layout = PixelLayout::Cmyk; break;
    default: frame_.layout = PixelLayout::Rgb; break;
    }
    return true;
}

bool JpegDecoder::beginDecoding() {
    if (setjmp(errors_.jump)) return false;
    jpeg_start_decompress(&info_);
    return true;
}

bool JpegDecoder::readLine(std::uint8_t* into) {
    if (setjmp(errors_.jump)) return false;
    JSAMPROW row = into;
    return jpeg_read_scanlines(&info_, &row, 1) == 1;
}

bool JpegDecoder::nextRow(std::uint8_t* row) {
    if (!decoding_) {
        const bool begun = beginDecoding();
        passWarnings();
        if (!begun) {
            error_ = failure("damaged JPEG file");
            return false;
        }
        if (info_.output_components != componentsOf(frame_.layout) || info_.output_width != frame_.width ||
            info_.output_height != frame_.height) {
            error_ = "unreadable JPEG file: its colour components cannot be shown";
            return false;
        }
        decoding_ = true;
    }
    if (info_.output_scanline >= info_.output_height) return false;
    const bool read = readLine(row);
    passWarnings();
    if (!read) {
        error_ = failure("damaged JPEG file");
        return false;
    }
    if (inverted_)
        for (std::size_t k = 0, n = rowBytes(frame_.layout, frame_.width); k < n; ++k) row[k] = 255 - row[k];
    return true;
}

}  // namespace

std::unique_ptr<ImageDecoder> openJpeg(FileHandle file, std::string& error) {
    return started(std::make_unique<JpegDecoder>(std::move(file)), error);
}

}  // namespace platform::images
