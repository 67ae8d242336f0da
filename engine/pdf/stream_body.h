// The data part of a stream object whose /Length is an object of its own,
// written after the stream (content streams, embedded files, font files...).
#pragma once

#include "engine/pdf/output_stream.h"

#include <cstdint>

namespace korvi {

class DocumentWriter;

class StreamBody {
public:
    // Called right after "stream\r\n" of object `number`: selects the filter
    // and the object's key, and notes where the data begins. `input` says
    // how a Flate stream's data comes.
    StreamBody(DocumentWriter& writer, std::int32_t number, std::int32_t lengthNumber, FilterMode filter,
               FlateInput input = FlateInput::Whole);
    // Ends the filter and the encryption, the stream and its object, then
    // writes the length object. A body left without end() (an exception)
    // leaves the stream's filter and encryption behind it.
    void end();

private:
    DocumentWriter& writer_;
    OutputStream& stream_;
    std::int32_t lengthNumber_;
    FilterScope filter_;
    EncryptionScope encryption_;
    std::int32_t start_;
};

}  // namespace korvi
