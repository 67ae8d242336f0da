/*
 * Creates files that must not exist yet, and supplies process numbers, time-based bits and folder
 * listings through POSIX calls.
 */
#include "platform/files.h"
#include "platform/host/open_folder.h"
#include "platform/unique_file.h"

#include <cerrno>
#include <ctime>
#include <signal.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform::detail {

CreateResult createNewFile(WStringView path) {
    // O_EXCL makes the check and the creation one step, so of two processes only one gets Created.
    int fd = ::open(toUtf8(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return errno == EEXIST ? CreateResult::Exists : CreateResult::Failed;
    ::close(fd);
    return CreateResult::Created;
}

std::uint64_t entropy() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return (static_cast<std::uint64_t>(::getpid()) << 40) ^ (static_cast<std::uint64_t>(ts.tv_sec) << 20) ^
           static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint32_t currentProcessId() { return static_cast<std::uint32_t>(::getpid()); }

bool processRunning(std::uint32_t pid) {
    // Signal 0 is not delivered, only checked; EPERM means the process exists but belongs to
    // another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::vector<WString> folderEntries(WStringView folder) {
    std::vector<WString> out;
    const std::string path = folder.empty() ? std::string(".") : toUtf8(folder);
    const OpenFolder dir = openFolder(path);
    // A folder that cannot be opened looks like an empty one.
    if (!dir) return out;
    while (const dirent* entry = ::readdir(dir.get())) out.push_back(fromUtf8(entry->d_name));
    return out;
}

}  // namespace platform::detail
