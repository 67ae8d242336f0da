// velmopdf settings: the printer's stored settings, shown and changed by the
// field names of the settings record.
#include "cli/commands.h"
#include "common/archive_choice.h"
#include "common/driver_devmode.h"
#include "cli/printer.h"
#include "common/settings_fields.h"

#include <cstdio>

using velmocommon::BuildDefaultDevmode;
using velmocommon::DriverDevmode;
using velmocommon::SettingText;
using velmocommon::applySetting;
using velmocommon::describeSettings;

namespace cli {

namespace {

const char kUsage[] =
    "Usage: velmopdf settings [show]\n"
    "       velmopdf settings set KEY=VALUE...\n"
    "       velmopdf settings reset\n\n"
    "Shows or changes the stored settings of the printer \"VelmoPDF Pro\".\n"
    "Keys are the field names of the settings record, as 'show' lists them\n"
    "(dmPaperSize, colorCompression, outputFolder, noEmbedList, ...). Lists are\n"
    "given as comma-separated names; 'KEY=' empties a string or a list.\n"
    "outputFolder and outputFile are full paths (from '/'): where a relative\n"
    "one led would depend on the folder each program prints from.\n"
    "A 'set' with any invalid assignment changes nothing, and so does one that\n"
    "leaves both a password and a PDF/A level (pdfaConformance) on.\n"
    "'show' never prints a password, only whether one is set.\n"
    "'reset' stores the built-in defaults.\n\n"
    "The settings are kept under $VELMOPDF_HOME, else $XDG_DATA_HOME/velmopdf,\n"
    "else ~/.local/share/velmopdf.\n";

// Loads with repair, so one invalid field does not hide the rest: it is listed with its default
// and noted on standard error. The repaired values are not stored.
int show(Printer& printer) {
    DriverDevmode dm;
    if (!printer.load(dm, true)) return 1;
    for (const SettingText& s : describeSettings(dm)) std::printf("%s = %s\n", s.key.c_str(), s.value.c_str());
    return 0;
}

// Applies the assignments to a copy in memory and stores it once at the end, so an early return
// leaves the stored fields unchanged.
int set(Printer& printer, const Args& assignments) {
    if (assignments.empty()) return usageError("'settings set' needs at least one KEY=VALUE (see 'velmopdf settings --help')");
    // From reading to storing: another change waits for this one.
    std::string error;
    // Must come before load. Otherwise two commands could read the same record, and the later
    // store would drop the earlier one's change.
    if (!printer.beginUpdate(error)) return fail(error);
    DriverDevmode dm;
    // Repair is on so that a record with an invalid field can still be changed; a successful store
    // then also writes the defaults put in for such fields.
    if (!printer.load(dm, true)) return 1;
    // The password and PDF/A check waits until this loop ends, so the order of assignments does
    // not matter: turning a password on before setting pdfaConformance=0 in the same command is
    // accepted.
    for (const std::string& a : assignments)
        if (a != "--" && !applySetting(dm, a, error)) return usageError(error);
    // As the property sheet: a record holding both is refused whole.
    if (velmocommon::archiveContradicts(dm.settings))
        return usageError("a password and a PDF/A level cannot both be on, as PDF/A allows no encryption "
                          "(set pdfaConformance=0, or useUserPassword=0 and useOwnerPassword=0)");
    if (!printer.store(dm)) return fail("cannot store the settings of \"VelmoPDF Pro\"");
    return 0;
}

// Does not load the old record, so a reset works even when that record cannot be read. It still
// begins an update, so it cannot fall between another command's read and store.
int reset(Printer& printer) {
    std::string error;
    if (!printer.beginUpdate(error)) return fail(error);
    DriverDevmode dm;
    BuildDefaultDevmode(dm);
    if (!printer.store(dm)) return fail("cannot store the settings of \"VelmoPDF Pro\"");
    return 0;
}

}  // namespace

// Checks the action and the argument count before opening the printer, so a mistyped command does
// not touch the settings store.
int runSettings(const Args& args) {
    if (wantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const std::string action = args.empty() ? "show" : args[0];
    // The empty case is kept apart because begin() + 1 would run past the end. For `set a=1 b=2`,
    // rest holds the two assignments.
    const Args rest = args.empty() ? Args() : Args(args.begin() + 1, args.end());
    if (action != "show" && action != "set" && action != "reset")
        return usageError("unknown settings action '" + action + "' (see 'velmopdf settings --help')");
    // 'set' is left out here because it checks its own arguments and needs at least one.
    if (action != "set" && !rest.empty())
        return usageError("'settings " + action + "' takes no arguments (see 'velmopdf settings --help')");

    // Lives until the chosen action has returned, so an update begun there stays held through its
    // store and ends on error returns too.
    Printer printer;
    if (!printer.isOpen()) return fail("cannot open the printer \"VelmoPDF Pro\" in the settings store");
    if (action == "set") return set(printer, rest);
    if (action == "reset") return reset(printer);
    return show(printer);
}

}  // namespace cli
