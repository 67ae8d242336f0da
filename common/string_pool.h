// The string pool of the settings record. Entries lie packed from pool offset 2
// in a fixed order, each addressed by an offset field of DriverSettings, with
// four zero bytes after the last. Everything that writes into the pool goes
// through ReplacePoolEntry (directly or through the typed setters below), which
// keeps that layout and never writes outside the 4096 bytes.
#pragma once

#include "common/driver_devmode.h"
#include "platform/wintypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmocommon {

// The pool's entries, in their order in the pool.
enum class PoolEntry : std::uint8_t {
    EmbedList,
    NoEmbedList,
    RgbProfile,
    CmykProfile,
    OutputFolder,
    OutputFile,
    DestinationPath,
    Title,
    Subject,
    Author,
    Keywords,
    Creator,
    Producer,
    WritePath,
    Attachments,
};
constexpr int kPoolEntryCount = 15;

enum class PoolEntryKind : std::uint8_t {
    List,   // UTF-16 strings, each with its terminator, then one more zero character
    Ansi,   // 8-bit string with its zero byte
    Utf16,  // UTF-16 string with its zero character
};

PoolEntryKind poolEntryKind(PoolEntry entry);
// The offset field of the entry (a byte offset from the start of the pool).
std::uint32_t poolEntryOffset(const DriverSettings& s, PoolEntry entry);

// Character count of a UTF-16 list: (length + 1) summed over its strings, plus 1
// for the final zero character; 2 for a list without strings. The list need
// not be aligned.
std::uint32_t ListCharCount(const void* list);

// Replaces the entry that starts at `entryOffset` with `size` bytes of `data`
// (already in the entry's form, terminator included) and re-packs the pool;
// the bytes after the closing four zeros are cleared. An offset that matches
// no entry only re-packs. Refuses (false, every byte unchanged) when the data
// is not in the entry's form, when the current pool cannot be read, or when
// the re-packed entries would not fit.
bool ReplacePoolEntry(DriverSettings& s, std::uint32_t entryOffset, const void* data, std::uint32_t size);

// Typed reads. A damaged pool never leads outside it: what cannot be read
// comes back empty.
WString poolString(const DriverSettings& s, PoolEntry entry);           // Utf16 entries
std::string poolAnsiString(const DriverSettings& s, PoolEntry entry);   // Ansi entries
std::vector<WString> poolList(const DriverSettings& s, PoolEntry entry);  // List entries

// Typed writes through ReplacePoolEntry; false when refused (the record is
// then unchanged). A string with an embedded zero, or a list holding an empty
// string, is not in the entry's form and is refused.
bool setPoolString(DriverSettings& s, PoolEntry entry, WStringView text);
bool setPoolAnsiString(DriverSettings& s, PoolEntry entry, std::string_view text);
bool setPoolList(DriverSettings& s, PoolEntry entry, const std::vector<WString>& items);

// True when the pool keeps its layout: bytes 0 and 1 zero, every entry readable
// and packed from offset 2 in the fixed order, four zero bytes after the last.
bool isPoolPacked(const DriverSettings& s);

}  // namespace velmocommon
