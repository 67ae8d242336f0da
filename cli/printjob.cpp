// velmopdf printjob: a print job through the printing path of the graphics
// driver, as an application prints one: the driver's device and surface, the
// hand-over of the destination and the document information by the driver's
// escapes, one page per --page (with a reset of the device context where the
// paper changes) and the end of the document. The pages carry no drawing.
#include "cli/commands.h"
#include "cli/option_scanner.h"
#include "cli/printer.h"
#include "cli/save_options.h"
#include "common/paper_table.h"
#include "hostgdi/front/print_job.h"
#include "platform/files.h"
#include "uidriver/host/job_handover.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

using velmocommon::PaperTable;
using velmocommon::paperCount;

namespace cli {
namespace {

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

// A length in tenths of a millimetre that a device mode can hold.
bool parseLength(const std::string& text, SHORT& out) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < 1 || value > 32767) return false;
    out = static_cast<SHORT>(value);
    return true;
}

}  // namespace

// PAPER[:landscape], PAPER a name of the paper table or WIDTHxLENGTH.
bool parsePage(const std::string& spec, hostgdi::PageSetup& page) {
    std::string paper = spec;
    page.orientation = DMORIENT_PORTRAIT;
    if (const std::size_t colon = spec.find(':'); colon != std::string::npos) {
        const std::string orientation = spec.substr(colon + 1);
        if (sameName(orientation, "landscape")) page.orientation = DMORIENT_LANDSCAPE;
        else if (!sameName(orientation, "portrait")) return false;
        paper = spec.substr(0, colon);
    }
    if (const std::size_t x = paper.find('x'); x != std::string::npos && std::isdigit(static_cast<unsigned char>(paper[0]))) {
        page.paperSize = DMPAPER_USER;
        return parseLength(paper.substr(0, x), page.paperWidth) && parseLength(paper.substr(x + 1), page.paperLength);
    }
    for (std::uint32_t k = 0; k < paperCount(); ++k) {
        if (PaperTable[k].id != 0 && sameName(paper, PaperTable[k].name)) {
            page.paperSize = PaperTable[k].id;
            page.paperWidth = page.paperLength = 0;
            return true;
        }
    }
    return false;
}

namespace {

// One page of the paper the stored settings name.
hostgdi::PageSetup storedPage(const DEVMODEW& dm) {
    hostgdi::PageSetup page;
    if (dm.dmFields & DM_PAPERSIZE) page.paperSize = dm.dmPaperSize;
    if (dm.dmFields & DM_PAPERWIDTH) page.paperWidth = dm.dmPaperWidth;
    if (dm.dmFields & DM_PAPERLENGTH) page.paperLength = dm.dmPaperLength;
    if (dm.dmFields & DM_ORIENTATION) page.orientation = dm.dmOrientation;
    return page;
}

void usage() {
    std::printf(
        "Usage: velmopdf printjob [-o FILE] [--if-exists ask|overwrite|append|insert] [--open|--no-open]\n"
        "                         [--page PAPER[:landscape]]... [--title TEXT] [--subject TEXT]\n"
        "                         [--author TEXT] [--keywords TEXT] [--creator TEXT]\n\n"
        "Prints a job through the printer's graphics driver with the printer's stored settings\n"
        "('velmopdf settings'): one blank page per --page (default one page of the stored\n"
        "paper). PAPER is a paper name of the printer (A4, Letter, Legal, A3, ...) or\n"
        "WIDTHxLENGTH in tenths of a millimetre. An existing file is replaced only when the new\n"
        "one is complete. The driver is $VELMO_KORVIPDF, else the one of this build.\n\n");
    std::fputs(kSaveOptionsHelp, stdout);
}

}  // namespace

int runPrintjob(const Args& args) {
    if (wantsHelp(args)) {
        usage();
        return 0;
    }
    hostgdi::PrintJob job = hostgdi::defaultPrintJob();
    SaveRequest save;
    OptionScanner scan(args);
    while (scan.next()) {
        const std::string& option = scan.arg();
        if (scan.afterOptions()) return usageError("printjob takes no arguments after '--' (see 'velmopdf printjob --help')");
        if (const int taken = takeSaveOption(scan, save, "printjob"); taken != 0) {
            if (taken < 0) return kExitUsage;
            continue;
        }
        if (option != "--page") return usageError("unknown option '" + option + "' (see 'velmopdf printjob --help')");
        const auto value = scan.value();
        if (!value) return usageError("option " + option + " needs a value (see 'velmopdf printjob --help')");
        hostgdi::PageSetup page;
        if (!parsePage(*value, page)) return usageError("unknown paper '" + *value + "' (see 'velmopdf printjob --help')");
        job.pages.push_back(page);
    }
    // As an application's device context: the stored settings, then this job's paper.
    if (!loadStoredSettings(job.devmode)) return kExitFailure;
    if (job.pages.empty()) job.pages.push_back(storedPage(job.devmode.dm));
    korvipdu::JobDocument texts;
    texts.title = save.properties.title.value_or(WString());
    texts.subject = save.properties.subject.value_or(WString());
    texts.author = save.properties.author.value_or(WString());
    texts.keywords = save.properties.keywords.value_or(WString());
    texts.creator = save.properties.creator.value_or(WString());
    for (const korvipdu::CutText& cut : korvipdu::textsCutToFit(texts))
        std::fprintf(stderr, "velmopdf: the %s is cut to its first %zu characters to fit the document information\n",
                     cut.name, cut.kept);

    std::string error;

    const std::string driverPath = hostgdi::defaultDriverPath();
    std::unique_ptr<hostgdi::DriverLibrary> driver = hostgdi::DriverLibrary::load(driverPath, error);
    if (!driver) return fail(error);

    job.documentName = platform::fromUtf8("velmopdf printjob");
    return printSaved(job, std::move(save), [&](std::string& why) { return hostgdi::runPrintJob(*driver, job, why); });
}

}  // namespace cli
