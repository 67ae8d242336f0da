// velmopdf: the printing path of VelmoPDF Pro driven from the command line.
#include "cli/commands.h"

#include <cstdio>
#include <cstring>

namespace cli {

// Dispatches the command line to one subcommand and supplies the error and help helpers the
// subcommands share. main compares the first argument with the names in kCommands and passes the
// rest on; the subcommand's return value becomes the exit status. The usage text is built from the
// same table, so a new entry there is both runnable and listed.
int fail(const std::string& message) {
    std::fprintf(stderr, "velmopdf: %s\n", message.c_str());
    return kExitFailure;
}

int usageError(const std::string& message) {
    // Prints through fail but drops its return value of 1, since a usage error exits with 2.
    fail(message);
    return kExitUsage;
}

bool wantsHelp(const Args& args) {
    for (const std::string& a : args) {
        // After "--" a word is an operand, so "print -- -h" means a file called -h and not a
        // request for help.
        if (a == "--") break;
        if (a == "--help" || a == "-h") return true;
    }
    return false;
}

}  // namespace cli

namespace {

struct Command {
    const char* name;
    int (*run)(const cli::Args&);
    const char* summary;
};

// Entries appear in the usage text in this order.
const Command kCommands[] = {
    {"testpage", cli::runTestpage, "write the printer's test page as a PDF file"},
    {"print", cli::runPrint, "print EMF pictures through the printer's graphics driver"},
    {"printjob", cli::runPrintjob, "print a job through the printer's graphics driver"},
    {"image", cli::runImage, "turn image files (PNG, JPEG, TIFF, GIF, BMP, WebP) into a PDF file"},
    {"merge", cli::runMerge, "append (or insert) the pages of one PDF into an existing PDF"},
    {"settings", cli::runSettings, "show or change the printer's stored settings"},
    {"caps", cli::runCaps, "list the printer's device capabilities"},
    {"profiles", cli::runProfiles, "list the RGB and CMYK colour profiles the settings offer"},
};

// Help that was asked for goes to stdout; a call without a command gets the same text on stderr.
void usage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: velmopdf COMMAND [OPTIONS]\n\n"
                 "VelmoPDF Pro turns what applications print into PDF files.\n"
                 "This command drives the printing path on this machine.\n\n"
                 "Commands:\n");
    // The name column is 10 wide, and a longer name would push its summary out of line.
    for (const Command& c : kCommands) std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fprintf(out,
                 "\nRun 'velmopdf COMMAND --help' for a command's options. '--' ends the options:\n"
                 "what follows is a file name or a value even when it begins with '-'.\n\n"
                 "Exit status: 0 on success, 1 when the command failed, 2 for a usage error\n"
                 "(unknown command or option, missing or extra argument).\n");
}

}  // namespace

int main(int argc, char** argv) {
    // This must come first, as everything below reads argv[1].
    if (argc < 2) {
        usage(stderr);
        return cli::kExitUsage;
    }
    // Help is looked for here in first place alone; "merge --help" reaches runMerge, which prints
    // its own.
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        usage(stdout);
        return 0;
    }
    // With just a command name, argv + 2 equals argv + argc and the list is empty.
    cli::Args args(argv + 2, argv + argc);
    for (const Command& c : kCommands)
        if (std::strcmp(argv[1], c.name) == 0) return c.run(args);
    return cli::usageError(std::string("unknown command '") + argv[1] + "' (see 'velmopdf --help')");
}
