// Files embedded in the document: the name tree, one file specification and
// one compressed embedded-file stream per file that can be read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvi {

class DocumentWriter;

class AttachmentSet {
public:
    // Opens every file of the list; one that cannot be opened is left out.
    explicit AttachmentSet(const std::vector<std::u16string>& paths);
    ~AttachmentSet();
    AttachmentSet(const AttachmentSet&) = delete;
    AttachmentSet& operator=(const AttachmentSet&) = delete;

    bool empty() const;
    // The name dictionary as object namesNumber, then the file
    // specifications, then each embedded file with its length object. The
    // files are streamed, never held whole in memory.
    void write(DocumentWriter& writer, std::int32_t namesNumber);

private:
    struct Attachment;
    std::vector<std::unique_ptr<Attachment>> files_;
};

// "Untitled Object 1" ... in list order, sorted as a name tree needs them:
// by the bytes of the keys. Returns the list positions in that order.
std::vector<std::size_t> nameTreeOrder(std::size_t count);
std::u16string attachmentName(std::size_t position);

}  // namespace korvi
