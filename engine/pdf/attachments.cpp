/*
 * Embeds files in a PDF in two stages. add() opens each file early and sorts out those that cannot
 * be attached, so write() deals only with open files of a known size. write() then emits the name
 * dictionary, the file specifications and the compressed streams, in that order, linking them by
 * object numbers reserved ahead. The catalog can ask for the specification numbers before or after
 * write() without changing them. The associated flag adds the entries PDF/A-3 wants and has to be
 * set before write().
 */
#include "engine/pdf/attachments.h"

#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_stream.h"
#include "engine/pdf/pdf_date.h"
#include "engine/pdf/stream_body.h"
#include "platform/codepage.h"
#include "platform/files.h"

#include <algorithm>
#include <numeric>

namespace korvi {

namespace {
// The most bytes read from a file at a time, which bounds the read buffer whatever the file's
// size.
constexpr std::int64_t kChunkSize = 65536;
}

// The file stays open from add() until its stream is written. A number of 0 means that none has
// been reserved yet.
struct AttachmentSet::Attachment {
    std::u16string path;
    platform::File file;
    std::int32_t fileSpecNumber = 0;
    std::int32_t embeddedNumber = 0;
};

// The constructor and destructor are defined in this source because Attachment is complete only
// here, and the unique_ptrs in files_ need the full type to delete it.
AttachmentSet::AttachmentSet() = default;

void AttachmentSet::add(const std::u16string& path) {
    const WString name(path.begin(), path.end());
    // The kind is settled before opening, so a folder, device or pipe is listed as such and
    // openRead is not tried on it.
    switch (platform::fileKind(name)) {
        case platform::FileKind::Missing: leftOut_.push_back({path, AttachmentProblem::Missing}); return;
        case platform::FileKind::Other: leftOut_.push_back({path, AttachmentProblem::NotAFile}); return;
        case platform::FileKind::Regular: break;
    }
    auto a = std::make_unique<Attachment>();
    a->path = path;
    a->file = platform::File::openRead(name);
    // Sizes are 32-bit: a size past that reads as none.
    if (!a->file.isOpen())
        leftOut_.push_back({path, AttachmentProblem::Unreadable});
    else if (a->file.size() < 0)
        leftOut_.push_back({path, AttachmentProblem::TooLarge});
    else
        files_.push_back(std::move(a));
}

AttachmentSet::~AttachmentSet() = default;

void AttachmentSet::clear() {
    files_.clear();
    leftOut_.clear();
}

bool AttachmentSet::empty() const { return files_.empty(); }

std::vector<std::int32_t> AttachmentSet::fileSpecNumbers(DocumentWriter& writer) {
    std::vector<std::int32_t> numbers;
    for (auto& a : files_) {
        // A number is reserved once and then kept, so the references in the catalog and in the
        // name tree name the same object whichever is made first.
        if (a->fileSpecNumber == 0) a->fileSpecNumber = writer.newObject();
        numbers.push_back(a->fileSpecNumber);
    }
    return numbers;
}

std::string mimeTypeOf(std::u16string_view fileName) {
    static constexpr struct {
        const char* extension;
        const char* type;
    } kTypes[] = {
        {"pdf", "application/pdf"},     {"txt", "text/plain"},         {"csv", "text/csv"},
        {"xml", "application/xml"},     {"htm", "text/html"},          {"html", "text/html"},
        {"json", "application/json"},   {"rtf", "application/rtf"},    {"png", "image/png"},
        {"jpg", "image/jpeg"},          {"jpeg", "image/jpeg"},        {"gif", "image/gif"},
        {"tif", "image/tiff"},          {"tiff", "image/tiff"},        {"bmp", "image/bmp"},
        {"svg", "image/svg+xml"},       {"zip", "application/zip"},    {"odt", "application/vnd.oasis.opendocument.text"},
        {"doc", "application/msword"},  {"xls", "application/vnd.ms-excel"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"eml", "message/rfc822"},
    };
    // Only the part after the last dot counts: report.final.PDF is looked up as pdf. A name
    // without a dot, or with nothing after it, ends up with the general type.
    const std::size_t dot = fileName.rfind(u'.');
    if (dot != std::u16string_view::npos) {
        std::string extension;
        for (char16_t c : fileName.substr(dot + 1)) {
            // The known extensions are all ASCII, so such a character rules out a match; it also
            // could not survive the cast to char below.
            if (c >= 0x80) return "application/octet-stream";
            extension += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        for (const auto& t : kTypes)
            if (extension == t.extension) return t.type;
    }
    return "application/octet-stream";
}

namespace {

// A MIME type as a PDF name: its "/" and "+" written as number codes.
std::string mimeName(const std::string& type) {
    // A bare slash would start a new PDF name. For example, image/svg+xml becomes
    // image#2Fsvg#2Bxml.
    std::string name;
    for (char c : type) {
        if (c == '/') name += "#2F";
        else if (c == '+') name += "#2B";
        else name += c;
    }
    return name;
}

}  // namespace

std::u16string attachmentName(std::size_t position) {
    const std::string digits = std::to_string(position + 1);
    return u"Untitled Object " + std::u16string(digits.begin(), digits.end());
}

std::vector<std::size_t> nameTreeOrder(std::size_t count) {
    std::vector<std::size_t> order(count);
    // Text order differs from list order from the tenth file on: with 11 files the positions run
    // 0, 9, 10, 1, 2 and so on, for the keys ending in 1, 10, 11, 2, 3. Readers may search a name
    // tree by halving, so keys in plain list order could be missed.
    std::iota(order.begin(), order.end(), std::size_t{0});
    // UTF-16BE keys compare like their code units.
    std::stable_sort(order.begin(), order.end(),
                     [](std::size_t a, std::size_t b) { return attachmentName(a) < attachmentName(b); });
    return order;
}

void AttachmentSet::write(DocumentWriter& writer, std::int32_t namesNumber) {
    OutputStream& stream = writer.stream();
    writer.beginObject(namesNumber, false);
    stream.printf("<<\r\n/EmbeddedFiles\r\n<</Names\r\n[");
    // Called for its effect: it numbers the files the catalog has not asked about, which would
    // otherwise be referred to as object 0.
    fileSpecNumbers(writer);
    for (std::size_t k : nameTreeOrder(files_.size())) {
        // k is a list position, not a rank in the sorted order, so it picks both the key and the
        // file that belongs to it.
        stream.writeTextString(attachmentName(k), namesNumber, 0);
        stream.printf("%d 0 R", files_[k]->fileSpecNumber);
    }
    stream.printf("]\r\n>>\r\n>>\r\n");
    writer.endObject();

    for (auto& a : files_) {
        writer.beginObject(a->fileSpecNumber, false);
        stream.printf("<<\r\n/F ");
        const WString path(a->path.begin(), a->path.end());
        std::string name = platform::toAnsi(platform::fileNameOf(path));
        // The cut comes before the parentheses are added, so the closing one is never lost.
        if (name.size() > 259) name.resize(259);
        name = "(" + name + ")";
        stream.writeLiteral(name.data(), name.size(), a->fileSpecNumber, 0);
        stream.printf("\r\n");
        // Only the number is reserved here; the stream itself follows in the next loop, after all
        // the specifications.
        a->embeddedNumber = writer.newObject();
        if (associated_) {
            const WString fileName = platform::fileNameOf(path);
            stream.printf("/UF ");
            stream.writeTextString(std::u16string(fileName.begin(), fileName.end()), a->fileSpecNumber, 0);
            // Both names lead to the same embedded stream, so a reader finds the file whether it
            // goes by /F or by /UF.
            stream.printf("\r\n/EF\r\n<<\r\n/F %d 0 R\r\n/UF %d 0 R\r\n>>/Desc()\r\n/Type/Filespec\r\n"
                          "/AFRelationship /Unspecified\r\n",
                          a->embeddedNumber, a->embeddedNumber);
        } else {
            stream.printf("/EF\r\n<<\r\n/F %d 0 R\r\n>>/Desc()\r\n/Type/Filespec\r\n", a->embeddedNumber);
        }
        stream.printf(">>\r\n");
        writer.endObject();
    }

    for (auto& a : files_) {
        // The dictionary gives the size the file had when it was opened; no
        // more than that is embedded.
        const std::int64_t size = a->file.size();
        platform::LocalTime modified;
        // A file whose time cannot be read gets the present time, so /ModDate always has a value.
        if (!a->file.lastWriteTime(modified)) modified = platform::localNow();
        const std::string date = pdfDate(modified, platform::standardBiasMinutes());

        writer.beginObject(a->embeddedNumber, false);
        const std::int32_t lengthNumber = writer.newObject();
        stream.printf("<<\r\n");
        if (associated_) {
            const WString path(a->path.begin(), a->path.end());
            const WString fileName = platform::fileNameOf(path);
            stream.printf("/Type /EmbeddedFile\r\n/Subtype /%s\r\n",
                          mimeName(mimeTypeOf(std::u16string(fileName.begin(), fileName.end()))).c_str());
        }
        // The cast keeps the value because add() has left out files whose size does not fit in 32
        // bits.
        stream.printf("/DL %d\r\n", static_cast<int>(size));
        stream.printf("/Length %d 0 R\r\n", lengthNumber);
        stream.printf("/Params<<\r\n/Size %d\r\n", static_cast<int>(size));
        stream.printf("/ModDate ");
        stream.writeLiteral(date.data(), date.size(), a->embeddedNumber, 0);
        stream.printf("\r\n>>\r\n");
        stream.printf("/Filter /FlateDecode\r\n>>\r\nstream\r\n");
        StreamBody body(writer, a->embeddedNumber, lengthNumber, FilterMode::Flate, FlateInput::Arriving);
        std::vector<std::uint8_t> chunk(kChunkSize);
        // A file of 150000 bytes is read as 65536, 65536 and 18928. A short read only lowers left
        // by what arrived. An early end or a failed read stops the loop, and the stream is still
        // closed properly with the bytes written so far.
        for (std::int64_t left = size; left > 0;) {
            const auto want = static_cast<std::uint32_t>(std::min<std::int64_t>(left, kChunkSize));
            const std::int32_t got = a->file.read(chunk.data(), want);
            if (got <= 0) break;
            stream.write(chunk.data(), static_cast<std::size_t>(got));
            left -= got;
        }
        a->file.close();
        body.end();
    }
}

}  // namespace korvi
