#include "hostgdi/front/coded_bitmap.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

extern "C" {
#include <jpeglib.h>
}
#include <png.h>

namespace hostgdi {
namespace {

bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// The decoded size within the front's limit of one bitmap.
bool fits(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width <= std::uint64_t(kMaxBitmapSide) &&
           width * height * 3 <= kMaxDecodedBytes;
}

struct JpegErrors {
    jpeg_error_mgr manager{};
    std::jmp_buf escape{};
};

void jpegFailed(j_common_ptr cinfo) { std::longjmp(static_cast<JpegErrors*>(cinfo->client_data)->escape, 1); }
void jpegQuiet(j_common_ptr) {}

// Runs one call of the library; false when it failed. A failure leaves the
// library by longjmp into this frame, past only the step's, which holds
// nothing to destroy.
template <typename Step>
bool jpegStep(JpegErrors& errors, Step step) {
    if (setjmp(errors.escape) != 0) return false;
    step();
    return true;
}

// A JPEG pixel as the blue, green and red of a 24-bit DIB; CMYK as ink on
// white paper (inverted as Adobe's programs store it when they marked it).
void putPixel(const JSAMPLE* p, bool cmyk, bool inverted, unsigned char* bgr) {
    for (int k = 0; k < 3; ++k) {
        unsigned v = p[k];
        if (cmyk) {
            const unsigned ink = inverted ? 255u - p[k] : p[k], black = inverted ? 255u - p[3] : p[3];
            v = (255u - ink) * (255u - black) / 255u;
        }
        bgr[2 - k] = static_cast<unsigned char>(v);
    }
}

bool decodeJpeg(std::span<const std::uint8_t> data, Dib& out, std::string* error) {
    jpeg_decompress_struct c{};
    JpegErrors errors;
    c.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.output_message = jpegQuiet;
    c.client_data = &errors;
    if (!jpegStep(errors, [&] { jpeg_create_decompress(&c); })) return fail(error, "JPEG data that cannot be decoded");
    bool cmyk = false;
    bool ok = jpegStep(errors, [&] {
        jpeg_mem_src(&c, data.data(), static_cast<unsigned long>(data.size()));
        jpeg_read_header(&c, TRUE);
        cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
        c.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    });
    if (ok && !fits(c.image_width, c.image_height)) {
        jpeg_destroy_decompress(&c);
        return fail(error, kBitmapTooLarge);
    }
    ok = ok && jpegStep(errors, [&] { jpeg_start_decompress(&c); });
    if (ok) {
        const bool inverted = cmyk && c.saw_Adobe_marker;
        out = Dib::blank(static_cast<LONG>(c.output_width), static_cast<LONG>(c.output_height), 24, true);
        std::vector<JSAMPLE> row(std::size_t(c.output_width) * static_cast<std::size_t>(c.output_components));
        for (LONG y = 0; ok && y < out.height(); ++y) {
            JSAMPROW rows[1] = {row.data()};
            ok = jpegStep(errors, [&] { jpeg_read_scanlines(&c, rows, 1); });
            unsigned char* target = out.mutableRow(y);
            for (LONG x = 0; ok && x < out.width(); ++x)
                putPixel(row.data() + std::size_t(x) * static_cast<std::size_t>(c.output_components), cmyk, inverted,
                         target + 3 * x);
        }
    }
    jpeg_destroy_decompress(&c);
    return ok ? true : fail(error, "JPEG data that cannot be decoded");
}

// The PNG over white paper, as a 24-bit DIB.
bool decodePng(std::span<const std::uint8_t> data, Dib& out, std::string* error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        return fail(error, "PNG data that cannot be decoded");
    if (!fits(image.width, image.height)) {
        png_image_free(&image);
        return fail(error, kBitmapTooLarge);
    }
    image.format = PNG_FORMAT_BGR;
    out = Dib::blank(static_cast<LONG>(image.width), static_cast<LONG>(image.height), 24, true);
    const png_color white{255, 255, 255};
    if (!png_image_finish_read(&image, &white, out.mutableRow(0), static_cast<png_int_32>(out.stride()), nullptr)) {
        png_image_free(&image);
        return fail(error, "PNG data that cannot be decoded");
    }
    return true;
}

}  // namespace

std::optional<Dib> decodeCoded(const Dib& coded, std::string* error) {
    Dib out;
    const bool ok = coded.coding() == BI_JPEG   ? decodeJpeg(coded.codedBytes(), out, error)
                    : coded.coding() == BI_PNG  ? decodePng(coded.codedBytes(), out, error)
                                                : fail(error, "not a JPEG or PNG bitmap");
    if (!ok) return std::nullopt;
    // The picture keeps the size its header gave it.
    if (out.width() != coded.width() || out.height() != coded.height()) {
        if (error) *error = "JPEG or PNG data of another size than its header says";
        return std::nullopt;
    }
    return out;
}

}  // namespace hostgdi
