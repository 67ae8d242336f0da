// The data of one stream object that is produced while something else is
// being written (an image received during a page, a font program or a
// profile assembled at the end): coded by a coder of its own into memory,
// then copied whole into the file under that object's own key. Nothing of it
// ever interleaves with the page's content stream.
#pragma once

#include "engine/pdf/stream_coder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvi {

class DocumentWriter;

class HeldStream final : public ByteSink {
public:
    HeldStream() = default;
    HeldStream(const HeldStream&) = delete;
    HeldStream& operator=(const HeldStream&) = delete;

    // The filter of this stream: the coder must deliver to *this. Without one
    // the bytes are held as written.
    void setCoder(std::unique_ptr<StreamCoder> coder);
    void write(const void* bytes, std::size_t n);
    // Flushes the coder; the data is complete afterwards.
    void finish();

    // Coded bytes, from the coder.
    void rawWrite(const void* bytes, std::size_t n) override;

    std::size_t size() const { return data_.size(); }
    const std::vector<std::uint8_t>& data() const { return data_; }
    // The coded data into the file right after "stream\r\n" of object
    // `number`, encrypted with that object's key when the file is encrypted;
    // returns the stream's length in the file.
    std::size_t copyTo(DocumentWriter& writer, std::int32_t number) const;

private:
    std::unique_ptr<StreamCoder> coder_;
    bool finished_ = false;
    std::vector<std::uint8_t> data_;
};

}  // namespace korvi
