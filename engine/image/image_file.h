// Image files to PDF: one page per image file, the page of the image's size at
// its own resolution and filled by it, through the engine's image path with
// the fixed settings of image-file conversion. Shared by the image-file
// export and the host's `velmopdf image`.
#pragma once

#include "engine/pdf/archive.h"
#include "platform/wintypes.h"

#include <string>
#include <vector>

namespace korvi {

// Writes the document to `output`, which is replaced only by the complete
// file: when an image cannot be read or the file cannot be written, `output`
// stays as it was (or is not made) and `error` names the file and the cause.
// Title: the first image's name without folder and extension; Author: the
// user's login name.
// With a PDF/A level the file claims it (PDF 1.4 at level 1): a document
// that cannot claim it is not written, and `error` says why.
bool writeImageFiles(const std::vector<WString>& images, WStringView output, std::string& error,
                     ArchiveLevel archive = ArchiveLevel::None);

}  // namespace korvi
