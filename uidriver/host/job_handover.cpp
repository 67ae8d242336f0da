/*
 * Hands a print job's output path, existing-file action and document information to the graphics
 * driver by three escapes, in that order, stopping at the first refusal. The paths are measured
 * before the first escape, so one that is too long leaves the driver untouched. forEachText pairs
 * the texts with their slots for both the sending and the report of cut texts, which keeps the two
 * in step. handOverAtStart only stores the work in the job; the escapes go out when the job calls
 * startDocument.
 */
#include "uidriver/host/job_handover.h"

#include "common/driver_escapes.h"
#include "engine/pdf/records.h"
#include "platform/fixed_string.h"
#include "uidriver/events/save_flow.h"
#include "uidriver/host/printer_dc_escapes.h"

using velmocommon::ESC_SET_APPEND_MODE;
using velmocommon::ESC_SET_DOCINFO;
using velmocommon::ESC_SET_OUTPUT_PATH;
using velmocommon::kAppendModeSize;
using velmocommon::kOutputPathSize;
using velmocommon::kOutputPathUnits;

namespace korvipdu {
namespace {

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
    // This block is never filled or sent; it only supplies the slot sizes.
    DocInfoBlock block{};
    std::vector<CutText> cut;
    forEachText(block, document, [&](const char* name, const auto& slot, const WString& text) {
        // One unit of the slot is not counted as usable: a slot of 64 units reports 63 kept.
        if (!velmo::fitsSlot(slot, text)) cut.push_back({name, std::size(slot) - 1});
    });
    return cut;
}

bool handOverJob(hostgdi::PrinterDC& dc, const JobDocument& document, std::string& error) {
    DocInfoBlock block{};
    const WString& writePath = document.writePath.empty() ? document.destination : document.writePath;
    // Both paths are checked, since they may differ: the destination goes out by its own escape,
    // writePath inside the block.
    if (!velmo::fitsSlot(block.writePath, document.destination) || !velmo::fitsSlot(block.writePath, writePath)) {
        error = "the output path is longer than " + std::to_string(kOutputPathUnits - 1) + " characters";
        return false;
    }
    PrinterDcEscapes driver(dc);
    if (!sendOutputPath(driver, document.destination)) {
        error = "the printer driver refused the output path";
        return false;
    }
    // A refusal here does not take back the output path already sent.
    if (!sendAppendMode(driver, document.existingFileAction)) {
        error = "the printer driver refused the existing-file action";
        return false;
    }
    forEachText(block, document, [](const char*, auto& slot, const WString& text) { velmo::writeSlot(slot, text); });
    velmo::writeSlot(block.writePath, writePath);
    if (!sendDocumentInfo(driver, block)) {
        error = "the printer driver refused the document information";
        return false;
    }
    return true;
}

void handOverAtStart(hostgdi::PrintJob& job, JobDocument document) {
    // The closure owns the document, so the caller's copy may be gone when the job starts.
    job.startDocument = [document = std::move(document)](hostgdi::PrinterDC& dc, DWORD, std::string& error) {
        return handOverJob(dc, document, error);
    };
}

void handOverAtStart(hostgdi::PrintJob& job, WString destination) {
    JobDocument document;
    document.destination = std::move(destination);
    handOverAtStart(job, std::move(document));
}

}  // namespace korvipdu
