#include "hostgdi/job_handover.h"

#include "common/driver_escapes.h"
#include "engine/api/korvicore.h"

#include <algorithm>
#include <vector>

namespace hostgdi {
namespace {

// Copies `text` into a zero-filled slot of N units, keeping its terminator.
template <std::size_t N>
void putSlot(KORVI_WCHAR (&slot)[N], const WString& text) {
    const std::size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.begin(), n, slot);
}

template <std::size_t N>
bool fits(const KORVI_WCHAR (&)[N], const WString& text) {
    return text.size() < N;
}

bool send(PrinterDC& dc, std::uint32_t code, const void* data, std::size_t size, const char* what,
          std::string& error) {
    if (dc.extEscape(static_cast<int>(code), static_cast<int>(size), data, 0, nullptr) > 0) return true;
    error = std::string("the printer driver refused the ") + what;
    return false;
}

}  // namespace

bool handOverJob(PrinterDC& dc, const JobDocument& document, std::string& error) {
    DocInfoBlock block{};
    const WString& writePath = document.writePath.empty() ? document.destination : document.writePath;
    if (!fits(block.writePath, document.destination) || !fits(block.writePath, writePath)) {
        error = "the output path is longer than " + std::to_string(kOutputPathUnits - 1) + " characters";
        return false;
    }
    std::vector<WCHAR> path(kOutputPathUnits, 0);
    std::copy(document.destination.begin(), document.destination.end(), path.begin());
    if (!send(dc, ESC_SET_OUTPUT_PATH, path.data(), kOutputPathSize, "output path", error)) return false;
    if (!send(dc, ESC_SET_APPEND_MODE, &document.existingFileAction, kAppendModeSize, "existing-file action",
              error))
        return false;
    putSlot(block.title, document.title);
    putSlot(block.subject, document.subject);
    putSlot(block.author, document.author);
    putSlot(block.keywords, document.keywords);
    putSlot(block.creator, document.creator);
    putSlot(block.producer, document.producer);
    putSlot(block.writePath, writePath);
    return send(dc, ESC_SET_DOCINFO, &block, sizeof block, "document information", error);
}

}  // namespace hostgdi
