// Image files for the image-file tests: known pixels written by ImageMagick
// into each format, and the checks of the PDF made from them.
#pragma once

#include "tests/support/tool.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace imagefile {

using testsupport::quote;

// Red, green, blue and alpha per pixel, rows from the top.
struct Pixels {
    int width = 0, height = 0;
    std::string rgba;
};

enum class Kind { Colour, Grey, Alpha, Photo };

// A pattern of at most 216 colours (so GIF and palettes keep it exactly);
// with alpha, some pixels clear, some half covered. A photo is smooth
// gradients, as JPEG expects.
inline Pixels pattern(int width, int height, Kind kind) {
    Pixels p{width, height, {}};
    p.rgba.reserve(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int r = (x * 6 / width) * 51, g = (y * 6 / height) * 51, b = ((x + y) / 8 % 6) * 51;
            if (kind == Kind::Grey) r = g = b = ((x / 4 + y / 4) % 6) * 51;
            if (kind == Kind::Photo) {
                r = x * 255 / (width - 1);
                g = y * 255 / (height - 1);
                b = 255 - (x + y) * 255 / (width + height - 2);
            }
            const int a = kind != Kind::Alpha ? 255 : (x < width / 4 ? 0 : x < width / 2 ? 128 : 255);
            p.rgba += {char(r), char(g), char(b), char(a)};
        }
    return p;
}

// What the page shows: the pixels over white paper.
inline std::string overWhite(const Pixels& p) {
    std::string rgb;
    for (std::size_t k = 0; k < p.rgba.size(); k += 4) {
        const unsigned a = std::uint8_t(p.rgba[k + 3]);
        for (int c = 0; c < 3; ++c)
            rgb += char((std::uint8_t(p.rgba[k + c]) * a + 255u * (255u - a) + 127u) / 255u);
    }
    return rgb;
}

// Writes the pixels as `path` with ImageMagick; `options` go before the
// output name, `format` (such as "BMP3:") in front of it. Returns the path,
// or "" when ImageMagick failed.
inline std::string writeImage(const testsupport::ScratchDir& dir, const Pixels& p, const std::string& path,
                              const std::string& options, const std::string& format = "") {
    const std::string pam = dir.file("source.pam");
    const std::string header = "P7\nWIDTH " + std::to_string(p.width) + "\nHEIGHT " + std::to_string(p.height) +
                               "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    testsupport::writeFile(pam, header + p.rgba);
    const auto r = testsupport::run("convert " + quote(pam) + " " + options + " " + format + quote(path) + " 2>&1");
    return r.exitCode == 0 ? path : "";
}

inline double psnr(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = double(std::uint8_t(a[i])) - std::uint8_t(b[i]);
        sum += d * d;
    }
    return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

// The samples of the first image of the file, decoded by MuPDF (Flate and
// DCT alike), before any colour management of a renderer.
inline std::string imageSamples(const std::string& pdf) {
    const auto list = testsupport::run("pdfimages -list " + quote(pdf) + " | awk 'NR == 3 { print $11 }'");
    const std::string object = list.output.substr(0, list.output.find('\n'));
    if (object.empty()) return {};
    return testsupport::run("mutool show -b " + quote(pdf) + " " + object + " 2>/dev/null").output;
}

// A field of pdfinfo's report ("Title", "Page size", "Page    2 size"), or
// "(none)" when the report has no such line.
inline std::string infoField(const std::string& report, const std::string& name) {
    const std::size_t at = ("\n" + report).find("\n" + name + ":");
    if (at == std::string::npos) return "(none)";
    const std::size_t value = report.find_first_not_of(' ', at + name.size() + 1);
    return report.substr(value, report.find('\n', value) - value);
}

// The dictionaries of the file's image objects, one after another.
inline std::string imageDictionaries(const std::string& pdf) {
    std::string all;
    for (std::size_t at = pdf.find("/Subtype/Image"); at != std::string::npos; at = pdf.find("/Subtype/Image", at + 1))
        all += pdf.substr(at, pdf.find("stream", at) - at) + "\n";
    return all;
}

}  // namespace imagefile
