// FileReplacement on POSIX: a flock on "<name>.~velmo.lock" (removed by its
// holder, so a waiter that wakes on a removed lock file tries again), O_EXCL
// temporaries of mode 0600, fchmod/fchown before the rename.
#include "platform/file_replacement.h"

#include "platform/files.h"
#include "platform/host/open_folder.h"
#include "platform/unique_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// The mode a new file gets from the process's umask, read without changing it.
mode_t newFileMode() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return 0666 & ~static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string folderForListing(const WString& target) {
    const std::string folder = toUtf8(folderOf(target));
    return folder.empty() ? "." : folder;
}

}  // namespace

bool FileReplacement::locked() const { return lock_ >= 0; }

bool FileReplacement::lock() {
    lockPath_ = folderOf(target_) + lockName(fileNameOf(target_));
    const std::string path = toUtf8(lockPath_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.waitMilliseconds);
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return fail(ReplaceError::CannotLock, errno);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The previous holder removes the file when done: the lock counts
            // only on the file that still bears the name.
            struct stat held {}, named {};
            if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
                held.st_ino == named.st_ino) {
                lock_ = fd;
                return true;
            }
            ::close(fd);
            continue;
        }
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK && error != EINTR) return fail(ReplaceError::CannotLock, error);
        if (std::chrono::steady_clock::now() >= deadline) return fail(ReplaceError::Busy, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void FileReplacement::unlock() {
    if (lock_ < 0) return;
    ::unlink(toUtf8(lockPath_).c_str());
    ::close(lock_);
    lock_ = -1;
}

bool FileReplacement::createTemporary() {
    static std::random_device device;
    const auto pid = static_cast<std::uint32_t>(::getpid());
    for (int attempt = 0; attempt < 64; ++attempt) {
        const WString path = temporaryPath(pid, device());
        // The owner alone may read it, before any byte of the document is written.
        const int fd = ::open(toUtf8(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            temporary_ = path;
            return true;
        }
        if (errno != EEXIST) return fail(ReplaceError::CannotCreate, errno);
    }
    return fail(ReplaceError::CannotCreate, EEXIST);
}

void FileReplacement::removeAbandoned() const {
    const std::string folder = folderForListing(target_);
    const WString name = fileNameOf(target_);
    const detail::OpenFolder dir = detail::openFolder(folder);
    if (!dir) return;
    const auto self = static_cast<std::uint32_t>(::getpid());
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::uint32_t owner = temporaryOwner(fromUtf8(entry->d_name), name);
        // Another job of this process may be writing its own temporary.
        if (owner == 0 || owner == self || detail::processRunning(owner)) continue;
        ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
    }
}

bool FileReplacement::keepAttributesAndRename() {
    const std::string temporary = toUtf8(temporary_);
    const std::string target = toUtf8(target_);
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return fail(ReplaceError::CannotReplace, errno);
    struct stat old {};
    bool ok;
    if (::stat(target.c_str(), &old) == 0) {
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
        // Only a privileged process may give the file to another owner; the
        // group is kept where the owner belongs to it.
        if (ok && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
            ::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    } else {
        ok = ::fchmod(fd, options_.privateFile ? 0600 : newFileMode()) == 0;
    }
    // The content must be on disk before the name points at it.
    ok = ok && ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!ok) return fail(ReplaceError::CannotReplace, error);
    if (std::rename(temporary.c_str(), target.c_str()) != 0) return fail(ReplaceError::CannotReplace, errno);
    // The rename itself survives a crash once the folder is on disk.
    if (const int folder = ::open(folderForListing(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

}  // namespace platform
