#include "hostgdi/job_handover.h"

#include "common/driver_escapes.h"
#include "engine/api/korvicore.h"
#include "platform/fixed_string.h"

#include <algorithm>
#include <vector>

namespace hostgdi {
namespace {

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
    if (!velmo::fitsSlot(block.writePath, document.destination) || !velmo::fitsSlot(block.writePath, writePath)) {
        error = "the output path is longer than " + std::to_string(kOutputPathUnits - 1) + " characters";
        return false;
    }
    std::vector<WCHAR> path(kOutputPathUnits, 0);
    std::copy(document.destination.begin(), document.destination.end(), path.begin());
    if (!send(dc, ESC_SET_OUTPUT_PATH, path.data(), kOutputPathSize, "output path", error)) return false;
    if (!send(dc, ESC_SET_APPEND_MODE, &document.existingFileAction, kAppendModeSize, "existing-file action",
              error))
        return false;
    velmo::writeSlot(block.title, document.title);
    velmo::writeSlot(block.subject, document.subject);
    velmo::writeSlot(block.author, document.author);
    velmo::writeSlot(block.keywords, document.keywords);
    velmo::writeSlot(block.creator, document.creator);
    velmo::writeSlot(block.producer, document.producer);
    velmo::writeSlot(block.writePath, writePath);
    return send(dc, ESC_SET_DOCINFO, &block, sizeof block, "document information", error);
}

}  // namespace hostgdi
