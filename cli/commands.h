// The subcommands of velmopdf. Each takes the arguments after its own name and
// returns the process exit code; errors are one line on standard error.
#pragma once

#include "hostgdi/front/print_job.h"

#include <string>
#include <vector>

namespace cli {

using Args = std::vector<std::string>;

int runTestpage(const Args& args);
int runSettings(const Args& args);
int runCaps(const Args& args);
int runMerge(const Args& args);
int runPrintjob(const Args& args);
int runProfiles(const Args& args);
int runImage(const Args& args);

int runPrint(const Args& args);

// PAPER[:landscape]: a paper name of the printer's table, or WIDTHxLENGTH in
// tenths of a millimetre.
bool parsePage(const std::string& spec, hostgdi::PageSetup& page);

// Exit codes: 0 success, 1 a failure, 2 a usage error (bad command line).
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// One clear error line on standard error; returns kExitFailure.
int fail(const std::string& message);
// The same for a bad command line; returns kExitUsage.
int usageError(const std::string& message);
bool wantsHelp(const Args& args);

}  // namespace cli
