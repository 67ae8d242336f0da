/*
 * Collects one stream's bytes in memory, through a coder if one is set, and later copies them into
 * the file.
 */
#include "engine/pdf/held_stream.h"

#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_stream.h"

namespace korvi {

void HeldStream::setCoder(std::unique_ptr<StreamCoder> coder) {
    coder_ = std::move(coder);
    if (coder_) coder_->start();
}

void HeldStream::write(const void* bytes, std::size_t n) {
    if (n == 0) return;
    // Writing again after finish() reopens the stream, so another finish() is due.
    finished_ = false;
    if (coder_) {
        coder_->write(static_cast<const std::uint8_t*>(bytes), n);
    } else {
        rawWrite(bytes, n);
    }
}

void HeldStream::finish() {
    // A repeated call must not make the coder end its data twice.
    if (finished_) return;
    finished_ = true;
    if (coder_) coder_->finish();
}

void HeldStream::rawWrite(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    data_.insert(data_.end(), p, p + n);
}

std::size_t HeldStream::copyTo(DocumentWriter& writer, std::int32_t number) const {
    OutputStream& out = writer.stream();
    const std::int32_t start = out.position();
    EncryptionScope encryption(out, number);
    out.rawWrite(data_.data(), data_.size());
    // Ended before the length is taken, because AES adds bytes to the data.
    encryption.end();
    return static_cast<std::size_t>(out.position() - start);
}

}  // namespace korvi
