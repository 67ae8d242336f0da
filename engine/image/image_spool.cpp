/*
 * Keeps one image's coded bytes in memory or in a temporary file and hands them back in blocks.
 * Writes collect in memory until the spool or the process holds too much, then move to a file; if
 * none can be made, memory takes them up to a higher limit. The in-memory total is one atomic
 * counter shared by all spools. Lost data sets a flag that only clearing resets. Reading and
 * comparing finish the spool first, which closes its file, so all writing must come before them
 * unless the spool is cleared.
 */
#include "engine/image/image_spool.h"

#include "platform/files.h"
#include "platform/unique_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace korvi {

struct ImageSpool::File {
    WString path;
    platform::File file;
    ~File() {
        // Closed first, since Windows may refuse to delete a file that is still open.
        file.close();
        platform::deleteFile(path);
    }
};

namespace {

// Creation and removal must use the same stem, or abandoned spools would not be found.
const WString& spoolStem() {
    static const WString stem = platform::fromUtf8("velmopdf-img");
    return stem;
}

// Bytes all spools of the process hold in memory.
std::atomic<std::uint64_t> heldInMemory{0};

}  // namespace

void ImageSpool::removeAbandoned() {
    // Until a document finds none left to remove (or one that ran out of
    // memory listing them leaves it to the next).
    static std::atomic<bool> mayBeLeft{true};
    // The exchange lets one thread do the removal while others return at once. With 2500 files
    // left, three documents in turn remove 1000, 1000 and 500.
    if (!mayBeLeft.exchange(false)) return;
    bool all = false;
    try {
        all = platform::removeEndedProcessFiles(platform::tempFolder(), spoolStem(), kMostRemovedAtOnce);
    } catch (...) {
        mayBeLeft = true;
        throw;
    }
    if (!all) mayBeLeft = true;
}

// Defined here because the unique_ptr needs the complete File type.
ImageSpool::ImageSpool() = default;

void ImageSpool::moveToFile() {
    WString path = platform::createProcessFile(platform::tempFolder(), spoolStem());
    if (path.empty()) {
        systemError_ = platform::lastSystemError();
        noFile_ = true;
        return;
    }
    auto file = std::make_unique<File>();
    file->path = std::move(path);
    file->file = platform::File::createAlways(file->path);
    if (!file->file.isOpen()) {
        // The File destructor removes the empty name again; memory it is.
        systemError_ = platform::lastSystemError();
        noFile_ = true;
        return;
    }
    // Set before the held bytes are written: writeBuffer discards its block when there is no file.
    file_ = std::move(file);
    std::vector<std::uint8_t> held;
    // Emptying memory_ keeps releaseMemory from subtracting these bytes a second time.
    held.swap(memory_);
    heldInMemory -= held.size();
    writeToFile(held.data(), held.size());
}

ImageSpool::~ImageSpool() { releaseMemory(); }

void ImageSpool::releaseMemory() {
    heldInMemory -= memory_.size();
    memory_ = {};
}

void ImageSpool::lose(int systemError) {
    // The first failure's cause is kept; later ones are mostly its consequences.
    if (!failed_ && systemError != 0) systemError_ = systemError;
    failed_ = true;
}

void ImageSpool::holdInMemory(const std::uint8_t* bytes, std::size_t n) {
    if (failed_) return;
    // Room is reserved before it is checked, so two threads cannot both take the last of it. With
    // 127 MiB held, 2 more MiB fail, and this spool's whole data is dropped to make room for
    // others.
    if (heldInMemory.fetch_add(n) + n > kMostHeldInMemory) {
        heldInMemory -= n;
        releaseMemory();
        memoryUsedUp_ = true;
        failed_ = true;
        return;
    }
    memory_.insert(memory_.end(), bytes, bytes + n);
}

std::string ImageSpool::failureReason() const {
    if (!failed_) return {};
    const std::string folder = platform::toUtf8(platform::tempFolder());
    // When memory is used up, this is the cause moveToFile stored when it got no file.
    const std::string cause = systemError_ != 0 ? " (" + platform::systemErrorText(systemError_) + ")" : "";
    if (memoryUsedUp_)
        return "the temporary folder " + folder + " takes no image data" + cause + ", and the " +
               std::to_string(kMostHeldInMemory >> 20) + " MiB of memory that may hold it instead are used up";
    return "an image's data could not be kept in the temporary folder " + folder + cause;
}

bool ImageSpool::inMemory() const { return !file_; }

void ImageSpool::rawWrite(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    size_ += n;
    digest_.add(p, n);
    if (!file_ && !noFile_ && !failed_) {
        // With 1,000,000 bytes held, 48,576 more still fit; one byte beyond that moves the data to
        // a file.
        const bool small = memory_.size() + n <= kHeldWhole;
        if (small && heldInMemory.fetch_add(n) + n <= kMostHeldSmall) {
            memory_.insert(memory_.end(), p, p + n);
            return;
        }
        // Only a small write has reserved room, because the test above stops before fetch_add for
        // a larger one.
        if (small) heldInMemory -= n;
        moveToFile();
    }
    // Checked again, as moveToFile may have failed.
    if (!file_) {
        holdInMemory(p, n);
        return;
    }
    writeToFile(p, n);
}

