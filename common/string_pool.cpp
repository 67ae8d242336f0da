/*
 * Keeps a table that ties each pool entry to its offset field and its form, and uses it to
 * measure, read and rewrite the strings packed in the settings record. Both reading and writing
 * rest on measureEntry, which finds an entry's size from its terminators and reports 0 when it
 * runs past the limit. The typed setters build the stored bytes and hand them to ReplacePoolEntry,
 * which checks the whole new layout first and then rewrites every entry and offset. The typed
 * getters check the entry's kind, measure, and copy the text out.
 */
#include "common/string_pool.h"

#include <array>
#include <cstring>

namespace velmocommon {

namespace {

using OffsetField = std::uint32_t DriverSettings::*;

struct EntryInfo {
    OffsetField field;
    PoolEntryKind kind;
};

// A row's position serves twice: PoolEntry values index this table, and the loops below pack the
// pool in row order. The rows must therefore stay in step with the enum.
constexpr std::array<EntryInfo, kPoolEntryCount> kEntries = {{
    {&DriverSettings::embedListOffset, PoolEntryKind::List},
    {&DriverSettings::noEmbedListOffset, PoolEntryKind::List},
    {&DriverSettings::rgbProfileOffset, PoolEntryKind::Ansi},
    {&DriverSettings::cmykProfileOffset, PoolEntryKind::Ansi},
    {&DriverSettings::outputFolderOffset, PoolEntryKind::Utf16},
    {&DriverSettings::outputFileOffset, PoolEntryKind::Utf16},
    {&DriverSettings::destinationPathOffset, PoolEntryKind::Utf16},
    {&DriverSettings::titleOffset, PoolEntryKind::Utf16},
    {&DriverSettings::subjectOffset, PoolEntryKind::Utf16},
    {&DriverSettings::authorOffset, PoolEntryKind::Utf16},
    {&DriverSettings::keywordsOffset, PoolEntryKind::Utf16},
    {&DriverSettings::creatorOffset, PoolEntryKind::Utf16},
    {&DriverSettings::producerOffset, PoolEntryKind::Utf16},
    {&DriverSettings::writePathOffset, PoolEntryKind::Utf16},
    {&DriverSettings::attachmentsOffset, PoolEntryKind::List},
}};

// The pool entries lie at arbitrary byte offsets, so 16-bit units are read
// byte-wise.
std::uint16_t unitAt(const std::uint8_t* bytes, std::uint32_t offset) {
    std::uint16_t u;
    std::memcpy(&u, bytes + offset, sizeof u);
    return u;
}

// Bytes of the Utf16 string at `offset`, terminator included; 0 when it does
// not end within `limit`.
std::uint32_t measureUtf16(const std::uint8_t* bytes, std::uint32_t limit, std::uint32_t offset) {
    // The test for limit >= 2 keeps the unsigned limit - 2 from wrapping, and p <= limit - 2 keeps
    // both bytes of the unit inside.
    for (std::uint32_t p = offset; limit >= 2 && p <= limit - 2; p += 2)
        if (unitAt(bytes, p) == 0) return p + 2 - offset;
    return 0;
}

// Size in bytes of the entry of `kind` at `offset` inside `limit` bytes, or 0
// when it does not end there.
std::uint32_t measureEntry(const std::uint8_t* bytes, std::uint32_t limit, std::uint32_t offset, PoolEntryKind kind) {
    // Also keeps limit - offset below from wrapping.
    if (offset >= limit) return 0;
    switch (kind) {
    case PoolEntryKind::Ansi: {
        const void* zero = std::memchr(bytes + offset, 0, limit - offset);
        // With the entry at 10 and its zero byte at 14, the size is 14 + 1 - 10 = 5.
        return zero ? static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(zero) - bytes) + 1 - offset : 0;
    }
    case PoolEntryKind::Utf16:
        return measureUtf16(bytes, limit, offset);
    case PoolEntryKind::List: {
        // Walks string by string until an empty one. A list holding just "A" measures 4 and then
        // 2, so it takes 6 bytes.
        std::uint32_t p = offset;
        for (;;) {
            std::uint32_t n = measureUtf16(bytes, limit, p);
            if (n == 0) return 0;
            p += n;
            if (n == 2) break;  // the empty string that ends the list
        }
        // A list without strings still takes two zero characters.
        std::uint32_t size = p - offset == 2 ? 4 : p - offset;
        // The walk proves only 2 bytes of an empty list to be inside, so its full 4 are checked
        // here.
        return offset + size <= limit ? size : 0;
    }
    }
    return 0;
}

// True when `size` bytes are exactly one entry of `kind`; an empty list must be
// the four zero bytes it is stored as.
bool isEntryForm(const std::uint8_t* data, std::uint32_t size, PoolEntryKind kind) {
    // Asking for the exact size refuses bytes after the terminator: "a", zero, "b", zero is 4
    // bytes but measures 2 as Ansi.
    if (measureEntry(data, size, 0, kind) != size) return false;
    // measureEntry gives 4 for an empty list without looking at the second character. A list with
    // a string takes at least 6 bytes, so size 4 can only mean the empty one.
    return kind != PoolEntryKind::List || size != 4 || (data[2] == 0 && data[3] == 0);
}

const std::uint8_t* poolBytes(const DriverSettings& s) { return s.stringPool.bytes; }

}  // namespace

