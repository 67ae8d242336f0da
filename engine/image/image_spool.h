// Where the coded data of one image waits until the end of the document. A
// small image's data (up to kHeldWhole) stays in memory, within kMostHeldSmall
// for all spools of the process together; larger data, or data past that,
// goes to a temporary file of its own, named so that no other image or job
// can get the same one and with the process's id (a later process removes
// the spools of one that was killed), closed once written, deleted with the
// spool. When no such file can be created the data is held in memory
// instead, up to kMostHeldInMemory for all spools of the process together;
// past that, or when the file fails later, the spool reports the data lost,
// with the cause, and the document must not refer to it as if it were whole.
#pragma once

#include "engine/pdf/content_key.h"
#include "engine/pdf/stream_coder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class File;
}

namespace korvi {

class ImageSpool final : public RewritableSink {
public:
    using BlockSink = std::function<void(const std::uint8_t* bytes, std::size_t n)>;
    static constexpr std::size_t kBlockSize = 1 << 20;
    // The coded data of an image that stays in memory: a file for each of
    // the many small images of a page (gradients, icons, the pieces of a
    // pattern) costs more than their data, and a killed job would leave
    // thousands behind.
    static constexpr std::size_t kHeldWhole = kBlockSize;
    // Small images' data the spools of a process hold in memory at once;
    // past it their data goes to files too.
    static constexpr std::uint64_t kMostHeldSmall = std::uint64_t{64} << 20;
    // Image data the spools of a process hold in memory when the temporary
    // folder takes no file (missing, not writable, out of room or the process
    // out of file handles), the small images' included: the pictures of a
    // few hundred pages, while a document of thousands cannot make the
    // process grow without bound.
    static constexpr std::uint64_t kMostHeldInMemory = std::uint64_t{128} << 20;
    // Spools of ended processes one document removes: a folder left full by
    // a killed job slows no job down by more than this many deletions; the
    // next document goes on.
    static constexpr std::size_t kMostRemovedAtOnce = 1000;

    // The spools of a job killed before its end are left behind: the first
    // document of a later process removes them (kMostRemovedAtOnce at a
    // time, until none are left).
    static void removeAbandoned();

    ImageSpool();
    ~ImageSpool();
    ImageSpool(const ImageSpool&) = delete;
    ImageSpool& operator=(const ImageSpool&) = delete;

    void rawWrite(const void* bytes, std::size_t n) override;
    // A range past the data written marks the data lost: what the coder
    // meant to fill in would be missing.
    void rewrite(std::uint64_t offset, const void* bytes, std::size_t n) override;
    // Drops everything written so far (the image is coded again another way).
    void clear();
    // Writes out what is buffered. False when any data was lost.
    bool finish();

    std::uint64_t size() const { return size_; }
    // A key of the bytes written (FNV-1a): equal data, equal digests.
    std::uint64_t digest() const { return digest_.value(); }
    bool inMemory() const;
    bool failed() const { return failed_; }
    // Why the data was lost, naming the temporary folder and the system's
    // cause; empty while it is whole.
    std::string failureReason() const;
    // Hands the data over from its start, in blocks. False when it could not
    // all be read back.
    bool read(const BlockSink& sink);
    // The same bytes as other's.
    bool sameData(ImageSpool& other);

private:
    // The written file opened for reading (left closed for data in memory);
    // false when data was lost or the file cannot be opened.
    bool openForReading(platform::File& file);
    bool readBlock(platform::File& file, std::uint64_t offset, std::uint8_t* out, std::size_t n);
    void writeBuffer();
    void writeToFile(const std::uint8_t* bytes, std::size_t n);
    // Moves the data to a file of its own; without one it stays in memory
    // for good (noFile_).
    void moveToFile();
    // Keeps `n` bytes in memory, within kMostHeldInMemory.
    void holdInMemory(const std::uint8_t* bytes, std::size_t n);
    void releaseMemory();
    void lose(int systemError);

    struct File;
    std::unique_ptr<File> file_;  // null: in memory
    bool noFile_ = false;         // no file could be made: memory for good
    std::unique_ptr<std::uint8_t[]> buffer_;  // while data is being written to the file
    std::size_t buffered_ = 0;
    std::uint64_t size_ = 0;
    ContentKey digest_;
    bool failed_ = false;
    bool memoryUsedUp_ = false;  // lost at kMostHeldInMemory
    int systemError_ = 0;        // why the file could not be created or written
    std::vector<std::uint8_t> memory_;
};

}  // namespace korvi
