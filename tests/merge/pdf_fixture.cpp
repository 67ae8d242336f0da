/*
 * Builds small PDF files as strings for tests. PdfBuilder appends to one byte string and records
 * each object's starting offset as it goes, so a cross-reference section can only be written after
 * the objects it lists. The usual order is objects, then classicXref or xrefStream, then startxref
 * with the offset that call returned. Calling object again afterwards starts an incremental
 * update. The free functions below the builder run this sequence to produce complete documents
 * with fixed object numbers.
 */
#include "tests/merge/pdf_fixture.h"

#include <zlib.h>

#include <cstdio>
#include <stdexcept>

namespace fixture {

std::string deflate(const std::string& data) {
    // compressBound gives the worst-case size, so the buffer is large enough before compressing.
    // compress then overwrites size with the length really produced, and the resize below cuts the
    // unused tail.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                 static_cast<uLong>(data.size())) != Z_OK)
        throw std::runtime_error("compress failed");
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> bytesOf(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

PdfBuilder::PdfBuilder(std::string header) : bytes_(std::move(header)) {}

PdfBuilder& PdfBuilder::object(int number, const std::string& body) {
    // The offset must be taken before the text is appended. Adding a number again replaces its
    // offset, which is how an update's section comes to point at the newer copy.
    offsets_[number] = bytes_.size();
    pending_.push_back(number);
    bytes_ += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    return *this;
}

PdfBuilder& PdfBuilder::stream(int number, const std::string& entries, const std::string& data) {
    // /Length counts the data alone; the newline before endstream is not part of it. Because this
    // goes through object, streams are recorded and listed like other objects.
    return object(number, "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                              "\nendstream");
}

PdfBuilder& PdfBuilder::raw(const std::string& text) {
    bytes_ += text;
    return *this;
}

std::size_t PdfBuilder::classicXref(const std::string& trailerEntries, const std::vector<int>& numbers) {
    // A copy, since pending_ is emptied next. It is emptied even when numbers is given, so objects
    // left out of that list do not turn up in the following section by default.
    const std::vector<int> listed = numbers.empty() ? pending_ : numbers;
    pending_.clear();
    const std::size_t at = bytes_.size();
    char line[32];
    bytes_ += "xref\n0 1\n0000000000 65535 f \n";
    for (int n : listed) {
        // Each object gets a subsection of its own, so numbers may have gaps and come in any
        // order. An entry is exactly 20 bytes, as the format demands, hence the space before the
        // newline. The buffer leaves room for object numbers of up to eight digits. at() throws
        // for a number that was never passed to object or stream, including objects written with
        // raw.
        std::snprintf(line, sizeof line, "%d 1\n%010zu 00000 n \n", n, offsets_.at(n));
        bytes_ += line;
    }
    bytes_ += "trailer\n<< " + trailerEntries + " >>\n";
    return at;
}

std::size_t PdfBuilder::xrefStream(int number, const std::vector<XrefRow>& rows, const std::vector<int>& widths,
                                   const std::string& index, const std::string& extra, bool pngUp) {
    std::string data;
    std::string previous;
    // Without the predictor's tag byte, which /Columns must not count either. widths needs at
    // least three elements.
    const std::size_t rowBytes = static_cast<std::size_t>(widths[0] + widths[1] + widths[2]);
    for (const XrefRow& r : rows) {
        std::string row;
        const std::uint64_t fields[3] = {static_cast<std::uint64_t>(r.type), r.field2, r.field3};
        // Writes each field big-endian in its width: 300 in two bytes becomes 01 2C. A width of 0
        // writes nothing. Bytes beyond the eighth are written as zero, because shifting a 64-bit
        // value by 64 or more is undefined.
        for (int f = 0; f < 3; ++f)
            for (int b = widths[static_cast<std::size_t>(f)] - 1; b >= 0; --b)
                row.push_back(b >= 8 ? '\0' : static_cast<char>((fields[f] >> (8 * b)) & 0xFF));
        if (!pngUp) {
            data += row;
            continue;
        }
        // Tag 2 marks a PNG row as "Up": each byte is stored as its difference from the byte
        // above, modulo 256. With 0x64 above 0x32 the stored byte is 0xCE. The first row has
        // nothing above it and is stored unchanged.
        data.push_back(2);
        for (std::size_t i = 0; i < rowBytes; ++i)
            data.push_back(static_cast<char>(row[i] - (previous.empty() ? 0 : previous[i])));
        previous = row;
    }
    // This is where the stream object itself will begin, so a caller can read size() just before
    // the call to fill in the row for this object.
    const std::size_t at = bytes_.size();
    std::string dict = "/Type /XRef /W [" + std::to_string(widths[0]) + " " + std::to_string(widths[1]) + " " +
                       std::to_string(widths[2]) + "] /Filter /FlateDecode " + extra;
    if (pngUp) dict += " /DecodeParms << /Predictor 12 /Columns " + std::to_string(rowBytes) + " >>";
    if (!index.empty()) dict += " /Index [" + index + "]";
    stream(number, dict, deflate(data));
    // stream has just queued the cross-reference stream's own number. Clearing here keeps it, and
    // the objects before it, out of a later classic section.
    pending_.clear();
    return at;
}

PdfBuilder& PdfBuilder::startxref(std::size_t offset) {
    bytes_ += "startxref\n" + std::to_string(offset) + "\n%%EOF\n";
    return *this;
}

// Offsets in the index are relative to /First, where the bodies begin. Members (5, "<<>>") and (6,
// "7") give the index "5 0 6 5 " plus a newline, so /First is 9 and object 6 starts 5 bytes after
// it. The result is meant for stream, which adds /Length.
ObjStm objectStream(const std::vector<std::pair<int, std::string>>& members) {
    std::string index, body;
    for (const auto& [number, text] : members) {
        index += std::to_string(number) + " " + std::to_string(body.size()) + " ";
        body += text + "\n";
    }
    index += "\n";
    return ObjStm{"/Type /ObjStm /N " + std::to_string(members.size()) + " /First " + std::to_string(index.size()) +
                      " /Filter /FlateDecode",
                  deflate(index + body)};
}

std::string simpleDocument(int pages) {
    PdfBuilder b;
    std::string kids;
    const int first = 3;
    // Pages take the odd numbers from 3 and their contents the even number after each. Two pages
    // use objects 3 to 6, so /Size is 3 + 2 * 2 = 7.
    for (int i = 0; i < pages; ++i) kids += std::to_string(first + 2 * i) + " 0 R ";
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (int i = 0; i < pages; ++i) {
        const int page = first + 2 * i;
        b.object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents " + std::to_string(page + 1) +
                           " 0 R /Resources << >> >>");
        b.stream(page + 1, "", "0 0 m 10 10 l S");
    }
    const std::size_t x = b.classicXref("/Size " + std::to_string(first + 2 * pages) + " /Root 1 0 R");
    b.startxref(x);
    return b.text();
}

std::string textDocument(const std::vector<std::string>& labels, const std::string& header) {
    PdfBuilder b(header);
    std::string kids;
    for (std::size_t i = 0; i < labels.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(labels.size()) + " >>");
    b.object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const int page = 4 + 2 * static_cast<int>(i);
        b.object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents " + std::to_string(page + 1) +
                           " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        // The label goes into a PDF literal string as it is, so the caller must escape backslashes
        // and unbalanced parentheses.
        b.stream(page + 1, "", "BT /F1 18 Tf 20 100 Td (" + labels[i] + ") Tj ET");
    }
    b.startxref(b.classicXref("/Size " + std::to_string(4 + 2 * labels.size()) + " /Root 1 0 R"));
    return b.text();
}

std::string formDocument(const std::string& label, const std::vector<FormField>& fields,
                         const std::string& formEntries, const std::string& da, const std::string& font) {
    PdfBuilder b;
    std::string refs;
    // Field and widget share one object, so the same references serve as the page's /Annots and
    // the form's /Fields.
    for (std::size_t i = 0; i < fields.size(); ++i) refs += std::to_string(7 + 2 * i) + " 0 R ";
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 6 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    b.object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /" + font + " /Encoding /WinAnsiEncoding >>");
    b.object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R /Resources << /Font << /F1 3 0 R "
                ">> >> /Annots [" + refs + "] >>");
    b.stream(5, "", "BT /F1 18 Tf 20 260 Td (" + label + ") Tj ET");
    b.object(6, "<< /Fields [" + refs + "] /DR << /Font << /Helv 3 0 R >> >> /DA (" + da + ") " + formEntries + " >>");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FormField& f = fields[i];
        const int n = 7 + 2 * static_cast<int>(i);
        // Boxes are 30 high and step down by 40: the first spans y 200 to 230, the second 160 to
        // 190. The sixth ends at y 0, so further fields fall below the page. The 260 by 30 size
        // matches the appearance's /BBox.
        const std::string rect = "[20 " + std::to_string(200 - 40 * static_cast<int>(i)) + " 280 " +
                                 std::to_string(230 - 40 * static_cast<int>(i)) + "]";
        // A signature field ignores value and has an empty rectangle, so it shows nothing. It
        // still uses two object numbers, which keeps the 7 + 2i numbering and /Size right for
        // mixed lists.
        if (f.kind == "Sig") {
            b.object(n, "<< /FT /Sig /T (" + f.name + ") /V " + std::to_string(n + 1) +
                            " 0 R /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /F 132 /P 4 0 R " + f.own + " >>");
            b.object(n + 1, "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [0 10 20 30] "
                            "/Contents <3082000aa0030201> /M (D:20240101000000Z) >>");
            continue;
        }
        b.object(n, "<< /FT /" + f.kind + " /T (" + f.name + ") /V (" + f.value + ") /Type /Annot /Subtype /Widget /Rect " +
                        rect + " /F 4 /P 4 0 R /AP << /N " + std::to_string(n + 1) + " 0 R >> " + f.own + " >>");
        b.stream(n + 1, "/Type /XObject /Subtype /Form /BBox [0 0 260 30] /Resources << /Font << /Helv 3 0 R >> >>",
                 "/Tx BMC BT /Helv 12 Tf 2 10 Td (" + f.value + ") Tj ET EMC");
    }
    b.startxref(b.classicXref("/Size " + std::to_string(7 + 2 * fields.size()) + " /Root 1 0 R"));
    return b.text();
}

