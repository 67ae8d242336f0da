// The printer "VelmoPDF Pro" as the commands use its stored settings.
#pragma once

#include "common/driver_devmode.h"
#include "platform/file_replacement.h"

#include <string>

namespace cli {

class Printer {
public:
    Printer();
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;
    bool isOpen() const { return handle_ != nullptr; }

    // Other processes' changes of the stored settings wait until this
    // printer is closed. False with `error`.
    bool beginUpdate(std::string& error);
    // The stored settings. A damaged record is kept aside and the defaults
    // are used; fields holding values that 'settings set' would refuse get
    // their defaults (with `repair`) or fail the load. Says each on standard
    // error; false when the settings cannot be used.
    bool load(velmocommon::DriverDevmode& dm, bool repair);
    bool store(const velmocommon::DriverDevmode& dm);

private:
    HANDLE handle_;
};

// The printer's stored settings, with which an application's device context
// starts a job. False, said on standard error, when they cannot be used.
bool loadStoredSettings(velmocommon::DriverDevmode& dm);

// The file a command's print job writes: a temporary beside the output that
// takes its place only when the whole job has succeeded (the driver writes
// it in place, as a temporary of this process). The driver finishes
// the pages of an aborted job into a file, as an application expects of it;
// a command whose job fails so leaves an existing output byte for byte as it
// was, and no partial file.
class JobOutput {
public:
    // The path the job is to write; empty, the cause said on standard error,
    // when nothing can be written there.
    WString begin(const std::string& output);
    // Puts the complete file in the output's place; false, the cause said
    // (or given in `why`), the output as it was and the complete file still
    // there until this ends.
    bool commit(std::string* why = nullptr);
    // Says on standard error that the job failed and why, adding that the
    // temporary folder or the output's disk is full when it is; kExitFailure.
    int failed(const std::string& why) const;

private:
    std::string output_;
    platform::FileReplacement replacement_;
};

}  // namespace cli
