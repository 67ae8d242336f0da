// The portable half of createUniqueFile; the exclusive creation is per target.
#include "platform/unique_file.h"

#include <atomic>

namespace platform {

namespace {

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

WString createUniqueFile(WStringView folder, WStringView stem) {
    static std::atomic<std::uint64_t> counter{0};
    for (int attempt = 0; attempt < 64; ++attempt) {
        // The counter's address differs between processes where addresses are randomised.
        std::uint64_t bits =
            mix(detail::entropy() ^ mix(counter.fetch_add(1) + reinterpret_cast<std::uintptr_t>(&counter)));
        WString path(folder);
        path += stem;
        for (int i = 0; i < 16; ++i, bits >>= 4) path.push_back(static_cast<WCHAR>("0123456789abcdef"[bits & 15]));
        for (char c : std::string_view(".tmp")) path.push_back(static_cast<WCHAR>(c));
        switch (detail::createNewFile(path)) {
            case detail::CreateResult::Created: return path;
            case detail::CreateResult::Exists: continue;
            case detail::CreateResult::Failed: return WString();
        }
    }
    return WString();
}

}  // namespace platform
