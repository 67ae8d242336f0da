// Any bytes as an image file through the host's decoders: the header, and
// every row of every picture small enough to decode within the fuzzer's
// budget. One error or the rows, never a crash.
#include "platform/files.h"
#include "platform/image_decoder.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The decoders open files by name: the bytes sit in a file of memory.
int memoryFile() {
    static const int fd = memfd_create("image", 0);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memoryFile();
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    std::string error;
    auto decoder = platform::openImageFile(platform::fromUtf8(path), error, platform::Frames::All);
    if (!decoder) return 0;
    std::uint64_t pixels = 0;
    do {
        const platform::ImageFrame& f = decoder->frame();
        if ((pixels += std::uint64_t(f.width) * f.height) > (1u << 22)) return 0;
        std::vector<std::uint8_t> row(platform::rowBytes(f.layout, f.width));
        for (std::uint32_t y = 0; y < f.height; ++y)
            if (!decoder->nextRow(row.data())) return 0;
    } while (decoder->nextFrame());
    return 0;
}
