/*
 * Opens the printer's settings store, reads and checks the record kept there, and stages a job's
 * PDF in a temporary beside its output. A Printer holds one handle from construction to
 * destruction, and callers test isOpen before using it. Loading reads the record, moves a damaged
 * one aside, then replaces invalid fields or refuses them. JobOutput needs begin first: it records
 * the output's name for later messages and returns the path to write; then comes either commit or
 * failed.
 */
#include "cli/printer.h"

#include "cli/commands.h"
#include "common/driver_escapes.h"
#include "common/settings_fields.h"
#include "platform/files.h"
#include "platform/spooler.h"
#include "platform/unique_file.h"

#include <cstdint>
#include <cstdio>
#include <sys/statvfs.h>

using velmocommon::DriverDevmode;
using velmocommon::ReadPrinterRecord;
using velmocommon::SettingText;
using velmocommon::StoredRecord;
using velmocommon::kOutputPathUnits;
using velmocommon::repairSettings;

namespace cli {

// A failed open leaves handle_ null, which isOpen reports; the constructor itself prints nothing.
Printer::Printer() : handle_(platform::openPrinter(WStringView(u"VelmoPDF Pro"), true)) {}

Printer::~Printer() { platform::closePrinter(handle_); }

bool Printer::beginUpdate(std::string& error) { return platform::beginDevmodeUpdate(handle_, error); }

bool Printer::store(const DriverDevmode& dm) { return platform::writePrinterDevmode(handle_, dm.dm); }

// Damage and bad fields are separate stages: a damaged record does not fail the load by itself,
// but goes on to the same field check as an intact one. Only an unreadable record ends the load at
// once.
bool Printer::load(DriverDevmode& dm, bool repair) {
    switch (ReadPrinterRecord(handle_, dm)) {
    case StoredRecord::Failed:
        fail("cannot read the stored settings of \"VelmoPDF Pro\"");
        return false;
    case StoredRecord::Damaged: {
        // Told once: the record is moved out of the way.
        WString aside;
        // The notice names the file the record was moved to, so it is printed only when the move
        // succeeded; the load goes on either way.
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
    // The repair works on a copy, so a refused load does not hand the caller defaults in place of
    // the stored values.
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
    // Tested after the loop, so a strict load names all the invalid fields in one run instead of
    // one per attempt.
    if (!invalid.empty() && !repair) return false;
    dm = repaired;
    return true;
}

// Loads strictly: a job is refused rather than printed with a default the user did not choose. The
// printer closes on return, and the job works on its own copy in dm.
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
    // The driver writes this temporary in place, at a path the engine's record must hold whole.
    options.longestTemporaryPath = kOutputPathUnits - 1;
    if (!replacement_.begin(platform::fromUtf8(output), options)) {
        fail("cannot write " + output + ": " + replacement_.message());
        return {};
    }
    // Checks the real length even though the limit was passed to begin. With a limit constant of
    // 260, for example, a path of 259 units passes and one of 260 is refused.
    const std::size_t jobPath = replacement_.temporary().size();
    if (jobPath >= kOutputPathUnits) {
        fail("cannot write " + output + ": the path is too long: the job's file is written beside it, at a path of " +
             std::to_string(jobPath) + " characters, and the PDF engine takes at most " +
             std::to_string(kOutputPathUnits - 1));
        // Gives up the temporary now, since the caller gets no path to write to.
        replacement_.abandon();
        return {};
    }
    return replacement_.temporary();
}

namespace {

// A folder with less room than a page's images need.
bool folderFull(const std::string& folder) {
    struct statvfs info {};
    // Counts the blocks open to ordinary users, in 64 bits so that the product cannot wrap. With
    // 4096-byte blocks, 255 free make 1,044,480 bytes, below 1,048,576, so full; 256 are enough. A
    // failed query counts as not full.
    return ::statvfs(folder.empty() ? "." : folder.c_str(), &info) == 0 &&
           std::uint64_t(info.f_bavail) * info.f_frsize < (std::uint64_t{1} << 20);
}

// Why the temporary folder, where the driver keeps a job's images, takes no
// file; empty when it takes one.
std::string temporaryFolderProblem(const std::string& folder) {
    // Room is tested first because creating an empty probe can succeed where a page's images would
    // not fit.
    if (folderFull(folder)) return "is full";
    const WString probe = platform::createProcessFile(platform::fromUtf8(folder), u"velmopdf-probe");
    if (probe.empty()) return "takes no file: " + platform::systemErrorText(platform::lastSystemError());
    platform::deleteFile(probe);
    return {};
}

}  // namespace

int JobOutput::failed(const std::string& why) const {
    std::string line = "cannot write " + output_ + ": " + why;
    const std::string temporary = platform::toUtf8(platform::tempFolder());
    // At most one hint is added, the temporary folder's before the output disk's.
    if (const std::string problem = temporaryFolderProblem(temporary); !problem.empty())
        line += " (the temporary folder " + temporary + " " + problem + ")";
    else if (folderFull(platform::toUtf8(platform::folderOf(platform::fromUtf8(output_)))))
        line += " (the disk of " + output_ + " is full)";
    return fail(line);
}

bool JobOutput::commit(std::string* why) {
    if (replacement_.commit()) return true;
    // With `why` nothing is printed here, so the caller can report the cause once.
    if (why)
        *why = replacement_.message();
    else
        fail("cannot write " + output_ + ": " + replacement_.message());
    return false;
}

}  // namespace cli
