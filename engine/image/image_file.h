// Image files to PDF: one page per picture (every page of a TIFF and frame
// of an animation, or the first of each file), of the picture's upright
// size at its own resolution and filled by it, through the engine's image
// path. Shared by the image-file export and the host's `velmopdf image`.
#pragma once

#include "engine/pdf/archive.h"
#include "platform/wintypes.h"

#include <string>
#include <vector>

namespace korvi {

struct ImageFileOptions {
    // 0: each picture coded as its file keeps it: exact pixels stay exact
    // (Flate, black and white as CCITT Group 4), a JPEG file is copied as it
    // is, other lossy pictures are JPEG at quality 90. 1 to 100: the fixed
    // settings of the image-file export: every picture as colour (CMYK stays
    // CMYK), JPEG at this quality, Flate at 64 pixels or less.
    int jpegQuality = 0;
    // Every picture of a file, or only its first.
    bool allPictures = true;
    // The description of the CMYK profile (the settings') that CMYK pictures
    // without a profile of their own are given; empty, or not in the colour
    // folder: /DeviceCMYK.
    std::string cmykProfile;
    // The PDF/A level the file claims (PDF 1.4 at level 1): a document that
    // cannot claim it, or a picture it cannot hold, fails the conversion.
    ArchiveLevel archive = ArchiveLevel::None;
};

// Writes the document to `output`, which is replaced only by the complete
// file: when an image cannot be read or the file cannot be written, `output`
// stays as it was (or is not made) and `error` names the file and the cause.
// Title: the first image's name without folder and extension; Author: the
// user's login name. What the decoders mended is added to `warnings`, each
// line naming its file.
bool writeImageFiles(const std::vector<WString>& images, WStringView output, const ImageFileOptions& options,
                     std::string& error, std::vector<std::string>* warnings = nullptr);

}  // namespace korvi
