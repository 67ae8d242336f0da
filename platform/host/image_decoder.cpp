// The host's image decoders: the format is told by the file's first bytes,
// never by its name.
#include "platform/image_decoder.h"

#include "platform/files.h"
#include "platform/host/image_formats.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using images::FileHandle;

// A regular file for reading, never waiting on a pipe or a device.
FileHandle openRegular(WStringView path, std::string& error) {
    const int fd = ::open(toUtf8(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = systemErrorText(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a regular file";
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        error = systemErrorText(errno);
        ::close(fd);
    }
    return FileHandle(f);
}

bool startsWith(const unsigned char* head, std::size_t n, const char* magic, std::size_t length) {
    return n >= length && std::memcmp(head, magic, length) == 0;
}

using Opener = std::unique_ptr<ImageDecoder> (*)(FileHandle, std::string&);

Opener openerFor(const unsigned char* head, std::size_t n) {
    if (startsWith(head, n, "\x89PNG\r\n\x1a\n", 8)) return images::openPng;
    if (startsWith(head, n, "\xFF\xD8\xFF", 3)) return images::openJpeg;
    if (startsWith(head, n, "GIF87a", 6) || startsWith(head, n, "GIF89a", 6)) return images::openGif;
    if (startsWith(head, n, "II*\0", 4) || startsWith(head, n, "MM\0*", 4) || startsWith(head, n, "II+\0", 4) ||
        startsWith(head, n, "MM\0+", 4))
        return images::openTiff;
    if (startsWith(head, n, "RIFF", 4) && n >= 12 && std::memcmp(head + 8, "WEBP", 4) == 0) return images::openWebp;
    if (startsWith(head, n, "BM", 2)) return images::openBmp;
    return nullptr;
}

}  // namespace

std::unique_ptr<ImageDecoder> openImageFile(WStringView path, std::string& error) {
    try {
        FileHandle file = openRegular(path, error);
        if (!file) return nullptr;
        unsigned char head[16];
        const std::size_t n = std::fread(head, 1, sizeof head, file.get());
        const Opener opener = openerFor(head, n);
        if (!opener) {
            error = n == 0 ? "the file is empty" : "not an image file of a format that can be read";
            return nullptr;
        }
        std::rewind(file.get());
        return opener(std::move(file), error);
    } catch (const std::bad_alloc&) {
        error = "not enough memory to read the image";
        return nullptr;
    }
}

std::vector<std::string> imageFileExtensions() {
    return {".BMP", ".DIB", ".JPG", ".JPEG", ".JPE", ".JFIF", ".GIF", ".TIF", ".TIFF", ".PNG", ".WEBP"};
}

}  // namespace platform
