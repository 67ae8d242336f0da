#include "gfxdriver/job_file.h"

#include "common/driver_escapes.h"
#include "platform/files.h"

#include <new>

namespace korvipdf {

namespace {
// The engine's record holds the path whole.
constexpr std::size_t kLongest = velmocommon::kOutputPathUnits - 1;

// The target without ".pdf", its name cut short (as its temporary's was) so
// that every kept name fits the path and a file's name. A temporary name is
// no place to leave pages in: once this process has ended, the next writer
// of the destination takes it for an abandoned job's and removes it.
WString shortenedForKeptNames(const WString& target) {
    const WString folder = platform::folderOf(target);
    WString name = platform::fileNameOf(target);
    if (platform::hasPdfExtension(name)) name.resize(name.size() - 4);
    const WString longestEnd = UTF16(" (new pages 99).pdf");
    WString cut = platform::fittedName(name, longestEnd, folder.size(), kLongest);
    cut.resize(cut.size() - longestEnd.size());
    return folder + cut;
}
}  // namespace

bool planJobFile(JobFile& file, const WString& destination, std::string& why) {
    file.replacement.reset(new (std::nothrow) platform::FileReplacement);
    if (!file.replacement || destination.empty()) return false;
    // A job may take long; other writers of the file wait only for its rename.
    platform::ReplaceOptions options;
    options.lockWhileWriting = false;
    options.longestTemporaryPath = kLongest;
    if (!file.replacement->begin(destination, options)) {
        why = file.replacement->message();
        return false;
    }
    if (file.path().size() > kLongest) {
        why = "the path is too long: the job's file is written beside it, at a path of " +
              std::to_string(file.path().size()) + " characters, and the PDF engine takes at most " +
              std::to_string(kLongest);
        file.replacement.reset();
        return false;
    }
    return true;
}

bool settleJobFile(JobFile& file, bool complete, std::string& why) {
    if (!file.replacement) return complete;
    // An incomplete file is removed with the replacement.
    const std::unique_ptr<platform::FileReplacement> replacement = std::move(file.replacement);
    if (!complete) return false;
    if (replacement->commit()) return true;
    const WString written = replacement->release();
    if (written.empty()) return false;
    const auto moveTo = [&](const WString& name) { return platform::moveToNewName(written, name); };
    WString kept = platform::keepNewPages(replacement->target(), kLongest, moveTo);
    if (kept.empty()) kept = platform::keepNewPages(shortenedForKeptNames(replacement->target()), kLongest, moveTo);
    // Where nothing can be made beside the destination the file stays as it was written.
    file.keptPages = kept.empty() ? written : kept;
    why = replacement->message() + "; the new pages are kept in " + platform::toUtf8(file.keptPages);
    return false;
}

}  // namespace korvipdf
