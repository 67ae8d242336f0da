// Long random sequences of pool replacements against a model of the entries
// kept by the test: after each step the pool must be packed exactly as the
// model says, and nothing outside the pool may change except the offsets.
#include "common/driver_devmode.h"
#include "common/string_pool.h"
#include "pool_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

using velmocommon::BuildDefaultDevmode;
using velmocommon::DriverDevmode;
using velmocommon::DriverSettings;
using velmocommon::PoolEntry;
using velmocommon::PoolEntryKind;
using velmocommon::kPoolEntryCount;
using velmocommon::kStringPoolSize;
using velmocommon::poolEntryKind;

using namespace pooltest;

namespace {

class RandomEntries {
public:
    explicit RandomEntries(std::uint32_t seed) : rng_(seed) {}

    // Both ends are included.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // Lengths are mostly short with now and then a long one, so that the pool
    // fills up and refusals happen.
    int length() { return pick(0, 9) == 0 ? pick(200, 2200) : pick(0, 40); }

    WString text(int n) {
        WString out;
        // Zero is left out because it would end the text early. Everything else may occur,
        // unpaired surrogates too, since the pool has to carry units without judging them.
        for (int i = 0; i < n; ++i) out.push_back(static_cast<WCHAR>(pick(1, 0xFFFF)));
        return out;
    }

    Bytes entry(PoolEntryKind kind) {
        switch (kind) {
        case PoolEntryKind::Utf16:
            return utf16(text(length()));
        case PoolEntryKind::Ansi: {
            std::string s;
            for (int i = length(); i > 0; --i) s.push_back(static_cast<char>(pick(1, 255)));
            return ansi(s);
        }
        case PoolEntryKind::List: {
            std::vector<WString> items;
            // One list in four is empty. The items of the others have at least one character,
            // because an empty item would look like the end of the list.
            for (int i = pick(0, 3) == 0 ? 0 : pick(1, 12); i > 0; --i) items.push_back(text(pick(1, length() + 1)));
            return list(items);
        }
        }
        return {};
    }

private:
    std::mt19937 rng_;
};

// Bytes of the record outside the pool and the offset fields.
Bytes fixedPart(const DriverDevmode& dm) {
    // Works on a copy, since the pool and the offsets are cleared before the comparison. An offset
    // field missing from the list below would be reported as a stray write as soon as its entry
    // moved.
    DriverDevmode copy = dm;
    std::memset(copy.settings.stringPool.bytes, 0, kStringPoolSize);
    for (std::uint32_t* f : {&copy.settings.embedListOffset, &copy.settings.noEmbedListOffset,
                             &copy.settings.rgbProfileOffset, &copy.settings.cmykProfileOffset,
                             &copy.settings.outputFolderOffset, &copy.settings.outputFileOffset,
                             &copy.settings.destinationPathOffset, &copy.settings.titleOffset,
                             &copy.settings.subjectOffset, &copy.settings.authorOffset,
                             &copy.settings.keywordsOffset, &copy.settings.creatorOffset,
                             &copy.settings.producerOffset, &copy.settings.writePathOffset,
                             &copy.settings.attachmentsOffset})
        *f = 0;
    return recordBytes(copy);
}

// The pool must hold exactly the model's entries, packed from offset 2, then zeros.
void expectPacked(const DriverSettings& s, const std::vector<Bytes>& model) {
    // A failed ASSERT leaves only this function, so the caller has to ask whether one has failed.
    ASSERT_EQ(s.stringPool.bytes[0], 0);
    ASSERT_EQ(s.stringPool.bytes[1], 0);
    std::uint32_t pos = 2;
    for (int i = 0; i < kPoolEntryCount; ++i) {
        ASSERT_EQ(offsetOf(s, i), pos) << "entry " << i;
        ASSERT_EQ(poolBytesAt(s, pos, model[i].size()), model[i]) << "entry " << i;
        pos += static_cast<std::uint32_t>(model[i].size());
    }
    // At least four zero bytes must remain behind the last entry; packedSize counts the same four
    // when it predicts a refusal.
    ASSERT_LE(pos + 4, kStringPoolSize);
    ASSERT_EQ(poolBytesAt(s, pos, kStringPoolSize - pos), Bytes(kStringPoolSize - pos, 0));
}

std::size_t packedSize(const std::vector<Bytes>& model) {
    // Two zero bytes in front and four behind. The default entries add up to 348 bytes, so a fresh
    // pool counts as 354.
    std::size_t n = 2 + 4;
    for (const Bytes& b : model) n += b.size();
    return n;
}

TEST(ReplacePoolEntryRandom, LongSequencesKeepThePoolPacked) {
    // Fixed seeds let a failure be repeated with the same library. The standard does not lay down
    // how uniform_int_distribution computes its numbers, so another library may give another
    // sequence.
    for (std::uint32_t seed : {1u, 2u, 3u, 20240611u}) {
        SCOPED_TRACE(seed);
        RandomEntries random(seed);
        DriverDevmode dm;
        BuildDefaultDevmode(dm);
        // Something in every fixed field, so that a stray write would show.
        dm.settings.pageMargin = 0x11223344;
        std::memset(dm.settings.userPassword, 'u', 32);
        const Bytes fixed = fixedPart(dm);

        std::vector<Bytes> model;
        {
            // Sizes of the default entries, written out by hand so that the model does not take
            // its lengths from the pool code it is meant to check.
            const std::uint32_t sizes[kPoolEntryCount] = {4, 276, 18, 26, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 4};
            for (int i = 0; i < kPoolEntryCount; ++i)
                model.push_back(poolBytesAt(dm.settings, offsetOf(dm.settings, i), sizes[i]));
        }
        int refused = 0;
        for (int step = 0; step < 3000; ++step) {
            const int index = random.pick(0, kPoolEntryCount - 1);
            const PoolEntry entry = static_cast<PoolEntry>(index);
            const Bytes data = random.entry(poolEntryKind(entry));
            std::vector<Bytes> next = model;
            next[index] = data;
            // The answer is worked out from the model before the call, so the test knows both when
            // a replacement must succeed and when it must be refused.
            const bool fits = packedSize(next) <= kStringPoolSize;
            const Bytes before = recordBytes(dm);

            const bool done = replace(dm.settings, entry, data);

            ASSERT_EQ(done, fits) << "step " << step;
            if (done) {
                model = next;
            } else {
                ++refused;
                // A refusal must leave every byte alone, so an entry may not be moved or cleared
                // before the new size is known to fit.
                ASSERT_EQ(recordBytes(dm), before) << "step " << step;
            }
            expectPacked(dm.settings, model);
            // Stops at the first broken step; going on would bury its cause under failures that
            // follow from it.
            if (testing::Test::HasFatalFailure()) FAIL() << "step " << step;
            ASSERT_EQ(fixedPart(dm), fixed) << "step " << step;
        }
        // Without a single refusal the branch above would never have run, and the test would pass
        // without having checked it.
        EXPECT_GT(refused, 0) << "the sequence never filled the pool";
    }
}

}  // namespace
