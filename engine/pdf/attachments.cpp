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
constexpr std::int64_t kChunkSize = 65536;
}

struct AttachmentSet::Attachment {
    std::u16string path;
    platform::File file;
    std::int32_t fileSpecNumber = 0;
    std::int32_t embeddedNumber = 0;
};

AttachmentSet::AttachmentSet() = default;

void AttachmentSet::add(const std::u16string& path) {
    const WString name(path.begin(), path.end());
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

bool AttachmentSet::empty() const { return files_.empty(); }

std::u16string attachmentName(std::size_t position) {
    const std::string digits = std::to_string(position + 1);
    return u"Untitled Object " + std::u16string(digits.begin(), digits.end());
}

std::vector<std::size_t> nameTreeOrder(std::size_t count) {
    std::vector<std::size_t> order(count);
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
    for (std::size_t k : nameTreeOrder(files_.size())) {
        stream.writeTextString(attachmentName(k), namesNumber, 0);
        files_[k]->fileSpecNumber = writer.newObject();
        stream.printf("%d 0 R", files_[k]->fileSpecNumber);
    }
    stream.printf("]\r\n>>\r\n>>\r\n");
    writer.endObject();

    for (auto& a : files_) {
        writer.beginObject(a->fileSpecNumber, false);
        stream.printf("<<\r\n/F ");
        const WString path(a->path.begin(), a->path.end());
        std::string name = platform::toAnsi(platform::fileNameOf(path));
        if (name.size() > 259) name.resize(259);
        name = "(" + name + ")";
        stream.writeLiteral(name.data(), name.size(), a->fileSpecNumber, 0);
        stream.printf("\r\n");
        a->embeddedNumber = writer.newObject();
        stream.printf("/EF\r\n<<\r\n/F %d 0 R\r\n>>/Desc()\r\n/Type/Filespec\r\n", a->embeddedNumber);
        stream.printf(">>\r\n");
        writer.endObject();
    }

    for (auto& a : files_) {
        // The dictionary gives the size the file had when it was opened; no
        // more than that is embedded.
        const std::int64_t size = a->file.size();
        platform::LocalTime modified;
        if (!a->file.lastWriteTime(modified)) modified = platform::localNow();
        const std::string date = pdfDate(modified, platform::standardBiasMinutes());

        writer.beginObject(a->embeddedNumber, false);
        const std::int32_t lengthNumber = writer.newObject();
        stream.printf("<<\r\n/DL %d\r\n", static_cast<int>(size));
        stream.printf("/Length %d 0 R\r\n", lengthNumber);
        stream.printf("/Params<<\r\n/Size %d\r\n", static_cast<int>(size));
        stream.printf("/ModDate ");
        stream.writeLiteral(date.data(), date.size(), a->embeddedNumber, 0);
        stream.printf("\r\n>>\r\n");
        stream.printf("/Filter /FlateDecode\r\n>>\r\nstream\r\n");
        StreamBody body(writer, a->embeddedNumber, lengthNumber, FilterMode::Flate, FlateInput::Arriving);
        std::vector<std::uint8_t> chunk(kChunkSize);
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
