// The portable half of createUniqueFile; the exclusive creation is per target.
#include "platform/unique_file.h"

#include "platform/files.h"

#include <atomic>

namespace platform {

namespace {

// Names temporary files and later tells whose they are. createUniqueFile() spreads a counter and
// the entropy bits over 16 hexadecimal digits and leaves clashes to the exclusive creation.
// createProcessFile() puts the process id after the stem, processFileOwner() reads it back, and
// removeEndedProcessFiles() deletes by it, so the layout of the name must change in all of them
// together.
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
        // Lowest four bits first, and always 16 digits, zeros included, since processFileOwner()
        // counts them.
        for (int i = 0; i < 16; ++i, bits >>= 4) path.push_back(static_cast<WCHAR>("0123456789abcdef"[bits & 15]));
        for (char c : std::string_view(".tmp")) path.push_back(static_cast<WCHAR>(c));
        switch (detail::createNewFile(path)) {
            case detail::CreateResult::Created: return path;
            // Only a name already taken is worth another try with a new counter value; a failure
            // ends the search at once.
            case detail::CreateResult::Exists: continue;
            case detail::CreateResult::Failed: return WString();
        }
    }
    return WString();
}

namespace {

WString withNumber(WStringView stem, std::uint32_t number) {
    WString out(stem);
    for (char c : std::to_string(number)) out.push_back(static_cast<WCHAR>(c));
    out.push_back('-');
    return out;
}

}  // namespace

WString createProcessFile(WStringView folder, WStringView stem) {
    return createUniqueFile(folder, withNumber(stem, detail::currentProcessId()));
}

std::uint32_t processFileOwner(WStringView name, WStringView stem) {
    constexpr std::size_t kDigits = 16, kEnd = 4;  // createUniqueFile's digits and ".tmp"
    if (name.size() < stem.size() + 2 + kDigits + kEnd || name.substr(0, stem.size()) != stem) return 0;
    const WStringView rest = name.substr(stem.size());
    const std::size_t dash = rest.find('-');
    // A 32-bit id has at most 10 digits, which also keeps pid far from overflowing. For the stem
    // "img", a name of "img1234-", 16 digits and ".tmp" gives dash 4 and a rest of 25 characters.
    if (dash == 0 || dash == WStringView::npos || dash > 10 || rest.size() != dash + 1 + kDigits + kEnd) return 0;
    std::uint64_t pid = 0;
    for (std::size_t k = 0; k < dash; ++k) {
        if (rest[k] < '0' || rest[k] > '9') return 0;
        pid = pid * 10 + static_cast<std::uint64_t>(rest[k] - '0');
    }
    const WStringView end = rest.substr(dash + 1 + kDigits);
    const bool tmp = end[0] == '.' && end[1] == 't' && end[2] == 'm' && end[3] == 'p';
    return tmp && pid <= UINT32_MAX ? static_cast<std::uint32_t>(pid) : 0;
}

bool removeEndedProcessFiles(WStringView folder, WStringView stem, std::size_t most) {
    const std::uint32_t self = detail::currentProcessId();
    std::size_t removed = 0;
    for (const WString& name : detail::folderEntries(folder)) {
        const std::uint32_t owner = processFileOwner(name, stem);
        if (owner == 0 || owner == self || detail::processRunning(owner)) continue;
        // Tested before deleting, so false means that one more was found: with `most` 2, two
        // leftovers give true and three give false.
        if (removed == most) return false;
        deleteFile(WString(folder) + name);
        ++removed;
    }
    return true;
}

}  // namespace platform