std::string updatedDocument() {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /Old true >>");
    b.object(4, "(gone)");
    const std::size_t first = b.classicXref("/Size 5 /Root 1 0 R /Info 4 0 R");
    b.startxref(first);
    b.object(3, "<< /Type /Page /Parent 2 0 R /New true >>");
    b.object(7, "(added)");
    // The first section emptied the pending list, so this one lists only the new object 3 and
    // object 7. /Prev leads a reader back to the first section for the rest.
    const std::size_t second = b.classicXref("/Size 8 /Root 1 0 R /Prev " + std::to_string(first));
    std::string text = b.text();
    // classicXref writes only in-use entries apart from object 0, so the free entry for object 4
    // is spliced in. The search starts at second to skip the first section's trailer. The
    // insertion lies after that offset, so second stays valid for startxref.
    text.insert(text.find("trailer", second), "4 1\n0000000000 00001 f \n");
    PdfBuilder whole("");
    whole.raw(text).startxref(second);
    return whole.text();
}

std::string linearizedDocument() {
    PdfBuilder b;
    b.object(10, "<< /Linearized 1 /L 1000 /H [HINT 20] /O 12 /E 500 /N 1 /T 900 >>");
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [12 0 R] /Count 1 >>");
    b.stream(11, "/S 10", "hint bytes");
    b.object(12, "<< /Type /Page /Parent 2 0 R >>");
    b.startxref(b.classicXref("/Size 13 /Root 1 0 R"));
    std::string text = b.text();
    // The same width as the placeholder, so that no offset moves.
    const std::string hint = std::to_string(b.offsetOf(11));
    text.replace(text.find("HINT"), 4, hint + std::string(4 - hint.size(), ' '));
    return text;
}

}  // namespace fixture
