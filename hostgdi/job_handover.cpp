/*
 * Passes a job's destination, existing-file choice and document texts to the printer driver
 * through escapes. handOverJob checks both paths before anything is sent, then sends the output
 * path, the existing-file action and the information block in that order, stopping at the first
 * refusal. textsCutToFit sends nothing: it tells a caller which texts are longer than their slots.
 */
#include "hostgdi/job_handover.h"

#include "common/driver_escapes.h"
#include "engine/pdf/records.h"
#include "platform/fixed_string.h"

#include <algorithm>
#include <vector>

using velmocommon::ESC_SET_APPEND_MODE;
using velmocommon::ESC_SET_DOCINFO;
using velmocommon::ESC_SET_OUTPUT_PATH;
using velmocommon::kAppendModeSize;
using velmocommon::kOutputPathSize;
using velmocommon::kOutputPathUnits;

namespace hostgdi {
namespace {

// Zero and negative results both count as a refusal; error is written only then.
bool send(PrinterDC& dc, std::uint32_t code, const void* data, std::size_t size, const char* what,
          std::string& error) {
    if (dc.extEscape(static_cast<int>(code), static_cast<int>(size), data, 0, nullptr) > 0) return true;
    error = std::string("the printer driver refused the ") + what;
    return false;
}

// Calls f(name, slot, text) for each text of the document information.
template <typename F>
void forEachText(DocInfoBlock& block, const JobDocument& document, F f) {
    f("title", block.title, document.title);
    f("subject", block.subject, document.subject);
    f("author", block.author, document.author);
    f("keywords", block.keywords, document.keywords);
    f("creator", block.creator, document.creator);
    f("producer", block.producer, document.producer);
}

}  // namespace

std::vector<CutText> textsCutToFit(const JobDocument& document) {
    DocInfoBlock block{};
    std::vector<CutText> cut;
    forEachText(block, document, [&](const char* name, const auto& slot, const WString& text) {
        // One unit is kept for the terminator, so a slot of 64 units would be reported as 63.
        if (!velmo::fitsSlot(slot, text)) cut.push_back({name, std::size(slot) - 1});
    });
    return cut;
}

bool handOverJob(PrinterDC& dc, const JobDocument& document, std::string& error) {
    DocInfoBlock block{};
    const WString& writePath = document.writePath.empty() ? document.destination : document.writePath;
    // A path that does not fit is an error and is not cut, since a cut path would name another
    // file.
    if (!velmo::fitsSlot(block.writePath, document.destination) || !velmo::fitsSlot(block.writePath, writePath)) {
        error = "the output path is longer than " + std::to_string(kOutputPathUnits - 1) + " characters";
        return false;
    }
    // Zero-filled at full size, because the driver is sent kOutputPathSize bytes whatever the
    // path's length.
    std::vector<WCHAR> path(kOutputPathUnits, 0);
    std::copy(document.destination.begin(), document.destination.end(), path.begin());
    if (!send(dc, ESC_SET_OUTPUT_PATH, path.data(), kOutputPathSize, "output path", error)) return false;
    if (!send(dc, ESC_SET_APPEND_MODE, &document.existingFileAction, kAppendModeSize, "existing-file action",
              error))
        return false;
    forEachText(block, document, [](const char*, auto& slot, const WString& text) { velmo::writeSlot(slot, text); });
    velmo::writeSlot(block.writePath, writePath);
    return send(dc, ESC_SET_DOCINFO, &block, sizeof block, "document information", error);
}

}  // namespace hostgdi
