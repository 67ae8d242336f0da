// drvsetup: registers the printer "VelmoPDF Pro" with the spooler (its port,
// or on 64-bit Windows its port monitor, its driver and the printer), or
// removes it again. The driver files must already lie in the spooler's driver
// directory; the setup package puts them there. Nothing is written to the
// console: the exit code tells the package whether it worked.
#pragma once

#include "setup/spooler_calls.h"

namespace setup {

enum class Action { Install, Uninstall, Nothing };

struct Request {
    Action action = Action::Install;
    // The printer's comment, chosen by the first argument.
    const char* comment = nullptr;
};

// The command line, arguments after the program name: two arguments, the
// first "uninstall" in any case, uninstall; any other two do nothing; any
// other count installs, the first argument choosing the comment.
Request parseCommandLine(int argc, const char* const* argv);

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;

// Makes every step of the request whatever the earlier ones gave, then checks
// the result: kExitFailure when an install leaves no printer "VelmoPDF Pro",
// or an uninstall leaves one.
int runInstaller(SpoolerCalls& calls, const Request& request);

}  // namespace setup
