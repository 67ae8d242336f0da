/*
 * Brackets the data of a stream object: construction sets up filter, encryption and start
 * position, and end() undoes them and writes the measured length as a separate object.
 */
#include "engine/pdf/stream_body.h"

#include "engine/pdf/document_writer.h"

namespace korvi {

StreamBody::StreamBody(DocumentWriter& writer, std::int32_t number, std::int32_t lengthNumber, FilterMode filter,
                       FlateInput input)
    : writer_(writer),
      stream_(writer.stream()),
      lengthNumber_(lengthNumber),
      filter_(stream_, filter, input),
      encryption_(stream_, number),
      start_(stream_.position()) {}

void StreamBody::end() {
    // Leaving the filter writes its tail, still encrypted.
    filter_.end();
    encryption_.end();
    // Taken after the filter's tail but before the line break, so /Length counts exactly the
    // encoded bytes.
    const std::int32_t length = stream_.position() - start_;
    stream_.printf("\r\nendstream\r\n");
    writer_.endObject();
    writer_.beginObject(lengthNumber_, false);
    stream_.printf("%d\r\n", length);
    writer_.endObject();
}

}  // namespace korvi
