// Image files for the image-file tests: known pixels written by ImageMagick
// into each format, and the checks of the PDF made from them.
#pragma once

#include "tests/support/tool.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>
#include <zlib.h>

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

// 1-bit samples, a bit a pixel from the top bit, as bytes 0 or 255.
inline std::string spreadBits(const std::string& packed, int width, int height) {
    std::string levels;
    const std::size_t stride = (std::size_t(width) + 7) / 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            levels += (std::uint8_t(packed[y * stride + std::size_t(x) / 8]) >> (7 - x % 8) & 1) ? '\xFF' : '\0';
    return levels;
}

// The image a page draws, as the file holds it.
struct PageImage {
    int width = 0, height = 0;
    std::string dictionary;   // as qpdf shows it
    std::string colourSpace;  // the colour-space object, and its base when indexed
    std::string stored;       // the stream's data as stored
    std::string samples;      // decoded by MuPDF, a byte a component
    std::array<double, 6> matrix{};  // the "cm" the page draws it with
};

inline std::string objectText(const std::string& pdf, const std::string& number, const char* extra = "") {
    return testsupport::run("qpdf " + std::string(extra) + " --show-object=" + number + " " + quote(pdf) + " 2>&1").output;
}

// The image of page `page` (from 1); width 0 when the page has none.
inline PageImage pageImage(const std::string& pdf, int page) {
    PageImage image;
    const std::string pages = testsupport::run("qpdf --show-pages --with-images " + quote(pdf)).output;
    std::smatch m;
    const std::regex entry("page " + std::to_string(page) +
                           R"(: \d+ 0 R\s+images:\s+/Im\d+: (\d+) 0 R, (\d+) x (\d+)\s+content:\s+(\d+) 0 R)");
    if (!std::regex_search(pages, m, entry)) return image;
    const std::string object = m[1], contents = m[4];
    image.width = std::stoi(m[2]);
    image.height = std::stoi(m[3]);
    image.dictionary = objectText(pdf, object);
    if (std::regex_search(image.dictionary, m, std::regex(R"(/ColorSpace (\d+) 0 R)"))) {
        image.colourSpace = objectText(pdf, m[1]);
        if (std::regex_search(image.colourSpace, m, std::regex(R"(/Indexed (\d+) 0 R)")))
            image.colourSpace += " " + objectText(pdf, m[1]);
    }
    image.stored = objectText(pdf, object, "--raw-stream-data");
    image.samples = testsupport::run("mutool show -b " + quote(pdf) + " " + object + " 2>/dev/null").output;
    // Samples of a byte a component: bits spread, indices looked up, inverted ones turned back.
    if (image.dictionary.find("/BitsPerComponent 1 ") != std::string::npos)
        image.samples = spreadBits(image.samples, image.width, image.height);
    if (std::regex_search(image.colourSpace, m, std::regex(R"(/Indexed .* (\d+) (\d+) 0 R \])"))) {
        const std::string table = objectText(pdf, m[2], "--filtered-stream-data");
        std::string colours;
        for (const char index : image.samples)
            colours += table.substr(std::size_t(std::uint8_t(index)) * 3, 3);
        image.samples = colours;
    }
    if (image.dictionary.find("/Decode [ 1 0") != std::string::npos)
        for (char& c : image.samples) c = char(255 - std::uint8_t(c));
    const std::string content = objectText(pdf, contents, "--filtered-stream-data");
    if (std::regex_search(content, m, std::regex(R"(([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) cm)")))
        for (int k = 0; k < 6; ++k) image.matrix[std::size_t(k)] = std::stod(m[k + 1]);
    return image;
}

// Pixels of `bytes` bytes each, rows from the top.
struct Raster {
    int width = 0, height = 0, bytes = 3;
    std::string pixels;
};

