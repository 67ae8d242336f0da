// Reads one PDF file at the level of its structure: header, cross-reference
// information, objects (also inside object streams), catalog and the objects
// a page reaches. The reader never interprets page content.
//
// The whole file is held in memory; every read is checked against the image
// or the decoded stream it reads from, whatever offsets, lengths and counts
// the file states. Slips that leave the meaning clear are forgiven as other
// readers forgive them, and a cross-reference table that does not lead to the
// objects is rebuilt by scanning the file.
#pragma once

#include "merge/file_protection.h"
#include "merge/lexer.h"
#include "merge/object_streams.h"
#include "merge/pdf_value.h"
#include "merge/stream_data.h"
#include "merge/xref.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace korvipdc {

// Page attributes a page may take from its ancestors in the page tree.
enum InheritedKey { kResources, kMediaBox, kCropBox, kRotate, kInheritedKeyCount };
extern const std::array<std::string_view, kInheritedKeyCount> kInheritedKeyNames;

struct PageRef {
    std::int32_t number = 0;  // 0 for a page written into its parent's /Kids
    std::int32_t parent = 0;  // the node whose /Kids lists it (0 for a root that is a page)
    std::int32_t kid = 0;     // its place in that /Kids
    // For each inherited key: the nearest ancestor node that defines it, or 0.
    std::array<std::int32_t, kInheritedKeyCount> inheritedFrom{};
};

// Where an object lies and what surrounds its value.
struct ObjectExtent {
    Bytes bytes;                // the file image or the decoded object stream
    std::size_t valueStart = 0;  // after the header and its whitespace
    std::size_t end = 0;         // where "endobj" starts (after the value inside an object stream)
    std::int32_t generation = 0;  // as its header says (0 inside an object stream)
    bool compressed = false;
    bool hasStream = false;
    StreamSpan stream;  // the data of a stream object, within bytes
};

class PdfReader {
public:
    // Takes the file's bytes; finds the header (bytes before it are not
    // part of the document), reads the cross-reference information and, for
    // a protected file, opens its security handler with the empty user
    // password. False with error() set when no document can be found in
    // them, or it needs a password.
    bool open(std::vector<std::uint8_t> bytes);

    // The first failure of any operation, for the user.
    const std::string& error() const { return error_; }
    int version() const { return version_; }
    XrefTable& xref() { return xref_; }
    const XrefTable& xref() const { return xref_; }
    Bytes image() const { return Bytes(image_.data(), image_.size()); }
    // Bytes came before the header (and are not in the image).
    bool hadLeadingBytes() const { return leadingBytes_; }
    // Something had to be repaired: the table was rebuilt, or a stream's data
    // was found otherwise than its dictionary states.
    bool repaired() const { return xref_.rebuilt() || irregularStreams_; }

    // The security handler of a protected file (null for one that is not),
    // and the number of its encryption dictionary (0 when that is direct).
    const FileProtection* protection() const { return protection_.get(); }
    std::int32_t encryptionNumber() const { return encryptionNumber_; }

    // Reads an object's value and finds its extent; a protected file's
    // strings come decrypted. A stream's /Length may be a reference. Fails
    // for numbers that are free or not listed.
    bool readObject(std::int32_t number, Value& value, ObjectExtent* extent = nullptr);
    // Whether the number names an object (listed, and not free).
    bool exists(std::int32_t number) const;
    // A direct integer, or a reference to an object that is an integer.
    bool resolveInteger(const Value& value, std::int64_t& out);
    // A page's dictionary, also of a page written into its parent's /Kids.
    bool readPage(const PageRef& page, Value& value);

    // The catalog named by the trailer's /Root, and its /Pages reference.
    bool catalog(Value& out);
    bool pageTreeRoot(std::int32_t& out);
    // Appends to `order` every object the page reaches, then the page itself
    // (when it is an object of its own), skipping numbers already in `known`
    // (which it extends). Values of /Parent keys are not followed; references
    // to objects the file does not have lead nowhere. The attributes the page
    // inherits count as reached.
    bool collectClosure(const PageRef& page, std::vector<std::int32_t>& order,
                        std::unordered_set<std::int32_t>& known);
    // The same for any value (a form's dictionary, say).
    bool collectReached(const Value& from, std::vector<std::int32_t>& order, std::unordered_set<std::int32_t>& known);

    // Marks the linearization dictionary and the hint streams free, so that
    // a copy of the file does not claim to be linearized.
    void dropLinearization();

    // An object stream, decoded (once); null when it cannot be read.
    const ObjectStream* objectStream(std::int32_t number);

    // Records a failure (the first one is kept); returns false.
    bool fail(std::string message);

private:
    bool findHeader();
    bool collectFrom(std::vector<std::int32_t>& pending, std::vector<std::int32_t>& order,
                     std::unordered_set<std::int32_t>& known);
    bool locate(std::int32_t number, ObjectExtent& extent);
    bool readIndirect(std::int32_t number, Value& value, ObjectExtent& extent, bool lengthMayBeCompressed);
    // The integer a length names, or nothing (without recording a failure).
    std::optional<std::int64_t> length(const Value& value, bool mayBeCompressed);
    bool catalogReadable();
    bool openProtection();

    std::vector<std::uint8_t> image_;
    int version_ = 0;
    XrefTable xref_;
    std::unordered_map<std::int32_t, std::unique_ptr<ObjectStream>> objectStreams_;
    std::size_t decodedBytes_ = 0;
    bool irregularStreams_ = false;
    bool leadingBytes_ = false;
    std::unique_ptr<FileProtection> protection_;
    std::int32_t encryptionNumber_ = 0;
    std::string error_;
};

// Every reference in a value, in order; values of /Parent keys are passed over.
void collectReferences(const Value& value, std::vector<std::int32_t>& out);

}  // namespace korvipdc
