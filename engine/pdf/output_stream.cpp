/*
 * Carries everything written to the PDF through filter, capture or memory, encryption and buffer
 * to the file. write feeds the coder of the current mode, whose output comes back through
 * rawWrite, and rawWrite picks the destination from the state in force. The scope classes at the
 * end change that state and put the previous one back. Closing finishes the filter and empties the
 * buffer, after which bytes bound for the file are dropped.
 */
#include "engine/pdf/output_stream.h"

#include "engine/pdf/number_writer.h"
#include "engine/pdf/pdf_strings.h"
#include "engine/pdf/windows_format.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

namespace korvi {

OutputStream::OutputStream(FileSink& file, std::int32_t streamTag)
    : file_(file),
      streamTag_(streamTag),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize)) {}

OutputStream::~OutputStream() = default;

// The order of the tests decides the destination: a capture target wins over the memory of mode 7,
// and both come before the cipher, so captured or deferred bytes are not encrypted here.
void OutputStream::rawWrite(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    if (capture_) {
        capture_->insert(capture_->end(), p, p + n);
        return;
    }
    if (mode_ == FilterMode::FlateToMemory) {
        memory_.insert(memory_.end(), p, p + n);
        return;
    }
    if (closed_) return;
    if (cipher_) {
        // The cipher's output goes to bufferStage_ because passing *this would bring it back here
        // and into the cipher again.
        cipher_->update(p, n, bufferStage_);
    } else {
        bufferBytes(p, n);
    }
}

void OutputStream::bufferBytes(const std::uint8_t* p, std::size_t n) {
    // Tested again because the cipher's output arrives here without passing rawWrite, and buffer_
    // is null once closed.
    if (closed_) return;
    while (n > 0) {
        const std::size_t room = kBufferSize - buffered_;
        const std::size_t part = n < room ? n : room;
        std::memcpy(buffer_.get() + buffered_, p, part);
        buffered_ += part;
        p += part;
        n -= part;
        if (buffered_ == kBufferSize) flushBuffer();
    }
}

void OutputStream::flushBuffer() {
    if (buffered_ == 0) return;
    // A failed write is only recorded. The counters move on regardless, so position() keeps its
    // logical value and the loop in bufferBytes finds room again.
    if (!file_.write(buffer_.get(), static_cast<std::uint32_t>(buffered_))) failed_ = true;
    written_ += static_cast<std::int64_t>(buffered_);
    buffered_ = 0;
}

// Null means that bytes pass unfiltered. The two Flate modes share one coder per FlateInput; the
// other modes use their enum value as the index.
StreamCoder* OutputStream::coderFor(FilterMode mode) {
    if (mode == FilterMode::Flate || mode == FilterMode::FlateToMemory) {
        std::unique_ptr<StreamCoder>& flate = flate_[static_cast<std::size_t>(flateInput_)];
        if (!flate) flate = makeFlateCoder(*this, flateInput_);
        return flate.get();
    }
    const auto index = static_cast<std::size_t>(mode);
    return index < otherCoders_.size() ? otherCoders_[index].get() : nullptr;
}

void OutputStream::write(const void* bytes, std::size_t n) {
    if (n == 0) return;
    if (StreamCoder* coder = coderFor(mode_)) {
        coder->write(static_cast<const std::uint8_t*>(bytes), n);
    } else {
        rawWrite(bytes, n);
    }
}

void OutputStream::printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::string text = windowsFormatV(format, args);
    va_end(args);
    write(text);
}

void OutputStream::writeReal(double value, int decimals) {
    constexpr int kOnStack = 16;
    if (decimals > kOnStack) {
        write(formatReal(value, decimals));
        return;
    }
    char text[maxRealChars(kOnStack)];
    write(text, writeRealText(text, value, decimals));
}

void OutputStream::writeOperator(std::initializer_list<double> operands, std::string_view op) {
    // Built on the stack: this is the hot path of every page.
    constexpr int kDecimals = 5;
    constexpr std::size_t kMaxOperands = 6;
    // Six operands of up to 316 characters and a blank each, then 16 for an operator cut to 12 and
    // the line end.
    char line[kMaxOperands * (maxRealChars(kDecimals) + 1) + 16];
    std::size_t n = 0;
    std::size_t count = 0;
    for (double v : operands) {
        if (++count > kMaxOperands) break;
        // Clamped before it is recorded and written: 2.5e9 counts as 1e7 and appears as
        // "10000000.00000".
        const double kept = std::clamp(v, -kMaxOperand, kMaxOperand);
        largestOperand_ = std::max(largestOperand_, std::fabs(kept));
        n += writeRealText(line + n, kept, kDecimals);
        line[n++] = ' ';
    }
    const std::size_t opLength = op.size() < 12 ? op.size() : 12;
    std::memcpy(line + n, op.data(), opLength);
    n += opLength;
    line[n++] = '\r';
    line[n++] = '\n';
    write(line, n);
}

// Only the bytes between the parentheses are encrypted. Escaping comes after that, since the
// ciphertext may itself contain parentheses or backslashes.
void OutputStream::writeLiteral(const void* text, std::size_t n, std::int32_t objectNumber,
                                std::int32_t generation) {
    if (n < 2) return;
    const auto* p = static_cast<const std::uint8_t*>(text);
    // Objects inside an object stream are encrypted with the stream as a whole.
    if (!encrypted_ || capturing()) {
        write(p, 1);
        write(escapeLiteralBytes(p + 1, n - 2));
        write(p + n - 1, 1);
        return;
    }
    const std::vector<std::uint8_t> inner = ObjectCipher::encryptString(key_, objectNumber, generation, p + 1, n - 2);
    write(p, 1);
    write(escapeLiteralBytes(inner.data(), inner.size()));
    write(p + n - 1, 1);
}

