#include "gfxdriver/job_file.h"

#include "platform/files.h"

#include <string>

namespace {

// The engine's write path holds 259 characters and its terminator.
constexpr std::size_t kMaxPath = 259;

WString toWString(const std::string& ascii) { return WString(ascii.begin(), ascii.end()); }

}  // namespace

JobFile planJobFile(const WString& destination, std::uint32_t jobId) {
    JobFile file{destination, destination};
    if (destination.empty() || platform::isSpecialFile(destination)) return file;
    // Beside the destination, so that the final rename stays on one volume.
    const WString partial = destination + toWString(".~job" + std::to_string(jobId) + ".part");
    if (partial.size() <= kMaxPath) file.partial = partial;
    return file;
}

bool settleJobFile(const JobFile& file, bool complete) {
    if (file.partial == file.destination) return complete;
    if (complete && platform::replaceFile(file.partial, file.destination)) return true;
    platform::deleteFile(file.partial);
    return false;
}
