// The options of 'velmopdf print' and 'printjob' that say where the PDF goes
// and what it says about itself, and the job run through the user-interface
// driver's save flow with them.
#pragma once

#include "cli/commands.h"
#include "cli/option_scanner.h"
#include "common/driver_devmode.h"
#include "uidriver/host/host_save_system.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace cli {

struct SaveRequest {
    std::string output;                             // -o: destination mode 2 with this file, for this job
    std::optional<std::uint8_t> existingFileAction;  // --if-exists
    std::optional<bool> open;                        // --open / --no-open
    korvipdu::HostSaveOptions properties;           // --title ... --creator
};

// The help text of these options, for the commands' usage.
extern const char kSaveOptionsHelp[];

// Takes the scanner's option (and its value) when it is one of these. 1
// taken, 0 not one of them, -1 a bad value (said, with `command`).
int takeSaveOption(OptionScanner& scan, SaveRequest& request, const char* command);

// Lays the request over `job`'s device mode (the stored settings) and makes
// the job run the save flow, then runs it with `run`; the exit code.
int printSaved(hostgdi::PrintJob& job, SaveRequest request, const std::function<bool(std::string& error)>& run);

}  // namespace cli
