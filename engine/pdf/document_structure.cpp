/*
 * Writes the objects that tie a PDF together, each framed by the DocumentWriter and printed into
 * its stream. The info block, XMP date, archive level, output intent and attachments are only kept
 * at first. writeCatalog reads them all, so they must be set before it runs. The archive level
 * also governs which attachments survive, whichever of the two comes first.
 */
#include "engine/pdf/document_structure.h"

#include "engine/pdf/attachments.h"
#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_stream.h"
#include "platform/fixed_string.h"

namespace korvi {

DocumentStructure::DocumentStructure(DocumentWriter& writer, bool fullDocument) : writer_(writer) {
    // Otherwise the number stays 0 until setCatalogNumber gives one. beginObject returns at once
    // for 0, so writeCatalog would print a dictionary with no object header.
    if (fullDocument) catalogNumber_ = writer_.newObject();
}

void DocumentStructure::writeInfo(const DocInfoBlock& info, const std::string& date, const std::string& xmpDate) {
    // Kept because the XMP packet written along with the catalog repeats these texts and this
    // date.
    info_ = info;
    xmpDate_ = xmpDate;
    OutputStream& out = writer_.stream();
    const std::int32_t n = writer_.newObject();
    writer_.setInfoNumber(n);
    writer_.beginObject(n, false);
    out.printf("<<\r\n");
    out.printf("/ModDate ");
    out.writeLiteral(date.data(), date.size(), n, 0);
    out.printf("\r\n/CreationDate ");
    out.writeLiteral(date.data(), date.size(), n, 0);
    const auto text = [](const auto& slot) { return velmo::readSlot<std::u16string>(slot); };
    const struct {
        const char* key;
        std::u16string text;
    } entries[] = {
        {"\r\n/Title", text(info.title)},       {"\r\n/Subject", text(info.subject)},
        {"\r\n/Author", text(info.author)},     {"\r\n/Keywords", text(info.keywords)},
        {"\r\n/Creator", text(info.creator)},   {"\r\n/Producer", text(info.producer)},
    };
    for (const auto& e : entries) {
        // Skips the key together with its text, since a key without a value would make the next
        // key its value.
        if (e.text.empty()) continue;
        out.write(e.key);
        out.writeTextString(e.text, n, 0);
    }
    out.printf("\r\n>>\r\n");
    writer_.endObject();
}

void DocumentStructure::addAttachments(const std::vector<std::u16string>& paths) {
    if (level_ == ArchiveLevel::A1b || level_ == ArchiveLevel::A2b) return;
    for (const std::u16string& path : paths)
        if (!path.empty()) attachments_.add(path);
}

void DocumentStructure::setArchiveLevel(ArchiveLevel level) {
    level_ = level;
    // Files may have been added before the level was known. Once dropped they do not come back if
    // the level changes again.
    if (level_ == ArchiveLevel::A1b || level_ == ArchiveLevel::A2b) attachments_.clear();
}

void DocumentStructure::writePageTree(std::int32_t number, const std::vector<std::int32_t>& kids) {
    OutputStream& stream = writer_.stream();
    writer_.beginObject(number, true);
    stream.printf("<<");
    stream.printf("\r\n/Kids[ ");
    // The tree is flat, so the number of kids is also the page count: kids 4 and 7 give "/Kids[ 4
    // 0 R 7 0 R ]" and "/Count 2".
    for (std::int32_t kid : kids) stream.printf("%d 0 R ", kid);
    stream.printf("]");
    stream.printf("\r\n/Count %d", static_cast<int>(kids.size()));
    stream.printf("\r\n/Type /Pages\r\n>>\r\n");
    writer_.endObject();
}

void DocumentStructure::writeCatalog(std::int32_t pageTreeNumber, bool claim) {
    OutputStream& out = writer_.stream();
    const bool archival = level_ != ArchiveLevel::None;
    attachments_.setAssociated(level_ == ArchiveLevel::A3b);
    std::int32_t namesNumber = 0;
    // Numbered before the catalog begins, so that the catalog can refer to a metadata stream
    // written only after it has ended; objects cannot nest.
    const std::int32_t metadataNumber = archival ? writer_.newObject() : 0;
    writer_.beginObject(catalogNumber_, false);
    out.printf("<<\r\n/Pages %d 0 R", pageTreeNumber);
    out.printf("\r\n/Type /Catalog\r\n");
    // AES-256 came to PDF 1.7 as Adobe's extension level 8.
    if (out.encrypted() && out.encryptionMethod() == EncryptionMethod::Aes256)
        out.printf("/Extensions << /ADBE << /BaseVersion /1.7 /ExtensionLevel 8 >> >>\r\n");
    if (!attachments_.empty()) {
        // Also the flag for the end of this method: while it is 0, no attachments are written.
        namesNumber = writer_.newObject();
        out.printf("/PageMode/UseAttachments\r\n/Names %d 0 R\r\n", namesNumber);
        if (level_ == ArchiveLevel::A3b) {
            out.printf("/AF [ ");
            for (std::int32_t n : attachments_.fileSpecNumbers(writer_)) out.printf("%d 0 R ", n);
            out.printf("]\r\n");
        }
    }
    if (archival) out.printf("/Metadata %d 0 R\r\n", metadataNumber);
    if (outputIntent_ != 0) out.printf("/OutputIntents [ %d 0 R ]\r\n", outputIntent_);
    out.printf(">>\r\n");
    writer_.endObject();
    // Without the claim the stream is still written, as the catalog already names it, but its
    // packet is made for no level.
    if (archival) writeMetadataStream(writer_, metadataNumber, xmpPacket(claim ? level_ : ArchiveLevel::None, info_, xmpDate_));
    if (namesNumber != 0) attachments_.write(writer_, namesNumber);
}

}  // namespace korvi
