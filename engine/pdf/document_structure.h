// The document-level objects of a print job: the information dictionary,
// the flat page tree, the catalog and the attachments.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvi {

class DocumentResources;
class DocumentWriter;
class OutputStream;

struct DocumentInfo {
    std::u16string title, subject, author, keywords, creator, producer;
};

class DocumentStructure {
public:
    // With fullDocument the catalog is numbered first; the page tree root is
    // numbered next in any case.
    DocumentStructure(DocumentWriter& writer, OutputStream& stream, bool fullDocument);
    ~DocumentStructure();
    DocumentStructure(const DocumentStructure&) = delete;
    DocumentStructure& operator=(const DocumentStructure&) = delete;

    DocumentResources& resources() { return *resources_; }
    std::int32_t catalogNumber() const { return catalogNumber_; }
    void setCatalogNumber(std::int32_t n) { catalogNumber_ = n; }

    // The information dictionary as a new object, dated `date` (a PDF date
    // literal) for both /ModDate and /CreationDate.
    void writeInfo(const DocumentInfo& info, const std::string& date);
    // Files to embed, appended in order; empty paths are skipped.
    void addAttachments(const std::vector<std::u16string>& paths);
    const std::vector<std::u16string>& attachments() const { return attachments_; }

    // Page tree, document resources, catalog and attachments.
    void writeStructure();

private:
    void writePageTree();

    DocumentWriter& writer_;
    OutputStream& stream_;
    std::int32_t catalogNumber_ = 0;
    std::unique_ptr<DocumentResources> resources_;
    std::vector<std::u16string> attachments_;
};

}  // namespace korvi
