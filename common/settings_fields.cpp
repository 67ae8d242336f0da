/*
 * Shows, checks, changes and repairs the settings in a DriverDevmode as text, driven by one
 * constant table that gives a setting's name, kind, place in the record and valid values. An
 * assignment goes from applySetting through findField to the setter for the field's kind, which
 * checks the text and then writes raw bytes at an offset or an entry of the string pool. Display
 * runs the other way: describeSettings walks the table and showValue turns the stored form into
 * text. repairSettings shares the number and paper checks with the setters, so both judge such
 * values by the same rules. The table is built on first use, and its order is the order of the
 * returned lists.
 */
#include "common/settings_fields.h"

#include "common/paper_table.h"
#include "common/string_pool.h"
#include "platform/files.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

namespace velmocommon {

namespace {

// The kind decides which setter applySetting calls and how showValue reads the field. The first
// four kinds live at an offset in the record, the last three in the string pool.
enum class Kind {
    Number,    // integer in [min, max], or one of `allowed`
    Flag,      // 0 or 1
    Paper,     // a paper id of the table, 256, or a paper name
    Password,  // 8-bit, printable ASCII, at most 32 characters
    Text,      // UTF-16 pool string
    AnsiText,  // 8-bit pool string, printable ASCII
    List,      // UTF-16 pool list, given as comma-separated names
};

// One row of the table. Numbers, flags, papers and passwords use offset and width; the pool kinds
// use entry and leave both at 0, so reading a pool field through its offset would read the start
// of the record.
struct Field {
    const char* key;
    Kind kind;
    std::size_t offset = 0;  // in DriverDevmode, for numbers, flags and passwords
    // Also selects the number format in readNumber and writeNumber: 1 is an unsigned byte, 2 a
    // signed 16-bit value, anything else a signed 32-bit value.
    std::size_t width = 0;   // bytes
    int min = 0;
    int max = 0;
    // When not empty, this list replaces the min to max range in numberAllowed and in the error
    // text.
    std::vector<int> allowed = {};
    std::vector<const char*> labels = {};  // meaning of min, min + 1, ...
    // Stays 0 for private fields, which then count whatever dmFields holds and leave it unchanged
    // when written.
    DWORD fieldBit = 0;                    // the dmFields bit a public field sets
    // The default has meaning for pool kinds alone; showValue and the setters do not read it for
    // the others.
    PoolEntry entry = PoolEntry::EmbedList;
    // Limits the whole value of a text or password, but each single name of a list.
    std::size_t maxChars = 0;
    bool perJob = false;    // written by the printer during a job, shown only
    bool fullPath = false;  // a path that must not depend on the folder a program runs in
};

// Both macros expand to two arguments, the offset and the width. Offsets count from the start of
// DriverDevmode even for private settings, so one at() serves both parts of the record.
#define PUBLIC_FIELD(member) offsetof(DriverDevmode, dm.member), sizeof(DEVMODEW::member)
#define PRIVATE_FIELD(member) offsetof(DriverDevmode, settings.member), sizeof(DriverSettings::member)

// With its terminator, such a path takes the 260 units of kOutputPathUnits.
constexpr std::size_t kPathChars = 259;
// The password fields must be at least this wide, because setPassword copies up to this many bytes
// without comparing against the width.
constexpr std::size_t kPasswordChars = 32;

// A label's position is the stored value minus the field's min. These fields start at 0, so a
// stored 2 is shown as "2 (subsampling)".
const std::vector<const char*> kDownsampleLabels = {"off", "average", "subsampling", "bicubic"};
const std::vector<const char*> kCompressionLabels = {"off", "ZIP", "JPEG", "JPEG 2000"};

// The width must hold max, since writeNumber narrows without a check; 32767 for the paper
// dimensions is the largest 16-bit signed value.
Field number(const char* key, std::size_t offset, std::size_t width, int min, int max,
             std::vector<const char*> labels = {}) {
    Field f{key, Kind::Number, offset, width, min, max};
    f.labels = std::move(labels);
    return f;
}

Field flag(const char* key, std::size_t offset, std::size_t width) { return {key, Kind::Flag, offset, width, 0, 1}; }

// Marks a field as one of the public DEVMODEW members, whose value counts only while its bit is
// set in dmFields.
Field publicField(Field f, DWORD bit) {
    f.fieldBit = bit;
    return f;
}

// Offset and width stay 0, as the pool finds the entry by its PoolEntry value. A perJob field is
// listed by describeSettings but refused by applySetting.
Field poolField(const char* key, Kind kind, PoolEntry entry, bool perJob = false) {
    Field f{key, kind};
    f.entry = entry;
    f.maxChars = kPathChars;
    f.perJob = perJob;
    return f;
}

Field fullPathField(const char* key, PoolEntry entry) {
    Field f = poolField(key, Kind::Text, entry);
    f.fullPath = true;
    return f;
}

// The static table is built once and never changed afterwards, so the pointers findField hands out
// stay valid. A new setting needs its row at its place in record order, which callers see in the
// listings.
const std::vector<Field>& fields() {
    static const std::vector<Field> table = [] {
        // The 0 to 0 range is a placeholder: the allowed list set next takes its place in every
        // check.
        Field quality = number("dmPrintQuality", PUBLIC_FIELD(dmPrintQuality), 0, 0);
        quality.allowed = {150, 300, 600, 1200, 2400};
        // No range is given, because paperAllowed checks the value against the paper table
        // instead.
        Field paper{"dmPaperSize", Kind::Paper, PUBLIC_FIELD(dmPaperSize)};
        paper.fieldBit = DM_PAPERSIZE;
        Field userPassword{"userPassword", Kind::Password, PRIVATE_FIELD(userPassword)};
        Field ownerPassword{"ownerPassword", Kind::Password, PRIVATE_FIELD(ownerPassword)};
        // Without this, maxChars would stay 0 and setPassword would refuse everything but an empty
        // password.
        userPassword.maxChars = ownerPassword.maxChars = kPasswordChars;
        return std::vector<Field>{
            publicField(number("dmOrientation", PUBLIC_FIELD(dmOrientation), 1, 2, {"portrait", "landscape"}),
                        DM_ORIENTATION),
            paper,
            publicField(number("dmPaperWidth", PUBLIC_FIELD(dmPaperWidth), 1, 32767), DM_PAPERWIDTH),
            publicField(number("dmPaperLength", PUBLIC_FIELD(dmPaperLength), 1, 32767), DM_PAPERLENGTH),
            publicField(number("dmScale", PUBLIC_FIELD(dmScale), 1, 100), DM_SCALE),
            publicField(quality, DM_PRINTQUALITY),
            publicField(number("dmColor", PUBLIC_FIELD(dmColor), 1, 2, {"monochrome", "colour"}), DM_COLOR),
            number("pageMargin", PRIVATE_FIELD(pageMargin), 0, 9999),
            flag("openAfterCreate", PRIVATE_FIELD(openAfterCreate)),
            number("colorDownsampleMethod", PRIVATE_FIELD(colorDownsampleMethod), 0, 3, kDownsampleLabels),
            number("colorDownsampleTarget", PRIVATE_FIELD(colorDownsampleTarget), 0, 9999),
            number("colorDownsampleThreshold", PRIVATE_FIELD(colorDownsampleThreshold), 0, 9999),
            number("colorCompression", PRIVATE_FIELD(colorCompression), 0, 3, kCompressionLabels),
            number("colorQuality", PRIVATE_FIELD(colorQuality), 0, 100),
            number("grayDownsampleMethod", PRIVATE_FIELD(grayDownsampleMethod), 0, 3, kDownsampleLabels),
            number("grayDownsampleTarget", PRIVATE_FIELD(grayDownsampleTarget), 0, 9999),
            number("grayDownsampleThreshold", PRIVATE_FIELD(grayDownsampleThreshold), 0, 9999),
            number("grayCompression", PRIVATE_FIELD(grayCompression), 0, 3, kCompressionLabels),
            number("grayQuality", PRIVATE_FIELD(grayQuality), 0, 100),
            number("monoDownsampleMethod", PRIVATE_FIELD(monoDownsampleMethod), 0, 3, kDownsampleLabels),
            number("monoDownsampleTarget", PRIVATE_FIELD(monoDownsampleTarget), 0, 9999),
            number("monoDownsampleThreshold", PRIVATE_FIELD(monoDownsampleThreshold), 0, 9999),
            number("monoCompression", PRIVATE_FIELD(monoCompression), 0, 4,
                   {"off", "CCITT Group 3", "CCITT Group 4", "run length", "ZIP"}),
            flag("ultraCompression", PRIVATE_FIELD(ultraCompression)),
            flag("embedAllFonts", PRIVATE_FIELD(embedAllFonts)),
            flag("subsetFonts", PRIVATE_FIELD(subsetFonts)),
            number("subsetThreshold", PRIVATE_FIELD(subsetThreshold), 0, 100),
            poolField("embedList", Kind::List, PoolEntry::EmbedList),
            poolField("noEmbedList", Kind::List, PoolEntry::NoEmbedList),
            number("colorSpace", PRIVATE_FIELD(colorSpace), 0, 3,
                   {"keep device colours as RGB", "keep system colours as sRGB", "convert to sRGB",
                    "convert to CMYK"}),
            number("renderingIntent", PRIVATE_FIELD(renderingIntent), 0, 3,
                   {"perceptual", "saturation", "absolute colorimetric", "relative colorimetric"}),
            number("pdfaConformance", PRIVATE_FIELD(pdfaConformance), 0, 3,
                   {"none", "PDF/A-1b", "PDF/A-2b", "PDF/A-3b"}),
            poolField("rgbProfile", Kind::AnsiText, PoolEntry::RgbProfile),
            poolField("cmykProfile", Kind::AnsiText, PoolEntry::CmykProfile),
            flag("useUserPassword", PRIVATE_FIELD(useUserPassword)),
            userPassword,
            flag("useOwnerPassword", PRIVATE_FIELD(useOwnerPassword)),
            ownerPassword,
            number("printPermission", PRIVATE_FIELD(printPermission), 0, 2,
                   {"none", "low resolution", "high resolution"}),
            number("changePermission", PRIVATE_FIELD(changePermission), 0, 4,
                   {"none", "insert, delete and rotate pages", "fill in forms and sign",
                    "comment, fill in forms and sign", "any except extracting pages"}),
            number("encryptionMethod", PRIVATE_FIELD(encryptionMethod), 0, 1, {"AES-256", "RC4 128-bit"}),
            flag("allowCopy", PRIVATE_FIELD(allowCopy)),
            flag("allowAccessibility", PRIVATE_FIELD(allowAccessibility)),
            number("destinationMode", PRIVATE_FIELD(destinationMode), 0, 2,
                   {"ask with a Save-As dialog", "output folder", "output file"}),
            fullPathField("outputFolder", PoolEntry::OutputFolder),
            fullPathField("outputFile", PoolEntry::OutputFile),
            number("existingFileAction", PRIVATE_FIELD(existingFileAction), 0, 3,
                   {"ask", "overwrite", "append", "insert at the beginning"}),
            poolField("destinationPath", Kind::Text, PoolEntry::DestinationPath, true),
            poolField("title", Kind::Text, PoolEntry::Title, true),
            poolField("subject", Kind::Text, PoolEntry::Subject, true),
            poolField("author", Kind::Text, PoolEntry::Author, true),
            poolField("keywords", Kind::Text, PoolEntry::Keywords, true),
            poolField("creator", Kind::Text, PoolEntry::Creator, true),
            poolField("producer", Kind::Text, PoolEntry::Producer, true),
            poolField("writePath", Kind::Text, PoolEntry::WritePath, true),
            poolField("attachments", Kind::List, PoolEntry::Attachments),
        };
    }();
    return table;
}

#undef PUBLIC_FIELD
#undef PRIVATE_FIELD

// The match is exact, including case and spaces; null means that no field has this key.
const Field* findField(std::string_view key) {
    for (const Field& f : fields())
        if (key == f.key) return &f;
    return nullptr;
}

// Plain byte access with no bounds check: the offset must come from the table. Values wider than a
// byte are copied with memcpy, which asks nothing of their alignment.
std::uint8_t* at(DriverDevmode& dm, std::size_t offset) { return reinterpret_cast<std::uint8_t*>(&dm) + offset; }
const std::uint8_t* at(const DriverDevmode& dm, std::size_t offset) {
    return reinterpret_cast<const std::uint8_t*>(&dm) + offset;
}

// Fields of one byte are unsigned, wider ones signed, as the record defines them.
long readNumber(const DriverDevmode& dm, const Field& f) {
    // The same bits read differently by width: a byte of 0xFF gives 255, while two bytes of 0xFF
    // give -1.
    switch (f.width) {
    case 1: return *at(dm, f.offset);
    case 2: {
        std::int16_t v;
        std::memcpy(&v, at(dm, f.offset), 2);
        return v;
    }
    default: {
        std::int32_t v;
        std::memcpy(&v, at(dm, f.offset), 4);
        return v;
    }
    }
}

// Narrows the value without checking it, so callers must have passed it through numberAllowed or
// paperAllowed first.
void writeNumber(DriverDevmode& dm, const Field& f, int value) {
    if (f.width == 1) {
        *at(dm, f.offset) = static_cast<std::uint8_t>(value);
    } else if (f.width == 2) {
        std::int16_t v = static_cast<std::int16_t>(value);
        std::memcpy(at(dm, f.offset), &v, 2);
    } else {
        std::int32_t v = value;
        std::memcpy(at(dm, f.offset), &v, 4);
    }
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// 8-bit text for showing: printable ASCII as it is, other bytes as \xNN.
std::string showAnsi(std::string_view bytes) {
    std::string out;
    // The unsigned type matters: as a negative char, a byte above 0x7F would index outside the
    // digits. Byte 0xE9 becomes \xE9, from digits[14] and digits[9].
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Must cope with any stored value, as records are shown without being repaired first. A number
// outside the labels appears bare.
std::string showValue(const DriverDevmode& dm, const Field& f) {
    switch (f.kind) {
    case Kind::Number:
    case Kind::Flag: {
        long v = readNumber(dm, f);
        std::string text = std::to_string(v);
        // Both bounds protect the index. For dmOrientation, with min 1 and two labels, 2 gives
        // index 1 and "2 (landscape)", while 0 and 3 get no label.
        if (v >= f.min && v - f.min < static_cast<long>(f.labels.size()))
            text += std::string(" (") + f.labels[v - f.min] + ")";
        return text;
    }
    case Kind::Paper: {
        long v = readNumber(dm, f);
        // Id 0 is not looked up, because it would find the table's user-defined row, which is no
        // valid stored paper size.
        const PaperSize* p = v == 0 ? nullptr : findPaperById(static_cast<int>(v));
        std::string text = std::to_string(v);
        if (p) text += std::string(" (") + p->name + ")";
        if (v == DMPAPER_USER) text += " (user-defined)";
        return text;
    }
    case Kind::Password:
        // Looks at the first byte alone, which is enough because setPassword clears the whole
        // field before it copies. The password itself is never put into the text.
        return *at(dm, f.offset) != 0 ? "(set)" : "(not set)";
    case Kind::Text:
        return quoted(platform::toUtf8(poolString(dm.settings, f.entry)));
    case Kind::AnsiText:
        return quoted(showAnsi(poolAnsiString(dm.settings, f.entry)));
    case Kind::List: {
        std::string text;
        // Joined by commas without quotes, the form in which setPoolValue takes a list.
        for (const WString& item : poolList(dm.settings, f.entry)) {
            if (!text.empty()) text += ",";
            text += platform::toUtf8(item);
        }
        return text;
    }
    }
    return {};
}

// Takes a whole decimal number or nothing. Trailing characters ("12x"), a leading space or plus
// sign, empty text and values beyond the range of int all give no result; a minus sign is
// accepted.
std::optional<int> parseInt(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
    return value;
}

// Describes the same rule that numberAllowed applies. The allowed list must come before the range,
// or the print quality would be described as "0 to 0" instead of "one of 150, 300, 600, 1200,
// 2400".
std::string allowedText(const Field& f) {
    if (f.kind == Kind::Flag) return "0 or 1";
    if (!f.allowed.empty()) {
        std::string text = "one of ";
        for (std::size_t i = 0; i < f.allowed.size(); ++i) text += (i ? ", " : "") + std::to_string(f.allowed[i]);
        return text;
    }
    return std::to_string(f.min) + " to " + std::to_string(f.max);
}

// Empty text passes, which lets an empty assignment clear a password or a profile name.
bool isPrintableAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c >= 0x7F) return false;
    return true;
}

// A UTF-16 text of at most `maxChars` characters without control characters.
bool toText(std::string_view value, std::size_t maxChars, WString& out) {
    // The limit counts UTF-16 units, so a character outside the basic plane uses two. On refusal
    // `out` still holds the converted text and must not be stored.
    out = platform::fromUtf8(value);
    if (out.size() > maxChars) return false;
    for (WCHAR c : out)
        if (c < 0x20) return false;
    return true;
}

// Shared by setNumber and storedValueValid, so changing a range changes both what can be assigned
// and what repairSettings resets.
bool numberAllowed(const Field& f, long v) {
    return f.allowed.empty() ? (v >= f.min && v <= f.max)
                             : std::find(f.allowed.begin(), f.allowed.end(), v) != f.allowed.end();
}

// A user-defined size is stored as DMPAPER_USER (256). Id 0 is excluded explicitly because
// findPaperById would find the user-defined row for it.
bool paperAllowed(long id) { return id == DMPAPER_USER || (id != 0 && findPaperById(static_cast<int>(id))); }

// Writes only after the check has passed, then marks a public field as present in dmFields.
// "dmOrientation=3" is refused with "dmOrientation must be 1 to 2, not '3'".
bool setNumber(DriverDevmode& dm, const Field& f, std::string_view value, std::string& error) {
    std::optional<int> v = parseInt(value);
    if (!v || !numberAllowed(f, *v)) {
        error = std::string(f.key) + " must be " + allowedText(f) + ", not '" + std::string(value) + "'";
        return false;
    }
    writeNumber(dm, f, *v);
    dm.dm.dmFields |= f.fieldBit;
    return true;
}

// A value that parses as a number is taken as an id and never tried as a name. The size itself is
// not written here: dmPaperWidth and dmPaperLength are settings of their own.
bool setPaper(DriverDevmode& dm, const Field& f, std::string_view value, std::string& error) {
    std::optional<int> id = parseInt(value);
    if (!id) {
        const PaperSize* byName = findPaperByName(value);
        // The user-defined row has id 0, so its name leaves `id` empty and is refused below; that
        // size is chosen with 256.
        if (byName && byName->id != 0) id = byName->id;
    }
    if (!id || !paperAllowed(*id)) {
        error = std::string(f.key) + " must be a paper id or name listed by 'velmopdf caps', or 256 for a "
                "user-defined size, not '" + std::string(value) + "'";
        return false;
    }
    writeNumber(dm, f, *id);
    dm.dm.dmFields |= f.fieldBit;
    return true;
}

bool setPassword(DriverDevmode& dm, const Field& f, std::string_view value, std::string& error) {
    if (value.size() > f.maxChars || !isPrintableAscii(value)) {
        error = std::string(f.key) + " must be at most 32 printable ASCII characters";
        return false;
    }
    std::uint8_t* field = at(dm, f.offset);
    // Clears the full width first, or the tail of a longer password would survive: "abc" written
    // over "secret12" would leave "abcret12". An empty value ends here as "(not set)".
    std::memset(field, 0, f.width);
    std::memcpy(field, value.data(), value.size());
    return true;
}

// Checks the text by kind and hands it to the matching pool setter, which re-packs the pool. The
// checks come first so that the user gets a message naming the exact rule that was broken.
bool setPoolValue(DriverDevmode& dm, const Field& f, std::string_view value, std::string& error) {
    const std::string limit = std::to_string(f.maxChars);
    bool stored = false;
    // The record holds UTF-16 text: bytes in another encoding have no place in it.
    if (f.kind != Kind::AnsiText && platform::hasEscapedBytes(platform::fromUtf8(value))) {
        error = std::string(f.key) + ": '" + std::string(value) +
                "' is not valid UTF-8 and cannot be stored in the settings record, which holds Unicode text";
        return false;
    }
    if (f.kind == Kind::AnsiText) {
        if (value.size() > f.maxChars || !isPrintableAscii(value)) {
            error = std::string(f.key) + " must be at most " + limit + " printable ASCII characters";
            return false;
        }
        stored = setPoolAnsiString(dm.settings, f.entry, value);
    } else if (f.kind == Kind::Text) {
        // An empty text is accepted, also for a full-path field, and clears the entry.
        WString text;
        if (!toText(value, f.maxChars, text)) {
            error = std::string(f.key) + " must be at most " + limit + " characters without control characters";
            return false;
        }
        // Stored, a relative path would be taken from whichever folder a program prints from.
        if (f.fullPath && !text.empty() && !platform::isAbsolutePath(text)) {
            error = std::string(f.key) + " must be a full path, not '" + std::string(value) +
                    "': a relative one would depend on the folder each program runs in";
            return false;
        }
        stored = setPoolString(dm.settings, f.entry, text);
    } else {
        std::vector<WString> items;
        // An empty value skips the loop and stores a list without names. "Arial,Times" yields
        // "Arial" from 0, then "Times" from 6. "Arial," is refused: start becomes 6, the length of
        // the text, so the last item is empty. Spaces around a name are kept as part of it.
        for (std::size_t start = 0; !value.empty();) {
            std::size_t comma = value.find(',', start);
            std::string_view item = value.substr(start, comma == std::string_view::npos ? value.npos : comma - start);
            WString text;
            if (item.empty() || !toText(item, f.maxChars, text)) {
                error = std::string(f.key) + ": every name must have 1 to " + limit +
                        " characters without control characters";
                return false;
            }
            items.push_back(std::move(text));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        stored = setPoolList(dm.settings, f.entry, items);
    }
    if (!stored) error = std::string(f.key) + " does not fit: the settings hold at most 4096 bytes of text";
    return stored;
}

}  // namespace

std::vector<SettingText> describeSettings(const DriverDevmode& dm) {
    std::vector<SettingText> out;
    for (const Field& f : fields()) out.push_back({f.key, showValue(dm, f)});
    return out;
}

namespace {

// The dmFields bits the printer knows.
DWORD knownFieldBits() {
    // Width and length are added whether or not the defaults mark them, because applySetting can
    // set those bits and repairSettings would otherwise strip them as unknown.
    DriverDevmode defaults;
    BuildDefaultDevmode(defaults);
    return defaults.dm.dmFields | DM_PAPERWIDTH | DM_PAPERLENGTH;
}

// Text, lists and passwords always pass, so repairSettings leaves them as they are. Its raw copy
// and readNumber call rely on this: they suit only fields with a numeric value at an offset.
bool storedValueValid(const DriverDevmode& dm, const Field& f) {
    // A public field counts only where dmFields marks it.
    if (f.fieldBit != 0 && !(dm.dm.dmFields & f.fieldBit)) return true;
    if (f.kind == Kind::Number || f.kind == Kind::Flag) return numberAllowed(f, readNumber(dm, f));
    if (f.kind == Kind::Paper) return paperAllowed(readNumber(dm, f));
    return true;
}

}  // namespace

std::vector<SettingText> repairSettings(DriverDevmode& dm) {
    std::vector<SettingText> repaired;
    DriverDevmode defaults;
    BuildDefaultDevmode(defaults);
    // Reported with the complete old dmFields value, so the text must be made before the unknown
    // bits are cleared.
    const DWORD unknown = dm.dm.dmFields & ~knownFieldBits();
    if (unknown != 0) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(dm.dm.dmFields));
        repaired.push_back({"dmFields", text});
        dm.dm.dmFields &= ~unknown;
    }
    for (const Field& f : fields()) {
        if (storedValueValid(dm, f)) continue;
        // The old value has to be recorded before the default overwrites it. A marked dmScale of
        // 250, for example, is returned as "250".
        repaired.push_back({f.key, std::to_string(readNumber(dm, f))});
        std::memcpy(at(dm, f.offset), at(defaults, f.offset), f.width);
        // A public field the defaults leave out is left out again.
        dm.dm.dmFields = (dm.dm.dmFields & ~f.fieldBit) | (defaults.dm.dmFields & f.fieldBit);
    }
    return repaired;
}

