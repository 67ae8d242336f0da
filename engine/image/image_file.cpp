#include "engine/image/image_file.h"

#include "engine/document/document.h"
#include "engine/image/coded_picture.h"
#include "engine/image/image_file_exports.h"
#include "engine/image/image_file_page.h"
#include "engine/image/jpeg_header.h"
#include "engine/image/pdf_image.h"
#include "engine/page/page_content.h"
#include "engine/pdf/document_writer.h"
#include "engine/pdf/engine_failure.h"
#include "engine/pdf/records.h"
#include "platform/file_replacement.h"
#include "platform/files.h"
#include "platform/fixed_string.h"
#include "platform/image_decoder.h"
#include "platform/user.h"

#include <cstring>
#include <memory>
#include <new>
#include <optional>

namespace korvi {

namespace {

using platform::PixelLayout;

// Lossy pictures that cannot be copied are coded again close to what they
// show.
constexpr std::uint8_t kLossyQuality = 90;
// A JPEG file is copied from memory: larger ones (far past any photograph)
// are decoded and coded again instead.
constexpr std::uint64_t kMostJpegBytes = std::uint64_t{256} << 20;
// The export's quality.
constexpr int kExportQuality = 80;

std::string quoted(WStringView path) {
    std::string text(1, '\'');
    text += platform::toUtf8(path);
    text += '\'';
    return text;
}

// "'name'", or "'name', page 3" past the first picture.
std::string named(WStringView path, int picture) {
    return picture > 1 ? quoted(path) + ", page " + std::to_string(picture) : quoted(path);
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// A profile a PDF reader can take for these samples: a whole ICC header of
// version 2 to 4 whose data colour space is the layout's.
bool profileFits(const std::vector<std::uint8_t>& profile, PixelLayout layout) {
    if (profile.size() < 128 || std::memcmp(profile.data() + 36, "acsp", 4) != 0) return false;
    const std::uint32_t size = bigEndian32(profile.data());
    if (size < 128 || size > profile.size() || profile[8] < 2 || profile[8] > 4) return false;
    const char* wanted = layout == PixelLayout::Cmyk                                          ? "CMYK"
                         : layout == PixelLayout::Rgb || layout == PixelLayout::Indexed ? "RGB "
                         : layout == PixelLayout::Lab                                         ? nullptr
                                                                                              : "GRAY";
    return wanted && std::memcmp(profile.data() + 16, wanted, 4) == 0;
}

// The export's coding spreads every picture into colour: grey, black and
// white and colour tables become RGB (CMYK and CIELab stay).
bool spreadsToColour(const platform::ImageFrame& frame, const ImageFileOptions& options) {
    return options.jpegQuality > 0 && platform::componentsOf(frame.layout) == 1;
}

PixelLayout codedLayout(const platform::ImageFrame& frame, const ImageFileOptions& options) {
    return spreadsToColour(frame, options) ? PixelLayout::Rgb : frame.layout;
}

// One decoded row as RGB, for the export's coding.
void spreadRow(const platform::ImageFrame& frame, const std::uint8_t* row, std::uint8_t* rgb) {
    for (std::uint32_t x = 0; x < frame.width; ++x, rgb += 3) {
        std::uint32_t colour = 0;
        if (frame.layout == PixelLayout::Indexed) {
            colour = row[x] < frame.palette.size() ? frame.palette[row[x]] : 0;
        } else {
            const unsigned level = frame.layout == PixelLayout::Grey ? row[x] : (row[x >> 3] >> (7 - (x & 7)) & 1) * 255u;
            colour = level * 0x010101u;
        }
        rgb[0] = colour & 0xFF, rgb[1] = (colour >> 8) & 0xFF, rgb[2] = (colour >> 16) & 0xFF;
    }
}

// How a picture is written: its samples and colour space, and the class
// settings that choose its filter.
struct Coding {
    ImageDescription description;
    ImageClassSettings colour{}, grey{}, mono{};
};

std::optional<ImageSpace> ownSpace(Document& document, const platform::ImageFrame& frame, PixelLayout layout) {
    if (layout == PixelLayout::Lab) return ImageSpace{ImageSpace::Kind::Lab, 3, 0, frame.labWhite};
    // A colour table's profile is its entries' (RGB), so it serves them spread out too.
    const PixelLayout profiled = frame.layout == PixelLayout::Indexed ? PixelLayout::Rgb : frame.layout;
    const int components = platform::componentsOf(layout == PixelLayout::Indexed ? PixelLayout::Rgb : layout);
    if (!profileFits(frame.iccProfile, profiled) || platform::componentsOf(profiled) != components) {
        const std::int32_t settings = layout == PixelLayout::Cmyk ? document.colour().settingsCmykProfile(document.writer()) : 0;
        if (settings) return ImageSpace{ImageSpace::Kind::Icc, 4, settings, {}};
        return std::nullopt;
    }
    return ImageSpace{ImageSpace::Kind::Icc, components,
                      document.colour().imageProfile(document.writer(), frame.iccProfile, components), {}};
}

Coding codingOf(Document& document, const platform::ImageFrame& frame, const ImageFileOptions& options) {
    const PixelLayout layout = codedLayout(frame, options);
    Coding coding;
    ImageDescription& d = coding.description;
    d.sourceWidth = d.targetWidth = static_cast<std::int32_t>(frame.width);
    d.sourceHeight = d.targetHeight = static_cast<std::int32_t>(frame.height);
    d.bitsPerPixel = layout == PixelLayout::BlackAndWhite ? 1 : 8 * platform::componentsOf(layout);
    d.isGray = layout == PixelLayout::Grey;
    if (layout == PixelLayout::Indexed) d.palette = frame.palette;
    d.space = ownSpace(document, frame, layout);
    if (options.jpegQuality > 0) {
        // The export's fixed settings for colour: JPEG, Flate at 64 pixels or less.
        coding.colour.compression = 2;
        coding.colour.quality = static_cast<std::uint8_t>(options.jpegQuality);
    } else if (layout == PixelLayout::BlackAndWhite) {
        coding.mono.compression = 2;  // CCITT Group 4
    } else if (frame.lossless || layout == PixelLayout::Indexed) {
        d.lossless = true;
    } else {
        coding.colour.compression = coding.grey.compression = 2;
        coding.colour.quality = coding.grey.quality = kLossyQuality;
    }
    return coding;
}

// The picture's own JPEG data, when a PDF reader can take it as it is.
std::vector<std::uint8_t> keptJpeg(WStringView path, const platform::ImageFrame& frame, std::optional<JpegHeader>& header) {
    std::vector<std::uint8_t> bytes;
    platform::File file = platform::File::openRead(path);
    const std::int64_t size = file.isOpen() ? file.size() : -1;
    if (size <= 0 || static_cast<std::uint64_t>(size) > kMostJpegBytes) return {};
    bytes.resize(static_cast<std::size_t>(size));
    if (file.read(bytes.data(), static_cast<std::uint32_t>(size)) != size) return {};
    header = readJpegHeader(bytes.data(), bytes.size(), nullptr);
    if (!header || header->width != static_cast<std::int32_t>(frame.width) ||
        header->height != static_cast<std::int32_t>(frame.height) || header->scans > platform::kMaxJpegScans)
        return {};
    // Every block of 8 by 8 pixels costs its first scan a bit at least: a
    // file shorter than that cannot hold the picture it claims, and a reader
    // would fill the rest.
    const std::uint64_t blocks = (std::uint64_t(frame.width) + 7) / 8 * ((std::uint64_t(frame.height) + 7) / 8);
    if (std::uint64_t(bytes.size()) * 8 < blocks) return {};
    return bytes;
}

// Keeps the image and fills the page with it.
bool placeImage(Document& document, PageContent& page, std::unique_ptr<PdfImage> image, const ImageFilePage& geometry,
                const std::string& name, std::string& error) {
    PdfImage* kept = PdfImage::close(document, std::move(image));
    if (!kept) {
        error = "cannot convert " + name + ": the image's data was lost";
        return false;
    }
    kept->place(page, geometry.placement);
    if (!document.endPage()) {
        error = "cannot convert " + name + ": its page could not be written";
        return false;
    }
    return true;
}

// One page filled by the picture: the JPEG file's own data, or its rows
// handed on as they are decoded.
bool addImagePage(Document& document, platform::ImageDecoder& decoder, WStringView path,
                  const ImageFileOptions& options, const std::string& name, std::string& error) {
    const platform::ImageFrame& frame = decoder.frame();
    ImageFilePage geometry;
    if (!placeImageFile(frame, geometry, error)) {
        error = "cannot convert " + name + ": " + error;
        return false;
    }
    PageContent& page = document.beginPage(geometry.width, geometry.height);
    if (options.jpegQuality == 0 && frame.jpegFile) {
        std::optional<JpegHeader> header;
        const std::vector<std::uint8_t> bytes = keptJpeg(path, frame, header);
        if (!bytes.empty() && keepsJpegAsIs(document.colour(), *header, PictureArea::whole(header->width, header->height)))
            return placeImage(document, page, PdfImage::fromJpeg(document, bytes.data(), bytes.size(), *header,
                                                                   ownSpace(document, frame, frame.layout)),
                              geometry, name, error);
    }
    const Coding coding = codingOf(document, frame, options);
    std::unique_ptr<PdfImage> image = PdfImage::begin(document, coding.description, &coding.colour, &coding.grey,
                                                      &coding.mono);
    if (!image) {
        error = "cannot convert " + name + ": the image cannot be begun";
        return false;
    }
    std::vector<std::uint8_t> row(platform::rowBytes(frame.layout, frame.width));
    const bool spread = spreadsToColour(frame, options);
    std::vector<std::uint8_t> rgb(spread ? platform::rowBytes(PixelLayout::Rgb, frame.width) : 0);
    for (std::uint32_t y = 0; y < frame.height; ++y) {
        if (!decoder.nextRow(row.data())) {
            error = "cannot read " + name + ": " + decoder.error();
            return false;
        }
        if (spread) spreadRow(frame, row.data(), rgb.data());
        image->addRow(spread ? rgb.data() : row.data(), spread ? rgb.size() : row.size());
    }
    return placeImage(document, page, std::move(image), geometry, name, error);
}

std::unique_ptr<platform::ImageDecoder> openImage(WStringView path, const ImageFileOptions& options,
                                                  std::string& error) {
    std::string cause;
    auto decoder = platform::openImageFile(path, cause,
                                           options.allPictures ? platform::Frames::All : platform::Frames::First);
    if (!decoder) error = "cannot read " + quoted(path) + ": " + cause;
    return decoder;
}

// Every picture of one file, a page each.
bool addImageFile(Document& document, platform::ImageDecoder& decoder, WStringView path,
                  const ImageFileOptions& options, std::string& error, std::vector<std::string>* warnings) {
    int picture = 1;
    bool ok = addImagePage(document, decoder, path, options, named(path, picture), error);
    while (ok && options.allPictures && decoder.nextFrame())
        ok = addImagePage(document, decoder, path, options, named(path, ++picture), error);
    if (ok && !decoder.error().empty()) {
        error = "cannot read " + named(path, picture + 1) + ": " + decoder.error();
        ok = false;
    }
    if (warnings)
        for (const std::string& text : decoder.warnings()) warnings->push_back(quoted(path) + ": " + text);
    return ok;
}

bool writeImages(const std::vector<WString>& images, WStringView output, const ImageFileOptions& options,
                 std::string& error, std::vector<std::string>* warnings) {
    if (images.empty()) {
        error = "no image files given";
        return false;
    }
    // A missing or unreadable first image leaves the destination untouched.
    std::unique_ptr<platform::ImageDecoder> decoder = openImage(images[0], options, error);
    if (!decoder) return false;

    platform::FileReplacement replacement;
    platform::ReplaceOptions replaceOptions;
    replaceOptions.lockWhileWriting = false;
    if (!replacement.begin(output, replaceOptions)) {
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
    // Colour mode 1 ("Keep System Color in sRGB"), intent 3, PDF 1.5 (1.4 for PDF/A-1).
    documentOptions.versionMinor = options.archive == ArchiveLevel::A1b ? 4 : 5;
    documentOptions.colour = ColorSettings{1, 3, "", options.cmykProfile};
    std::unique_ptr<Document> document = Document::create(documentOptions);
    if (!document) {
        error = "cannot write " + quoted(output) + ": the file cannot be created";
        return false;
    }
    const ArchiveLevel archive = options.archive;
    const auto notArchive = [&](const std::string& why) {
        error = "cannot write " + quoted(output) + " as " + archiveName(archive) + ": " + why;
        return false;
    };
    if (archive != ArchiveLevel::None) {
        if (const std::string why = document->claimArchiveLevel(archive); !why.empty()) return notArchive(why);
    }
    for (std::size_t k = 0; k < images.size(); ++k) {
        if (k > 0) decoder = openImage(images[k], options, error);
        if (!decoder || !addImageFile(*document, *decoder, images[k], options, error, warnings)) return false;
    }
    decoder.reset();
    if (!document->finish()) {
        error = "cannot write " + quoted(output) + ": the file could not be written completely";
        return false;
    }
    // A level asked for is kept or the file is not made: a picture it cannot hold fails the conversion.
    if (!document->archiveBreach().empty()) return notArchive(document->archiveBreach());
    if (!replacement.commit()) {
        error = "cannot write " + quoted(output) + ": " + replacement.message();
        return false;
    }
    return true;
}

}  // namespace

bool writeImageFiles(const std::vector<WString>& images, WStringView output, const ImageFileOptions& options,
                     std::string& error, std::vector<std::string>* warnings) {
    try {
        return writeImages(images, output, options, error, warnings);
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
    ImageFileOptions options;
    options.jpegQuality = kExportQuality;
    options.allPictures = false;
    return writeImageFiles({platform::pathFromSystemText(imagePath)}, platform::pathFromSystemText(pdfPath), options,
                           error);
}

}  // namespace korvi
