// Image files to PDF: one page per image file, the page of the image's size at
// its own resolution and filled by it, through the engine's image path with
// the fixed settings of image-file conversion. Shared by the image-file
// export and the host's `velmopdf image`.
#pragma once

#include "platform/wintypes.h"

#include <string>
#include <vector>

namespace korvi {

// Writes the document to `output`, which is replaced only by the complete
// file: when an image cannot be read or the file cannot be written, `output`
// stays as it was (or is not made) and `error` names the file and the cause.
// Title: the first image's name without folder and extension; Author: the
// user's login name.
bool writeImageFiles(const std::vector<WString>& images, WStringView output, std::string& error);

}  // namespace korvi
