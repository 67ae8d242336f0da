#include "emf/picture_file.h"

#include "platform/files.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace emf {
namespace {

// A large picture is read through a snapshot in the temporary folder; when
// none can be made, one up to this size is read into memory instead, and a
// larger one is refused rather than held whole.
constexpr std::size_t kMostPictureInMemory = std::size_t{256} << 20;

// Closes a descriptor at the end of its scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

class MappedBytes : public PictureBytes {
public:
    MappedBytes(void* base, std::size_t size) : base_(base), size_(size) {}
    ~MappedBytes() override { ::munmap(base_, size_); }
    std::span<const std::uint8_t> bytes() const override {
        return {static_cast<const std::uint8_t*>(base_), size_};
    }
    bool releasable() const override { return true; }
    // The map is private and never written: a page given back is the file's
    // page again when touched.
    void release() const override { ::madvise(base_, size_, MADV_DONTNEED); }

private:
    void* base_;
    std::size_t size_;
};

bool readAll(int fd, std::vector<std::uint8_t>& out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);  // a file that shrank meanwhile is what is left of it
    return true;
}

// An unnamed file of our own in the temporary folder that nobody else can
// change or cut short while it is mapped (a map of the user's file would end
// the process if the file were cut short meanwhile).
int unnamedTempFile() {
    const std::string folder = platform::toUtf8(platform::tempFolder());  // ends with a separator
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = folder + "velmopdf-picture-XXXXXX";
    const int named = ::mkstemp(name.data());
    if (named >= 0) ::unlink(name.c_str());
    return named;
}

// Copies `size` bytes of `from` into `to`; the bytes copied.
std::size_t copyFile(int from, int to, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done > 0) return done;
    // No copy in the kernel between these files: through a small buffer.
    std::vector<char> buffer(std::size_t{1} << 16);
    while (done < size) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(to, buffer.data() + written, static_cast<std::size_t>(n - written));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return done;
            written += w;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// The large file at `fd` as a map of its snapshot; null, with the system's
// error in `why` (0 when it gave none), when no snapshot can be made.
std::shared_ptr<const PictureBytes> mapSnapshot(int fd, std::size_t size, int& why) {
    why = 0;
    Descriptor copy{unnamedTempFile()};
    if (copy.fd < 0) return why = errno, nullptr;
    // A short copy (a full disk, a file changed meanwhile) is no snapshot.
    errno = 0;
    if (copyFile(fd, copy.fd, size) != size) return why = errno, nullptr;
    void* base = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, copy.fd, 0);
    if (base == MAP_FAILED) return why = errno, nullptr;
    return std::make_shared<const MappedBytes>(base, size);
}

}  // namespace

std::optional<Picture> readPicture(const std::string& path, std::string& error) {
    // Never waiting: a pipe or a device is refused at once, not read.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0) {
        error = "cannot read " + path + ": " + platform::systemErrorText(errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "cannot read " + path + ": it is not a regular file";
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    std::shared_ptr<const PictureBytes> source;
    int why = 0;
    if (size >= kMappedPictureSize) source = mapSnapshot(file.fd, size, why);
    if (!source && size > kMostPictureInMemory) {
        error = "cannot read " + path + ": the temporary folder has no room for a copy of it" +
                (why ? " (" + platform::systemErrorText(why) + ")" : std::string());
        return std::nullopt;
    }
    std::optional<Picture> picture;
    if (source) {
        picture = Picture::parse(std::move(source), error);
    } else {
        std::vector<std::uint8_t> bytes(size);
        if (::lseek(file.fd, 0, SEEK_SET) != 0 || !readAll(file.fd, bytes)) {
            error = "cannot read " + path + ": " + platform::systemErrorText(errno);
            return std::nullopt;
        }
        picture = Picture::parse(std::move(bytes), error);
    }
    if (!picture) error = path + ": " + error;
    return picture;
}

ReleaseWhilePlaying::ReleaseWhilePlaying(const Picture& picture) {
    if (!picture.source().releasable()) return;
    thread_ = std::thread([this, &picture] {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(4), [this] { return done_; }))
            picture.source().release();
    });
}

ReleaseWhilePlaying::~ReleaseWhilePlaying() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

}  // namespace emf
