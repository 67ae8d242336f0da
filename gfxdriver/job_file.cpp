#include "gfxdriver/job_file.h"

#include "common/driver_escapes.h"

#include <new>

namespace korvipdf {

bool planJobFile(JobFile& file, const WString& destination, std::string& why) {
    file.replacement.reset(new (std::nothrow) platform::FileReplacement);
    if (!file.replacement || destination.empty()) return false;
    // A job may take long; other writers of the file wait only for its rename.
    platform::ReplaceOptions options;
    options.lockWhileWriting = false;
    // The engine's record holds the path whole.
    constexpr std::size_t kLongest = velmocommon::kOutputPathUnits - 1;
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

bool settleJobFile(JobFile& file, bool complete) {
    if (!file.replacement) return complete;
    bool settled = false;
    if (complete) settled = file.replacement->commit();
    file.replacement.reset();
    return settled;
}

}  // namespace korvipdf