// The image's samples (`bytes` a pixel) as the page shows them: turned by
// the matrix it is drawn with.
inline Raster upright(const PageImage& image, int bytes) {
    const double a = image.matrix[0], b = image.matrix[1], c = image.matrix[2], d = image.matrix[3];
    const bool turned = b != 0 || c != 0;
    Raster out{turned ? image.height : image.width, turned ? image.width : image.height, bytes, {}};
    out.pixels.assign(std::size_t(out.width) * out.height * bytes, 0);
    if (image.samples.size() < out.pixels.size()) return out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Where the sample's centre lands on the page, from its top left, in 0..1.
            const double u = (x + 0.5) / image.width, v = 1 - (y + 0.5) / image.height;
            double px = a * u + c * v, py = b * u + d * v;
            const double w = std::fabs(a) + std::fabs(c), h = std::fabs(b) + std::fabs(d);
            px = (px < 0 ? px + w : px) / w;
            py = 1 - (py < 0 ? py + h : py) / h;
            const int X = int(px * out.width), Y = int(py * out.height);
            out.pixels.replace((std::size_t(Y) * out.width + X) * bytes, std::size_t(bytes),
                               image.samples, (std::size_t(y) * image.width + x) * bytes, std::size_t(bytes));
        }
    return out;
}

// The page's image as red, green, blue, upright: grey spread, CMYK by the
// plain formula (ink taken from white paper).
inline Raster uprightRgb(const PageImage& image) {
    const std::size_t pixels = std::size_t(image.width) * image.height;
    const int bytes = pixels ? int(image.samples.size() / pixels) : 3;
    Raster page = upright(image, bytes);
    if (bytes == 3) return page;
    std::string rgb;
    for (std::size_t k = 0; k + std::size_t(bytes) <= page.pixels.size(); k += std::size_t(bytes)) {
        const auto at = [&](int c) { return unsigned(std::uint8_t(page.pixels[k + std::size_t(c)])); };
        for (int c = 0; c < 3; ++c)
            rgb += bytes == 4 ? char((255 - at(c)) * (255 - at(3)) / 255) : char(at(0));
    }
    return {page.width, page.height, 3, rgb};
}

// A TIFF-structured EXIF block (little-endian) naming an orientation and,
// when dpi is given, a resolution in pixels per inch.
inline std::string exifBlock(int orientation, int dpi = 0) {
    std::string b = std::string("II*\0", 4) + std::string("\x08\0\0\0", 4);
    const auto u16 = [&b](unsigned v) { b += {char(v), char(v >> 8)}; };
    const auto u32 = [&b](unsigned v) { for (int k = 0; k < 4; ++k) b += char(v >> (8 * k)); };
    const int entries = dpi ? 4 : 1;
    u16(unsigned(entries));
    const unsigned rationals = 8 + 2 + 12 * unsigned(entries) + 4;
    u16(0x0112), u16(3), u32(1), u16(unsigned(orientation)), u16(0);
    if (dpi) {
        u16(0x011A), u16(5), u32(1), u32(rationals);
        u16(0x011B), u16(5), u32(1), u32(rationals + 8);
        u16(0x0128), u16(3), u32(1), u16(2), u16(0);
    }
    u32(0);
    if (dpi) u32(unsigned(dpi)), u32(1), u32(unsigned(dpi)), u32(1);
    return b;
}

inline std::string bigEndian32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
inline std::string littleEndian32(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// The file with the EXIF block put where its format keeps one: an APP1
// segment of a JPEG, an eXIf chunk of a PNG, an EXIF chunk of a WebP (made
// an extended one).
inline std::string withExif(const std::string& file, const std::string& exif) {
    if (file.compare(0, 2, "\xFF\xD8") == 0) {
        const std::string body = std::string("Exif\0\0", 6) + exif;
        const std::size_t n = body.size() + 2;
        return file.substr(0, 2) + "\xFF\xE1" + char(n >> 8) + char(n) + body + file.substr(2);
    }
    if (file.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        const std::string chunk = "eXIf" + exif;
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), uInt(chunk.size()));
        return file.substr(0, 33) + bigEndian32(std::uint32_t(exif.size())) + chunk + bigEndian32(std::uint32_t(crc)) +
               file.substr(33);
    }
    // A simple WebP (RIFF, size, WEBP, one VP8 or VP8L chunk): its canvas
    // from the bitstream, in an extended file with the EXIF chunk after it.
    const std::string image = file.substr(12);
    const auto byte = [&](std::size_t k) { return unsigned(std::uint8_t(image[k])); };
    unsigned width = 0, height = 0;
    bool alpha = false;
    if (image.compare(0, 4, "VP8L") == 0) {
        const std::uint32_t bits = byte(9) | byte(10) << 8 | byte(11) << 16 | std::uint32_t(byte(12)) << 24;
        width = (bits & 0x3FFF) + 1, height = ((bits >> 14) & 0x3FFF) + 1, alpha = (bits >> 28) & 1;
    } else {
        width = (byte(14) | byte(15) << 8) & 0x3FFF, height = (byte(16) | byte(17) << 8) & 0x3FFF;
    }
    std::string vp8x = "VP8X" + littleEndian32(10) + char(0x08 | (alpha ? 0x10 : 0)) + std::string(3, '\0');
    vp8x += {char(width - 1), char((width - 1) >> 8), char((width - 1) >> 16)};
    vp8x += {char(height - 1), char((height - 1) >> 8), char((height - 1) >> 16)};
    std::string chunk = "EXIF" + littleEndian32(std::uint32_t(exif.size())) + exif;
    if (exif.size() % 2) chunk += '\0';
    const std::string body = "WEBP" + vp8x + image + chunk;
    return "RIFF" + littleEndian32(std::uint32_t(body.size())) + body;
}

