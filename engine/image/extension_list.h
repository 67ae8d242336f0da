// The extension list of the image-file exports: the texts of the system's
// image decoders appended to the caller's list, and the list freed again.
#pragma once

#include "engine/image/image_records.h"

namespace korvi {

// Appends one newly allocated text per extension (".BMP", ...). Throws
// std::bad_alloc, leaving the list as it was with the texts appended so far.
void appendImageExtensions(KorviExtensionList& list);
// Frees every text and the storage; the three pointers become null.
void releaseImageExtensions(KorviExtensionList& list);

}  // namespace korvi
