// Small PDF files built in memory for the reader and merge tests: objects are
// appended one by one and the cross-reference sections are computed from
// their real offsets, so that each test can damage exactly one thing.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fixture {

std::string deflate(const std::string& data);
std::vector<std::uint8_t> bytesOf(const std::string& text);

// One row of a cross-reference stream: type, field 2, field 3.
struct XrefRow {
    int type;
    std::uint32_t field2;
    std::uint32_t field3;
};

class PdfBuilder {
public:
    explicit PdfBuilder(std::string header = "%PDF-1.4\n");

    // "n 0 obj\n<body>\nendobj\n"; remembers where it starts.
    PdfBuilder& object(int number, const std::string& body);
    // A stream object with a direct /Length (extra dictionary entries before it).
    PdfBuilder& stream(int number, const std::string& entries, const std::string& data);
    // Raw bytes, for damage and for objects of unusual shape.
    PdfBuilder& raw(const std::string& text);

    std::size_t offsetOf(int number) const { return offsets_.at(number); }
    std::size_t size() const { return bytes_.size(); }

    // A classic section listing object 0 and every object added since the
    // previous section (or `numbers` when given), with the trailer entries.
    // Returns the section's offset.
    std::size_t classicXref(const std::string& trailerEntries, const std::vector<int>& numbers = {});
    // A cross-reference stream object `number` with the given rows, /W and
    // /Index (no /Index when empty); extra holds further dictionary entries.
    // With pngUp the rows are coded with the PNG "Up" predictor.
    std::size_t xrefStream(int number, const std::vector<XrefRow>& rows, const std::vector<int>& widths,
                           const std::string& index, const std::string& extra, bool pngUp = false);
    // "startxref", the offset and "%%EOF".
    PdfBuilder& startxref(std::size_t offset);

    const std::string& text() const { return bytes_; }
    std::vector<std::uint8_t> bytes() const { return bytesOf(bytes_); }

private:
    std::string bytes_;
    std::map<int, std::size_t> offsets_;
    std::vector<int> pending_;
};

// The body of an object stream holding the given members (number, text), as
// "/Type /ObjStm /N .. /First .." entries plus the Flate data.
struct ObjStm {
    std::string entries;  // without /Length and /Filter
    std::string data;     // Flate-encoded
};
ObjStm objectStream(const std::vector<std::pair<int, std::string>>& members);

// A complete classic file with `pages` pages under one root (object 2),
// catalog 1, page i as object 2 + i with a content stream; every page draws
// nothing but is valid.
std::string simpleDocument(int pages);

// A classic file with one page per label, each showing its label in
// Helvetica: catalog 1, page tree root 2, font 3, then each page and its
// content stream (4 and 5 for the first page, 6 and 7 ...).
std::string textDocument(const std::vector<std::string>& labels, const std::string& header = "%PDF-1.4\n");

// A one-page document with an interactive form: each field a text field
// whose widget shows its value through an appearance stream (so that
// pdftotext finds it). Catalog 1, page tree 2, the form's font /Helv 3
// (Helvetica, or `font`), page 4 with its content 5 showing `label`, the
// form 6 with `formEntries` (/NeedAppearances true, say) after its /Fields,
// /DR and /DA; field i is object 7 + 2i, its appearance 8 + 2i. A field
// with kind "Sig" is a signature field whose value is object 7 + 2i + 1 (a
// signature dictionary) instead of an appearance.
struct FormField {
    std::string name;
    std::string value;
    std::string own;  // more entries of its own (/DA, /Q)
    std::string kind = "Tx";
};
std::string formDocument(const std::string& label, const std::vector<FormField>& fields,
                         const std::string& formEntries = "", const std::string& da = "/Helv 0 Tf 0 g",
                         const std::string& font = "Helvetica");

// A base file and one incremental update that redefines object 3 (a page
// that gains /New), frees object 4 (in the update, generation 1) and adds 7.
std::string updatedDocument();

// A file whose first object (10) is a linearization dictionary naming its
// hint stream (11) in /H; one page (12) under root 2.
std::string linearizedDocument();

}  // namespace fixture
