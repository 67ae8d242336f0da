// Files embedded in the document: the name tree, one file specification and
// one compressed embedded-file stream per file that can be read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvi {

class DocumentWriter;

class AttachmentSet {
public:
    // Opens every file of the list; one that cannot be opened is left out.
    // `associated`: each file is written as PDF/A-3 wants it, with its MIME
    // type, a Unicode name and its relationship to the document.
    explicit AttachmentSet(const std::vector<std::u16string>& paths, bool associated = false);
    ~AttachmentSet();
    AttachmentSet(const AttachmentSet&) = delete;
    AttachmentSet& operator=(const AttachmentSet&) = delete;

    bool empty() const;
    // The numbers of the file specifications, in list order (numbered at the
    // first call), for the catalog's /AF.
    std::vector<std::int32_t> fileSpecNumbers(DocumentWriter& writer);
    // The name dictionary as object namesNumber, then the file
    // specifications, then each embedded file with its length object. The
    // files are streamed, never held whole in memory.
    void write(DocumentWriter& writer, std::int32_t namesNumber);

private:
    struct Attachment;
    std::vector<std::unique_ptr<Attachment>> files_;
    bool associated_;
};

// The MIME type of a file by its extension (any case); application/octet-stream
// for one that is not known.
std::string mimeTypeOf(std::u16string_view fileName);

// "Untitled Object 1" ... in list order, sorted as a name tree needs them:
// by the bytes of the keys. Returns the list positions in that order.
std::vector<std::size_t> nameTreeOrder(std::size_t count);
std::u16string attachmentName(std::size_t position);

}  // namespace korvi
