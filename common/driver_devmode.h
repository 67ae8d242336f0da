// The printer's device mode: the public DEVMODEW followed by the driver's own
// settings record with its string pool. Both drivers build, check and merge it
// with these operations; applications and the spooler store and hand back the
// bytes, so every offset below is fixed.
#pragma once

#include "platform/devmode.h"

#include <cstddef>
#include <cstdint>

namespace velmocommon {

constexpr WORD kPublicDevmodeSize = 220;
constexpr WORD kDriverExtraSize = 4332;
constexpr std::uint32_t kDriverDevmodeSize = kPublicDevmodeSize + kDriverExtraSize;  // 4552
constexpr std::uint32_t kStringPoolSize = 4096;
constexpr WORD kDriverSpecVersion = 0x401;
constexpr WORD kDriverVersion = 0x400;

// The strings addressed by the offset fields of DriverSettings; the layout and
// its invariant are kept by the operations of string_pool.h.
struct StringPool {
    std::uint8_t bytes[kStringPoolSize];
};

// Where a job's PDF goes (destinationMode).
enum class DestinationMode : std::uint8_t {
    SaveAs = 0,        // asked with the Save-As dialog
    OutputFolder = 1,  // the output folder and the cleaned document name
    OutputFile = 2,    // the fixed output file
};

// What a job does with a destination that exists (existingFileAction).
enum class ExistingFileAction : std::uint8_t {
    Ask = 0,  // the Confirmation dialog decides
    Overwrite = 1,
    Append = 2,
    Insert = 3,  // the new pages before the existing ones
};

// The archival level a job's file claims (pdfaConformance): ISO 19005 part 1,
// 2 or 3 at conformance level B, or none.
enum class PdfaConformance : std::uint8_t {
    None = 0,
    A1b = 1,
    A2b = 2,
    A3b = 3,
};

// The private part. Reserved bytes are zero in every record the drivers build.
struct DriverSettings {
    std::uint8_t initialized;  // non-zero in every record the drivers build
    std::uint8_t reserved1[3];
    std::int32_t pageMargin;  // tenths of a millimetre, for user-defined paper
    std::int32_t openAfterCreate;

    std::uint8_t colorDownsampleMethod;  // 0 off, 1 average, 2 subsampling, 3 bicubic
    std::uint8_t reserved2[3];
    std::int32_t colorDownsampleTarget;     // pixels per inch
    std::int32_t colorDownsampleThreshold;  // pixels per inch
    std::uint8_t colorCompression;          // 0 off, 1 ZIP, 2 JPEG, 3 JPEG 2000
    std::uint8_t colorQuality;              // 0 to 100
    std::uint8_t reserved3[2];

    std::uint8_t grayDownsampleMethod;
    std::uint8_t reserved4[3];
    std::int32_t grayDownsampleTarget;
    std::int32_t grayDownsampleThreshold;
    std::uint8_t grayCompression;
    std::uint8_t grayQuality;
    std::uint8_t reserved5[2];

    std::uint8_t monoDownsampleMethod;
    std::uint8_t reserved6[3];
    std::int32_t monoDownsampleTarget;
    std::int32_t monoDownsampleThreshold;
    std::uint8_t monoCompression;  // 0 off, 1 CCITT G3, 2 CCITT G4, 3 run length, 4 ZIP
    std::uint8_t reserved7[3];

    std::int32_t ultraCompression;  // object streams and a cross-reference stream
    std::int32_t embedAllFonts;
    std::int32_t subsetFonts;
    std::uint8_t subsetThreshold;  // percent of glyphs used, 0 to 100
    std::uint8_t reserved8[3];
    std::uint32_t embedListOffset;    // pool offsets of the two font-name lists
    std::uint32_t noEmbedListOffset;

    std::uint8_t colorSpace;       // 0 device RGB, 1 sRGB, 2 convert to sRGB, 3 convert to CMYK
    std::uint8_t renderingIntent;  // 0 perceptual, 1 saturation, 2 absolute, 3 relative
    std::uint8_t pdfaConformance;  // a PdfaConformance
    std::uint8_t reserved9;
    std::uint32_t rgbProfileOffset;   // 8-bit profile descriptions
    std::uint32_t cmykProfileOffset;

    // The security block the graphics driver hands to the engine as one unit.
    std::int32_t useUserPassword;
    char userPassword[36];  // 8-bit, NUL-terminated, at most 32 characters
    std::int32_t useOwnerPassword;
    char ownerPassword[33];
    std::uint8_t printPermission;   // 0 none, 1 low resolution, 2 high resolution
    std::uint8_t changePermission;  // 0 none ... 4 any change except extracting pages
    // 0 AES-256 (revision 6), 1 RC4-128 (revision 3); 0, the byte every
    // record had before the choice existed, is the safe one.
    std::uint8_t encryptionMethod;
    std::int32_t allowCopy;
    std::int32_t allowAccessibility;

    std::uint8_t destinationMode;  // a DestinationMode
    std::uint8_t reserved11[3];
    std::uint32_t outputFolderOffset;
    std::uint32_t outputFileOffset;
    std::uint8_t existingFileAction;  // an ExistingFileAction
    std::uint8_t reserved12[3];

    // Set for each job by the graphics driver.
    std::uint32_t destinationPathOffset;
    std::uint32_t titleOffset;
    std::uint32_t subjectOffset;
    std::uint32_t authorOffset;
    std::uint32_t keywordsOffset;
    std::uint32_t creatorOffset;
    std::uint32_t producerOffset;
    std::uint32_t writePathOffset;
    std::uint32_t attachmentsOffset;  // list of full paths

