// The image-file exports: one image file to a one-page PDF, and the list of
// the file-name extensions the system's image decoders read. They need no
// engine handle; like every export they let no exception out.
#include "engine/api/korvicore.h"

#include "engine/image/image_file_exports.h"

#include <cstring>

namespace {

// The longest path a caller may pass.
constexpr std::size_t kMaxPath = 260;

bool usablePath(const char* path) { return path && *path && strnlen(path, kMaxPath + 1) <= kMaxPath; }

}  // namespace

extern "C" {

int32_t KORVIAPI GDIPlusRenderingEx(const char* imagePath, const char* pdfPath) {
    if (!usablePath(imagePath) || !usablePath(pdfPath)) return 0;
    try {
        return korvi::writeImageFile(imagePath, pdfPath) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void KORVIAPI EnumColorDevice(KorviExtensionList* list) {
    if (!list) return;
    try {
        korvi::appendImageExtensions(*list);
    } catch (...) {
    }
}

void KORVIAPI ReleaseGDIPlusEngine(KorviExtensionList* list) {
    if (list) korvi::releaseImageExtensions(*list);
}

}  // extern "C"
