#include "engine/image/image_file.h"

#include "engine/document/document.h"
#include "engine/image/image_file_exports.h"
#include "engine/image/pdf_image.h"
#include "engine/page/page_content.h"
#include "engine/pdf/engine_failure.h"
#include "engine/pdf/records.h"
#include "platform/file_replacement.h"
#include "platform/files.h"
#include "platform/fixed_string.h"
#include "platform/image_decoder.h"
#include "platform/user.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

namespace korvi {

namespace {

// JPEG cannot code more pixels each way; the row buffer and the engine's
// 32-bit sizes are then far from their limits too.
constexpr std::uint32_t kMaxSide = 65500;
// The largest page a PDF reader shows: 200 inches.
constexpr double kMaxPagePoints = 14400;
// Used when the file names no resolution, or a useless one.
constexpr double kFallbackDpi = 96;

// The fixed settings of the conversion: colour images as JPEG at quality 80
// (Flate when small), grey ones with Flate, black-and-white ones raw.
constexpr ImageClassSettings kColour{0, {}, 0, 0, 2, 80, {}};
constexpr ImageClassSettings kGray{0, {}, 0, 0, 1, 0, {}};
constexpr ImageClassSettings kMono{0, {}, 0, 0, 0, 0, {}};

std::string quoted(WStringView path) {
    std::string text(1, '\'');
    text += platform::toUtf8(path);
    text += '\'';
    return text;
}

// To a tenth: files that store whole pixels per metre say 299.9994 for the
// 300 dpi they were written with.
double usableDpi(double dpi) {
    const double tenths = std::isfinite(dpi) ? std::round(dpi * 10) / 10 : 0;
    return tenths > 0 ? tenths : kFallbackDpi;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// The page's width and height in points; false with `error` set when the
// image cannot be placed.
bool pageSize(const platform::ImageSize& size, double& width, double& height, std::string& error) {
    if (size.width == 0 || size.height == 0) {
        error = "the image has no pixels";
        return false;
    }
    if (size.width > kMaxSide || size.height > kMaxSide) {
        error = "the image is " + std::to_string(size.width) + " by " + std::to_string(size.height) +
                " pixels; at most " + std::to_string(kMaxSide) + " pixels each way can be converted";
        return false;
    }
    width = size.width * (1.0 / usableDpi(size.dpiX)) * 72.0;
    height = size.height * (1.0 / usableDpi(size.dpiY)) * 72.0;
    if (width > kMaxPagePoints || height > kMaxPagePoints) {
        error = "at its resolution the image is " + number(width / 72) + " by " + number(height / 72) +
                " inches, larger than a PDF page can be (200 inches)";
        return false;
    }
    return true;
}

std::unique_ptr<platform::ImageDecoder> openImage(WStringView path, std::string& error) {
    std::string cause;
    auto decoder = platform::openImageFile(path, cause);
    if (!decoder) error = "cannot read " + quoted(path) + ": " + cause;
    return decoder;
}

// One page filled by the image, its rows handed on as they are decoded.
bool addImagePage(Document& document, platform::ImageDecoder& decoder, WStringView path, std::string& error) {
    const platform::ImageSize& size = decoder.size();
    double width = 0, height = 0;
    if (!pageSize(size, width, height, error)) {
        error = "cannot convert " + quoted(path) + ": " + error;
        return false;
    }
    PageContent& page = document.beginPage(width, height);
    ImageRequest request{};
    request.sourceWidth = request.targetWidth = static_cast<std::int32_t>(size.width);
    request.sourceHeight = request.targetHeight = static_cast<std::int32_t>(size.height);
    request.bitsPerPixel = 24;
    std::unique_ptr<PdfImage> image = PdfImage::begin(document, request, &kColour, &kGray, &kMono);
    if (!image) {
        error = "cannot convert " + quoted(path) + ": the image cannot be begun";
        return false;
    }
    std::vector<std::uint8_t> row(std::size_t(size.width) * 3);
    for (std::uint32_t y = 0; y < size.height; ++y) {
        if (!decoder.nextRow(row.data())) {
            error = "cannot read " + quoted(path) + ": " + decoder.error();
            return false;
        }
        image->addRow(row.data(), row.size());
    }
    PdfImage* kept = PdfImage::close(document, std::move(image));
    if (!kept) {
        error = "cannot convert " + quoted(path) + ": the image's data was lost";
        return false;
    }
    kept->place(page, ImagePlacement{width, 0, 0, height, 0, height});
    if (!document.endPage()) {
        error = "cannot convert " + quoted(path) + ": its page could not be written";
        return false;
    }
    return true;
}

bool writeImages(const std::vector<WString>& images, WStringView output, std::string& error) {
    if (images.empty()) {
        error = "no image files given";
        return false;
    }
    // A missing or unreadable first image leaves the destination untouched.
    std::unique_ptr<platform::ImageDecoder> decoder = openImage(images[0], error);
    if (!decoder) return false;

    platform::FileReplacement replacement;
    platform::ReplaceOptions options;
    options.lockWhileWriting = false;
    if (!replacement.begin(output, options)) {
        error = "cannot write " + quoted(output) + ": " + replacement.message();
        return false;
    }
    const WString name = platform::fileNameOf(images[0]);
    DocumentOptions documentOptions;
    velmo::writeSlot(documentOptions.info.title, name.substr(0, name.rfind(u'.')));
    velmo::writeSlot(documentOptions.info.author, platform::currentUserName());
    // As long a path as the engine's callers can hand it in their record.
    const WString& temporary = replacement.temporary();
    documentOptions.path.assign(temporary.begin(), temporary.end());
    if (!velmo::fitsSlot(documentOptions.info.writePath, temporary)) {
        error = "cannot write " + quoted(output) + ": its path is too long";
        return false;
    }
    // Colour mode 1 ("Keep System Color in sRGB"), intent 3, PDF 1.5.
    documentOptions.versionMinor = 5;
    documentOptions.colour = ColorSettings{1, 3, "", ""};
    std::unique_ptr<Document> document = Document::create(documentOptions);
    if (!document) {
        error = "cannot write " + quoted(output) + ": the file cannot be created";
        return false;
    }
    for (std::size_t k = 0; k < images.size(); ++k) {
        if (k > 0) decoder = openImage(images[k], error);
        if (!decoder || !addImagePage(*document, *decoder, images[k], error)) return false;
    }
    decoder.reset();
    if (!document->finish()) {
        error = "cannot write " + quoted(output) + ": the file could not be written completely";
        return false;
    }
    if (!replacement.commit()) {
        error = "cannot write " + quoted(output) + ": " + replacement.message();
        return false;
    }
    return true;
}

}  // namespace

bool writeImageFiles(const std::vector<WString>& images, WStringView output, std::string& error) {
    try {
        return writeImages(images, output, error);
    } catch (const std::bad_alloc&) {
        // Everything made so far is gone with the stack: the destination is as it was.
        error = "cannot write " + quoted(output) + ": not enough memory";
        return false;
    } catch (const EngineFailure& failure) {
        error = "cannot write " + quoted(output) + ": " + failure.what();
        return false;
    }
}

bool writeImageFile(const char* imagePath, const char* pdfPath) {
    std::string error;
    return writeImageFiles({platform::pathFromSystemText(imagePath)}, platform::pathFromSystemText(pdfPath), error);
}

}  // namespace korvi
