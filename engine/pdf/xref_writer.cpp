#include "engine/pdf/xref_writer.h"

#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_stream.h"

#include <cstdio>
#include <vector>

namespace korvi {

int offsetWidth(std::int32_t largestOffset) {
    if (largestOffset <= 0xFF) return 1;
    if (largestOffset <= 0xFFFF) return 2;
    if (largestOffset <= 0xFFFFFF) return 3;
    return 4;
}

std::string classicEntry(std::int32_t offset, bool inUse) {
    char text[32];
    if (inUse) {
        std::snprintf(text, sizeof text, "%010d %05d n \n", static_cast<int>(offset), 0);
    } else {
        std::snprintf(text, sizeof text, "%010d %05d f \n", 0, 65535);
    }
    return text;
}

void writeClassicXref(DocumentWriter& writer, const TrailerFields& trailer) {
    OutputStream& out = writer.stream();
    const std::int32_t x = out.position();
    const std::int32_t count = writer.count();
    out.printf("xref\r\n0 %d\r\n", count + 1);
    std::string entries = classicEntry(0, false);
    for (std::int32_t n = 1; n <= count; ++n) {
        const ObjectEntry& e = writer.entry(n);
        entries += classicEntry(e.offset, e.unwritten == 0);
    }
    out.write(entries);
    out.printf("trailer\r\n<<\r\n/Size %d\r\n", count + 1);
    if (trailer.root) out.printf("/Root %d 0 R\r\n", *trailer.root);
    if (trailer.info > 0) out.printf("/Info %d 0 R\r\n", trailer.info);
    if (trailer.encrypt > 0) out.printf("/Encrypt %d 0 R\r\n", trailer.encrypt);
    out.write(identifierLine(writer.identifier()));
    out.printf(">>\r\nstartxref\r\n%d\r\n%%%%EOF\r\n", x);
}

namespace {

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int width) {
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

struct XrefRow {
    std::uint8_t type;
    std::uint32_t field2;
    std::uint32_t field3;
};

}  // namespace

void writeXrefStream(DocumentWriter& writer, const TrailerFields& trailer) {
    OutputStream& out = writer.stream();
    writer.writeObjectStream();
    const std::int32_t x = out.position();

    const std::int32_t s = writer.newObject();
    const std::int32_t m = writer.minimumSize() > writer.count() ? writer.minimumSize() : writer.count();

    // Rows first, so the field widths fit every value: offsets and object stream
    // numbers share the second field; an index of another producer's object
    // stream (copied by a merge) may exceed one byte.
    std::vector<XrefRow> rows;
    rows.reserve(static_cast<std::size_t>(m) + 1);
    rows.push_back({0, 0, 0xFF});
    std::uint32_t largest = 0;
    std::uint32_t largestIndex = 0;
    for (std::int32_t n = 1; n <= m; ++n) {
        const ObjectLocation where = n == trailer.encrypt ? ObjectLocation{} : writer.locate(n);
        XrefRow row;
        if (where.inObjectStream) {
            row = {2, static_cast<std::uint32_t>(where.objectStream), static_cast<std::uint32_t>(where.index)};
            if (row.field3 > largestIndex) largestIndex = row.field3;
        } else if (n > writer.count() || writer.entry(n).unwritten != 0) {
            row = {0, 0, 0xFF};
        } else {
            row = {1, static_cast<std::uint32_t>(writer.entry(n).offset), 0};
        }
        if (row.type != 0 && row.field2 > largest) largest = row.field2;
        rows.push_back(row);
    }
    const int w = offsetWidth(static_cast<std::int32_t>(largest));
    const int w3 = offsetWidth(static_cast<std::int32_t>(largestIndex));
    out.printf("%d 0 obj\r\n<<\r\n/Type /XRef\r\n", s);
    out.printf("/Size %d\r\n", m + 1);
    out.printf("/Root %d 0 R\r\n", trailer.root.value_or(0));
    if (trailer.info > 0) out.printf("/Info %d 0 R\r\n", trailer.info);
    if (trailer.encrypt > 0) out.printf("/Encrypt %d 0 R\r\n", trailer.encrypt);
    out.printf("/W[1 %d %d]\r\n", w, w3);
    out.write(identifierLine(writer.identifier()));

    std::vector<std::uint8_t> entries;
    entries.reserve(static_cast<std::size_t>(m + 1) * (w + 1 + w3));
    for (const XrefRow& row : rows) {
        entries.push_back(row.type);
        appendBigEndian(entries, row.field2, w);
        appendBigEndian(entries, row.field3, w3);
    }
    FilterScope deferred(out, FilterMode::FlateToMemory);
    out.write(entries.data(), entries.size());
    deferred.end();
    out.printf("/Length %d\r\n", out.memoryBytes());
    out.printf("/Filter/FlateDecode\r\n>>\r\nstream\r\n");
    out.flushMemory();
    out.printf("\r\nendstream\r\n");
    out.printf("endobj\r\n");
    out.printf("startxref\r\n%d\r\n%%%%EOF\r\n", x);
}

}  // namespace korvi
