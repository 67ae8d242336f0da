#include "engine/image/pdf_image.h"

#include "engine/document/document.h"
#include "engine/image/ccitt_coder.h"
#include "engine/image/downsampler.h"
#include "engine/image/image_colour.h"
#include "engine/image/image_filter.h"
#include "engine/image/image_memory.h"
#include "engine/image/jpeg_coder.h"
#include "engine/image/jpeg_header.h"
#include "engine/image/jpx_coder.h"
#include "engine/image/png_predictor_coder.h"
#include "engine/image/run_length_coder.h"
#include "engine/page/content_operators.h"
#include "engine/page/document_resources.h"
#include "engine/page/page_content.h"
#include "engine/pdf/document_writer.h"
#include "engine/pdf/flate_choice.h"

#include <algorithm>
#include <cstring>

namespace korvi {

namespace {

// A lookup table holds at most 256 entries; more are never read.
constexpr std::int32_t kMaxPalette = 256;

bool canDownsample(std::int32_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32; }

std::int32_t componentsOf(std::int32_t bits, bool isGray) { return bits == 32 ? 4 : isGray ? 1 : 3; }

// An image whose samples fit the spool's memory block is held whole anyway
// until it is closed; a larger one streams to its file as its rows come.
FlateInput flateInputOf(std::size_t rowBytes, std::int32_t height) {
    const std::uint64_t samples = std::uint64_t{rowBytes} * static_cast<std::uint64_t>(height);
    return samples <= ImageSpool::kBlockSize ? FlateInput::Whole : FlateInput::Arriving;
}

// The lossy coders report a failure of their library rather than end the
// process; the others cannot fail.
ImageClassSettings settingsOr(const ImageClassSettings* settings) {
    if (settings) return *settings;
    ImageClassSettings flate{};
    flate.compression = 1;
    flate.quality = 80;
    return flate;
}

}  // namespace

PdfImage::PdfImage(Document& document) : document_(document) {}

PdfImage::~PdfImage() = default;

std::unique_ptr<PdfImage> PdfImage::begin(Document& document, const ImageRequest& request,
                                          const ImageClassSettings* colour, const ImageClassSettings* gray,
                                          const ImageClassSettings* mono) {
    // Depths that PDF samples cannot describe as they come are refused
    // rather than written as an image of the wrong size.
    const std::int32_t bits = request.bitsPerPixel;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 24) return nullptr;
    ImageDescription description{request.sourceWidth, request.sourceHeight, request.targetWidth,
                                 request.targetHeight, request.downsampleMethod, bits, request.isGray != 0, {}};
    description.stencil = (request.flags & KORVI_IMAGE_STENCIL) != 0;
    if (bits <= 8 && request.paletteCount > 0) {
        const auto* entries = reinterpret_cast<const std::uint32_t*>(&request + 1);
        description.palette.assign(entries, entries + std::min(request.paletteCount, kMaxPalette));
    }
    return begin(document, description, colour, gray, mono);
}

