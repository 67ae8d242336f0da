// The cross-reference information of one PDF file: classic tables, cross-
// reference streams, hybrid files, incremental updates, and a reconstruction
// by scanning when the file has no usable "startxref".
#pragma once

#include "merge/lexer.h"
#include "merge/pdf_value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvipdc {

enum class EntryType : std::uint8_t { Free, InUse, Compressed };

struct XrefEntry {
    std::int32_t number = 0;
    EntryType type = EntryType::Free;
    std::int32_t offset = 0;        // InUse: where "number generation obj" starts
    std::int32_t generation = 0;    // Free and InUse
    std::int32_t streamNumber = 0;  // Compressed: the object stream holding it
    std::int32_t index = 0;         // Compressed: its position among the stream's members
};

class XrefTable {
public:
    // Reads the sections from "startxref" through every /Prev. False with a
    // message when the information is damaged; a missing or unusable
    // "startxref" is not damage but leads to the reconstruction.
    bool read(Bytes image, std::string& error);

    // The newest definition of a number (a newer free entry hides an older
    // one in use), or null when no section lists the number.
    const XrefEntry* lookup(std::int32_t number) const;
    // One entry per listed number, in ascending order.
    const std::vector<XrefEntry>& entries() const { return entries_; }

    // Change the definition of a listed number; false when it is not listed.
    bool markFree(std::int32_t number);
    bool markUncompressed(std::int32_t number);

    // /Root and /Info of the newest trailer that has them; 0 when none has.
    std::int32_t root() const { return root_; }
    std::int32_t info() const { return info_; }
    // Some trailer has an /Encrypt entry.
    bool encrypted() const { return encrypted_; }
    // The file lists objects in object streams, so a faithful copy needs a
    // cross-reference stream.
    bool usesXrefStreams() const { return usesXrefStreams_; }
    bool reconstructed() const { return reconstructed_; }
    // The highest number in any entry of any section, free ones included.
    std::int32_t maxNumber() const { return maxNumber_; }
    const std::vector<std::int32_t>& xrefStreamNumbers() const { return xrefStreamNumbers_; }

private:
    struct Section;
    bool readChain(Bytes image, std::size_t start, std::string& error);
    bool readClassic(Bytes image, std::size_t offset, Section& section);
    bool readStream(Bytes image, std::size_t offset, Section& section);
    void applyTrailer(const Value& trailer);
    void reconstruct(Bytes image);
    void finish(std::vector<XrefEntry>&& newestFirst);
    XrefEntry* find(std::int32_t number);

    std::vector<XrefEntry> entries_;
    std::vector<std::int32_t> xrefStreamNumbers_;
    std::int32_t root_ = 0;
    std::int32_t info_ = 0;
    std::int32_t maxNumber_ = 0;
    bool encrypted_ = false;
    bool usesXrefStreams_ = false;
    bool reconstructed_ = false;
};

}  // namespace korvipdc