PoolEntryKind poolEntryKind(PoolEntry entry) { return kEntries[static_cast<int>(entry)].kind; }

std::uint32_t poolEntryOffset(const DriverSettings& s, PoolEntry entry) {
    return s.*kEntries[static_cast<int>(entry)].field;
}

std::uint32_t ListCharCount(const void* list) {
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(list);
    std::uint32_t count = 0;
    // Nothing bounds this walk, so the list must be properly ended. "ab" and "c" give 3 + 2 + 1 =
    // 6.
    for (;;) {
        std::uint32_t length = 0;
        while (unitAt(bytes, 2 * (count + length)) != 0) ++length;
        count += length + 1;
        if (length == 0) break;
    }
    return count == 1 ? 2 : count;
}

bool ReplacePoolEntry(DriverSettings& s, std::uint32_t entryOffset, const void* data, std::uint32_t size) {
    // Measure everything before touching anything, so a refusal changes no byte.
    std::array<std::uint32_t, kPoolEntryCount> lengths{};
    // Starts at 2 for the two zero bytes that open the pool.
    std::uint32_t end = 2;
    for (int i = 0; i < kPoolEntryCount; ++i) {
        const EntryInfo& e = kEntries[i];
        std::uint32_t old = s.*e.field;
        // The entry being replaced is not measured at its old place, so damage to its old text
        // does not block the replacement.
        if (old == entryOffset) {
            if (!data || size > kStringPoolSize) return false;
            if (!isEntryForm(static_cast<const std::uint8_t*>(data), size, e.kind)) return false;
            lengths[i] = size;
        } else {
            lengths[i] = measureEntry(poolBytes(s), kStringPoolSize, old, e.kind);
            if (lengths[i] == 0) return false;
        }
        end += lengths[i];
        // Leaves room for the four closing zeros: an end of 4092 passes, 4093 is refused.
        if (end > kStringPoolSize - 4) return false;
    }

    // `data` may point into the pool itself; both are copied aside first.
    const StringPool snapshot = s.stringPool;
    std::array<std::uint8_t, kStringPoolSize> replacement;
    bool replacing = false;
    // When no entry matches, `data` and `size` were never checked above, so they must not be
    // copied.
    for (const EntryInfo& e : kEntries) replacing = replacing || s.*e.field == entryOffset;
    if (replacing) std::memcpy(replacement.data(), data, size);

    std::uint8_t* pool = s.stringPool.bytes;
    pool[0] = pool[1] = 0;
    std::uint32_t pos = 2;
    for (int i = 0; i < kPoolEntryCount; ++i) {
        const EntryInfo& e = kEntries[i];
        // The old offset has to be read before the field is overwritten below, since it selects
        // the bytes to copy.
        std::uint32_t old = s.*e.field;
        // Reads from the snapshot because a grown entry may already have overwritten later ones.
        // If the entry at 2 grows from 4 to 10 bytes, the next moves from 6 to 12.
        const std::uint8_t* from = old == entryOffset ? replacement.data() : snapshot.bytes + old;
        std::memmove(pool + pos, from, lengths[i]);
        s.*e.field = pos;
        pos += lengths[i];
    }
    // The check on `end` leaves at least four bytes to clear here, which become the closing zeros.
    std::memset(pool + pos, 0, kStringPoolSize - pos);
    return true;
}

