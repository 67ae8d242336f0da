// velmopdf merge NEW.pdf EXISTING.pdf [--insert]: the merge the printer runs
// when a document is appended to (or inserted into) an existing PDF.
#include "cli/commands.h"
#include "cli/option_scanner.h"

#include "merge/merge_files.h"
#include "platform/files.h"

#include <cstdio>

namespace cli {

namespace {

void usage() {
    std::printf(
        "Usage: velmopdf merge [--insert] [--] NEW.pdf EXISTING.pdf\n\n"
        "Appends the pages of NEW.pdf to EXISTING.pdf, or with --insert puts them\n"
        "before its pages. EXISTING.pdf is replaced only by the complete merged\n"
        "document; when the merge fails it stays as it was. NEW.pdf is not changed.\n"
        "Another merge into the same file waits until this one is done.\n");
}

}  // namespace

int runMerge(const Args& args) {
    if (wantsHelp(args)) {
        usage();
        return 0;
    }
    std::vector<std::string> files;
    bool insert = false;
    OptionScanner scan(args);
    while (scan.next()) {
        // Operands and --insert may come in any order, since file names are only collected here
        // and counted after the loop. After '--', even "--insert" is taken as a file name.
        if (!scan.isOption())
            files.push_back(scan.arg());
        else if (scan.arg() == "--insert")
            insert = true;
        else
            return usageError("merge: unknown option '" + scan.arg() + "' (see 'velmopdf merge --help')");
    }
    if (files.size() != 2) return usageError("merge: give NEW.pdf and EXISTING.pdf (see 'velmopdf merge --help')");
    // The order of the operands matters: the first is the document to add, the second the file
    // that is replaced. insert changes only where the new pages go, not which file is written.
    const korvipdc::MergeOutcome outcome =
        korvipdc::mergeFiles(platform::fromUtf8(files[0]), platform::fromUtf8(files[1]), insert);
    // Notes are printed only after a successful merge and do not change the exit code; on failure
    // the error alone is shown.
    if (!outcome.ok) return fail("cannot merge '" + files[0] + "' into '" + files[1] + "': " + outcome.error);
    for (const std::string& note : outcome.notes) std::fprintf(stderr, "velmopdf: %s: %s\n", files[1].c_str(), note.c_str());
    return 0;
}

}  // namespace cli
