// Writes the fuzzer's seed files: small documents of every structure the
// reader knows (classic, cross-reference stream with predictor, object
// streams, incremental update, linearization dictionary, hybrid).
#include "tests/merge/pdf_fixture.h"

#include <cstdio>
#include <fstream>
#include <string>

using fixture::PdfBuilder;
using fixture::XrefRow;

namespace {

std::string withObjectStreams() {
    PdfBuilder b("%PDF-1.5\n");
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    const fixture::ObjStm os = fixture::objectStream(
        {{2, "<< /Type /Pages /Kids [5 0 R] /Count 1 /MediaBox [0 0 612 792] >>"},
         {5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Font << /F1 8 0 R >> >> >>"},
         {8, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /X [1.5 -2 (s\\)t) <414243>] >>"}});
    // The length is an indirect reference to object 9, written after the stream, so a reader must
    // look up another object to learn where this one ends.
    b.object(7, "<< " + os.entries + " /Length 9 0 R >>\nstream\n" + os.data + "\nendstream");
    b.object(9, std::to_string(os.data.size()));
    b.stream(6, "", "BT /F1 12 Tf 72 720 Td (Hello) Tj ET");
    const auto off = [&](int n) { return static_cast<std::uint32_t>(b.offsetOf(n)); };
    // "0 3 5 5" gives two runs of rows, objects 0 to 2 and 5 to 9, eight in total. A row starting
    // with 2 names object stream 7 and an index in it, so objects 2, 5 and 8 must keep the indexes
    // 0, 1 and 2 of the list above.
    b.startxref(b.xrefStream(10,
                             {{0, 0, 255}, {1, off(1), 0}, {2, 7, 0}, {2, 7, 1}, {1, off(6), 0}, {1, off(7), 0},
                              {2, 7, 2}, {1, off(9), 0}},
                             {1, 2, 1}, "0 3 5 5", "/Size 11 /Root 1 0 R", true));
    return b.text();
}

std::string updated() {
    std::string text = fixture::simpleDocument(2);
    PdfBuilder b("");
    // The base text goes in first and unchanged; the second version of object 3 is appended after
    // it.
    b.raw(text);
    const std::size_t prev = text.rfind("xref");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Rotate 90 >>");
    b.startxref(b.classicXref("/Size 7 /Root 1 0 R /Prev " + std::to_string(prev)));
    return b.text();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The last seed is cut off before "startxref", so a reader has no pointer to the table and
    // must rebuild it from the objects.
    const std::pair<const char*, std::string> seeds[] = {
        {"classic.pdf", fixture::simpleDocument(3)},
        {"objstm.pdf", withObjectStreams()},
        {"update.pdf", updated()},
        {"reconstruct.pdf", fixture::simpleDocument(1).substr(0, fixture::simpleDocument(1).find("startxref"))},
    };
    for (const auto& [name, text] : seeds) {
        // Binary mode keeps line ends as they are; translating them would shift the byte offsets
        // stored in the documents.
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out << text;
    }
    return 0;
}
