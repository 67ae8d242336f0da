// Helpers shared by the settings-record tests: entry bytes built by hand, so
// the tests do not measure with the code they check.
#pragma once

#include "common/driver_devmode.h"
#include "common/string_pool.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pooltest {

using velmocommon::BuildDefaultDevmode;
using velmocommon::DriverDevmode;
using velmocommon::DriverSettings;
using velmocommon::PoolEntry;
using velmocommon::ReplacePoolEntry;
using velmocommon::poolEntryOffset;

using Bytes = std::vector<std::uint8_t>;

inline DriverDevmode defaults() {
    DriverDevmode dm;
    BuildDefaultDevmode(dm);
    return dm;
}

// Low byte first, then a two-byte terminator, as the pool stores it: 'A' becomes 41 00 00 00.
inline Bytes utf16(const WString& text) {
    Bytes b;
    for (WCHAR c : text) {
        b.push_back(static_cast<std::uint8_t>(c & 0xFF));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    b.push_back(0);
    b.push_back(0);
    return b;
}

inline Bytes ansi(const std::string& text) {
    Bytes b(text.begin(), text.end());
    b.push_back(0);
    return b;
}

// Each item keeps its own terminator and one more zero unit ends the list, so a single 'a' takes 6
// bytes. An empty list is two zero units, 4 bytes.
inline Bytes list(const std::vector<WString>& items) {
    Bytes b;
    for (const WString& item : items) {
        Bytes one = utf16(item);
        b.insert(b.end(), one.begin(), one.end());
    }
    b.resize(b.size() + (items.empty() ? 4 : 2), 0);
    return b;
}

// Does not check the range: offset + size must not go past the end of the pool.
inline Bytes poolBytesAt(const DriverSettings& s, std::uint32_t offset, std::size_t size) {
    return Bytes(s.stringPool.bytes + offset, s.stringPool.bytes + offset + size);
}

inline std::uint32_t offsetOf(const DriverSettings& s, int entry) {
    return poolEntryOffset(s, static_cast<PoolEntry>(entry));
}

// Looks the offset up on each call, because replacing an entry with one of another length moves
// those behind it.
inline bool replace(DriverSettings& s, PoolEntry entry, const Bytes& data) {
    return ReplacePoolEntry(s, poolEntryOffset(s, entry), data.data(), static_cast<std::uint32_t>(data.size()));
}

// Takes the whole object, so comparisons cover every byte of it.
inline Bytes recordBytes(const DriverDevmode& dm) {
    const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(&dm);
    return Bytes(p, p + sizeof dm);
}

}  // namespace pooltest
