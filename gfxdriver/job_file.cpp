#include "gfxdriver/job_file.h"

#include "common/driver_escapes.h"

#include <new>

namespace korvipdf {

bool planJobFile(JobFile& file, const WString& destination) {
    file.replacement.reset(new (std::nothrow) platform::FileReplacement);
    if (!file.replacement || destination.empty()) return false;
    // A job may take long; other writers of the file wait only for its rename.
    platform::ReplaceOptions options;
    options.lockWhileWriting = false;
    // The engine's record holds the path whole.
    options.longestTemporaryPath = velmocommon::kOutputPathUnits - 1;
    return file.replacement->begin(destination, options);
}

bool settleJobFile(JobFile& file, bool complete) {
    if (!file.replacement) return complete;
    bool settled = false;
    if (complete) settled = file.replacement->commit();
    file.replacement.reset();
    return settled;
}

}  // namespace korvipdf
