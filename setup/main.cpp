// drvsetup [LANGUAGE]       installs the printer, LANGUAGE (en, de, fr) choosing its comment
// drvsetup uninstall WORD   removes it
// Silent: exit code 0 when the printer is in place (install) or gone
// (uninstall), 1 otherwise.
#include "setup/installer.h"
#include "setup/win32_spooler_calls.h"

int main(int argc, char** argv) {
    try {
        setup::WindowsSpoolerCalls calls;
        return setup::runInstaller(calls, setup::parseCommandLine(argc > 0 ? argc - 1 : 0, argv + (argc > 0)));
    } catch (...) {
        return setup::kExitFailure;
    }
}
