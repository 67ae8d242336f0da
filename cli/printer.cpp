#include "cli/printer.h"

#include "cli/commands.h"
#include "common/settings_fields.h"
#include "platform/files.h"
#include "platform/spooler.h"

#include <cstdio>

namespace cli {

Printer::Printer() : handle_(platform::openPrinter(WStringView(u"VelmoPDF Pro"), true)) {}

Printer::~Printer() { platform::closePrinter(handle_); }

bool Printer::beginUpdate(std::string& error) { return platform::beginDevmodeUpdate(handle_, error); }

bool Printer::store(const DriverDevmode& dm) { return platform::writePrinterDevmode(handle_, dm.dm); }

bool Printer::load(DriverDevmode& dm, bool repair) {
    switch (ReadPrinterRecord(handle_, dm)) {
    case StoredRecord::Failed:
        fail("cannot read the stored settings of \"VelmoPDF Pro\"");
        return false;
    case StoredRecord::Damaged: {
        // Told once: the record is moved out of the way.
        WString aside;
        if (platform::setAsideDamagedDevmode(handle_, aside))
            std::fprintf(stderr,
                         "velmopdf: the stored settings of \"VelmoPDF Pro\" were damaged; they are kept in '%s' "
                         "and the built-in defaults are used\n",
                         platform::toUtf8(aside).c_str());
        break;
    }
    default:
        break;
    }
    DriverDevmode repaired = dm;
    const std::vector<SettingText> invalid = repairSettings(repaired);
    for (const SettingText& s : invalid) {
        if (repair)
            std::fprintf(stderr, "velmopdf: the stored %s (%s) is not valid; its default is used\n", s.key.c_str(),
                         s.value.c_str());
        else
            fail("the stored " + s.key + " (" + s.value + ") is not valid; 'velmopdf settings set " + s.key +
                 "=...' or 'velmopdf settings reset' mends it");
    }
    if (!invalid.empty() && !repair) return false;
    dm = repaired;
    return true;
}

bool loadStoredSettings(DriverDevmode& dm) {
    Printer printer;
    if (!printer.isOpen()) {
        fail("cannot open the printer \"VelmoPDF Pro\" in the settings store");
        return false;
    }
    return printer.load(dm, false);
}

WString JobOutput::begin(const std::string& output) {
    output_ = output;
    platform::ReplaceOptions options;
    options.lockWhileWriting = false;  // a job may take long; other writers wait only for the rename
    if (replacement_.begin(platform::fromUtf8(output), options)) return replacement_.temporary();
    fail("cannot write " + output + ": " + replacement_.message());
    return {};
}

bool JobOutput::commit() {
    return replacement_.commit() || fail("cannot write " + output_ + ": " + replacement_.message()) == 0;
}

}  // namespace cli
