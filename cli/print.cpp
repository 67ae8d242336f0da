// velmopdf print: EMF pictures printed through hostgdi and the graphics
// driver with the printer's stored settings, one page each.
#include "cli/commands.h"
#include "cli/option_scanner.h"
#include "cli/printer.h"
#include "cli/save_options.h"
#include "emf/emf_print.h"
#include "emf/picture_file.h"
#include "platform/files.h"

#include <cstdio>

namespace cli {
namespace {

void usage() {
    std::printf(
        "Usage: velmopdf print FILE.emf... [-o OUT.pdf] [--if-exists ask|overwrite|append|insert]\n"
        "                      [--open|--no-open] [--title TEXT] [--subject TEXT] [--author TEXT]\n"
        "                      [--keywords TEXT] [--creator TEXT] [--paper PAPER[:landscape]] [--verbose]\n\n"
        "Prints EMF pictures into a PDF file through the printer's graphics driver with its stored\n"
        "settings, one page per picture. Each page is the picture's frame, unless --paper names\n"
        "a paper (A4, Letter, ... or WIDTHxLENGTH in tenths of a millimetre), on which each\n"
        "picture is scaled to fit. Records not printed are skipped, and records past the limits\n"
        "that keep memory and time bounded are left out; --verbose lists them by type and limit,\n"
        "and names each drawing call the driver refused with the record that led to it.\n"
        "An existing file is replaced only by a complete file. '--' ends the options.\n\n");
    // Written with fputs rather than as part of the format above, so a percent sign in the shared
    // help text would be printed as it stands.
    std::fputs(kSaveOptionsHelp, stdout);
}

// Without verbose, a picture gets at most one summary line, and none when every count is zero and
// the file is not cut short. The skipped and malformed counts appear whenever the line does, the
// other parts only when they apply: two malformed records alone give "0 records skipped, 2
// malformed".
void describe(const std::string& file, const emf::PlayReport& r, bool verbose) {
    const std::size_t skipped = r.skippedTotal(), pastLimit = r.pastLimitTotal();
    // The strings joined inside the call are temporaries that live until the whole fprintf
    // expression ends, so their c_str() pointers hold for the call. They must not be stored in
    // pointers beforehand.
    if (skipped || r.malformed || pastLimit || r.truncated || r.failedDriverCalls)
        std::fprintf(stderr, "velmopdf: %s: %zu records skipped, %zu malformed%s%s%s\n", file.c_str(), skipped,
                     r.malformed, pastLimit ? (", " + std::to_string(pastLimit) + " past a limit").c_str() : "",
                     r.truncated ? ", the file ends inside a record" : "",
                     r.failedDriverCalls
                         ? (", " + std::to_string(r.failedDriverCalls) + " drawing calls refused by the driver").c_str()
                         : "");
    if (!verbose) return;
    for (const auto& [name, count] : r.skipped) std::fprintf(stderr, "velmopdf: %s:   %-24s %zu\n", file.c_str(), name.c_str(), count);
    for (const auto& [name, count] : r.pastLimit)
        std::fprintf(stderr, "velmopdf: %s:   past the limit of %s: %zu\n", file.c_str(), name.c_str(), count);
    // Refusals are grouped by a pair of names, printed as "first for second", with the number of
    // the first record concerned and the count for the group.
    for (const auto& [what, refusal] : r.refused)
        std::fprintf(stderr, "velmopdf: %s:   refused: %s for %s (first at record %zu): %zu\n", file.c_str(),
                     what.first.c_str(), what.second.c_str(), refusal.firstRecord, refusal.count);
}

}  // namespace

int runPrint(const Args& args) {
    if (wantsHelp(args)) {
        usage();
        return 0;
    }
    std::vector<std::string> files;
    SaveRequest save;
    bool verbose = false;
    std::optional<hostgdi::PageSetup> paper;
    OptionScanner scan(args);
    while (scan.next()) {
        const std::string& a = scan.arg();
        if (!scan.isOption()) {
            files.push_back(a);
        } else if (a == "--verbose" || a == "-v") {
            verbose = true;
        } else if (const int taken = takeSaveOption(scan, save, "print"); taken != 0) {
            // A negative result ends the command with the usage code, and no message is added
            // here. A positive one means the option has been dealt with, and zero lets the
            // branches below try it.
            if (taken < 0) return kExitUsage;
        } else if (a == "--paper") {
            const auto value = scan.value();
            if (!value || value->empty())
                return usageError("option " + a + " needs a value (see 'velmopdf print --help')");
            hostgdi::PageSetup page;
            if (!parsePage(*value, page)) return usageError("unknown paper '" + *value + "' (see 'velmopdf print --help')");
            // Left unset without --paper, which is how the request tells "use each picture's
            // frame" from a chosen paper. When the option is repeated, the last one wins.
            paper = page;
        } else {
            return usageError("unknown option '" + a + "' (see 'velmopdf print --help')");
        }
    }
    if (files.empty()) return usageError("no EMF file to print (see 'velmopdf print --help')");

    // Every file is read and checked before the job starts; each is read again
    // when its page is printed, so the job holds one picture at a time.
    auto loadPicture = [](const std::string& file, std::string& error) { return emf::readPicture(file, error); };
    std::vector<emf::PageSource> pages;
    for (const std::string& file : files) {
        std::string error;
        std::optional<emf::Picture> picture = loadPicture(file, error);
        if (!picture) return fail(error);
        // Only the paper size is kept from this first reading; the picture itself is dropped at
        // the end of the iteration. The callback refers to loadPicture and to the element of files
        // instead of copying them, so both must outlive the printing, and files must not grow or
        // be reordered from here on.
        pages.push_back(emf::PageSource{emf::framePaper(*picture),
                                        [&loadPicture, &file](std::string& why) { return loadPicture(file, why); },
                                        file});
    }

    emf::PrintRequest request{hostgdi::defaultPrintJob(), std::move(pages), paper};
    // The stored settings go into the job before anything is printed, and a failure to load them
    // ends the command, since the driver prints with them.
    if (!loadStoredSettings(request.job.devmode)) return kExitFailure;
    std::string error;
    std::unique_ptr<hostgdi::DriverLibrary> driver = hostgdi::DriverLibrary::load(hostgdi::defaultDriverPath(), error);
    if (!driver) return fail(error);
    request.job.documentName = platform::fileNameOf(platform::fromUtf8(files.front()));
    std::vector<emf::PlayReport> reports;
    // printSaved works on the job inside the request, and the callback hands over that same
    // request, so changes made to the job before the callback runs go along with it. The callback
    // gives the request away, pages included, so it can serve for one call only. The driver is
    // declared outside it and stays loaded until the command returns.
    hostgdi::PrintJob& job = request.job;
    const int status = printSaved(job, std::move(save), [&](std::string& why) {
        return emf::printPictures(*driver, std::move(request), reports, why);
    });
    if (status != 0) return status;
    // Reports are matched to files by position, in command-line order. The double bound covers a
    // list of reports shorter or longer than the list of files. A failed job returns above, so its
    // reports are not shown.
    for (std::size_t k = 0; k < reports.size() && k < files.size(); ++k) describe(files[k], reports[k], verbose);
    return 0;
}

}  // namespace cli
