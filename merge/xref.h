// The cross-reference information of one PDF file: classic tables, cross-
// reference streams, hybrid files, incremental updates, and a table rebuilt
// by scanning the file for its objects when the stated information is
// missing or cannot be read as it stands.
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
    // Reads the sections from "startxref" through every /Prev; when that
    // fails, rebuilds the table by scanning (rebuilt() then says why). False
    // with a message only when the scan finds no object either.
    bool read(Bytes image, std::string& error);
    // Rebuilds the table by scanning the file, for a table that reads but
    // does not lead to the objects. False when no object is found.
    bool rebuild(Bytes image, std::string reason);

    // Whether every entry in use leads to the header of its object; else the
    // first that does not, for the reason of a rebuild.
    bool entriesLeadToObjects(Bytes image, std::string& firstWrong) const;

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
    // The newest trailer's /Encrypt (a reference or a dictionary; null when
    // the file is not encrypted) and /ID (an array, or null).
    const Value& encrypt() const { return encrypt_; }
    const Value& id() const { return id_; }
    bool encrypted() const { return encrypt_.kind != Value::Kind::Null; }
    // The file lists objects in object streams, so a faithful copy needs a
    // cross-reference stream.
    bool usesXrefStreams() const { return usesXrefStreams_; }
    // The table was rebuilt by scanning; why, in words for the user.
    bool rebuilt() const { return !rebuildReason_.empty(); }
    const std::string& rebuildReason() const { return rebuildReason_; }
    // Where the newest section lies (0 for a rebuilt table), and whether it
    // is a cross-reference stream: what an incremental update chains to.
    std::int32_t newestSection() const { return newestSection_; }
    bool newestIsStream() const { return newestIsStream_; }
    // The highest number in any entry of any section, free ones included.
    std::int32_t maxNumber() const { return maxNumber_; }

private:
    struct Section;
    bool readChain(Bytes image, std::size_t start, std::string& error);
    bool readClassic(Bytes image, std::size_t offset, Section& section, std::string& error);
    bool readStream(Bytes image, std::size_t offset, Section& section, std::string& error);
    void applyTrailer(const Value& trailer);
    void finish(std::vector<XrefEntry>&& newestFirst);
    XrefEntry* find(std::int32_t number);

    std::vector<XrefEntry> entries_;
    std::int32_t root_ = 0;
    std::int32_t info_ = 0;
    std::int32_t maxNumber_ = 0;
    Value encrypt_;
    Value id_;
    bool usesXrefStreams_ = false;
    std::int32_t newestSection_ = 0;
    bool newestIsStream_ = false;
    std::string rebuildReason_;
};

}  // namespace korvipdc
