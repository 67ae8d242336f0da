// What the image-file exports call. No platform header is seen here, since
// the exports see korvicore.h (which <windows.h> clashes with).
#pragma once

#include "engine/image/image_records.h"

namespace korvi {

// One image file to a one-page PDF (writeImageFiles of image_file.h), both
// paths 8-bit text in the system's code page.
bool writeImageFile(const char* imagePath, const char* pdfPath);

// Appends one newly allocated text per extension (".BMP", ...). Throws
// std::bad_alloc, leaving the list as it was with the texts appended so far.
void appendImageExtensions(KorviExtensionList& list);
// Frees every text and the storage; the three pointers become null.
void releaseImageExtensions(KorviExtensionList& list);

}  // namespace korvi