bool isPoolPacked(const DriverSettings& s) {
    const std::uint8_t* pool = poolBytes(s);
    if (pool[0] != 0 || pool[1] != 0) return false;
    std::uint32_t pos = 2;
    for (const EntryInfo& e : kEntries) {
        // Comparing with the running position rules out gaps, overlaps and a changed order at
        // once.
        if (s.*e.field != pos) return false;
        std::uint32_t n = measureEntry(pool, kStringPoolSize, pos, e.kind);
        if (n == 0) return false;
        pos += n;
    }
    // Must come before the loop below, which reads four bytes from pos.
    if (pos > kStringPoolSize - 4) return false;
    for (std::uint32_t i = 0; i < 4; ++i)
        if (pool[pos + i] != 0) return false;
    return true;
}

namespace {

// The Utf16 strings of `size` bytes at `offset`, in order (one for a string
// entry; for a list, its strings without the final empty one).
std::vector<WString> readStrings(const DriverSettings& s, std::uint32_t offset, PoolEntryKind kind) {
    std::vector<WString> out;
    const std::uint8_t* pool = poolBytes(s);
    std::uint32_t size = measureEntry(pool, kStringPoolSize, offset, kind);
    // Once the entry has measured, the unit reads below need no bounds check of their own.
    if (size == 0) return out;
    for (std::uint32_t p = offset; p < offset + size;) {
        WString text;
        while (std::uint16_t u = unitAt(pool, p)) {
            text.push_back(static_cast<WCHAR>(u));
            p += 2;
        }
        p += 2;
        // For a list the empty string is the end mark, while an empty Utf16 entry yields one empty
        // string.
        if (kind == PoolEntryKind::List && text.empty()) break;
        out.push_back(std::move(text));
        if (kind != PoolEntryKind::List) break;
    }
    return out;
}

std::vector<std::uint8_t> utf16Bytes(WStringView text) {
    // The extra zeroed unit is the terminator, so "ab" becomes 6 bytes.
    std::vector<std::uint8_t> bytes(2 * (text.size() + 1), 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint16_t u = static_cast<std::uint16_t>(text[i]);
        std::memcpy(&bytes[2 * i], &u, 2);
    }
    return bytes;
}

bool replaceEntry(DriverSettings& s, PoolEntry entry, PoolEntryKind kind, const std::vector<std::uint8_t>& bytes) {
    // The size is checked before it is narrowed to 32 bits below.
    if (poolEntryKind(entry) != kind || bytes.size() > kStringPoolSize) return false;
    return ReplacePoolEntry(s, poolEntryOffset(s, entry), bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

}  // namespace

WString poolString(const DriverSettings& s, PoolEntry entry) {
    if (poolEntryKind(entry) != PoolEntryKind::Utf16) return {};
    std::vector<WString> strings = readStrings(s, poolEntryOffset(s, entry), PoolEntryKind::Utf16);
    return strings.empty() ? WString() : strings.front();
}

std::string poolAnsiString(const DriverSettings& s, PoolEntry entry) {
    if (poolEntryKind(entry) != PoolEntryKind::Ansi) return {};
    std::uint32_t offset = poolEntryOffset(s, entry);
    std::uint32_t size = measureEntry(poolBytes(s), kStringPoolSize, offset, PoolEntryKind::Ansi);
    if (size == 0) return {};
    // Leaves out the terminator, which the measured size includes.
    return std::string(reinterpret_cast<const char*>(poolBytes(s) + offset), size - 1);
}

std::vector<WString> poolList(const DriverSettings& s, PoolEntry entry) {
    if (poolEntryKind(entry) != PoolEntryKind::List) return {};
    return readStrings(s, poolEntryOffset(s, entry), PoolEntryKind::List);
}

bool setPoolString(DriverSettings& s, PoolEntry entry, WStringView text) {
    return replaceEntry(s, entry, PoolEntryKind::Utf16, utf16Bytes(text));
}

bool setPoolAnsiString(DriverSettings& s, PoolEntry entry, std::string_view text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return replaceEntry(s, entry, PoolEntryKind::Ansi, bytes);
}

bool setPoolList(DriverSettings& s, PoolEntry entry, const std::vector<WString>& items) {
    std::vector<std::uint8_t> bytes;
    for (const WString& item : items) {
        std::vector<std::uint8_t> one = utf16Bytes(item);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    // The final zero character; a list without strings takes two.
    bytes.resize(bytes.size() + (items.empty() ? 4 : 2), 0);
    return replaceEntry(s, entry, PoolEntryKind::List, bytes);
}

}  // namespace velmocommon
