#include "engine/image/image_spool.h"

#include "platform/files.h"
#include "platform/unique_file.h"

#include <algorithm>
#include <cstring>

namespace korvi {

struct ImageSpool::File {
    WString path;
    platform::File file;
    ~File() {
        file.close();
        platform::deleteFile(path);
    }
};

ImageSpool::ImageSpool() : buffer_(std::make_unique<std::uint8_t[]>(kBlockSize)) {
    WString path = platform::createUniqueFile(platform::tempFolder(), platform::fromUtf8("velmopdf-img"));
    if (path.empty()) return;
    auto file = std::make_unique<File>();
    file->path = std::move(path);
    file->file = platform::File::createAlways(file->path);
    if (file->file.isOpen()) file_ = std::move(file);
    // else: the File destructor removes the empty name again; memory it is.
}

ImageSpool::~ImageSpool() = default;

bool ImageSpool::inMemory() const { return !file_; }

void ImageSpool::rawWrite(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    size_ += n;
    if (!file_) {
        memory_.insert(memory_.end(), p, p + n);
        return;
    }
    while (n > 0) {
        const std::size_t part = std::min(n, kBlockSize - buffered_);
        std::memcpy(buffer_.get() + buffered_, p, part);
        buffered_ += part;
        p += part;
        n -= part;
        if (buffered_ == kBlockSize) finish();
    }
}

bool ImageSpool::finish() {
    if (file_ && buffered_ > 0) {
        if (!file_->file.write(buffer_.get(), static_cast<std::uint32_t>(buffered_))) failed_ = true;
        buffered_ = 0;
    }
    // The file keeps 32-bit positions.
    if (size_ > 0x7FFFFFFFu && file_) failed_ = true;
    return !failed_;
}

void ImageSpool::clear() {
    memory_.clear();
    buffered_ = 0;
    size_ = 0;
    failed_ = false;
    if (file_) {
        // A fresh file rather than truncating: File has no truncate.
        file_->file.close();
        file_->file = platform::File::createAlways(file_->path);
        if (!file_->file.isOpen()) failed_ = true;
    }
}

bool ImageSpool::read(const BlockSink& sink) {
    if (!finish()) return false;
    if (!file_) {
        for (std::size_t at = 0; at < memory_.size(); at += kBlockSize)
            sink(memory_.data() + at, std::min(kBlockSize, memory_.size() - at));
        return true;
    }
    if (!file_->file.seek(0)) return false;
    std::uint64_t left = size_;
    while (left > 0) {
        const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, kBlockSize));
        const std::int32_t got = file_->file.read(buffer_.get(), want);
        if (got != static_cast<std::int32_t>(want)) return false;
        sink(buffer_.get(), want);
        left -= want;
    }
    return true;
}

bool ImageSpool::readBlock(std::uint64_t offset, std::uint8_t* out, std::size_t n) {
    if (!file_) {
        std::memcpy(out, memory_.data() + offset, n);
        return true;
    }
    return file_->file.seek(static_cast<std::int32_t>(offset)) &&
           file_->file.read(out, static_cast<std::uint32_t>(n)) == static_cast<std::int32_t>(n);
}

bool ImageSpool::sameData(ImageSpool& other) {
    if (size_ != other.size_ || !finish() || !other.finish()) return false;
    constexpr std::size_t kCompareBlock = 64 * 1024;
    std::vector<std::uint8_t> mine(kCompareBlock), theirs(kCompareBlock);
    for (std::uint64_t at = 0; at < size_; at += kCompareBlock) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kCompareBlock, size_ - at));
        if (!readBlock(at, mine.data(), n) || !other.readBlock(at, theirs.data(), n)) return false;
        if (std::memcmp(mine.data(), theirs.data(), n) != 0) return false;
    }
    return true;
}

}  // namespace korvi
