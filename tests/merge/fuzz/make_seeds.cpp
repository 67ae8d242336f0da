// Writes the fuzzer's seed files: small documents of every structure the
// reader knows (classic, cross-reference stream with predictor, object
// streams, incremental update, linearization dictionary, hybrid), damage it
// repairs, page trees it walks, and forms it merges. run_fuzz.sh adds
// protected ones made by qpdf.
#include "tests/merge/pdf_fixture.h"

#include <cstdio>
#include <fstream>
#include <string>

using fixture::PdfBuilder;
using fixture::XrefRow;

namespace {

// Objects 2, 5 and 8 exist only inside object stream 7, so a reader has to unpack that stream
// before it reaches the page tree.
std::string withObjectStreams() {
    PdfBuilder b("%PDF-1.5\n");
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    const fixture::ObjStm os = fixture::objectStream(
        {{2, "<< /Type /Pages /Kids [5 0 R] /Count 1 /MediaBox [0 0 612 792] >>"},
         {5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Font << /F1 8 0 R >> >> >>"},
         {8, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /X [1.5 -2 (s\\)t) <414243>] >>"}});
    // The length is a reference to object 9, which is written after the stream, so a reader has to
    // look ahead for it.
    b.object(7, "<< " + os.entries + " /Length 9 0 R >>\nstream\n" + os.data + "\nendstream");
    b.object(9, std::to_string(os.data.size()));
    b.stream(6, "", "BT /F1 12 Tf 72 720 Td (Hello) Tj ET");
    const auto off = [&](int n) { return static_cast<std::uint32_t>(b.offsetOf(n)); };
    // "0 3 5 5" covers objects 0 to 2 and 5 to 9, eight rows in that order. A row of type 2 names
    // the containing stream and the index in it: {2, 7, 1} is object 5, second in stream 7.
    // Offsets get two bytes, so the file must stay below 64 KiB.
    b.startxref(b.xrefStream(10,
                             {{0, 0, 255}, {1, off(1), 0}, {2, 7, 0}, {2, 7, 1}, {1, off(6), 0}, {1, off(7), 0},
                              {2, 7, 2}, {1, off(9), 0}},
                             {1, 2, 1}, "0 3 5 5", "/Size 11 /Root 1 0 R", true));
    return b.text();
}

std::string updated() {
    std::string text = fixture::simpleDocument(2);
    PdfBuilder b("");
    b.raw(text);
    const std::size_t prev = text.rfind("xref");
    // Same number as a page object of the first revision: the later definition must win, with its
    // new box and rotation.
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
    const std::string simple = fixture::simpleDocument(2);
    // Changes the first match only, and returns the text unchanged where there is none, so these
    // patterns must follow the fixture's exact spelling.
    auto replaced = [](std::string text, const std::string& what, const std::string& with) {
        const std::size_t at = text.find(what);
        return at == std::string::npos ? text : text.replace(at, what.size(), with);
    };
    const std::string form = fixture::formDocument(
        "Form", {{"name", "Alice", "/DA (/Helv 9 Tf 0 g) /Q 1"}, {"sig", "", "", "Sig"}}, "/NeedAppearances true /SigFlags 3");
    // Swaps of equal length leave the other offsets true; "junk\r\n" shifts each by 6, so object
    // 1, listed at 9, starts at 15. The /Prev of prev-loop.pdf names its own table.
    const std::pair<const char*, std::string> seeds[] = {
        {"classic.pdf", fixture::simpleDocument(3)},
        {"objstm.pdf", withObjectStreams()},
        {"update.pdf", updated()},
        {"reconstruct.pdf", simple.substr(0, simple.find("startxref"))},
        {"wrong-offset.pdf", replaced(simple, "0000000009 00000 n", "0000000019 00000 n")},
        {"wrong-length.pdf", replaced(simple, "/Length 15", "/Length 51")},
        {"prev-loop.pdf", replaced(simple, "/Size 7", "/Size 7 /Prev " + std::to_string(simple.find("xref")))},
        {"leading-bytes.pdf", "junk\r\n" + simple},
        {"page-tree.pdf", replaced(replaced(simple, "/Kids [3 0 R 5 0 R ]", "/Kids [3 0 R << /Type /Page >> 3 0 R 5 0 R ]"),
                                   "/Count 2", "/Count 0")},
        {"form.pdf", form},
        {"form-fonts.pdf", fixture::formDocument("Other", {{"name", "Bob", ""}}, "", "/Helv 0 Tf 0 g", "Times-Roman")},
    };
    for (const auto& [name, text] : seeds) {
        // Binary mode keeps line ends untranslated, since added bytes would move the offsets.
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out << text;
    }
    return 0;
}
