/*
 * Compresses rows of pixels to JPEG with libjpeg and passes the output to a ByteSink in pieces of
 * up to one buffer. The order is start(), then write() for each row, then finish(); outside that
 * span write() and finish() do nothing. Library steps that can fail run inside guarded(), and a
 * fatal error jumps back there, which sets failed_ and drops the library object. The callbacks
 * find their way from the library's struct to the coder through client_data.
 */
#include "engine/image/jpeg_coder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

extern "C" {
#include <jpeglib.h>
}

namespace korvi {

struct JpegCoder::State {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errorManager{};
    jpeg_destination_mgr destination{};
    std::jmp_buf escape{};
    JpegCoder* owner = nullptr;
    bool created = false;
    JOCTET buffer[kBufferSize]{};
};

namespace {

JpegCoder::State* stateOf(j_common_ptr cinfo) { return static_cast<JpegCoder::State*>(cinfo->client_data); }

}  // namespace

// The library's callbacks. A fatal error leaves the library by longjmp back
// into guarded(), whose frame holds nothing that needs destroying.
struct JpegCallbacks {
    static void errorExit(j_common_ptr cinfo) {
        JpegCoder::State* state = stateOf(cinfo);
        char message[JMSG_LENGTH_MAX] = {};
        (*cinfo->err->format_message)(cinfo, message);
        // The text is copied into the owner before the jump, since the local buffer ends with this
        // frame. The library requires that this callback does not return.
        state->owner->error_ = message;
        std::longjmp(state->escape, 1);
    }
    // Warnings are not printed: a printing process has no console.
    static void outputMessage(j_common_ptr) {}

    static void initDestination(j_compress_ptr cinfo) {
        JpegCoder::State* state = stateOf(reinterpret_cast<j_common_ptr>(cinfo));
        state->destination.next_output_byte = state->buffer;
        state->destination.free_in_buffer = JpegCoder::kBufferSize;
    }
    static boolean emptyOutputBuffer(j_compress_ptr cinfo) {
        JpegCoder::State* state = stateOf(reinterpret_cast<j_common_ptr>(cinfo));
        // The library calls this when the buffer is full, so the whole buffer is delivered without
        // looking at free_in_buffer. Returning TRUE tells it that there is room again.
        state->owner->sink_.rawWrite(state->buffer, JpegCoder::kBufferSize);
        initDestination(cinfo);
        return TRUE;
    }
    static void termDestination(j_compress_ptr cinfo) {
        JpegCoder::State* state = stateOf(reinterpret_cast<j_common_ptr>(cinfo));
        // The last piece is usually partial: with 4,000 of 4,096 bytes still free, 96 are
        // delivered.
        const std::size_t used = JpegCoder::kBufferSize - state->destination.free_in_buffer;
        if (used > 0) state->owner->sink_.rawWrite(state->buffer, used);
    }
};

namespace {

// Runs one step of the library; false when it ended in a fatal error.
template <typename Step>
bool guarded(JpegCoder::State& state, Step step) {
    // setjmp returns 0 when first called and 1 when errorExit jumps back. The jump target is valid
    // only while this frame is live, so each step needs its own guarded() call.
    if (setjmp(state.escape) != 0) return false;
    step(state.cinfo);
    return true;
}

}  // namespace

JpegCoder::JpegCoder(ByteSink& sink, const JpegParams& params)
    : sink_(sink), params_(params), state_(std::make_unique<State>()) {}

JpegCoder::~JpegCoder() { abandon(); }

void JpegCoder::abandon() {
    // The created flag makes this repeatable, and keeps the library from destroying an object
    // whose creation failed.
    if (state_->created) jpeg_destroy_compress(&state_->cinfo);
    state_->created = false;
    active_ = false;
}

void JpegCoder::start() {
    abandon();
    failed_ = false;
    error_.clear();
    rowsWritten_ = 0;
    State& s = *state_;
    s.owner = this;
    s.cinfo = jpeg_compress_struct{};
    // The error manager must be in place before jpeg_create_compress, which already reports its
    // own errors through it.
    s.cinfo.err = jpeg_std_error(&s.errorManager);
    s.errorManager.error_exit = JpegCallbacks::errorExit;
    s.errorManager.output_message = JpegCallbacks::outputMessage;
    s.cinfo.client_data = &s;
    if (!guarded(s, [](jpeg_compress_struct& c) { jpeg_create_compress(&c); })) {
        failed_ = true;
        return;
    }
    s.created = true;
    s.destination.init_destination = JpegCallbacks::initDestination;
    s.destination.empty_output_buffer = JpegCallbacks::emptyOutputBuffer;
    s.destination.term_destination = JpegCallbacks::termDestination;
    s.cinfo.dest = &s.destination;

    const JpegParams p = params_;
    const bool ok = guarded(s, [p](jpeg_compress_struct& c) {
        // A negative side becomes 0, which the library refuses as an empty image, so the row size
        // further down is not computed from it.
        c.image_width = static_cast<JDIMENSION>(std::max(p.width, 0));
        c.image_height = static_cast<JDIMENSION>(std::max(p.height, 0));
        c.input_components = p.components;
        c.in_color_space = p.components == 1 ? JCS_GRAYSCALE : p.components == 4 ? JCS_CMYK : JCS_RGB;
        // The defaults depend on the colour space set above and include a quality, so they must
        // come between the two. TRUE in the next call limits the quantisation tables to baseline
        // values.
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, std::clamp(p.quality, 0, 100), TRUE);
        jpeg_start_compress(&c, TRUE);
    });
    if (!ok) {
        failed_ = true;
        abandon();
        return;
    }
    row_.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.components), 0);
    active_ = true;
}

void JpegCoder::write(const std::uint8_t* row, std::size_t n) {
    if (!active_ || rowsWritten_ >= params_.height) return;
    // For 3 RGB pixels a row is 9 bytes: given 7, the last two become zero; given 12, the extra
    // three are dropped. row_ keeps this row for finish() to repeat.
    const std::size_t copied = std::min(n, row_.size());
    std::memcpy(row_.data(), row, copied);
    std::fill(row_.begin() + static_cast<std::ptrdiff_t>(copied), row_.end(), 0);
    JSAMPROW rows[1] = {row_.data()};
    if (!guarded(*state_, [&rows](jpeg_compress_struct& c) { jpeg_write_scanlines(&c, rows, 1); })) {
        failed_ = true;
        abandon();
        return;
    }
    ++rowsWritten_;
}

void JpegCoder::finish() {
    if (!active_) return;
    JSAMPROW rows[1] = {row_.data()};
    const bool ok = guarded(*state_, [&](jpeg_compress_struct& c) {
        // The library fails an image that ends with rows missing. With 7 of 10 rows written, the
        // seventh is sent three more times.
        for (; rowsWritten_ < params_.height; ++rowsWritten_) jpeg_write_scanlines(&c, rows, 1);
        jpeg_finish_compress(&c);
    });
    if (!ok) failed_ = true;
    // Runs after success as well, so another image needs a new start(); failed_ and error_ stay
    // readable.
    abandon();
}

}  // namespace korvi