    StringPool stringPool;
};

struct DriverDevmode {
    DEVMODEW dm;
    DriverSettings settings;
};

static_assert(sizeof(StringPool) == 4096);
static_assert(sizeof(DriverSettings) == kDriverExtraSize);
static_assert(sizeof(DriverDevmode) == kDriverDevmodeSize);
static_assert(offsetof(DriverDevmode, settings) == kPublicDevmodeSize);
static_assert(offsetof(DriverSettings, pageMargin) == 4);
static_assert(offsetof(DriverSettings, openAfterCreate) == 8);
static_assert(offsetof(DriverSettings, colorDownsampleMethod) == 12);
static_assert(offsetof(DriverSettings, colorDownsampleTarget) == 16);
static_assert(offsetof(DriverSettings, colorDownsampleThreshold) == 20);
static_assert(offsetof(DriverSettings, colorCompression) == 24);
static_assert(offsetof(DriverSettings, colorQuality) == 25);
static_assert(offsetof(DriverSettings, grayDownsampleMethod) == 28);
static_assert(offsetof(DriverSettings, grayDownsampleTarget) == 32);
static_assert(offsetof(DriverSettings, grayDownsampleThreshold) == 36);
static_assert(offsetof(DriverSettings, grayCompression) == 40);
static_assert(offsetof(DriverSettings, grayQuality) == 41);
static_assert(offsetof(DriverSettings, monoDownsampleMethod) == 44);
static_assert(offsetof(DriverSettings, monoDownsampleTarget) == 48);
static_assert(offsetof(DriverSettings, monoDownsampleThreshold) == 52);
static_assert(offsetof(DriverSettings, monoCompression) == 56);
static_assert(offsetof(DriverSettings, ultraCompression) == 60);
static_assert(offsetof(DriverSettings, embedAllFonts) == 64);
static_assert(offsetof(DriverSettings, subsetFonts) == 68);
static_assert(offsetof(DriverSettings, subsetThreshold) == 72);
static_assert(offsetof(DriverSettings, embedListOffset) == 76);
static_assert(offsetof(DriverSettings, noEmbedListOffset) == 80);
static_assert(offsetof(DriverSettings, colorSpace) == 84);
static_assert(offsetof(DriverSettings, renderingIntent) == 85);
static_assert(offsetof(DriverSettings, pdfaConformance) == 86);
static_assert(offsetof(DriverSettings, rgbProfileOffset) == 88);
static_assert(offsetof(DriverSettings, cmykProfileOffset) == 92);
static_assert(offsetof(DriverSettings, useUserPassword) == 96);
static_assert(offsetof(DriverSettings, userPassword) == 100);
static_assert(offsetof(DriverSettings, useOwnerPassword) == 136);
static_assert(offsetof(DriverSettings, ownerPassword) == 140);
static_assert(offsetof(DriverSettings, printPermission) == 173);
static_assert(offsetof(DriverSettings, changePermission) == 174);
static_assert(offsetof(DriverSettings, encryptionMethod) == 175);
static_assert(offsetof(DriverSettings, allowCopy) == 176);
static_assert(offsetof(DriverSettings, allowAccessibility) == 180);
static_assert(offsetof(DriverSettings, destinationMode) == 184);
static_assert(offsetof(DriverSettings, outputFolderOffset) == 188);
static_assert(offsetof(DriverSettings, outputFileOffset) == 192);
static_assert(offsetof(DriverSettings, existingFileAction) == 196);
static_assert(offsetof(DriverSettings, destinationPathOffset) == 200);
static_assert(offsetof(DriverSettings, titleOffset) == 204);
static_assert(offsetof(DriverSettings, subjectOffset) == 208);
static_assert(offsetof(DriverSettings, authorOffset) == 212);
static_assert(offsetof(DriverSettings, keywordsOffset) == 216);
static_assert(offsetof(DriverSettings, creatorOffset) == 220);
static_assert(offsetof(DriverSettings, producerOffset) == 224);
static_assert(offsetof(DriverSettings, writePathOffset) == 228);
static_assert(offsetof(DriverSettings, attachmentsOffset) == 232);
static_assert(offsetof(DriverSettings, stringPool) == 236);
// The security block: useUserPassword to allowAccessibility, 88 bytes.
constexpr std::size_t kSecurityBlockOffset = offsetof(DriverSettings, useUserPassword);
constexpr std::size_t kSecurityBlockSize =
    offsetof(DriverSettings, allowAccessibility) + sizeof(std::int32_t) - kSecurityBlockOffset;
static_assert(kSecurityBlockSize == 88);

// Fills all 4552 bytes with the printer's built-in defaults.
void BuildDefaultDevmode(DriverDevmode& out);

// True for a device mode of this driver's kind (public 220 bytes, private 4332).
bool IsDriverDevmode(const DEVMODEW* dm);

// The printer's stored default device mode, or the built-in defaults when it
// has none of this driver's kind. False (and `out` unchanged) only when the
// spooler cannot be asked.
bool LoadPrinterDevmode(HANDLE printer, DriverDevmode& out);

enum class StoredRecord : std::uint8_t {
    Failed,    // the spooler cannot be asked; `out` unchanged
    Defaults,  // nothing stored: `out` holds the built-in defaults
    Stored,    // `out` holds the stored record
    Damaged,   // what is stored is no record of ours: `out` holds the defaults
};
// LoadPrinterDevmode, telling a damaged record from none, for the parts that
// can tell the user.
StoredRecord ReadPrinterRecord(HANDLE printer, DriverDevmode& out);

// Takes into `target` every public field that `source` marks in dmFields (and
// that lies inside source's dmSize), and source's private part when it is one
// of this driver's and initialized. A null source changes nothing.
void MergeDevmode(const DEVMODEW* source, DriverDevmode& target);

}  // namespace velmocommon
