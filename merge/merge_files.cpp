#include "merge/merge_files.h"

#include "merge/engine_writer.h"
#include "merge/merge.h"
#include "merge/page_tree.h"
#include "platform/clock.h"
#include "platform/file_replacement.h"
#include "platform/files.h"

namespace korvipdc {

namespace {

// Opened by the UTF-16 path itself, so that any file name can be merged.
// An empty string, or the reason the file cannot be read.
std::string loadFile(WStringView path, std::vector<std::uint8_t>& out) {
    if (platform::fileKind(path) == platform::FileKind::Other) return "it is not a regular file";
    platform::File file = platform::File::openRead(path);
    if (!file.isOpen()) return platform::systemErrorText(platform::lastSystemError());
    const std::int64_t size = file.size();
    // A negative size has to be turned away before the cast below, where it would become a huge
    // count.
    if (size < 0) return "it is larger than 2 GB";
    out.resize(static_cast<std::size_t>(size));
    if (file.read(out.data(), static_cast<std::uint32_t>(size)) != size)
        return platform::systemErrorText(platform::lastSystemError());
    return {};
}

// The merged file must read as a PDF with every page, and need no repair,
// before it replaces anything.
bool readsBack(WStringView path, std::size_t pageCount) {
    std::vector<std::uint8_t> bytes;
    PdfReader reader;
    PageTree tree;
    return loadFile(path, bytes).empty() && reader.open(std::move(bytes)) && !reader.xref().rebuilt() &&
           readPageTree(reader, tree) && tree.pages.size() == pageCount;
}

// One step of a linear congruential generator seeded with the clock, giving 0 to 32767: second 0
// gives 38 and second 1 gives 41. Two calls within the same second return the same tag.
std::int32_t streamTag() {
    const std::uint32_t state = platform::secondsSince1970() * 214013u + 2531011u;
    return static_cast<std::int32_t>((state >> 16) & 0x7FFF);
}

}  // namespace

namespace {

MergeOutcome merged(WStringView newPath, WStringView existingPath, bool insertAtBeginning) {
    auto failure = [](std::string message) { return MergeOutcome{false, std::move(message), {}}; };
    std::vector<std::uint8_t> newBytes, existingBytes;
    if (std::string why = loadFile(newPath, newBytes); !why.empty())
        return failure("the new document: " + why);
    // Held from reading the existing file to replacing it: a second merge into
    // the same file waits, and then merges into this one's result.
    platform::FileReplacement output;
    if (!output.begin(existingPath)) return failure("the existing document: " + output.message());
    if (std::string why = loadFile(output.target(), existingBytes); !why.empty())
        return failure("the existing document: " + why);
    PdfReader newDoc, existing;
    if (!newDoc.open(std::move(newBytes))) return failure("the new document: " + newDoc.error());
    if (!existing.open(std::move(existingBytes))) return failure("the existing document: " + existing.error());
    Merge merge(newDoc, existing, insertAtBeginning);
    if (!merge.prepare()) return failure(merge.error());

    const WString& temporary = output.temporary();
    if (temporary.size() > EngineWriter::maxPathLength())
        return failure("the existing document's path is too long: the merged file is written beside it, at a path "
                       "of " + std::to_string(temporary.size()) + " characters, and the PDF engine takes at most " +
                       std::to_string(EngineWriter::maxPathLength()));
    {
        const std::u16string path(temporary.begin(), temporary.end());
        std::unique_ptr<EngineWriter> writer =
            merge.incremental()
                ? EngineWriter::createUpdate(path, existing.image(), merge.previousSection(), merge.objectStreams())
                : EngineWriter::create(path, merge.version(), streamTag(), merge.objectStreams());
        if (!writer) return failure("the engine cannot create the merged file");
        if (!merge.write(*writer)) return failure(merge.error());
        if (!writer->finish()) return failure("the merged file could not be written completely");
    }
    if (!readsBack(temporary, merge.pageCount())) return failure("the merged file does not read back correctly");
    if (!output.commit()) return failure("the existing document: " + output.message());
    return MergeOutcome{true, {}, merge.notes()};
}

}  // namespace

MergeOutcome mergeFiles(WStringView newPath, WStringView existingPath, bool insertAtBeginning) {
    // What the work throws ends it like any failure: the temporary file goes, the existing one stays.
    try {
        return merged(newPath, existingPath, insertAtBeginning);
    } catch (const std::bad_alloc&) {
        return MergeOutcome{false, "there is not enough memory for the merge", {}};
    } catch (const std::exception& e) {
        return MergeOutcome{false, std::string("the merge failed: ") + e.what(), {}};
    }
}

}  // namespace korvipdc
