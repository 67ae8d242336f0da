#include "gfxdriver/job_file.h"

#include "common/driver_escapes.h"
#include "platform/files.h"

#include <new>

namespace korvipdf {

namespace {
// The engine's record holds the path whole.
constexpr std::size_t kLongest = velmocommon::kOutputPathUnits - 1;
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
    const WString kept = platform::keepNewPages(replacement->target(), kLongest, [&](const WString& name) {
        return platform::moveToNewName(written, name);
    });
    file.keptPages = kept.empty() ? written : kept;
    why = replacement->message() + "; the new pages are kept in " + platform::toUtf8(file.keptPages);
    return false;
}

}  // namespace korvipdf
