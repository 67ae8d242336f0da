#include "engine/image/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>

extern "C" {
#include <jpeglib.h>
}

namespace korvi {

struct JpegDecoder::State {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errorManager{};
    std::jmp_buf escape{};
    JpegDecoder* owner = nullptr;
    bool created = false;
};

// A fatal error leaves the library by longjmp back into the step that ran
// it, whose frame holds nothing that needs destroying.
struct JpegDecoderCallbacks {
    static void errorExit(j_common_ptr cinfo) {
        auto* state = static_cast<JpegDecoder::State*>(cinfo->client_data);
        char message[JMSG_LENGTH_MAX] = {};
        (*cinfo->err->format_message)(cinfo, message);
        state->owner->error_ = message;
        std::longjmp(state->escape, 1);
    }
    // Warnings are not printed: a printing process has no console.
    static void outputMessage(j_common_ptr) {}
};

namespace {

template <typename Step>
bool guardedStep(JpegDecoder::State& state, Step step) {
    if (setjmp(state.escape) != 0) return false;
    step(state.cinfo);
    return true;
}

}  // namespace

JpegDecoder::JpegDecoder(const std::uint8_t* data, std::size_t size, bool invertedCmyk)
    : data_(data), size_(size), invertedCmyk_(invertedCmyk), state_(std::make_unique<State>()) {}

JpegDecoder::~JpegDecoder() {
    if (state_->created) jpeg_destroy_decompress(&state_->cinfo);
}

bool JpegDecoder::start() {
    State& s = *state_;
    if (started_ || s.created) return false;
    s.owner = this;
    s.cinfo.err = jpeg_std_error(&s.errorManager);
    s.errorManager.error_exit = JpegDecoderCallbacks::errorExit;
    s.errorManager.output_message = JpegDecoderCallbacks::outputMessage;
    s.cinfo.client_data = &s;
    if (!guardedStep(s, [](jpeg_decompress_struct& c) { jpeg_create_decompress(&c); })) return false;
    s.created = true;
    // A progressive stream is held whole as coefficients while it decodes:
    // past this the library stops with an error rather than ask for more.
    s.cinfo.mem->max_memory_to_use = kMaxMemory;
    const std::uint8_t* data = data_;
    const auto size = static_cast<unsigned long>(size_);
    const bool ok = guardedStep(s, [data, size](jpeg_decompress_struct& c) {
        jpeg_mem_src(&c, data, size);
        jpeg_read_header(&c, TRUE);
        // Grey and CMYK as they are, everything else as RGB.
        if (c.jpeg_color_space != JCS_GRAYSCALE && c.jpeg_color_space != JCS_CMYK && c.jpeg_color_space != JCS_YCCK)
            c.out_color_space = JCS_RGB;
        else if (c.jpeg_color_space == JCS_YCCK)
            c.out_color_space = JCS_CMYK;
        jpeg_start_decompress(&c);
    });
    if (!ok) return false;
    width_ = static_cast<std::int32_t>(s.cinfo.output_width);
    height_ = static_cast<std::int32_t>(s.cinfo.output_height);
    components_ = s.cinfo.output_components;
    if (components_ != 1 && components_ != 3 && components_ != 4) {
        error_ = "JPEG data of an unusual number of components";
        return false;
    }
    started_ = true;
    return true;
}

bool JpegDecoder::nextRow(std::uint8_t* out) {
    if (!started_ || rowsRead_ >= height_) {
        if (error_.empty()) error_ = "no JPEG rows left to read";
        return false;
    }
    JSAMPROW rows[1] = {out};
    JDIMENSION read = 0;
    if (!guardedStep(*state_, [&](jpeg_decompress_struct& c) { read = jpeg_read_scanlines(&c, rows, 1); }) ||
        read != 1) {
        if (error_.empty()) error_ = "the JPEG data ends before its last row";
        started_ = false;
        return false;
    }
    ++rowsRead_;
    if (components_ == 4 && invertedCmyk_)
        for (std::int32_t k = 0; k < width_ * 4; ++k) out[k] = static_cast<std::uint8_t>(255 - out[k]);
    return true;
}

}  // namespace korvi
