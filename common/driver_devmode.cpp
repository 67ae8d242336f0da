/*
 * Builds the printer's default record and merges a caller's device mode into an existing one. The
 * default starts as zeroed memory, and its string pool is then laid out front to back by a builder
 * that relies on those zeros for some terminators. A merge makes two passes over tables of field
 * bits, offsets and sizes, with a paper check between them, and ends by taking the private part as
 * one block. Nothing is kept between calls: the record passed in is the only thing changed.
 */
#include "common/driver_devmode.h"

#include "common/string_pool.h"

#include <cstring>
#include <string_view>

namespace velmocommon {

namespace {

// Writes no terminator and checks no length, so `out` must already be zeroed and longer than the
// text. The memset in BuildDefaultDevmode supplies the zeros.
void putAscii(WCHAR* out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<WCHAR>(text[i]);
}

// Appends entries to a pool being built from offset 2, setting their offset fields.
class PoolBuilder {
public:
    explicit PoolBuilder(DriverSettings& s) : s_(s) {}
    // Notes where the next append will land, so it has to be called before the appends that make
    // up the entry.
    void beginEntry(std::uint32_t DriverSettings::*field) { s_.*field = pos_; }
    void utf16(std::string_view ascii) {
        for (char c : ascii) unit(static_cast<std::uint16_t>(c));
        unit(0);
    }
    // Copies the characters only. The terminator is the byte stepped over, which is zero because
    // the whole record was cleared beforehand.
    void ansi(std::string_view text) {
        std::memcpy(s_.stringPool.bytes + pos_, text.data(), text.size());
        pos_ += static_cast<std::uint32_t>(text.size()) + 1;
    }
    // An empty list occupies two zero 16-bit units, also left over from the clearing and not
    // written here.
    void emptyList() { pos_ += 4; }

private:
    void unit(std::uint16_t u) {
        // An 8-bit string can leave pos_ odd, so the unit is copied bytewise and needs no
        // alignment.
        std::memcpy(s_.stringPool.bytes + pos_, &u, 2);
        pos_ += 2;
    }
    DriverSettings& s_;
    std::uint32_t pos_ = 2;
};

constexpr std::string_view kNoEmbedFonts[] = {
    "Arial",   "Arial Narrow",   "Arial Unicode MS", "Century Gothic",  "Courier New",  "Georgia",
    "Impact",  "Lucida Console", "Tahoma",           "Times New Roman", "Trebuchet MS", "Verdana",
};

// The order of the appends fixes the offsets. The embed list is at 2 and the no-embed list at 6;
// its twelve names and end mark take 276 bytes, which puts the RGB profile at 282, the CMYK
// profile at 300, the first empty text at 326 and the attachments at 346. The pool ends at 350 of
// 4096. The builder leaves that bound to this function, so count again when adding text.
void buildDefaultPool(DriverSettings& s) {
    PoolBuilder pool(s);
    pool.beginEntry(&DriverSettings::embedListOffset);
    pool.emptyList();
    pool.beginEntry(&DriverSettings::noEmbedListOffset);
    for (std::string_view name : kNoEmbedFonts) pool.utf16(name);
    // A lone terminator straight after the last name's own terminator marks the end of the list.
    pool.utf16("");
    pool.beginEntry(&DriverSettings::rgbProfileOffset);
    pool.ansi("sRGB IEC61966-2.1");
    pool.beginEntry(&DriverSettings::cmykProfileOffset);
    pool.ansi("U.S. Web Coated (SWOP) v2");
    // Each text gets its own two-byte terminator, at 326, 328 and so on to 344, so no two offset
    // fields share an entry.
    for (auto field : {&DriverSettings::outputFolderOffset, &DriverSettings::outputFileOffset,
                       &DriverSettings::destinationPathOffset, &DriverSettings::titleOffset,
                       &DriverSettings::subjectOffset, &DriverSettings::authorOffset,
                       &DriverSettings::keywordsOffset, &DriverSettings::creatorOffset,
                       &DriverSettings::producerOffset, &DriverSettings::writePathOffset}) {
        pool.beginEntry(field);
        pool.utf16("");
    }
    pool.beginEntry(&DriverSettings::attachmentsOffset);
    pool.emptyList();
}

// One public field that a merge copies when the source marks its bit.
struct PublicField {
    DWORD bit;
    std::uint16_t offset;
    std::uint16_t size;
};

// The narrowing loses nothing, since offsets and sizes inside the 220-byte public part fit 16
// bits.
constexpr PublicField field(DWORD bit, std::size_t offset, std::size_t size) {
    return {bit, static_cast<std::uint16_t>(offset), static_cast<std::uint16_t>(size)};
}

#define DEVMODE_FIELD(bit, member) field(bit, offsetof(DEVMODEW, member), sizeof(DEVMODEW::member))

// Kept apart from the other fields because MergeDevmode has to look at the merged paper values
// before it fills in missing dimensions.
constexpr PublicField kPaperFields[] = {
    DEVMODE_FIELD(DM_ORIENTATION, dmOrientation),
    DEVMODE_FIELD(DM_PAPERSIZE, dmPaperSize),
    DEVMODE_FIELD(DM_PAPERLENGTH, dmPaperLength),
    DEVMODE_FIELD(DM_PAPERWIDTH, dmPaperWidth),
};

// In merge order after the paper fields; print quality and the form name have
// rules of their own.
constexpr PublicField kOtherFields[] = {
    DEVMODE_FIELD(DM_POSITION, dmPosition),
    DEVMODE_FIELD(DM_SCALE, dmScale),
    DEVMODE_FIELD(DM_COPIES, dmCopies),
    DEVMODE_FIELD(DM_DEFAULTSOURCE, dmDefaultSource),
    DEVMODE_FIELD(DM_PRINTQUALITY, dmPrintQuality),
    DEVMODE_FIELD(DM_COLOR, dmColor),
    DEVMODE_FIELD(DM_DUPLEX, dmDuplex),
    DEVMODE_FIELD(DM_YRESOLUTION, dmYResolution),
    DEVMODE_FIELD(DM_TTOPTION, dmTTOption),
    DEVMODE_FIELD(DM_COLLATE, dmCollate),
    DEVMODE_FIELD(DM_FORMNAME, dmFormName),
    DEVMODE_FIELD(DM_LOGPIXELS, dmLogPixels),
    DEVMODE_FIELD(DM_BITSPERPEL, dmBitsPerPel),
    DEVMODE_FIELD(DM_PELSWIDTH, dmPelsWidth),
    DEVMODE_FIELD(DM_PELSHEIGHT, dmPelsHeight),
    DEVMODE_FIELD(DM_DISPLAYFLAGS, dmDisplayFlags),
    DEVMODE_FIELD(DM_DISPLAYFREQUENCY, dmDisplayFrequency),
    DEVMODE_FIELD(DM_ICMMETHOD, dmICMMethod),
    DEVMODE_FIELD(DM_ICMINTENT, dmICMIntent),
    DEVMODE_FIELD(DM_MEDIATYPE, dmMediaType),
    DEVMODE_FIELD(DM_DITHERTYPE, dmDitherType),
    DEVMODE_FIELD(DM_PANNINGWIDTH, dmPanningWidth),
    DEVMODE_FIELD(DM_PANNINGHEIGHT, dmPanningHeight),
};

#undef DEVMODE_FIELD

// The symbolic print qualities (DMRES_HIGH -4 ... DMRES_DRAFT -1) as resolutions.
SHORT printQualityDpi(SHORT quality) {
    switch (quality) {
    case -4: return 1200;
    case -3: return 600;
    case -2: return 300;
    case -1: return 150;
    // A positive value is already a resolution, so 600 stays 600. Negative values outside the four
    // cases also pass unchanged.
    default: return quality;
    }
}

// The form name, at most 31 characters and its terminator, the rest cleared.
void copyFormName(const std::uint8_t* from, DEVMODEW& to) {
    WCHAR name[32] = {};
    std::memcpy(name, from, sizeof name);
    std::size_t n = 0;
    while (n < 31 && name[n] != 0) ++n;
    // Clearing first supplies the terminator and keeps out anything that followed the source's own
    // terminator. A source with 32 non-zero units is cut to 31.
    std::memset(to.dmFormName, 0, sizeof to.dmFormName);
    std::memcpy(to.dmFormName, name, n * sizeof(WCHAR));
}

// Copies the fields that `source` marks and that lie inside its dmSize (an
// older, shorter device mode has no bytes for the later fields).
void mergeFields(const DEVMODEW& source, DEVMODEW& target, const PublicField* fields, std::size_t count) {
    const std::uint8_t* from = reinterpret_cast<const std::uint8_t*>(&source);
    std::uint8_t* to = reinterpret_cast<std::uint8_t*>(&target);
    for (std::size_t i = 0; i < count; ++i) {
        const PublicField& f = fields[i];
        // The whole field must fit: with a dmSize of 188, dmICMMethod would occupy bytes 188 to
        // 191 and is skipped even if its bit is set. A skipped field leaves the target's value and
        // bit as they were.
        if (!(source.dmFields & f.bit) || f.offset + f.size > source.dmSize) continue;
        if (f.bit == DM_FORMNAME) {
            copyFormName(from + f.offset, target);
        } else if (f.bit == DM_PRINTQUALITY) {
            SHORT quality;
            std::memcpy(&quality, from + f.offset, sizeof quality);
            target.dmPrintQuality = printQualityDpi(quality);
        } else {
            std::memcpy(to + f.offset, from + f.offset, f.size);
        }
        // Bits are only added, so fields marked in the target before the merge stay marked.
        target.dmFields |= f.bit;
    }
}

}  // namespace

void BuildDefaultDevmode(DriverDevmode& out) {
    // Later steps depend on this: it zeroes the reserved bytes, the passwords and the pool, and it
    // terminates the two names written by putAscii.
    std::memset(&out, 0, sizeof out);
    DEVMODEW& dm = out.dm;
    putAscii(dm.dmDeviceName, "VelmoPDF");
    dm.dmSpecVersion = kDriverSpecVersion;
    dm.dmDriverVersion = kDriverVersion;
    dm.dmSize = kPublicDevmodeSize;
    dm.dmDriverExtra = kDriverExtraSize;
    // dmCopies and dmDuplex receive values below but are not marked here. The paper width and
    // length stay zero and unmarked, because the size is given by id.
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR |
                  DM_TTOPTION | DM_FORMNAME;
    dm.dmOrientation = 1;
    dm.dmPaperSize = 9;
    dm.dmScale = 100;
    dm.dmCopies = 1;
    dm.dmDefaultSource = 15;
    dm.dmPrintQuality = 600;
    dm.dmColor = 2;
    dm.dmDuplex = 1;
    dm.dmTTOption = 3;
    putAscii(dm.dmFormName, "Auto");

    DriverSettings& s = out.settings;
    // MergeDevmode tests this byte before it accepts a private part, so a record without it would
    // lose its settings when used as a source.
    s.initialized = 1;
    s.pageMargin = 63;
    s.openAfterCreate = 1;
    s.colorDownsampleMethod = 3;
    s.colorDownsampleTarget = 300;
    // Thresholds are one and a half times their targets: 450 for 300 here, and 1800 for 1200 in
    // monochrome.
    s.colorDownsampleThreshold = 450;
    s.colorCompression = 2;
    s.colorQuality = 80;
    s.grayDownsampleMethod = 3;
    s.grayDownsampleTarget = 300;
    s.grayDownsampleThreshold = 450;
    s.grayCompression = 2;
    s.grayQuality = 80;
    s.monoDownsampleMethod = 3;
    s.monoDownsampleTarget = 1200;
    s.monoDownsampleThreshold = 1800;
    // The monochrome codes differ from the colour ones: 2 is CCITT G4 here but JPEG for colour and
    // gray.
    s.monoCompression = 2;
    s.embedAllFonts = 1;
    s.subsetFonts = 1;
    s.subsetThreshold = 100;
    s.colorSpace = 1;
    s.renderingIntent = 3;
    s.allowAccessibility = 1;
    buildDefaultPool(s);
}

// Compares the two declared sizes only, so the caller must make sure that the header itself is
// readable.
bool IsDriverDevmode(const DEVMODEW* dm) {
    return dm && dm->dmSize == kPublicDevmodeSize && dm->dmDriverExtra == kDriverExtraSize;
}

void MergeDevmode(const DEVMODEW* source, DriverDevmode& target) {
    if (!source) return;
    DEVMODEW& t = target.dm;
    mergeFields(*source, t, kPaperFields, std::size(kPaperFields));
    // A user-defined size without dimensions becomes A4.
    if (t.dmPaperSize == 0 || t.dmPaperSize == DMPAPER_USER) {
        // Tested after the paper pass, so dimensions from the source or already in the target are
        // kept, and only a missing side is filled in.
        if (t.dmPaperWidth <= 0) {
            t.dmPaperWidth = 2100;
            t.dmFields |= DM_PAPERWIDTH;
        }
        if (t.dmPaperLength <= 0) {
            t.dmPaperLength = 2970;
            t.dmFields |= DM_PAPERLENGTH;
        }
    }
    mergeFields(*source, t, kOtherFields, std::size(kOtherFields));

    // The private part is taken whole, and only from an initialized record of ours.
    const std::uint8_t* privatePart = reinterpret_cast<const std::uint8_t*>(source) + source->dmSize;
    // The private part starts at the source's own dmSize, so a shorter public part is handled too.
    // The extra size is tested first because only then does the source declare bytes at
    // privatePart[0], the `initialized` flag. The source buffer must really hold both declared
    // parts.
    if (source->dmDriverExtra == kDriverExtraSize && IsDriverDevmode(&t) && privatePart[0] != 0)
        std::memcpy(&target.settings, privatePart, kDriverExtraSize);
}

}  // namespace velmocommon
