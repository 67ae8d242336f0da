// EMF pictures built in memory for the tests: a header, records of 32-bit
// words, and the end-of-file record.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace emftest {

class EmfBuilder {
public:
    // A frame of width by height hundredths of a millimetre on a reference
    // device of 10 pixels per millimetre.
    EmfBuilder(std::int32_t width = 10000, std::int32_t height = 8000) {
        words_ = {1, 88, 0, 0, std::uint32_t(width / 10), std::uint32_t(height / 10), 0, 0, std::uint32_t(width),
                  std::uint32_t(height), 0x464D4520, 0x10000, 0, 0, 0, 0, 0, 0, 1000, 1000, 100, 100};
    }
    EmfBuilder& add(std::uint32_t type, std::initializer_list<std::uint32_t> payload) {
        return addWords(type, std::vector<std::uint32_t>(payload));
    }
    EmfBuilder& addWords(std::uint32_t type, const std::vector<std::uint32_t>& payload) {
        recordStarts_.push_back(words_.size() * 4);
        words_.push_back(type);
        words_.push_back(static_cast<std::uint32_t>(8 + payload.size() * 4));
        words_.insert(words_.end(), payload.begin(), payload.end());
        return *this;
    }
    static std::uint32_t f(float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        return u;
    }
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint32_t> w = words_;
        w.insert(w.end(), {14, 20, 0, 16, 20});
        std::vector<std::uint8_t> out(w.size() * 4);
        std::memcpy(out.data(), w.data(), out.size());
        return out;
    }
    // Byte offsets where each added record starts, and where EOF starts.
    std::vector<std::size_t> recordStarts() const {
        auto s = recordStarts_;
        s.push_back(words_.size() * 4);
        return s;
    }

private:
    std::vector<std::uint32_t> words_;
    std::vector<std::size_t> recordStarts_;
};

// Record types used by the tests.
enum : std::uint32_t {
    kPolygon = 3, kPolyline = 4, kPolyPolygon = 8, kMoveTo = 27, kIntersectClip = 30, kSaveDC = 33,
    kRestoreDC = 34, kSetWorldTransform = 35, kSelectObject = 37, kCreatePen = 38, kCreateBrush = 39,
    kEllipse = 42, kRectangle = 43, kLineTo = 54, kBeginPath = 59, kEndPath = 60, kFillPath = 62,
    kSelectClipPath = 67, kExtSelectClipRgn = 75, kExtTextOutW = 84, kSetMapMode = 17, kBitBlt = 76,
    kStretchDIBits = 81, kCreateMonoBrush = 93, kCreateDibPatternBrush = 94, kTransparentBlt = 116,
};

}  // namespace emftest
