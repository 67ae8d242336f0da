// The document-level objects of a print job: the information dictionary,
// the flat page tree, the catalog and the attachments.
#pragma once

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
    // block that are not empty (its write path is not part of it).
    void writeInfo(const DocInfoBlock& info, const std::string& date);
    // Files to embed, appended in order and opened now; empty paths are
    // skipped, files that cannot be attached are listed.
    void addAttachments(const std::vector<std::u16string>& paths);
    const std::vector<LeftOutAttachment>& leftOutAttachments() const { return attachments_.leftOut(); }

    // The page tree root as object `number` with the page objects as kids;
    // written even without pages, so that the catalog's /Pages names an object.
    void writePageTree(std::int32_t number, const std::vector<std::int32_t>& kids);
    // The catalog, pointing at the page tree, and the attachments.
    void writeCatalog(std::int32_t pageTreeNumber);

private:
    DocumentWriter& writer_;
    std::int32_t catalogNumber_ = 0;
    AttachmentSet attachments_;
};

}  // namespace korvi
