// Helpers for the image tests: a sink that keeps coded bytes, a one-image PDF
// around coded data, and the pixels external tools decode from it.
#pragma once

#include "engine/pdf/stream_coder.h"
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace imagetest {

using Bytes = std::vector<std::uint8_t>;

class MemorySink final : public korvi::RewritableSink {
public:
    void rawWrite(const void* bytes, std::size_t n) override {
        const auto* p = static_cast<const std::uint8_t*>(bytes);
        data.insert(data.end(), p, p + n);
    }
    void rewrite(std::uint64_t offset, const void* bytes, std::size_t n) override {
        ASSERT_LE(offset + n, data.size()) << "only delivered bytes are rewritten";
        std::memcpy(data.data() + offset, bytes, n);
    }
    Bytes data;
};

// Feeds rows through a coder between start() and finish().
template <typename Coder>
Bytes code(Coder& coder, MemorySink& sink, const std::vector<Bytes>& rows) {
    coder.start();
    for (const Bytes& row : rows) coder.write(row.data(), row.size());
    coder.finish();
    return sink.data;
}

// A one-page PDF whose single image XObject holds `data`; `entries` are the
// dictionary entries besides /Length (filter, size, colour space ...).
inline std::string imagePdf(const std::string& entries, const Bytes& data) {
    std::string pdf = "%PDF-1.5\n";
    std::vector<std::size_t> offsets;
    auto object = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /Im1 4 0 R >> >> "
           "/Contents 5 0 R >>");
    object("<< /Type /XObject /Subtype /Image " + entries + " /Length " + std::to_string(data.size()) +
           " >>\nstream\n" + std::string(data.begin(), data.end()) + "\nendstream");
    const std::string content = "q 100 0 0 100 0 0 cm /Im1 Do Q";
    object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

struct Raster {
    int width = 0, height = 0, channels = 0;  // channels 0: one bit per pixel, PBM (1 black)
    Bytes pixels;
};

// A binary PBM, PGM or PPM file as pdfimages writes them.
inline Raster readNetpbm(const std::string& bytes) {
    Raster r;
    std::istringstream in(bytes);
    std::string magic;
    in >> magic >> r.width >> r.height;
    int maxValue = 1;
    if (magic != "P4") in >> maxValue;
    in.get();
    r.channels = magic == "P4" ? 0 : magic == "P5" ? 1 : 3;
    const std::size_t size = r.channels == 0 ? std::size_t((r.width + 7) / 8) * r.height
                                             : std::size_t(r.width) * r.height * r.channels;
    const std::size_t start = static_cast<std::size_t>(in.tellg());
    if (start + size <= bytes.size()) r.pixels.assign(bytes.begin() + start, bytes.begin() + start + size);
    return r;
}

// The first image poppler extracts from the file, decoded.
inline Raster popplerImage(const testsupport::ScratchDir& dir, const std::string& pdfPath) {
    using testsupport::quote;
    testsupport::run("rm -f " + quote(dir.file("img")) + "-*; pdfimages " + quote(pdfPath) + " " +
                     quote(dir.file("img")));
    const auto listing = testsupport::run("ls " + quote(dir.path()) + " | grep '^img-000'");
    std::string name = listing.output.substr(0, listing.output.find('\n'));
    if (name.empty()) return {};
    return readNetpbm(testsupport::readFile(dir.file(name)));
}

// The decoded bytes of object 4 as MuPDF reads them.
inline Bytes mupdfStream(const std::string& pdfPath) {
    const auto r = testsupport::run("mutool show -b " + testsupport::quote(pdfPath) + " 4 2>/dev/null");
    return Bytes(r.output.begin(), r.output.end());
}

// The samples of the file's first image as qpdf decodes them (every filter
// and predictor undone); `bytes` is the file's text.
inline std::string decodedImageSamples(const std::string& pdfPath, const std::string& bytes) {
    const std::size_t image = bytes.find("/Subtype/Image");
    const std::size_t head = bytes.rfind(" 0 obj", image);
    const std::size_t line = bytes.rfind('\n', head);
    if (image == std::string::npos || head == std::string::npos || line == std::string::npos) return {};
    return testsupport::run("qpdf --show-object=" + bytes.substr(line + 1, head - line - 1) +
                            " --filtered-stream-data " + testsupport::quote(pdfPath))
        .output;
}


inline double psnr(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size() || a.empty()) return 0.0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    if (sum == 0) return 99.0;
    return 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

}  // namespace imagetest