void OutputStream::writeTextString(std::u16string_view text, std::int32_t objectNumber, std::int32_t generation) {
    if (!encrypted_ || capturing()) {
        write(hexTextString(text));
        return;
    }
    const std::string literal = literalTextStringBytes(text);
    writeLiteral(literal.data(), literal.size(), objectNumber, generation);
}

// The new coder is looked up first, so that a refusal changes nothing. The old one finishes before
// the new one starts, as both may be the same object when switching between the Flate modes.
bool OutputStream::setMode(FilterMode mode) {
    if (mode == mode_) return true;
    StreamCoder* next = coderFor(mode);
    if (!next && mode != FilterMode::Plain) return false;
    // The old mode stays current while its tail is written, so the tail of a
    // mode 7 stream still lands in memory.
    if (StreamCoder* current = coderFor(mode_)) current->finish();
    if (next) next->start();
    mode_ = mode;
    return true;
}

// Plain is refused because coderFor would find the coder and filter plain output, and the current
// mode because its coder would be destroyed in the middle of a stream.
void OutputStream::installCoder(FilterMode mode, std::unique_ptr<StreamCoder> coder) {
    const auto index = static_cast<std::size_t>(mode);
    if (mode == FilterMode::Plain || mode == FilterMode::Flate || mode == FilterMode::FlateToMemory ||
        index >= otherCoders_.size() || mode == mode_)
        return;
    otherCoders_[index] = std::move(coder);
}

// Resets the coder without calling finish, so no tail is written. A coder other than Flate must be
// installed again before its mode can be selected.
void OutputStream::dropMode(FilterMode next) noexcept {
    if (mode_ == FilterMode::Flate || mode_ == FilterMode::FlateToMemory) {
        flate_[static_cast<std::size_t>(flateInput_)].reset();  // made afresh for the next stream
        if (mode_ == FilterMode::FlateToMemory) memory_.clear();
    } else if (static_cast<std::size_t>(mode_) < otherCoders_.size()) {
        otherCoders_[static_cast<std::size_t>(mode_)].reset();
    }
    mode_ = next;
}

void OutputStream::enableEncryption(const EncryptionKey& key) {
    encrypted_ = true;
    key_ = key;
}

// Replaces the first 16 bytes, all that RC4 takes from the key.
void OutputStream::setFileKey(const FileKey& key) {
    if (key_.method != EncryptionMethod::Rc4) return;
    std::copy(key.begin(), key.end(), key_.bytes.begin());
}

FileKey OutputStream::fileKey() const {
    FileKey key;
    std::copy(key_.bytes.begin(), key_.bytes.begin() + key.size(), key.begin());
    return key;
}

void OutputStream::beginEncryption(std::int32_t objectNumber, std::int32_t generation) {
    cipher_.emplace(key_, objectNumber, generation);
}

void OutputStream::endEncryption() {
    if (!cipher_) return;
    cipher_->finish(bufferStage_);
    cipher_.reset();
}

// Sends the compressed bytes below the filter, so they are encrypted but not compressed twice. The
// swap empties memory_ first, so a caller needing memoryBytes() must read it before this.
void OutputStream::flushMemory() {
    std::vector<std::uint8_t> bytes;
    bytes.swap(memory_);
    rawWrite(bytes.data(), bytes.size());
}

bool OutputStream::close() {
    if (!closed_) {
        // The filter's tail must reach the buffer before the flush, and closed_ is set last
        // because it makes rawWrite drop file output.
        setMode(FilterMode::Plain);
        flushBuffer();
        buffer_.reset();
        memory_.clear();
        memory_.shrink_to_fit();
        closed_ = true;
    }
    return !failed_;
}

FilterScope::FilterScope(OutputStream& out, FilterMode mode, FlateInput input)
    : out_(out), previous_(out.mode_), previousInput_(out.flateInput_) {
    const bool flateCurrent = out.mode_ == FilterMode::Flate || out.mode_ == FilterMode::FlateToMemory;
    // The coder of a Flate stream already under way stays to its end.
    if (!flateCurrent) out.flateInput_ = input;
    // Mode 7 starts from empty memory, whatever an earlier failure left there.
    if (mode == FilterMode::FlateToMemory && previous_ != mode) out.memory_.clear();
    selected_ = out.setMode(mode);
    if (!selected_) out.flateInput_ = previousInput_;
}

FilterScope::~FilterScope() {
    if (ended_ || !selected_) return;
    out_.dropMode(previous_);
    out_.flateInput_ = previousInput_;
}

void FilterScope::end() {
    if (ended_) return;
    ended_ = true;
    if (!selected_) return;
    out_.setMode(previous_);
    // Restored only after setMode, which uses flateInput_ to find the coder to finish.
    out_.flateInput_ = previousInput_;
}

EncryptionScope::EncryptionScope(OutputStream& out, std::int32_t objectNumber, std::int32_t generation)
    : out_(out), active_(out.encrypted_) {
    if (active_) out.beginEncryption(objectNumber, generation);
}

EncryptionScope::~EncryptionScope() {
    if (active_) out_.dropEncryption();
}

void EncryptionScope::end() {
    if (!active_) return;
    active_ = false;
    out_.endEncryption();
}

// Keeping the previous target lets captures nest: when an inner scope ends, bytes go to the outer
// target again.
CaptureScope::CaptureScope(OutputStream& out, std::vector<std::uint8_t>& target)
    : out_(out), previous_(out.capture_) {
    out.capture_ = &target;
}

CaptureScope::~CaptureScope() { out_.capture_ = previous_; }

}  // namespace korvi