// Filters by the same perJob flag that makes applySetting refuse a key.
std::vector<std::string> settableKeys() {
    std::vector<std::string> keys;
    for (const Field& f : fields())
        if (!f.perJob) keys.push_back(f.key);
    return keys;
}

bool applySetting(DriverDevmode& dm, std::string_view assignment, std::string& error) {
    // Splits at the first equals sign, so a value may contain more of them: "ownerPassword=a=b"
    // sets the password "a=b". Nothing is trimmed on either side.
    const std::size_t eq = assignment.find('=');
    if (eq == std::string_view::npos) {
        error = std::string("'").append(assignment).append("' is not KEY=VALUE");
        return false;
    }
    const std::string_view key = assignment.substr(0, eq);
    const std::string_view value = assignment.substr(eq + 1);
    const Field* f = findField(key);
    if (!f) {
        error = "unknown setting '" + std::string(key) + "' (see 'velmopdf settings show')";
        return false;
    }
    if (f->perJob) {
        error = std::string(f->key) + " is set by the printer for each job and cannot be stored";
        return false;
    }
    // Work on a copy, so that a refusal leaves every byte of the record.
    DriverDevmode changed = dm;
    bool ok = false;
    switch (f->kind) {
    case Kind::Number:
    case Kind::Flag: ok = setNumber(changed, *f, value, error); break;
    case Kind::Paper: ok = setPaper(changed, *f, value, error); break;
    case Kind::Password: ok = setPassword(changed, *f, value, error); break;
    case Kind::Text:
    case Kind::AnsiText:
    case Kind::List: ok = setPoolValue(changed, *f, value, error); break;
    }
    // The only write to the caller's record; `changed` is dropped when a setter refuses.
    if (ok) dm = changed;
    return ok;
}

}  // namespace velmocommon
