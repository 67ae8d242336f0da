#include "engine/pdf/xref_writer.h"

#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_stream.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace korvi {

// An offset of 70000 is above 0xFFFF and below 0xFFFFFF, so it takes 3 bytes.
int offsetWidth(std::int32_t largestOffset) {
    if (largestOffset <= 0xFF) return 1;
    if (largestOffset <= 0xFFFF) return 2;
    if (largestOffset <= 0xFFFFFF) return 3;
    return 4;
}

// Readers find entry n by multiplying, so the length must stay 20: ten digits, a blank, five
// digits, a blank, the letter, then a blank and newline as the two-character line end. Offset 1234
// gives "0000001234 00000 n".
std::string classicEntry(std::int32_t offset, bool inUse) {
    char text[32];
    if (inUse) {
        std::snprintf(text, sizeof text, "%010d %05d n \n", static_cast<int>(offset), 0);
    } else {
        std::snprintf(text, sizeof text, "%010d %05d f \n", 0, 65535);
    }
    return text;
}

namespace {

// Free numbers between objects are listed as free entries while the gap is
// shorter than this; a longer one is left out (the table then has more than
// one subsection), so that a table follows its objects, not its highest
// number (a merge keeps another producer's numbers, gaps and all).
constexpr std::int32_t kListedGap = 64;

struct Run {
    std::int32_t first;
    std::int32_t count;
};

// The runs of numbers to list, from 0 to `last`, given the numbers in use in
// ascending order. An update lists no free number: it would delete the
// object of that number in the file it updates.
std::vector<Run> listedRuns(const std::vector<std::int32_t>& inUse, std::int32_t last, bool update) {
    const std::int32_t gap = update ? 1 : kListedGap;
    std::vector<Run> runs{{0, 1}};
    for (std::int32_t n : inUse) {
        Run& run = runs.back();
        if (n - (run.first + run.count) < gap)
            run.count = n - run.first + 1;
        else
            runs.push_back({n, 1});
    }
    // Free numbers at the end are listed like any other short gap.
    Run& run = runs.back();
    if (last - (run.first + run.count) < gap) run.count = std::max(run.count, last - run.first + 1);
    return runs;
}

// /Size: one past the last number listed; an update's is at least one past
// every number the file it updates may hold.
std::int32_t sizeOf(const std::vector<Run>& runs, std::int32_t last, bool update) {
    const std::int32_t listed = runs.back().first + runs.back().count;
    return update ? std::max(listed, last + 1) : listed;
}

}  // namespace

void writeClassicXref(DocumentWriter& writer, const TrailerFields& trailer) {
    OutputStream& out = writer.stream();
    const std::int32_t x = out.position();
    const std::int32_t count = writer.count();
    std::vector<std::int32_t> inUse;
    for (std::int32_t n = 1; n <= count; ++n)
        if (writer.entry(n).unwritten == 0) inUse.push_back(n);
    const std::vector<Run> runs = listedRuns(inUse, count, writer.updating());
    out.write("xref\r\n");
    for (const Run& run : runs) {
        out.printf("%d %d\r\n", run.first, run.count);
        std::string entries;
        entries.reserve(static_cast<std::size_t>(run.count) * 20);
        for (std::int32_t n = run.first; n < run.first + run.count; ++n) {
            const bool listed = n > 0 && writer.entry(n).unwritten == 0;
            entries += classicEntry(listed ? writer.entry(n).offset : 0, listed);
        }
        out.write(entries);
    }
    const std::int32_t last = std::max(count, writer.minimumSize());
    out.printf("trailer\r\n<<\r\n/Size %d\r\n", sizeOf(runs, last, writer.updating()));
    if (writer.updating()) out.printf("/Prev %d\r\n", writer.previousXref());
    if (trailer.root) out.printf("/Root %d 0 R\r\n", *trailer.root);
    if (trailer.info > 0) out.printf("/Info %d 0 R\r\n", trailer.info);
    if (trailer.encrypt > 0) out.printf("/Encrypt %d 0 R\r\n", trailer.encrypt);
    out.write(identifierLine(writer.identifier()));
    out.printf(">>\r\nstartxref\r\n%d\r\n%%%%EOF\r\n", x);
}

namespace {

// Most significant byte first: 70000 in 3 bytes is 01 11 70.
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int width) {
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Type 0 is a free object, type 1 holds a file offset and a generation, type 2 the number of an
// object stream and the index inside it.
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

    // Rows of the numbers in use first, so the field widths fit every value:
    // offsets and object stream numbers share the second field; an index of
    // another producer's object stream (copied by a merge) may exceed one byte.
    std::vector<std::int32_t> inUse;
    std::vector<XrefRow> rows;
    std::uint32_t largest = 0;
    std::uint32_t largestIndex = 0;
    for (std::int32_t n = 1; n <= m; ++n) {
        const ObjectLocation where = n == trailer.encrypt ? ObjectLocation{} : writer.locate(n);
        XrefRow row;
        if (where.inObjectStream) {
            row = {2, static_cast<std::uint32_t>(where.objectStream), static_cast<std::uint32_t>(where.index)};
            if (row.field3 > largestIndex) largestIndex = row.field3;
        } else if (n > writer.count() || writer.entry(n).unwritten != 0) {
            continue;
        } else {
            row = {1, static_cast<std::uint32_t>(writer.entry(n).offset), 0};
        }
        if (row.field2 > largest) largest = row.field2;
        inUse.push_back(n);
        rows.push_back(row);
    }
    const std::vector<Run> runs = listedRuns(inUse, m, writer.updating());
    const int w = offsetWidth(static_cast<std::int32_t>(largest));
    const int w3 = offsetWidth(static_cast<std::int32_t>(largestIndex));
    out.printf("%d 0 obj\r\n<<\r\n/Type /XRef\r\n", s);
    out.printf("/Size %d\r\n", sizeOf(runs, m, writer.updating()));
    if (writer.updating()) out.printf("/Prev %d\r\n", writer.previousXref());
    if (runs.size() > 1) {
        out.write("/Index [");
        for (const Run& run : runs) out.printf("%d %d ", run.first, run.count);
        out.write("]\r\n");
    }
    out.printf("/Root %d 0 R\r\n", trailer.root.value_or(0));
    if (trailer.info > 0) out.printf("/Info %d 0 R\r\n", trailer.info);
    if (trailer.encrypt > 0) out.printf("/Encrypt %d 0 R\r\n", trailer.encrypt);
    out.printf("/W[1 %d %d]\r\n", w, w3);
    out.write(identifierLine(writer.identifier()));

    std::vector<std::uint8_t> entries;
    auto append = [&](const XrefRow& row) {
        entries.push_back(row.type);
        appendBigEndian(entries, row.field2, w);
        appendBigEndian(entries, row.field3, w3);
    };
    std::size_t next = 0;  // the next row in use
    for (const Run& run : runs) {
        for (std::int32_t n = run.first; n < run.first + run.count; ++n) {
            if (next < inUse.size() && inUse[next] == n) {
                append(rows[next++]);
            } else {
                append({0, 0, 0xFF});
            }
        }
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