std::unique_ptr<PdfImage> PdfImage::begin(Document& document, const ImageDescription& description,
                                          const ImageClassSettings* colour, const ImageClassSettings* gray,
                                          const ImageClassSettings* mono) {
    const std::int32_t bits = description.bitsPerPixel;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return nullptr;
    if (description.stencil && bits != 1) return nullptr;
    std::unique_ptr<PdfImage> image(new PdfImage(document));
    ColorManager& colourManager = document.colour();
    image->index_ = static_cast<std::int32_t>(document.resources().images().size()) + 1;
    image->bits_ = bits;
    image->cmykSamples_ = bits == 32;
    image->ownSpace_ = description.space;
    if (image->bits_ == 24 && !image->ownSpace_ && image_colour::promotesToCmyk(colourManager)) image->bits_ = 32;
    image->isGray_ = description.isGray && image->bits_ == 8;

    // The grey ramp of a grey image is written as grey; other palette images
    // keep their colour table. Indices without one are grey levels.
    const std::int32_t count = std::min(static_cast<std::int32_t>(description.palette.size()), kMaxPalette);
    std::vector<std::uint32_t> table(description.palette.begin(), description.palette.begin() + count);
    if (description.stencil) {
        // Its colour is the page's to paint; it is resampled as black on white.
        image->stencil_ = true;
        image->stencilColour_ = table.empty() ? 0 : table[0] & 0xFFFFFF;
        table = {0x000000, 0xFFFFFF};
    } else if (image->bits_ <= 8 && !image->isGray_ && !table.empty()) {
        image->palette_ = image->ownSpace_ ? table : image_colour::convertPalette(colourManager, table);
    }

    ImageShape shape = clampedShape({description.sourceWidth, description.sourceHeight, description.targetWidth,
                                     description.targetHeight, image->bits_});
    auto method = static_cast<DownsampleMethod>(description.downsampleMethod);
    bool resample = canDownsample(image->bits_) && description.downsampleMethod >= 1 &&
                    description.downsampleMethod <= 3 &&
                    !(shape.sourceWidth == shape.targetWidth && shape.sourceHeight == shape.targetHeight);
    if (!resample) {
        // Rows that are not resampled are written at the size they come in.
        shape.targetWidth = shape.sourceWidth;
        shape.targetHeight = shape.sourceHeight;
    }

    const ImageClass kind = classifyImage(image->bits_, image->isGray_);
    ImageClassSettings settings = settingsOr(kind == ImageClass::Grey            ? gray
                                             : kind == ImageClass::BlackAndWhite ? mono
                                                                                 : colour);
    // PDF/A-1 is PDF 1.4, which has no JPEG 2000: JPEG takes its place.
    constexpr std::uint8_t kJpeg2000 = 3, kJpeg = 2;
    if (document.archiveLevel() == ArchiveLevel::A1b && kind != ImageClass::BlackAndWhite &&
        settings.compression == kJpeg2000)
        settings.compression = kJpeg;
    // Lossless samples written as they come stay lossless: Flate with a predictor.
    const auto keptLossless = [&] { return description.lossless && !resample; };
    const auto filterFor = [&](const ImageShape& written) {
        return keptLossless() ? FilterMode::Flate
                              : chooseImageFilter(image->bits_, image->isGray_, settings.compression,
                                                  written.targetWidth, written.targetHeight);
    };
    FilterMode filter = filterFor(shape);
    // An image too wide to code within the image memory is written at the
    // widest size that fits, its height in proportion.
    if (canDownsample(image->bits_)) {
        const std::int32_t widest = widestWithinImageMemory(
            {filter, image->bits_, componentsOf(image->bits_, image->isGray_), shape.targetWidth, resample});
        if (widest < shape.targetWidth) {
            shape.targetHeight = static_cast<std::int32_t>(
                std::max<std::int64_t>(1, std::int64_t{shape.targetHeight} * widest / shape.targetWidth));
            shape.targetWidth = widest;
            if (!resample) method = DownsampleMethod::Average;
            resample = true;
            filter = filterFor(shape);
        }
    }
    if (resample) {
        // Palette pixels are resampled in the colour of their own table.
        // Rows promoted to CMYK arrive as RGB: they are resampled as such and
        // converted afterwards, like the rows that are not resampled.
        ImageShape arriving = shape;
        arriving.bitsPerPixel = image->bits_ == 32 && !image->cmykSamples_ ? 24 : image->bits_;
        image->downsampler_ =
            std::make_unique<Downsampler>(method, arriving, image->bits_ <= 8 ? table : std::vector<std::uint32_t>{});
    }
    image->width_ = shape.targetWidth;
    image->height_ = shape.targetHeight;
    image->row_.assign(rowBytes(image->bits_, image->width_), 0);
    image->startCoder(filter, keptLossless() ? 0 : settings.quality, keptLossless());
    return image;
}

std::unique_ptr<PdfImage> PdfImage::fromJpeg(Document& document, const std::uint8_t* data, std::size_t size,
                                             const JpegHeader& header, const std::optional<ImageSpace>& space) {
    std::unique_ptr<PdfImage> image(new PdfImage(document));
    image->ownSpace_ = space;
    image->index_ = static_cast<std::int32_t>(document.resources().images().size()) + 1;
    image->bits_ = header.components * 8;
    image->cmykSamples_ = header.components == 4;
    image->isGray_ = header.components == 1;
    image->width_ = header.width;
    image->height_ = header.height;
    image->filter_ = FilterMode::Dct;
    image->invertedCmyk_ = header.invertedCmyk();
    image->noColourTransform_ = header.rgbComponents;
    image->spool_.rawWrite(data, size);
    image->rowsOut_ = image->height_;  // nothing more to come
    return image;
}

