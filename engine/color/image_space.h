// The colour space of an image's samples, as the image code tells the
// colour manager.
#pragma once

#include <array>
#include <cstdint>

namespace korvi {

// The colour space of an image's samples (or of its palette's entries):
// the document's, an ICC profile of the image's own, or CIELab.
struct ImageSpace {
    enum class Kind : std::uint8_t { Document, Icc, Lab };
    Kind kind = Kind::Document;
    int components = 3;              // of a pixel or palette entry: 1, 3 or 4
    std::int32_t profileObject = 0;  // Icc: the stream ColorManager::imageProfile gave
    std::array<double, 3> white{};   // Lab: the white point (CIE XYZ)
    bool operator==(const ImageSpace& other) const = default;
};

}  // namespace korvi
