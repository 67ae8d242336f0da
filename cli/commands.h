// The subcommands of velmopdf. Each takes the arguments after its own name and
// returns the process exit code; errors are one line on standard error.
#pragma once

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

// One clear error line on standard error; returns the exit code 1.
int fail(const std::string& message);
bool wantsHelp(const Args& args);

}  // namespace cli