void PdfImage::startCoder(FilterMode filter, std::int32_t quality, bool predictor) {
    filter_ = filter;
    predictor_ = predictor && filter == FilterMode::Flate;
    const std::int32_t components = componentsOf(bits_, isGray_);
    switch (filter) {
    case FilterMode::Plain: coder_.reset(); break;
    case FilterMode::Dct: coder_ = std::make_unique<JpegCoder>(spool_, JpegParams{width_, height_, components, quality}); break;
    case FilterMode::Jpx:
        coder_ = std::make_unique<JpxCoder>(spool_, JpxParams{width_, height_, components, quality});
        break;
    case FilterMode::CcittGroup3: coder_ = std::make_unique<CcittGroup3Coder>(spool_, width_); break;
    case FilterMode::CcittGroup4: coder_ = std::make_unique<CcittGroup4Coder>(spool_, width_); break;
    case FilterMode::RunLength: coder_ = std::make_unique<RunLengthCoder>(spool_); break;
    default:
        filter_ = FilterMode::Flate;
        if (predictor_)
            coder_ = std::make_unique<PngPredictorCoder>(spool_, flateInputOf(row_.size(), height_), row_.size(),
                                                         static_cast<std::size_t>(std::max(bits_ / 8, 1)));
        else
            coder_ = makeFlateCoder(spool_, flateInputOf(row_.size(), height_));
        break;
    }
    if (coder_) coder_->start();
    // The codecs refuse some images outright (JPEG too large a side, for
    // one): nothing is lost yet, so such an image is written with Flate.
    if (coder_ && coder_->failed()) {
        spool_.clear();
        filter_ = FilterMode::Flate;
        coder_ = makeFlateCoder(spool_, flateInputOf(row_.size(), height_));
    }
}

FilterParameters PdfImage::filterParameters() const {
    FilterParameters parameters;
    if (predictor_) {
        parameters.predictorColours = bits_ <= 8 ? 1 : bits_ / 8;
        parameters.predictorBits = bits_ >= 8 ? 8 : bits_;
    }
    parameters.noColourTransform = noColourTransform_;
    return parameters;
}

void PdfImage::addRow(const std::uint8_t* row, std::size_t length) {
    if (!row || length == 0) return;
    if (downsampler_) {
        downsampler_->pushRow(row, length, [this](const std::uint8_t* out, std::size_t n) { emitRow(out, n); });
    } else {
        emitRow(row, length);
    }
}

void PdfImage::emitRow(const std::uint8_t* row, std::size_t n) {
    if (rowsOut_ >= height_) return;
    const std::size_t copied = std::min(n, row_.size());
    std::memcpy(row_.data(), row, copied);
    std::fill(row_.begin() + static_cast<std::ptrdiff_t>(copied), row_.end(), 0);
    if (bits_ >= 24 && !cmykSamples_ && !ownSpace_)
        image_colour::convertRow(document_.colour(), row_.data(), static_cast<std::size_t>(width_), bits_);
    if (coder_) {
        coder_->write(row_.data(), row_.size());
    } else {
        spool_.rawWrite(row_.data(), row_.size());
    }
    ++rowsOut_;
}

bool PdfImage::finishCoding() {
    // Rows the driver did not deliver are blank, so the data always
    // describes the whole image.
    std::vector<std::uint8_t> blank(row_.size(), 0);
    while (rowsOut_ < height_) emitRow(blank.data(), blank.size());
    if (coder_) coder_->finish();
    // Coded data cut short by a failure in the middle of the image is lost.
    const bool lost = coder_ && coder_->failed();
    coder_.reset();
    downsampler_.reset();
    row_ = {};
    return spool_.finish() && !lost;
}

bool PdfImage::sameAs(PdfImage& other) {
    return width_ == other.width_ && height_ == other.height_ && bits_ == other.bits_ && isGray_ == other.isGray_ &&
           filter_ == other.filter_ && predictor_ == other.predictor_ && invertedCmyk_ == other.invertedCmyk_ &&
           noColourTransform_ == other.noColourTransform_ && stencil_ == other.stencil_ && palette_ == other.palette_ &&
           ownSpace_ == other.ownSpace_ && spool_.sameData(other.spool_);
}

