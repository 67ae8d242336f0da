// Merging the pages of a new document into an existing one. The existing
// file's objects keep their numbers and bytes; the new document's pages and
// everything they reach are renumbered above them and hung under one new page
// tree node below the existing root, before or after the existing pages.
// The few existing objects that must change (the page tree root, nodes whose
// /Count is wrong, streams whose framing had to be repaired) are written
// again with just those entries edited.
#pragma once

#include "merge/form_merge.h"
#include "merge/object_edit.h"
#include "merge/object_text.h"
#include "merge/object_writer.h"
#include "merge/page_tree.h"
#include "merge/pdf_reader.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvipdc {

class Merge : private ObjectLocator {
public:
    Merge(PdfReader& newDoc, PdfReader& existing, bool insertAtBeginning);

    // Reads and checks everything the merge needs, before anything is
    // written: encryption, the existing page tree, the new pages and what
    // they reach, and every object that will be copied. False with error().
    bool prepare();

    // For the output: the header version and whether it needs object streams
    // and a cross-reference stream (the existing file uses them).
    int version() const;
    bool objectStreams() const {
        return incremental_ ? existing_.xref().newestIsStream() : existing_.xref().usesXrefStreams();
    }
    // A signed existing file is updated, not written anew: its bytes stay as
    // they were signed, and the merged objects follow them with a
    // cross-reference section chained to the file's own (at previousSection).
    bool incremental() const { return incremental_; }
    std::int32_t previousSection() const { return existing_.xref().newestSection(); }
    // Pages of the merged document.
    std::size_t pageCount() const { return existingTree_.pages.size() + newTree_.pages.size(); }

    // Writes the merged document's objects after a successful prepare();
    // the caller then finishes the output (which must not outlive this
    // object: it asks it where old objects lie). False with error().
    bool write(ObjectWriter& out);

    const std::string& error() const { return error_; }
    // Why the merged file claims no PDF/A level although the existing file
    // claims one ("" when it keeps its claim, or had none).
    // What the user should know of the merged file, once prepared.
    const std::vector<std::string>& notes() const { return notes_; }

private:
    // Objects the existing file keeps in its object streams stay there: the
    // streams are copied unchanged under their own numbers.
    ObjectPlace locate(std::int32_t number) override;

    bool failNew();
    bool failExisting();
    bool fail(std::string message);
    std::int32_t takeNumber() { return nextNumber_++; }

    bool planExistingEdits();
    bool collectExistingObjects();
    bool existingCopy(const XrefEntry& entry);
    bool collectNewObjects();
    bool editPagesRoot();
    // The existing file's metadata loses its PDF/A claim unless the new
    // document claims the same level.
    void settleArchiveClaim();
    void planDirectKids();
    // The /Kids of a node whose kids include pages written into it, each
    // such page now an object; `newNode` ("" or " N 0 R") goes first or last.
    bool composeKids(std::int32_t node, const Value& dict, const std::string& newNode, std::string& out);
    // The existing file's version: its header's, or its catalog's when higher.
    int existingVersion();
    // The text of a value from an object stream of a protected existing file,
    // its strings encrypted with the key of object `number`.
    std::string encryptedText(std::string_view text, std::int32_t number);
    // A value of the existing file as text for object `destination` of the merged file.
    std::string existingText(const Value& value, std::int32_t destination);
    // Whether the existing file has objects of a generation other than 0.
    bool otherGenerations() const;
    // The text with its references fit for copies written as generation 0
    // (the text itself when nothing changes).
    std::string_view withGenerationZero(std::string_view text);
    // The text of a new document's object under its number in the merged
    // file; a stream's data goes to streamData_.
    bool newObjectText(std::int32_t oldNumber, const PageRef* page, std::int32_t number, std::string& text,
                       ObjectExtent& extent);
    // A protected existing file: the merged file takes its identifier and keys.
    bool keepsProtection();
    // The existing file's /ID as two 16-byte strings, into identifier_.
    bool readIdentifier();
    // The strings' encoding for object `number` of the merged file (null when it is not protected).
    const StringEncoder* encoderFor(std::int32_t number);
    bool adjustPage(Value& page, const PageRef& ref);
    std::string newNodeText() const;

    PdfReader& new_;
    PdfReader& existing_;
    bool insertAtBeginning_;

    struct Copy {
        std::int32_t number;
        std::string_view bytes;  // from after the header up to "endobj"
    };
    PageTree existingTree_;
    std::int32_t pagesRoot_ = 0;   // the existing page tree root, as the merged file has it
    std::int32_t pagesRootPage_ = 0;  // the existing root when it is a page (then pagesRoot_ is new)
    std::map<std::int32_t, DictionaryEdit> edits_;  // existing objects written again with edits
    std::set<std::int32_t> dissolved_;  // object streams of the existing file whose members become objects
    std::vector<Copy> existingCopies_;
    // Objects of the existing document the merged file adds: pages that
    // were written into their node's /Kids (by node: place in /Kids -> number).
    std::map<std::int32_t, std::map<std::int32_t, std::int32_t>> directKids_;
    std::vector<std::pair<std::int32_t, std::string>> addedObjects_;
    bool otherGenerations_ = false;
    std::deque<std::string> rewritten_;  // copies' texts that differ from the source
    bool rootHasRotate_ = false;
    bool rootHasCropBox_ = false;

    PageTree newTree_;
    std::vector<std::int32_t> order_;  // new document objects, in first-discovery order
    std::unordered_map<std::int32_t, const PageRef*> pageOf_;  // first place of each page object
    std::vector<std::int32_t> pageNumbers_;  // the merged file's number of each new page
    std::vector<std::size_t> extraPages_;    // new pages written apart: direct ones and repeats
    Renumbering renumber_;
    std::int32_t newNode_ = 0;
    std::int32_t nextNumber_ = 0;
    FormMerge form_;
    std::int32_t formNumber_ = 0;  // the merged form, when the new document has one
    std::vector<std::uint8_t> streamData_;
    std::int32_t encryptionNumber_ = 0;   // a protected merged file's encryption dictionary
    std::array<std::uint8_t, 32> identifier_{};
    bool hasIdentifier_ = false;
    bool incremental_ = false;
    std::deque<std::unique_ptr<StringEncoder>> encoders_;

    std::string error_;
    std::vector<std::string> notes_;
};

}  // namespace korvipdc
