// velmopdf caps: what the printer's user-interface driver answers when GDI
// and applications ask for its device capabilities.
#include "cli/commands.h"
#include "uidriver/entry_points.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace cli {

namespace {

// Asks the user-interface driver in this process for its capabilities, with no printer handle,
// device name or devmode, and prints what it answers. runCaps walks the table first and prints one
// number per capability, then has the lists of papers, bins and resolutions printed. Each list
// takes two driver calls through answer, one for the count and one to fill a zeroed byte buffer.
// item and name then cut values out of those bytes by index, so ids, names and sizes belong
// together purely by position.
const char kUsage[] =
    "Usage: velmopdf caps\n\n"
    "Lists the device capabilities of the printer \"VelmoPDF Pro\" as its driver\n"
    "reports them: each capability with its result, then the paper sizes, bins\n"
    "and resolutions.\n";

struct Capability {
    WORD id;
    const char* name;
    bool hex = false;  // flags and versions read better in hexadecimal
};

// The table's order is the order of the output. A capability that yields a list shows up here as
// its count.
const Capability kCapabilities[] = {
    {DC_FIELDS, "DC_FIELDS", true},
    {DC_PAPERS, "DC_PAPERS"},
    {DC_PAPERSIZE, "DC_PAPERSIZE"},
    {DC_MINEXTENT, "DC_MINEXTENT"},
    {DC_MAXEXTENT, "DC_MAXEXTENT"},
    {DC_BINS, "DC_BINS"},
    {DC_DUPLEX, "DC_DUPLEX"},
    {DC_SIZE, "DC_SIZE"},
    {DC_EXTRA, "DC_EXTRA"},
    {DC_VERSION, "DC_VERSION", true},
    {DC_DRIVER, "DC_DRIVER", true},
    {DC_BINNAMES, "DC_BINNAMES"},
    {DC_ENUMRESOLUTIONS, "DC_ENUMRESOLUTIONS"},
    {DC_FILEDEPENDENCIES, "DC_FILEDEPENDENCIES"},
    {DC_TRUETYPE, "DC_TRUETYPE"},
    {DC_PAPERNAMES, "DC_PAPERNAMES"},
    {DC_ORIENTATION, "DC_ORIENTATION"},
    {DC_COPIES, "DC_COPIES"},
    {DC_COLORDEVICE, "DC_COLORDEVICE"},
};

// Without an output buffer the driver just returns its number, which for a list is the count of
// items.
DWORD ask(WORD capability, void* output = nullptr) {
    return DrvDeviceCapabilities(nullptr, nullptr, capability, output, nullptr);
}

// The answer with an output buffer, sized by first asking for the count.
std::vector<std::uint8_t> answer(WORD capability, std::size_t bytesPerItem) {
    const DWORD count = ask(capability);
    // DWORD(-1) is the driver's failure answer. Leaving here also keeps count + 1 below from
    // wrapping to 0.
    if (count == DWORD(-1)) return {};
    // One spare zeroed item keeps the buffer from being empty: with a count of 0, data() could be
    // null and the second call would be another count query. Three paper names of 128 bytes take 4
    // * 128 = 512 bytes.
    std::vector<std::uint8_t> out((count + 1) * bytesPerItem, 0);
    ask(capability, out.data());
    return out;
}

template <typename T>
T item(const std::vector<std::uint8_t>& bytes, std::size_t index) {
    T v{};
    // An index past the end yields zero instead of reading outside the buffer. memcpy is used
    // because the bytes carry no alignment promise for T.
    if ((index + 1) * sizeof(T) <= bytes.size()) std::memcpy(&v, bytes.data() + index * sizeof(T), sizeof(T));
    return v;
}

// The name in slot `slot` of `chars` UTF-16 characters (the names are ASCII).
std::string name(const std::vector<std::uint8_t>& bytes, std::size_t slot, std::size_t chars) {
    std::string text;
    for (std::size_t i = 0; i < chars; ++i) {
        // Slots have a fixed width, so slot 2 of 64-character names starts at character 128.
        WORD c = item<WORD>(bytes, slot * chars + i);
        // A name that fills its slot has no terminator; the loop bound ends it then.
        if (c == 0) break;
        text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return text;
}

// 2159 becomes "215.9" and 2970 becomes "297.0".
std::string tenths(LONG value) { return std::to_string(value / 10) + "." + std::to_string(value % 10); }

void printPapers() {
    const DWORD count = ask(DC_PAPERS);
    const auto ids = answer(DC_PAPERS, sizeof(WORD));
    const auto names = answer(DC_PAPERNAMES, 64 * sizeof(WORD));
    // Each size is a width and length pair, so paper 3 has its width at LONG 6 and its length at
    // LONG 7.
    const auto sizes = answer(DC_PAPERSIZE, 2 * sizeof(LONG));
    std::printf("\nPapers (id, name, width x length in mm):\n");
    for (DWORD i = 0; i < count; ++i)
        std::printf("  %5u  %-18s %7s x %s\n", unsigned(item<WORD>(ids, i)), name(names, i, 64).c_str(),
                    tenths(item<LONG>(sizes, 2 * i)).c_str(), tenths(item<LONG>(sizes, 2 * i + 1)).c_str());
}

void printBinsAndResolutions() {
    const auto bins = answer(DC_BINS, sizeof(WORD));
    const auto binNames = answer(DC_BINNAMES, 24 * sizeof(WORD));
    std::printf("\nBins:\n");
    for (DWORD i = 0, n = ask(DC_BINS); i < n; ++i)
        std::printf("  %5u  %s\n", unsigned(item<WORD>(bins, i)), name(binNames, i, 24).c_str());
    const auto resolutions = answer(DC_ENUMRESOLUTIONS, 2 * sizeof(LONG));
    std::printf("\nResolutions (dots per inch):\n");
    for (DWORD i = 0, n = ask(DC_ENUMRESOLUTIONS); i < n; ++i)
        std::printf("  %d x %d\n", int(item<LONG>(resolutions, 2 * i)), int(item<LONG>(resolutions, 2 * i + 1)));
}

}  // namespace

int runCaps(const Args& args) {
    if (wantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A lone "--" is accepted because it ends the options and leaves no operand behind.
    if (!args.empty() && args != Args{"--"}) return usageError("'caps' takes no arguments (see 'velmopdf caps --help')");
    for (const Capability& c : kCapabilities) {
        const DWORD result = ask(c.id);
        if (c.hex)
            std::printf("%-20s 0x%X\n", c.name, unsigned(result));
        else
            std::printf("%-20s %d\n", c.name, int(result));
    }
    printPapers();
    printBinsAndResolutions();
    return 0;
}

}  // namespace cli
