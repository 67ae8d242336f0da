/*
 * Collects the shared save options into a request and runs a print job with that request laid over
 * the stored settings. A command offers its options to takeSaveOption while scanning, loads the
 * stored settings into the job, then calls printSaved. The changes go into the job's device mode
 * only and are not written back to the printer. The save flow reaches JobOutput through two
 * callbacks, one to stage the destination and one to commit it, and its outcome decides the exit
 * code.
 */
#include "cli/save_options.h"

#include "cli/printer.h"
#include "common/string_pool.h"
#include "platform/files.h"
#include "uidriver/host/host_print.h"

#include <cstdio>

using velmocommon::DriverSettings;
using velmocommon::PoolEntry;
using velmocommon::setPoolString;

namespace cli {

// A const array at namespace scope is local to its file by default; the extern declaration in the
// included header is what lets the commands link to it.
const char kSaveOptionsHelp[] =
    "Where the PDF goes follows the stored settings ('velmopdf settings': destinationMode,\n"
    "outputFolder, outputFile, existingFileAction, openAfterCreate) unless an option says:\n"
    "  -o FILE            write FILE (destination mode 2 for this job)\n"
    "  --if-exists WHAT   when the file exists: ask, overwrite, append (the new pages after\n"
    "                     its pages) or insert (before them); ask needs a terminal\n"
    "  --open, --no-open  open the finished file with xdg-open, or not\n"
    "  --title TEXT, --subject TEXT, --author TEXT, --keywords TEXT, --creator TEXT\n"
    "                     the document information (title: the document's name, author:\n"
    "                     your user name, creator: velmopdf)\n"
    "Without a file from the settings or -o, the file name is asked for on the terminal.\n"
    "When a merge fails the existing file stays as it was and the new pages are kept\n"
    "beside it as 'NAME (new pages).pdf'.\n";

// Options it does not know return 0 before scan.value() is called, so the caller can still read
// their value. When an option is repeated, the last one wins.
int takeSaveOption(OptionScanner& scan, SaveRequest& request, const char* command) {
    const std::string& option = scan.arg();
    const std::string help = std::string(" (see 'velmopdf ") + command + " --help')";
    if (option == "--open" || option == "--no-open") {
        // Three states matter: --no-open stores false, which overrides the stored setting, while
        // an unset optional leaves that setting alone.
        request.open = option == "--open";
        request.properties.openAsked = option == "--open";
        return 1;
    }
    // Points at the text field to fill, so five options share one assignment below. It stays null
    // for -o, --output and --if-exists.
    std::optional<WString> korvipdu::HostSaveOptions::*text = nullptr;
    if (option == "--title") text = &korvipdu::HostSaveOptions::title;
    else if (option == "--subject") text = &korvipdu::HostSaveOptions::subject;
    else if (option == "--author") text = &korvipdu::HostSaveOptions::author;
    else if (option == "--keywords") text = &korvipdu::HostSaveOptions::keywords;
    else if (option == "--creator") text = &korvipdu::HostSaveOptions::creator;
    else if (option != "-o" && option != "--output" && option != "--if-exists") return 0;
    const std::optional<std::string> given = scan.value();
    // The comma prints the usage error, drops its exit code and returns -1.
    if (!given) return usageError("option " + option + " needs a value" + help), -1;
    const std::string& value = *given;
    if (text) {
        // An empty value still sets the optional, so an empty --title differs from none given.
        request.properties.*text = platform::fromUtf8(value);
    } else if (option == "--if-exists") {
        const char* const actions[] = {"ask", "overwrite", "append", "insert"};
        // Cleared first, so a bad value after a good one is refused instead of leaving the earlier
        // choice. The index is the stored value: append gives 2.
        request.existingFileAction.reset();
        for (std::uint8_t a = 0; a < 4; ++a)
            if (value == actions[a]) request.existingFileAction = a;
        if (!request.existingFileAction)
            return usageError("--if-exists takes ask, overwrite, append or insert, not '" + value + "'"), -1;
    } else {
        // printSaved reads an empty output as no -o at all, so an empty name must be stopped here.
        if (value.empty()) return usageError("option " + option + " needs a file name"), -1;
        request.output = value;
    }
    return 1;
}

// The overrides must be in the job before install and run. For example, -o a.pdf --if-exists
// append sets the full path of a.pdf, the output-file mode and action 2, and leaves
// openAfterCreate as stored.
int printSaved(hostgdi::PrintJob& job, SaveRequest request, const std::function<bool(std::string& error)>& run) {
    DriverSettings& s = job.devmode.settings;
    if (!request.output.empty()) {
        // -o names its file from the folder the command runs in.
        if (!setPoolString(s, PoolEntry::OutputFile, platform::fullPathOf(platform::fromUtf8(request.output))))
            return fail("cannot write " + request.output + ": the path is too long for the printer's settings");
        s.destinationMode = static_cast<std::uint8_t>(velmocommon::DestinationMode::OutputFile);
    }
    if (request.existingFileAction) s.existingFileAction = *request.existingFileAction;
    if (request.open) s.openAfterCreate = *request.open ? 1 : 0;

    // Declared before the staging callbacks and the save system because the callbacks hold
    // references to it and to `staged`.
    JobOutput jobOutput;
    bool staged = false;
    korvipdu::Staging staging{[&](const WString& destination) {
                                  // Set before begin, which records the output name that failed()
                                  // puts in its message.
                                  staged = true;
                                  return jobOutput.begin(platform::toUtf8(destination));
                              },
                              [&](std::string& why) { return jobOutput.commit(&why); }};
    korvipdu::HostSaveSystem system(request.properties, std::move(staging));
    korvipdu::SavedJob saved(system);
    saved.install(job);
    std::string error;
    const bool printed = run(error);
    switch (saved.outcome(printed, error)) {
    case korvipdu::PrintOutcome::Printed:
        return 0;
    case korvipdu::PrintOutcome::Refused:
        return usageError(system.refusal());
    case korvipdu::PrintOutcome::Failed:
        break;
    }
    // With no error text there is nothing to add, so only the exit code is returned. Otherwise
    // failed() can add a disk hint, but only once a destination was staged.
    if (error.empty()) return kExitFailure;
    return staged ? jobOutput.failed(error) : fail(error);
}

}  // namespace cli
