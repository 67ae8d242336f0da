// Enhanced metafiles (EMF): the header of a picture and its records, read
// with every record checked against the file and against its own size.
#pragma once

#include "emf/record_types.h"
#include "platform/wintypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace emf {

struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Header {
    Rect bounds;  // device units of the reference device
    Rect frame;   // 0.01 mm, inclusive
    std::uint32_t recordCount = 0;
    std::int32_t devicePixelsX = 0, devicePixelsY = 0;  // the reference device
    std::int32_t deviceMmX = 0, deviceMmY = 0;
};

// One record: its type and its bytes (the 8 bytes of type and size included).
struct Record {
    std::uint32_t type = 0;
    std::span<const std::uint8_t> bytes;
};

// Where the bytes of a picture live: in memory, or in a read-only map of a
// file whose pages can be given back while it plays.
class PictureBytes {
public:
    virtual ~PictureBytes() = default;
    virtual std::span<const std::uint8_t> bytes() const = 0;
    // Whether `release` gives anything back.
    virtual bool releasable() const { return false; }
    // Gives back the memory of the pages read so far; any of them touched
    // again is read again from the file, unchanged.
    virtual void release() const {}
};

class Picture {
public:
    // The picture in `bytes`, or nothing with one line of reason in `error`.
    static std::optional<Picture> parse(std::vector<std::uint8_t> bytes, std::string& error);
    static std::optional<Picture> parse(std::shared_ptr<const PictureBytes> source, std::string& error);

    const PictureBytes& source() const { return *source_; }

    const Header& header() const { return header_; }
    // Every record up to EOF or the end of the file. `truncated` tells that
    // a record ran past the file (the records before it are kept).
    std::vector<Record> records(bool& truncated) const;

    // The frame in reference-device pixels, and the frame's size in tenths of a
    // millimetre.
    double frameLeftPixels() const;
    double frameTopPixels() const;
    double frameWidthPixels() const;
    double frameHeightPixels() const;
    int frameWidthTenthsMm() const;
    int frameHeightTenthsMm() const;
    double pixelsPerMmX() const;
    double pixelsPerMmY() const;

private:
    std::shared_ptr<const PictureBytes> source_;
    std::span<const std::uint8_t> bytes_;
    Header header_;
};

// Reads the fields of one record, never past its end.
class RecordReader {
public:
    explicit RecordReader(const Record& r) : bytes_(r.bytes) {}
    std::size_t size() const { return bytes_.size(); }
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    bool has(std::size_t offset, std::size_t length) const {
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }
    // Values at an offset; false (and nothing read) when past the record.
    bool u32(std::size_t offset, std::uint32_t& out) const;
    bool i32(std::size_t offset, std::int32_t& out) const;
    bool i16(std::size_t offset, std::int16_t& out) const;
    bool u8(std::size_t offset, std::uint8_t& out) const;
    bool f32(std::size_t offset, float& out) const;

private:
    std::span<const std::uint8_t> bytes_;
};

constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"

}  // namespace emf
