// The few facts of an EXIF block the page needs: the orientation and the
// resolution of the first image directory. The block is the TIFF structure
// that JPEG's APP1 segment, PNG's eXIf chunk and WebP's EXIF chunk hold.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::images {

struct ExifFacts {
    int orientation = 0;  // 1 to 8; 0 when not given
    double dpiX = 0;      // 0 when not given
    double dpiY = 0;
};

// Reads the block from its byte-order mark ("Exif\0\0" before it is
// skipped). Every offset is checked against `size`: what cannot be read is
// not given.
ExifFacts readExif(const std::uint8_t* data, std::size_t size);

}  // namespace platform::images
