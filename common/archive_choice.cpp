/*
 * Reads the level and password switches from a settings record and settles them into one
 * ArchiveChoice, which archiveNotes turns into report lines without seeing the settings again. The
 * password test comes before any level is claimed, so the later flags describe only a claimed
 * level.
 */
#include "common/archive_choice.h"

#include "common/string_pool.h"

namespace velmocommon {

PdfaConformance pdfaConformanceOf(const DriverSettings& s) {
    // The byte is unsigned, so one upper bound suffices: 3 gives A3b, 4 or 255 gives None.
    return s.pdfaConformance <= 3 ? static_cast<PdfaConformance>(s.pdfaConformance) : PdfaConformance::None;
}

bool asksJpeg2000(const DriverSettings& s) {
    constexpr std::uint8_t kJpeg2000 = 3;
    return s.colorCompression == kJpeg2000 || s.grayCompression == kJpeg2000;
}

bool passwordOn(const DriverSettings& s) { return s.useUserPassword != 0 || s.useOwnerPassword != 0; }

bool archiveContradicts(const DriverSettings& s) {
    return pdfaConformanceOf(s) != PdfaConformance::None && passwordOn(s);
}

ArchiveChoice archiveChoice(const DriverSettings& s) {
    ArchiveChoice c;
    c.asked = pdfaConformanceOf(s);
    if (c.asked == PdfaConformance::None) return c;
    // Returning here leaves claimed at None and the other flags false, so A1b with a password
    // yields a single note.
    if (passwordOn(s)) {
        c.passwordConflict = true;
        return c;
    }
    c.claimed = c.asked;
    if (c.claimed == PdfaConformance::A1b) {
        // Set only when the level overrides a setting that was on.
        c.objectStreamsOff = s.ultraCompression != 0;
        c.jpeg2000AsJpeg = asksJpeg2000(s);
    }
    c.attachmentsLeftOut = c.claimed != PdfaConformance::A3b && !poolList(s, PoolEntry::Attachments).empty();
    return c;
}

const char* pdfaName(PdfaConformance level) {
    switch (level) {
    case PdfaConformance::A1b: return "PDF/A-1b";
    case PdfaConformance::A2b: return "PDF/A-2b";
    case PdfaConformance::A3b: return "PDF/A-3b";
    case PdfaConformance::None: break;
    }
    return "";
}

std::vector<std::string> archiveNotes(const ArchiveChoice& c) {
    std::vector<std::string> notes;
    // Named from asked, because claimed is None after a password conflict and would give an empty
    // name.
    const std::string name = pdfaName(c.asked);
    if (c.passwordConflict)
        notes.push_back("the file is not " + name + ": a password protects it, and PDF/A allows no encryption");
    if (c.objectStreamsOff) notes.push_back(name + " is PDF 1.4: the document structure is not compressed");
    if (c.jpeg2000AsJpeg) notes.push_back(name + " is PDF 1.4: images set to JPEG 2000 are written as JPEG");
    if (c.attachmentsLeftOut) notes.push_back(name + " holds no attachments: the files to attach are left out (PDF/A-3b keeps them)");
    return notes;
}

}  // namespace velmocommon
