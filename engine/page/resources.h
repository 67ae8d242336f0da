// What pages refer to by name and the document writes once, at its end:
// fonts (/TT), images (/Im) and patterns (/P). The kinds are implemented by
// the text and image code; pages and the document see only these faces.
#pragma once

#include <cstdint>

namespace korvi {

class DocumentWriter;

class DocumentObject {
public:
    virtual ~DocumentObject() = default;
    // The object number pages refer to, fixed when the object is created.
    virtual std::int32_t objectNumber() const = 0;
    // Writes the object and everything it owns, at the end of the document.
    virtual void writeObjects(DocumentWriter& writer) = 0;
};

class FontResource : public DocumentObject {
public:
    // The n of "/TTn": the font's position in the document's font list, from 1.
    virtual std::int32_t index() const = 0;
    // Whether the font's program went into the file (once its objects are written).
    virtual bool programEmbedded() const = 0;
};

class ImageResource : public DocumentObject {
public:
    // The n of "/Imn".
    virtual std::int32_t index() const = 0;
    virtual bool isGray() const = 0;
    virtual bool hasColourTable() const = 0;
};

enum class PatternKind { Plain, Masked };

class PatternResource : public DocumentObject {
public:
    // The n of "/Pn".
    virtual std::int32_t patternNumber() const = 0;
    virtual PatternKind kind() const = 0;
};

}  // namespace korvi