// A page of a TIFF file written by hand: uncompressed samples, one strip.
struct TiffPage {
    int width = 0, height = 0;
    int samples = 3;  // 1 grey, 3 RGB
    int bits = 8;     // 8, or 1 (black and white: 1 is white)
    int dpi = 96;
    std::string data;  // the rows, packed as the file stores them
};

// A little-endian TIFF file of these pages, in order.
inline std::string tiffFile(const std::vector<TiffPage>& pages) {
    std::string file = std::string("II*\0", 4) + littleEndian32(8);
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const TiffPage& p = pages[k];
        // The directory, then its values and the strip.
        const std::uint32_t at = std::uint32_t(file.size()), entries = 11;
        const std::uint32_t values = at + 2 + entries * 12 + 4;
        const std::uint32_t strip = values + 6 + 16;  // bits per sample, two resolutions
        std::string d;
        const auto u16 = [&d](unsigned v) { d += {char(v), char(v >> 8)}; };
        const auto entry = [&](unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
            u16(tag), u16(type), d += littleEndian32(count), d += littleEndian32(value);
        };
        u16(entries);
        entry(256, 4, 1, std::uint32_t(p.width));
        entry(257, 4, 1, std::uint32_t(p.height));
        entry(258, 3, std::uint32_t(p.samples), p.samples == 3 ? values : std::uint32_t(p.bits));
        entry(259, 3, 1, 1);
        entry(262, 3, 1, p.samples == 3 ? 2 : 1);
        entry(273, 4, 1, strip);
        entry(277, 3, 1, std::uint32_t(p.samples));
        entry(278, 4, 1, std::uint32_t(p.height));
        entry(279, 4, 1, std::uint32_t(p.data.size()));
        entry(282, 5, 1, values + 6);
        entry(283, 5, 1, values + 14);
        d += littleEndian32(k + 1 < pages.size() ? strip + std::uint32_t(p.data.size()) : 0);
        u16(8), u16(8), u16(8);
        d += littleEndian32(std::uint32_t(p.dpi)) + littleEndian32(1) + littleEndian32(std::uint32_t(p.dpi)) + littleEndian32(1);
        file += d + p.data;
    }
    return file;
}

// A grey 24-bit BMP of any size (ImageMagick refuses some), with the given
// resolution fields (pixels per metre; 0 says none).
inline std::string greyBmp(int width, int height, std::int32_t perMetreX = 0, std::int32_t perMetreY = 0) {
    const std::uint32_t stride = (std::uint32_t(width) * 3 + 3) / 4 * 4, pixels = stride * std::uint32_t(height);
    std::string b = "BM";
    const auto u32 = [&b](std::uint32_t v) { b += littleEndian32(v); };
    u32(54 + pixels), u32(0), u32(54), u32(40), u32(std::uint32_t(width)), u32(std::uint32_t(height));
    b += {1, 0, 24, 0};
    u32(0), u32(0), u32(std::uint32_t(perMetreX)), u32(std::uint32_t(perMetreY)), u32(0), u32(0);
    return b + std::string(pixels, '\x80');
}

// Pixels at 96 dpi in points as pdfinfo prints them ("37.5").
inline std::string points(int pixels) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", pixels * 0.75);
    return text;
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
