// Files embedded in the document: the name tree, one file specification and
// one compressed embedded-file stream per file that can be read; the others
// are listed with why, for the job to tell the user.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvi {

class DocumentWriter;

// Why a file named to be attached is left out.
enum class AttachmentProblem : std::uint8_t {
    Missing = 1,     // no such file
    NotAFile = 2,    // a folder, a device, a pipe
    Unreadable = 3,  // it cannot be opened
    TooLarge = 4,    // 2 GiB or more: no file of this engine holds it
};

struct LeftOutAttachment {
    std::u16string path;
    AttachmentProblem problem;
};

class AttachmentSet {
public:
    AttachmentSet();
    ~AttachmentSet();
    AttachmentSet(const AttachmentSet&) = delete;
    AttachmentSet& operator=(const AttachmentSet&) = delete;

    // Opens the file, kept open until it is written (its size then is the
    // size it has now); one that cannot be attached is left out and listed.
    void add(const std::u16string& path);
    bool empty() const;
    // Levels 1 and 2 of PDF/A hold no attachments: drops every file, and the
    // list of those left out, which no longer matters.
    void clear();
    // Each file written as PDF/A-3 wants it: with its MIME type, a Unicode
    // name and its relationship to the document.
    void setAssociated(bool associated) { associated_ = associated; }
    // The numbers of the file specifications, in list order (numbered at the
    // first call), for the catalog's /AF.
    std::vector<std::int32_t> fileSpecNumbers(DocumentWriter& writer);
    const std::vector<LeftOutAttachment>& leftOut() const { return leftOut_; }
    // The name dictionary as object namesNumber, then the file
    // specifications, then each embedded file with its length object. The
    // files are streamed, never held whole in memory.
    void write(DocumentWriter& writer, std::int32_t namesNumber);

private:
    struct Attachment;
    std::vector<std::unique_ptr<Attachment>> files_;
    std::vector<LeftOutAttachment> leftOut_;
    bool associated_ = false;
};

// The MIME type of a file by its extension (any case); application/octet-stream
// for one that is not known.
std::string mimeTypeOf(std::u16string_view fileName);

// "Untitled Object 1" ... in list order, sorted as a name tree needs them:
// by the bytes of the keys. Returns the list positions in that order.
std::vector<std::size_t> nameTreeOrder(std::size_t count);
std::u16string attachmentName(std::size_t position);

}  // namespace korvi
