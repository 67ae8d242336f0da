// Merging the pages of a new document into an existing one. The existing
// file's objects keep their numbers and bytes; the new document's pages and
// everything they reach are renumbered above them and hung under one new page
// tree node below the existing root, before or after the existing pages.
#pragma once

#include "merge/object_text.h"
#include "merge/object_writer.h"
#include "merge/pdf_reader.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace korvipdc {

class Merge : private ObjectLocator {
public:
    Merge(PdfReader& newDoc, PdfReader& existing, bool insertAtBeginning);

    // Reads and checks everything the merge needs, before anything is
    // written: encryption, the existing page tree root, the new pages and
    // what they reach, and every object that will be copied. False with error().
    bool prepare();

    // For the output: the header version and whether it needs object streams
    // and a cross-reference stream (the existing file uses them).
    int version() const;
    bool objectStreams() const { return existing_.xref().usesXrefStreams(); }
    // Pages of the merged document.
    std::size_t pageCount() const { return existingPageCount_ + newPages_.size(); }

    // Writes the merged document's objects after a successful prepare();
    // the caller then finishes the output (which must not outlive this
    // object: it asks it where old objects lie). False with error().
    bool write(ObjectWriter& out);

    const std::string& error() const { return error_; }
    // Why the merged file claims no PDF/A level although the existing file
    // claims one ("" when it keeps its claim, or had none).
    const std::string& archiveNote() const { return archiveNote_; }

private:
    // Objects the existing file keeps in its object streams stay there: the
    // streams are copied unchanged under their own numbers.
    ObjectPlace locate(std::int32_t number) override;

    bool failNew();
    bool failExisting();
    bool fail(std::string message);
    bool dissolveRootStream();
    bool collectExistingObjects();
    bool collectNewObjects();
    bool rewritePagesRoot();
    // The existing file's metadata loses its PDF/A claim unless the new
    // document claims the same level.
    void settleArchiveClaim();
    // Whether the existing file has objects of a generation other than 0.
    bool otherGenerations() const;
    // The text with its references fit for copies written as generation 0
    // (the text itself when nothing changes).
    std::string_view withGenerationZero(std::string_view text);
    bool newObjectText(std::int32_t oldNumber, std::string& text, ObjectExtent& extent);
    bool adjustPage(Value& page, const PageRef& ref);
    std::string newNodeText() const;

    PdfReader& new_;
    PdfReader& existing_;
    bool insertAtBeginning_;

    struct Copy {
        std::int32_t number;
        std::string_view bytes;  // from after the header up to "endobj"
    };
    std::int32_t pagesRoot_ = 0;
    std::int32_t dissolved_ = 0;  // object stream of the existing file holding pagesRoot, or 0
    std::vector<Copy> dissolvedMembers_;
    std::vector<Copy> existingCopies_;
    std::string rootText_;
    bool otherGenerations_ = false;
    std::deque<std::string> rewritten_;  // copies' texts with rewritten references
    bool rootHasRotate_ = false;
    bool rootHasCropBox_ = false;
    std::size_t existingPageCount_ = 0;

    std::vector<PageRef> newPages_;
    std::vector<std::int32_t> order_;  // new document objects, in first-discovery order
    std::unordered_map<std::int32_t, const PageRef*> pageOf_;
    Renumbering renumber_;
    std::int32_t newNode_ = 0;

    std::string error_;
    std::string archiveNote_;
};

}  // namespace korvipdc
