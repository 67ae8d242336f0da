// The document-level objects of a print job: the information dictionary,
// the flat page tree, the catalog and the attachments.
#pragma once

#include "engine/pdf/archive.h"
#include "engine/pdf/attachments.h"
#include "engine/pdf/records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvi {

class DocumentWriter;

class DocumentStructure {
public:
    // With fullDocument the catalog is numbered at once, before any other object.
    DocumentStructure(DocumentWriter& writer, bool fullDocument);
    DocumentStructure(const DocumentStructure&) = delete;
    DocumentStructure& operator=(const DocumentStructure&) = delete;

    std::int32_t catalogNumber() const { return catalogNumber_; }
    void setCatalogNumber(std::int32_t n) { catalogNumber_ = n; }

    // The information dictionary as a new object, dated `date` (a PDF date
    // literal) for both /ModDate and /CreationDate, with the texts of the
    // block that are not empty (its write path is not part of it). The
    // metadata repeats the texts, dated `xmpDate` (the same moment).
    void writeInfo(const DocInfoBlock& info, const std::string& date, const std::string& xmpDate);
    const DocInfoBlock& info() const { return info_; }
    // Files to embed, appended in order and opened now; empty paths are
    // skipped, files that cannot be attached are listed. Levels 1 and 2 of
    // PDF/A hold none: they are left out there.
    void addAttachments(const std::vector<std::u16string>& paths);
    const std::vector<LeftOutAttachment>& leftOutAttachments() const { return attachments_.leftOut(); }

    // The level the catalog's metadata claims; at levels 1 and 2 the
    // attachments are dropped.
    void setArchiveLevel(ArchiveLevel level);
    ArchiveLevel archiveLevel() const { return level_; }
    // The output intent the catalog names (written by the caller), 0 for none.
    void setOutputIntent(std::int32_t number) { outputIntent_ = number; }

    // The page tree root as object `number` with the page objects as kids;
    // written even without pages, so that the catalog's /Pages names an object.
    void writePageTree(std::int32_t number, const std::vector<std::int32_t>& kids);
    // The catalog, pointing at the page tree, and the attachments. At a
    // PDF/A level also the metadata stream (which `claim` decides to claim
    // the level or not) and the output intent, and at level 3 the
    // attachments as associated files.
    void writeCatalog(std::int32_t pageTreeNumber, bool claim = true);

private:
    DocumentWriter& writer_;
    std::int32_t catalogNumber_ = 0;
    AttachmentSet attachments_;
    DocInfoBlock info_{};
    std::string xmpDate_;
    ArchiveLevel level_ = ArchiveLevel::None;
    std::int32_t outputIntent_ = 0;
};

}  // namespace korvi
