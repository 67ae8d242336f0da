// The output side of a merge: the object writer that numbers, frames and
// indexes the objects of the merged file. The library's writer drives the
// engine's exported primitives; tests record what is written.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvipdc {

// Where an object of the output lies, as the merge knows it.
struct ObjectPlace {
    bool handled = false;        // false: the writer decides itself
    bool inObjectStream = false;
    std::int32_t streamNumber = 0;
    std::int32_t index = 0;
};

class ObjectLocator {
public:
    virtual ObjectPlace locate(std::int32_t number) = 0;

protected:
    ~ObjectLocator() = default;
};

class ObjectWriter {
public:
    virtual ~ObjectWriter() = default;
    // Makes numbers up to `highest` known to the writer (unwritten until begun).
    virtual void reserve(std::int32_t highest) = 0;
    // Starts object `number`; the writer may put it into an object stream when allowed.
    virtual void beginObject(std::int32_t number, bool allowInObjectStream) = 0;
    virtual void write(std::string_view bytes) = 0;
    virtual void endObject() = 0;
    // The trailer's /Root and /Info (0: none).
    virtual void setTrailer(std::int32_t root, std::int32_t info) = 0;
    // The trailer's /ID, 32 bytes, as the existing file has it, and, for
    // objects that come encrypted already with the keys it gives, the
    // encryption dictionary (an object the caller writes; 0: none).
    virtual void keepIdentity(std::int32_t encryption, const std::uint8_t* id32) = 0;
    // The cross-reference section lists at least the numbers up to `highest`.
    virtual void setMinimumSize(std::int32_t highest) = 0;
    // Consulted for every number when the cross-reference stream is written;
    // the locator must live until the writer is finished.
    virtual void setLocator(ObjectLocator* locator) = 0;
};

}  // namespace korvipdc
