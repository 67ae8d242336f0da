/*
 * Tests the string pool of DriverSettings, a 4096-byte area where entries of varying length lie
 * back to back, each found through an offset field, with four zero bytes after the last. Replacing
 * an entry must shift those behind it, correct their offsets and keep the pool packed. The tests
 * predict the new layout from the known default sizes and compare it byte by byte. Refused
 * replacements are checked against a copy of the whole record taken just before the call. The
 * typed setters and getters for strings, 8-bit strings and lists are tested last.
 */
#include "common/driver_devmode.h"
#include "common/string_pool.h"
#include "pool_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using velmocommon::DriverDevmode;
using velmocommon::DriverSettings;
using velmocommon::ListCharCount;
using velmocommon::PoolEntry;
using velmocommon::ReplacePoolEntry;
using velmocommon::isPoolPacked;
using velmocommon::kPoolEntryCount;
using velmocommon::kStringPoolSize;
using velmocommon::poolAnsiString;
using velmocommon::poolList;
using velmocommon::poolString;
using velmocommon::setPoolAnsiString;
using velmocommon::setPoolList;
using velmocommon::setPoolString;

using namespace pooltest;

namespace {

// Each entry's bytes as they are stored, in pool order.
std::vector<Bytes> entryContents(const DriverSettings& s, const std::array<std::uint32_t, kPoolEntryCount>& sizes) {
    // Entries carry no length of their own, so the caller must pass sizes that match the record's
    // present state.
    std::vector<Bytes> out;
    for (int i = 0; i < kPoolEntryCount; ++i) out.push_back(poolBytesAt(s, offsetOf(s, i), sizes[i]));
    return out;
}

std::array<std::uint32_t, kPoolEntryCount> offsets(const DriverSettings& s) {
    std::array<std::uint32_t, kPoolEntryCount> out{};
    for (int i = 0; i < kPoolEntryCount; ++i) out[i] = offsetOf(s, i);
    return out;
}

// Entry sizes of the default record, from its known offsets.
std::array<std::uint32_t, kPoolEntryCount> defaultSizes() {
    // An empty list takes 4 bytes and an empty UTF-16 string 2, its terminator. The sizes before
    // the last add up to 344, so with the last entry at 346 the first one starts at 2.
    return {4, 276, 18, 26, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 4};
}

TEST(ListCharCount, Lists) {
    struct Case {
        const char* name;
        Bytes list;
        std::uint32_t chars;
    };
    // Counts are in UTF-16 units and include each terminator and the final zero: "Arial" and
    // "Tahoma" give 5 + 1 + 6 + 1 + 1 = 14. The empty list is two zeros.
    const Case cases[] = {
        {"empty list", list({}), 2},
        {"one name", list({UTF16("Arial")}), 7},
        {"two names", list({UTF16("Arial"), UTF16("Tahoma")}), 14},
        {"one character", list({UTF16("x")}), 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListCharCount(c.list.data()), c.chars) << c.name;
        // Pool entries may start at odd offsets.
        Bytes odd(c.list.size() + 1, 0xEE);
        // Copying to the second byte of the buffer puts the list at an odd address, where reading
        // it as whole 16-bit units would be a misaligned access.
        std::memcpy(odd.data() + 1, c.list.data(), c.list.size());
        EXPECT_EQ(ListCharCount(odd.data() + 1), c.chars) << c.name << " (unaligned)";
    }
    EXPECT_EQ(list({UTF16("Arial")}).size(), 14u);
    EXPECT_EQ(list({}), Bytes(4, 0));
}

TEST(ReplacePoolEntry, MovesOnlyTheEntriesAfterTheReplacedOne) {
    struct Case {
        const char* name;
        PoolEntry entry;
        Bytes data;
    };
    const Case cases[] = {
        {"longer embed list", PoolEntry::EmbedList, list({UTF16("Wingdings"), UTF16("Symbol")})},
        {"shorter no-embed list", PoolEntry::NoEmbedList, list({UTF16("Arial")})},
        {"RGB description of odd length", PoolEntry::RgbProfile, ansi("odd")},
        {"longer title", PoolEntry::Title, utf16(UTF16("Quarterly report"))},
        {"empty output folder stays empty", PoolEntry::OutputFolder, utf16(UTF16(""))},
        {"attachments list at the end", PoolEntry::Attachments, list({UTF16("C:\\a.txt"), UTF16("C:\\b.png")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverDevmode dm = defaults();
        const DriverDevmode before = dm;
        std::array<std::uint32_t, kPoolEntryCount> sizes = defaultSizes();
        const std::vector<Bytes> oldContents = entryContents(dm.settings, sizes);
        const auto oldOffsets = offsets(dm.settings);
        const int replaced = static_cast<int>(c.entry);

        ASSERT_TRUE(replace(dm.settings, c.entry, c.data));

        // Signed, because an entry may shrink: the no-embed list goes from 276 bytes to 14, a
        // delta of -262.
        const int delta = static_cast<int>(c.data.size()) - static_cast<int>(sizes[replaced]);
        // Must be updated before entryContents() runs again, or the replaced entry would be read
        // with its old length.
        sizes[replaced] = static_cast<std::uint32_t>(c.data.size());
        const auto newOffsets = offsets(dm.settings);
        const std::vector<Bytes> newContents = entryContents(dm.settings, sizes);
        for (int i = 0; i < kPoolEntryCount; ++i) {
            // A negative delta is converted to unsigned and wraps, which still gives the right
            // sum: the entry behind the no-embed list moves from 282 to 20.
            std::uint32_t expected = oldOffsets[i] + (i > replaced ? delta : 0);
            EXPECT_EQ(newOffsets[i], expected) << "entry " << i;
            EXPECT_EQ(newContents[i], i == replaced ? c.data : oldContents[i]) << "entry " << i;
        }
        const std::uint32_t end = newOffsets[kPoolEntryCount - 1] + sizes[kPoolEntryCount - 1];
        // Everything behind the last entry must be zero, so a shrinking pool may not leave remains
        // of its old tail.
        EXPECT_EQ(poolBytesAt(dm.settings, end, kStringPoolSize - end), Bytes(kStringPoolSize - end, 0));
        EXPECT_EQ(std::memcmp(&dm.dm, &before.dm, sizeof dm.dm), 0);
        EXPECT_TRUE(isPoolPacked(dm.settings));
    }
}

TEST(ReplacePoolEntry, OffsetOfNoEntryOnlyReterminates) {
    DriverDevmode dm = defaults();
    dm.settings.stringPool.bytes[350] = 0x41;  // junk after the last entry
    dm.settings.stringPool.bytes[4095] = 0x42;
    const auto before = offsets(dm.settings);
    Bytes data = utf16(UTF16("ignored"));
    // No entry starts at 7, so the data is ignored and the call still reports success. Its one
    // visible effect is the closing zeros written at 350.
    EXPECT_TRUE(ReplacePoolEntry(dm.settings, 7, data.data(), static_cast<std::uint32_t>(data.size())));
    EXPECT_EQ(offsets(dm.settings), before);
    EXPECT_EQ(poolBytesAt(dm.settings, 350, 4), Bytes(4, 0));
    EXPECT_TRUE(isPoolPacked(dm.settings));
}

TEST(ReplacePoolEntry, RefusalLeavesEveryByte) {
    struct Case {
        const char* name;
        PoolEntry entry;
        Bytes data;
    };
    Bytes noTerminator = utf16(UTF16("abc"));
    // Drops the two bytes of the UTF-16 terminator.
    noTerminator.resize(noTerminator.size() - 2);
    Bytes oddUtf16 = utf16(UTF16("abc"));
    oddUtf16.push_back(0);
    // One terminated string is not yet a list, which needs another zero unit after its last name.
    Bytes listWithoutEnd = utf16(UTF16("Arial"));
    // The first zero unit already ends the list, so the second one must be zero too.
    Bytes emptyListWithJunk = {0, 0, 'x', 0};
    // The first list takes 1900 + 1 + 200 + 1 + 1 = 2103 units, 4206 bytes, more than the pool
    // itself. The second has 1872 characters and two zeros, 3748 bytes where 3746 are left.
    const Case cases[] = {
        {"list that does not fit", PoolEntry::EmbedList, list({WString(1900, UTF16('a')), WString(200, UTF16('b'))})},
        {"last list two bytes too long", PoolEntry::Attachments,
         list({WString((kStringPoolSize - 346 - 4) / 2 - 1, UTF16('z'))})},
        {"string without terminator", PoolEntry::Title, noTerminator},
        {"string with bytes after the terminator", PoolEntry::Title, oddUtf16},
        {"list without its final zero", PoolEntry::Attachments, listWithoutEnd},
        {"empty list with junk", PoolEntry::EmbedList, emptyListWithJunk},
        {"8-bit string without zero byte", PoolEntry::RgbProfile, Bytes{'a', 'b'}},
        {"no bytes at all", PoolEntry::Subject, Bytes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverDevmode dm = defaults();
        const Bytes before = recordBytes(dm);
        EXPECT_FALSE(replace(dm.settings, c.entry, c.data));
        EXPECT_EQ(recordBytes(dm), before);
    }
}

TEST(ReplacePoolEntry, FillsThePoolToTheLastByte) {
    DriverDevmode dm = defaults();
    // The default entries end at 350; the closing zeros take 350..353. Grow the
    // attachments list (4 bytes now) until the closing zeros end at 4096.
    const std::uint32_t room = kStringPoolSize - 346 - 4;  // bytes the list may take
    // Room is 3746 bytes or 1873 units, less two zeros, so 1871 characters. The list then ends at
    // 4092 and the closing zeros fill 4092 to 4095.
    const std::size_t chars = room / 2 - 2;                  // its one string, terminator and final zero
    Bytes data = list({WString(chars, UTF16('p'))});
    ASSERT_EQ(data.size(), room);
    ASSERT_TRUE(replace(dm.settings, PoolEntry::Attachments, data));
    EXPECT_TRUE(isPoolPacked(dm.settings));
    EXPECT_EQ(poolBytesAt(dm.settings, kStringPoolSize - 4, 4), Bytes(4, 0));
}

TEST(ReplacePoolEntry, DamagedPoolIsRefusedNotFollowed) {
    struct Case {
        const char* name;
        // A pointer to member lets each row damage a different offset field.
        std::uint32_t DriverSettings::*field;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"offset past the pool", &DriverSettings::titleOffset, 5000},
        {"offset at the last byte", &DriverSettings::cmykProfileOffset, 4095},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverDevmode dm = defaults();
        dm.settings.*c.field = c.value;
        // Without a zero up to the end of the pool, a search for a terminator that starts at the
        // damaged offset has nothing to stop it within the pool.
        std::memset(dm.settings.stringPool.bytes + 3000, 0x7F, 1096);  // nothing terminates up there
        const Bytes before = recordBytes(dm);
        // Author is not the damaged entry: one bad offset elsewhere is enough for the refusal,
        // since moving the entries relies on all of them.
        EXPECT_FALSE(setPoolString(dm.settings, PoolEntry::Author, UTF16("someone")));
        EXPECT_EQ(recordBytes(dm), before);
        EXPECT_FALSE(isPoolPacked(dm.settings));
    }
}

TEST(ReplacePoolEntry, DataInsideThePoolItself) {
    DriverDevmode dm = defaults();
    // The no-embed list's own bytes become the embed list.
    const std::uint32_t from = dm.settings.noEmbedListOffset;
    // The embed list grows from 4 to 276 bytes and lies before the source, so making room for it
    // overwrites or moves the very bytes being copied. The result must be as if they had been read
    // first.
    ASSERT_TRUE(ReplacePoolEntry(dm.settings, dm.settings.embedListOffset, dm.settings.stringPool.bytes + from, 276));
    EXPECT_EQ(poolList(dm.settings, PoolEntry::EmbedList), poolList(dm.settings, PoolEntry::NoEmbedList));
    EXPECT_TRUE(isPoolPacked(dm.settings));
}

TEST(TypedPoolAccess, RoundTripsAndRefusals) {
    DriverDevmode dm = defaults();
    DriverSettings& s = dm.settings;
    ASSERT_TRUE(setPoolString(s, PoolEntry::OutputFolder, UTF16("C:\\PDF\\Out")));
    ASSERT_TRUE(setPoolAnsiString(s, PoolEntry::RgbProfile, "Adobe RGB (1998)"));
    ASSERT_TRUE(setPoolList(s, PoolEntry::Attachments, {UTF16("C:\\one.txt"), UTF16("D:\\two.jpg")}));
    // Shrinks an entry near the front after the others were set, so the reads below also show that
    // their contents survived the move.
    ASSERT_TRUE(setPoolList(s, PoolEntry::NoEmbedList, {}));
    EXPECT_EQ(poolString(s, PoolEntry::OutputFolder), WString(UTF16("C:\\PDF\\Out")));
    EXPECT_EQ(poolAnsiString(s, PoolEntry::RgbProfile), "Adobe RGB (1998)");
    EXPECT_EQ(poolList(s, PoolEntry::Attachments), (std::vector<WString>{UTF16("C:\\one.txt"), UTF16("D:\\two.jpg")}));
    EXPECT_TRUE(poolList(s, PoolEntry::NoEmbedList).empty());
    EXPECT_TRUE(isPoolPacked(s));

    const Bytes before = recordBytes(dm);
    // Each setter accepts only entries of its own kind: here a string for a list entry, then 8-bit
    // text for a UTF-16 one.
    EXPECT_FALSE(setPoolString(s, PoolEntry::EmbedList, UTF16("wrong kind")));
    EXPECT_FALSE(setPoolAnsiString(s, PoolEntry::Title, "wrong kind"));
    // An empty name inside a list would read as its end and hide the names after it.
    EXPECT_FALSE(setPoolList(s, PoolEntry::Attachments, {UTF16("a"), UTF16(""), UTF16("b")}));
    // The explicit length of 9 keeps the zero inside the string; without it the text would end
    // after "with" and be valid.
    EXPECT_FALSE(setPoolString(s, PoolEntry::Title, WString(UTF16("with\0zero"), 9)));
    EXPECT_EQ(recordBytes(dm), before);
}

}  // namespace
