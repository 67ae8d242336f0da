// Writes one AES-256 (revision 6) PDF file with the platform's fixed random
// source, so that its every byte follows from the cryptography alone:
// tests/engine/same_file.sh compares the host's file with wine64's.
//
//   fixed_random_file OUTPUT classic|streams
#include "engine/pdf/document_writer.h"
#include "engine/pdf/file_sink.h"
#include "engine/pdf/output_stream.h"
#include "engine/pdf/records.h"
#include "engine/pdf/stream_body.h"
#include "platform/crypto.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

class FileOutput final : public korvi::FileSink {
public:
    explicit FileOutput(std::FILE* f) : file_(f) {}
    // With an item size of 1, fwrite returns the number of bytes written, so a short write
    // compares unequal to n and reports failure.
    bool write(const void* bytes, std::uint32_t n) override { return std::fwrite(bytes, 1, n, file_) == n; }

private:
    std::FILE* file_;
};

void object(korvi::DocumentWriter& writer, int number, const char* body, bool inObjectStream) {
    writer.beginObject(number, inObjectStream);
    writer.stream().write(body);
    writer.endObject();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fixed_random_file OUTPUT classic|streams\n");
        return 2;
    }
    const bool streams = std::strcmp(argv[2], "streams") == 0;
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) return 1;
    // Declared before the writer, and alive until main returns, so the random bytes drawn for the
    // encryption come from it.
    platform::crypto::FixedRandomSource fixed(35);
    FileOutput file(f);
    korvi::OutputStream out(file, 0);
    out.write("%PDF-1.7\r%\xE2\xE3\xCF\xD3\r\n");
    SecurityRecord security{};
    security.useUserPassword = security.useOwnerPassword = 1;
    std::strcpy(security.userPassword, "user");
    std::strcpy(security.ownerPassword, "owner");
    security.printPermission = 2;
    security.allowAccessibility = 1;
    korvi::DocumentWriter writer(out, u"C:\\fixed.pdf", &security, streams);
    korvi::FileIdentifier id;  // not made from the time
    for (std::size_t k = 0; k < id.size(); ++k) id[k] = static_cast<std::uint8_t>(k * 11);
    writer.setIdentifier(id);

    // The literal numbers below count on these calls giving 1 to 7. Reserving them first lets an
    // object name a later one, as the page does with 4 and 6.
    for (int k = 0; k < 7; ++k) writer.newObject();
    // The catalog stays outside the object streams in both modes. Extension level 8 announces the
    // revision 6 encryption, which PDF 1.7 alone does not include.
    object(writer, 1,
           "<< /Type /Catalog /Pages 2 0 R /Extensions << /ADBE << /BaseVersion /1.7 /ExtensionLevel 8 >> >> >>\r\n",
           false);
    object(writer, 2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>\r\n", streams);
    object(writer, 3,
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
           "/Resources << /Font << /F1 6 0 R >> >> >>\r\n",
           streams);
    // A stream may not lie inside an object stream, hence false. Its length is unknown until the
    // data has been compressed, so the dictionary refers to object 5, whose number the body
    // receives along with 4.
    writer.beginObject(4, false);
    out.printf("<< /Length 5 0 R /Filter /FlateDecode >>\r\nstream\r\n");
    korvi::StreamBody body(writer, 4, 5, korvi::FilterMode::Flate);
    out.write("BT /F1 14 Tf 20 50 Td (The same bytes on every target) Tj ET\r\n");
    body.end();
    object(writer, 6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\r\n", streams);
    writer.beginObject(7, false);
    out.write("<< /Title ");
    const char title[] = "(Fixed random source)";
    // The length leaves out the terminating zero but keeps the parentheses. 7 and 0 are the number
    // and generation of the object around the string.
    out.writeLiteral(title, sizeof title - 1, 7, 0);
    out.write(" >>\r\n");
    writer.endObject();
    writer.setInfoNumber(7);
    writer.finishDocument(1);
    // The output stream is closed before the FILE below it. fclose stands left of the && so that
    // it runs even when close has failed.
    const bool written = out.close();
    return std::fclose(f) == 0 && written ? 0 : 1;
}