PdfImage* PdfImage::close(Document& document, std::unique_ptr<PdfImage> image) {
    if (!image) return nullptr;
    if (!image->finishCoding()) {
        document.markFailed(image->spool_.failed() ? image->spool_.failureReason() : "an image could not be coded");
        return nullptr;
    }
    DocumentResources& resources = document.resources();
    ContentKey key;
    key.add(image->width_).add(image->height_).add(image->bits_).add(image->isGray_).add(image->filter_);
    key.add(image->predictor_).add(image->invertedCmyk_).add(image->noColourTransform_).add(image->stencil_);
    key.add(image->palette_.data(), image->palette_.size() * sizeof image->palette_[0]);
    if (const auto& own = image->ownSpace_) key.add(own->kind).add(own->components).add(own->profileObject).add(own->white);
    key.add(image->spool_.size()).add(image->spool_.digest());
    if (ImageResource* earlier = resources.findImage(key.value(), [&](ImageResource& kept) {
            auto* candidate = dynamic_cast<PdfImage*>(&kept);
            return candidate && candidate->sameAs(*image);
        }))
        return static_cast<PdfImage*>(earlier);
    image->objectNumber_ = document.writer().newObject();
    return static_cast<PdfImage*>(&resources.addImage(std::move(image), key.value()));
}

void PdfImage::place(PageContent& page, const ImagePlacement& placement, std::optional<std::uint32_t> paint) {
    OutputStream& out = page.stream();
    page.save();
    if (stencil_) ops::setFillColour(page, document_.colour(), paint.value_or(stencilColour_));
    for (const double v : {placement.a, placement.b, placement.c, placement.d, placement.e}) {
        out.writeReal(v, 5);
        out.write(" ");
    }
    out.writeReal(page.height() - placement.f, 5);
    out.printf(" cm\r\n/Im%d Do\r\n", index_);
    page.restore();
    page.useImage(*this);
}

void PdfImage::writeObjects(DocumentWriter& writer) {
    OutputStream& out = writer.stream();
    const bool whole = spool_.finish();
    const auto size = static_cast<std::int32_t>(spool_.size());
    writer.beginObject(objectNumber_, false);
    const std::int32_t colourSpace = stencil_ ? 0 : writer.newObject();
    out.printf("<<\r\n/Subtype/Image\r\n/Type/XObject\r\n/Length %d\r\n",
               static_cast<std::int32_t>(out.encryptedSize(spool_.size())));
    if (stencil_)
        out.printf("/ImageMask true\r\n/BitsPerComponent 1\r\n");
    else
        out.printf("/BitsPerComponent %d\r\n/ColorSpace %d 0 R\r\n", bits_ >= 8 ? 8 : bits_, colourSpace);
    writeFilterEntries(out, filter_, width_, filterParameters());
    if (invertedCmyk_) out.printf("/Decode [1 0 1 0 1 0 1 0]\r\n");
    out.printf("/Width %d\r\n/Height %d\r\n>>\r\nstream\r\n", width_, height_);
    EncryptionScope encryption(out, objectNumber_);
    std::int64_t copied = 0;
    const bool readBack = whole && spool_.read([&](const std::uint8_t* bytes, std::size_t n) {
        out.rawWrite(bytes, n);
        copied += static_cast<std::int64_t>(n);
    });
    if (!readBack) {
        // The file keeps its promised length, but the document is reported
        // incomplete: the image's data could not be read back.
        const std::vector<std::uint8_t> zeros(4096, 0);
        for (std::int64_t left = size - copied; left > 0; left -= 4096)
            out.rawWrite(zeros.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, 4096)));
        document_.markFailed("an image's data could not be read back from its temporary file");
    }
    encryption.end();
    out.printf("\r\nendstream\r\n");
    writer.endObject();
    if (!stencil_) writeColourSpace(writer, colourSpace);
}

void PdfImage::writeColourSpace(DocumentWriter& writer, std::int32_t number) {
    // Direct colour; indices without a table are grey levels (1 bit is black and white).
    const ImageSpace space =
        ownSpace_ ? *ownSpace_ : ImageSpace{ImageSpace::Kind::Document, bits_ <= 8 ? 1 : componentsOf(bits_, false)};
    if (space.kind == ImageSpace::Kind::Document && space.components == 4 && document_.colour().components() != 4)
        document_.breakArchiveLevel("a CMYK picture is kept in device CMYK, which an RGB output intent does not describe");
    document_.colour().writeImageColourSpace(writer, number, space, palette_);
}

}  // namespace korvi
