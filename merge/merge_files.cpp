#include "merge/merge_files.h"

#include "merge/engine_writer.h"
#include "merge/merge.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/unique_file.h"

namespace korvipdc {

namespace {

// Opened by the UTF-16 path itself, so that any file name can be merged.
bool loadFile(WStringView path, std::vector<std::uint8_t>& out) {
    platform::File file = platform::File::openRead(path);
    const std::int64_t size = file.size();
    if (!file.isOpen() || size < 0) return false;
    out.resize(static_cast<std::size_t>(size));
    return file.read(out.data(), static_cast<std::uint32_t>(size)) == size;
}

// Deletes the temporary output unless it became the destination.
class TemporaryFile {
public:
    explicit TemporaryFile(WString path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!path_.empty()) platform::deleteFile(path_);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const WString& path() const { return path_; }
    void keep() { path_.clear(); }

private:
    WString path_;
};

// The merged file must read as a PDF with every page before it replaces anything.
bool readsBack(WStringView path, std::size_t pageCount) {
    std::vector<std::uint8_t> bytes;
    PdfReader reader;
    std::vector<PageRef> pages;
    return loadFile(path, bytes) && reader.open(std::move(bytes)) && reader.pages(pages) && pages.size() == pageCount;
}

std::int32_t streamTag() {
    const std::uint32_t state = platform::secondsSince1970() * 214013u + 2531011u;
    return static_cast<std::int32_t>((state >> 16) & 0x7FFF);
}

}  // namespace

MergeOutcome mergeFiles(WStringView newPath, WStringView existingPath, bool insertAtBeginning) {
    auto failure = [](std::string message) { return MergeOutcome{false, std::move(message)}; };
    std::vector<std::uint8_t> newBytes, existingBytes;
    if (!loadFile(newPath, newBytes)) return failure("cannot read the new document");
    if (!loadFile(existingPath, existingBytes)) return failure("cannot read the existing document");
    PdfReader newDoc, existing;
    if (!newDoc.open(std::move(newBytes))) return failure("the new document: " + newDoc.error());
    if (!existing.open(std::move(existingBytes))) return failure("the existing document: " + existing.error());
    Merge merge(newDoc, existing, insertAtBeginning);
    if (!merge.prepare()) return failure(merge.error());

    // Beside the destination, so that replacing it is a rename on one volume.
    TemporaryFile output(platform::createUniqueFile(platform::folderOf(existingPath), platform::fromUtf8("~merge")));
    if (output.path().empty()) return failure("cannot create a file in the existing document's folder");
    {
        const std::u16string path(output.path().begin(), output.path().end());
        std::unique_ptr<EngineWriter> writer =
            EngineWriter::create(path, merge.version(), streamTag(), merge.objectStreams());
        if (!writer) return failure("the engine cannot create the merged file");
        if (!merge.write(*writer)) return failure(merge.error());
        if (!writer->finish()) return failure("the merged file could not be written completely");
    }
    if (!readsBack(output.path(), merge.pageCount())) return failure("the merged file does not read back correctly");
    if (!platform::replaceFile(output.path(), existingPath)) return failure("cannot replace the existing document");
    output.keep();
    return MergeOutcome{true, {}};
}

}  // namespace korvipdc