void ImageSpool::writeToFile(const std::uint8_t* p, std::size_t n) {
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
    while (n > 0) {
        // The buffer is never full here, so each pass takes at least one byte.
        const std::size_t part = std::min(n, kBlockSize - buffered_);
        std::memcpy(buffer_.get() + buffered_, p, part);
        buffered_ += part;
        p += part;
        n -= part;
        if (buffered_ == kBlockSize) writeBuffer();
    }
}

void ImageSpool::rewrite(std::uint64_t offset, const void* bytes, std::size_t n) {
    if (failed_ || n == 0) return;
    // Compared by subtraction, since offset + n could wrap round.
    if (offset > size_ || n > size_ - offset) {
        failed_ = true;
        return;
    }
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    // Equal data written the same way keeps equal digests.
    digest_.add(offset).add(p, n);
    if (!file_) {
        std::memcpy(memory_.data() + offset, p, n);
        return;
    }
    // The end of the range may still wait in the buffer; the rest is in the file.
    const std::uint64_t inFile = size_ - buffered_;
    // With 2,500,000 bytes written, 2,097,152 are in the file. Four bytes at 2,097,150 then split:
    // two go to the buffer's start, two to the file.
    if (offset + n > inFile) {
        const std::uint64_t from = std::max(offset, inFile);
        std::memcpy(buffer_.get() + (from - inFile), p + (from - offset), static_cast<std::size_t>(offset + n - from));
        n = static_cast<std::size_t>(from - offset);
    }
    if (n == 0) return;
    platform::File& file = file_->file;
    if (inFile > 0x7FFFFFFFu) {  // past the file's 32-bit positions
        failed_ = true;
        return;
    }
    // The last seek returns to the end, or the next block would overwrite earlier data.
    if (!file.seek(static_cast<std::int32_t>(offset)) || !file.write(p, static_cast<std::uint32_t>(n)) ||
        !file.seek(static_cast<std::int32_t>(inFile)))
        lose(platform::lastSystemError());
}

void ImageSpool::writeBuffer() {
    if (file_ && buffered_ > 0 && !file_->file.write(buffer_.get(), static_cast<std::uint32_t>(buffered_)))
        lose(platform::lastSystemError());
    // Emptied even after a failed write, so that writeToFile can go on filling it.
    buffered_ = 0;
}

// May be called repeatedly: a second call finds nothing buffered and the file closed.
bool ImageSpool::finish() {
    writeBuffer();
    // Kept images wait for the end of the document without a buffer, and
    // closed: a document of thousands of pictures must not hold a file handle each.
    buffer_.reset();
    if (!file_) memory_.shrink_to_fit();
    // A failed close counts as loss, since the system may report a write error only then.
    if (file_ && file_->file.isOpen() && !file_->file.close()) lose(platform::lastSystemError());
    // The file keeps 32-bit positions.
    if (size_ > 0x7FFFFFFFu && file_) failed_ = true;
    return !failed_;
}

// A spool that has a file keeps using it, even for small data, and one that could make none does
// not try again.
void ImageSpool::clear() {
    releaseMemory();
    buffered_ = 0;
    size_ = 0;
    digest_ = ContentKey{};
    failed_ = memoryUsedUp_ = false;
    if (file_) {
        // Opened again, empty.
        file_->file.close();
        file_->file = platform::File::createAlways(file_->path);
        if (!file_->file.isOpen()) lose(platform::lastSystemError());
    }
}

bool ImageSpool::openForReading(platform::File& file) {
    if (!finish()) return false;
    if (!file_) return true;  // in memory
    file = platform::File::openRead(file_->path);
    return file.isOpen();
}

bool ImageSpool::read(const BlockSink& sink) {
    platform::File file;
    if (!openForReading(file)) return false;
    std::uint8_t* block = nullptr;
    std::vector<std::uint8_t> buffer;
    for (std::uint64_t at = 0; at < size_; at += kBlockSize) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, size_ - at));
        // Sized once: the first block is the largest. The sink must not keep the pointer, as the
        // next block reuses the buffer.
        if (file_ && buffer.empty()) buffer.resize(n);
        block = file_ ? buffer.data() : memory_.data() + at;
        if (file_ && !readBlock(file, at, block, n)) return false;
        sink(block, n);
    }
    return true;
}

bool ImageSpool::readBlock(platform::File& file, std::uint64_t offset, std::uint8_t* out, std::size_t n) {
    if (!file_) {
        std::memcpy(out, memory_.data() + offset, n);
        return true;
    }
    // A short read counts as failure.
    return file.seek(static_cast<std::int32_t>(offset)) &&
           file.read(out, static_cast<std::uint32_t>(n)) == static_cast<std::int32_t>(n);
}

// False also when either side cannot be read, so true means every byte was compared.
bool ImageSpool::sameData(ImageSpool& other) {
    if (size_ != other.size_) return false;
    platform::File mineFile, theirsFile;
    if (!openForReading(mineFile) || !other.openForReading(theirsFile)) return false;
    constexpr std::size_t kCompareBlock = 64 * 1024;
    std::vector<std::uint8_t> mine(kCompareBlock), theirs(kCompareBlock);
    for (std::uint64_t at = 0; at < size_; at += kCompareBlock) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kCompareBlock, size_ - at));
        if (!readBlock(mineFile, at, mine.data(), n) || !other.readBlock(theirsFile, at, theirs.data(), n)) return false;
        if (std::memcmp(mine.data(), theirs.data(), n) != 0) return false;
    }
    return true;
}

}  // namespace korvi
