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
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; it is cleared again
    // once the descriptor is known to be a regular file. O_CLOEXEC keeps the descriptor out of
    // programs the process starts.
    const int fd = ::open(toUtf8(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = systemErrorText(errno);
        return nullptr;
    }
    struct stat st {};
    // Checked on the open descriptor, not the path, so the answer holds for the very file that
    // will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a regular file";
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        // errno is turned into text before the close, which could change it. A failed fdopen
        // leaves the descriptor with this function, while a successful one hands it to the FILE.
        error = systemErrorText(errno);
        ::close(fd);
    }
    return FileHandle(f);
}

// The length is passed in because some signatures contain zero bytes, where strlen would stop
// early.
bool startsWith(const unsigned char* head, std::size_t n, const char* magic, std::size_t length) {
    return n >= length && std::memcmp(head, magic, length) == 0;
}

unsigned le16(const unsigned char* p) { return p[0] | p[1] << 8u; }

// A DIB file starts with its bitmap header: one of the known sizes, one
// plane, a depth a bitmap has.
bool isDib(const unsigned char* head, std::size_t n) {
    // The depth of the longer headers ends at byte 15, hence 16 bytes. With bytes 1 to 3 zero, the
    // little-endian header size is just head[0].
    if (n < 16 || head[1] || head[2] || head[3]) return false;
    const unsigned size = head[0];
    const bool core = size == 12;
    if (!core && size != 16 && size != 40 && size != 52 && size != 56 && size != 64 && size != 108 && size != 124)
        return false;
    // The 12-byte header has 16-bit width and height, the others 32-bit ones, which moves the next
    // fields by four bytes. A size of 40 with 01 00 18 00 at byte 12 gives one plane and 24 bits.
    const unsigned planes = le16(head + (core ? 8 : 12)), bits = le16(head + (core ? 10 : 14));
    return planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

enum class Format { None, Png, Jpeg, Gif, Tiff, Webp, Bmp, Dib };

Format formatOf(const unsigned char* head, std::size_t n) {
    if (startsWith(head, n, "\x89PNG\r\n\x1a\n", 8)) return Format::Png;
    if (startsWith(head, n, "\xFF\xD8\xFF", 3)) return Format::Jpeg;
    if (startsWith(head, n, "GIF87a", 6) || startsWith(head, n, "GIF89a", 6)) return Format::Gif;
    // Classic TIFF (42, '*') and BigTIFF (43, '+'), each in both byte orders.
    if (startsWith(head, n, "II*\0", 4) || startsWith(head, n, "MM\0*", 4) || startsWith(head, n, "II+\0", 4) ||
        startsWith(head, n, "MM\0+", 4))
        return Format::Tiff;
    // Bytes 4 to 7 hold the RIFF length, which differs from file to file, so they are not
    // compared.
    if (startsWith(head, n, "RIFF", 4) && n >= 12 && std::memcmp(head + 8, "WEBP", 4) == 0) return Format::Webp;
    if (startsWith(head, n, "BM", 2)) return Format::Bmp;
    if (isDib(head, n)) return Format::Dib;
    return Format::None;
}

}  // namespace

std::unique_ptr<ImageDecoder> openImageFile(WStringView path, std::string& error, Frames frames) {
    try {
        FileHandle file = openRegular(path, error);
        if (!file) return nullptr;
        unsigned char head[16];
        const std::size_t n = std::fread(head, 1, sizeof head, file.get());
        // The decoders read the signature again themselves, so each must get the file at its
        // start.
        std::rewind(file.get());
        switch (formatOf(head, n)) {
        case Format::Png: return images::openPng(std::move(file), error);
        case Format::Jpeg: return images::openJpeg(std::move(file), error);
        case Format::Gif: return images::openGif(std::move(file), error, frames);
        case Format::Tiff: return images::openTiff(std::move(file), error, frames);
        case Format::Webp: return images::openWebp(std::move(file), error, frames);
        case Format::Bmp: return images::openBmp(std::move(file), error, false);
        case Format::Dib: return images::openBmp(std::move(file), error, true);
        case Format::None: break;
        }
        error = n == 0 ? "the file is empty" : "not an image file of a format that can be read";
        return nullptr;
    } catch (const std::bad_alloc&) {
        error = "not enough memory to read the image";
        return nullptr;
    }
}

std::vector<std::string> imageFileExtensions() {
    return {".BMP", ".DIB", ".JPG", ".JPEG", ".JPE", ".JFIF", ".GIF", ".TIF", ".TIFF", ".PNG", ".WEBP"};
}

}  // namespace platform
