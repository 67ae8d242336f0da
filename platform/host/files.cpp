/*
 * Implements files and paths on POSIX calls, turning wide-string paths into UTF-8 for the system.
 * A File wraps one descriptor; failures come back as a closed File, false or -1, and
 * lastSystemError gives errno, which has to be read before another call changes it. Positions and
 * sizes are kept within signed 32 bits. The free functions work on names alone, and resolveLinks
 * follows a chain of links only as far as trustedLink allows.
 */
#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

File File::createAlways(WStringView path) {
    const std::string p = toUtf8(path);
    int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return File();
    // No sharing: another writer of the same file is refused, as on Windows.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return File();
    }
    return File(fd);
}

File File::openRead(WStringView path) {
    const std::string p = toUtf8(path);
    // Without O_NONBLOCK, opening a pipe waits for a writer that may never come.
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return File();
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close, which may change errno itself. A folder or pipe opens without error, so
        // there would be no cause to report otherwise.
        errno = EINVAL;
        return File();
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return File(fd);
}

bool File::write(const void* bytes, std::uint32_t n) {
    if (!isOpen()) return false;
    const char* p = static_cast<const char*>(bytes);
    while (n > 0) {
        // The system may take fewer bytes than asked, so the rest goes round again; a call
        // interrupted by a signal is simply repeated.
        ssize_t w = ::write(handle_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::uint32_t>(w);
    }
    return true;
}

std::int32_t File::read(void* bytes, std::uint32_t n) {
    if (!isOpen()) return -1;
    char* p = static_cast<char*>(bytes);
    std::uint32_t total = 0;
    while (total < n) {
        ssize_t r = ::read(handle_, p + total, n - total);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // End of file: the count comes back short, possibly 0, while -1 is kept for errors.
        if (r == 0) break;
        total += static_cast<std::uint32_t>(r);
    }
    return static_cast<std::int32_t>(total);
}

std::int32_t File::position() const {
    if (!isOpen()) return -1;
    off_t pos = ::lseek(handle_, 0, SEEK_CUR);
    if (pos < 0 || pos > INT32_MAX) return -1;
    return static_cast<std::int32_t>(pos);
}

bool File::seek(std::int32_t offset) {
    return isOpen() && offset >= 0 && ::lseek(handle_, offset, SEEK_SET) == offset;
}

std::int64_t File::size() const {
    struct stat st {};
    // A file above 2147483647 bytes answers -1, as position and seek could not reach its end.
    if (!isOpen() || ::fstat(handle_, &st) != 0 || st.st_size > INT32_MAX) return -1;
    return st.st_size;
}

bool File::lastWriteTime(LocalTime& out) const {
    struct stat st {};
    if (!isOpen() || ::fstat(handle_, &st) != 0) return false;
    std::tm tm {};
    time_t t = st.st_mtime;
    if (!::localtime_r(&t, &tm)) return false;
    // tm counts years from 1900 and months from 0, so 124 and 0 become January 2024.
    out = LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return true;
}

bool File::close() {
    if (!isOpen()) return true;
    int rc = ::close(handle_);
    // Forgotten even when close fails: the number may soon belong to another file, which a second
    // close would hit.
    handle_ = invalid;
    return rc == 0;
}

WString tempFolder() {
    const char* dir = std::getenv("TMPDIR");
    std::string d = (dir && *dir) ? dir : "/tmp";
    if (d.back() != '/') d += '/';
    return fromUtf8(d);
}

bool deleteFile(WStringView path) noexcept {
    try {
        // The conversion allocates, and an exception leaving a noexcept function would end the
        // program.
        return ::unlink(toUtf8(path).c_str()) == 0;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Works only within one file system, as hard links do; elsewhere link fails and the source keeps
// its name.
bool moveToNewName(WStringView from, WStringView to) {
    const std::string source = toUtf8(from), name = toUtf8(to);
    // A hard link never replaces an existing name.
    if (::link(source.c_str(), name.c_str()) != 0) return false;
    ::unlink(source.c_str());
    return true;
}

FileKind fileKind(WStringView path) {
    struct stat st {};
    // A loop of symbolic links names no file, and is not to be replaced by one.
    if (::stat(toUtf8(path).c_str(), &st) != 0) return errno == ELOOP ? FileKind::Other : FileKind::Missing;
    return S_ISREG(st.st_mode) ? FileKind::Regular : FileKind::Other;
}

namespace {

// Whether the link `path` (whose own status is `link`) may be followed: made
// by the user, or in a folder no one else may write, or by that folder's owner.
bool trustedLink(const std::string& path, const struct stat& link) {
    const uid_t me = ::geteuid();
    if (link.st_uid == me) return true;
    const std::string folder = toUtf8(folderOf(fromUtf8(path)));
    struct stat held {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &held) != 0) return false;
    // A folder of another user counts as writable by others if its owner may write. In a folder of
    // user 0 with mode 01777, user 1000 may follow links made by 1000 or 0, but not one made by
    // 1001.
    const bool othersMayWrite =
        (held.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (held.st_uid != me && (held.st_mode & S_IWUSR) != 0);
    return !othersMayWrite || link.st_uid == held.st_uid;
}

}  // namespace

std::optional<WString> resolveLinks(WStringView path) {
    std::string p = toUtf8(path);
    // As many links as the system itself follows; a longer chain is a loop.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        // Stops at the first name that is no link or does not exist, so a dangling link yields the
        // name it points at. Only the last component is examined; links among the folders stay in
        // the path.
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        if (!trustedLink(p, st)) return std::nullopt;
        // Some file systems, /proc among them, report a link size of 0, hence PATH_MAX. readlink
        // cuts silently and adds no terminator, so the extra byte shows whether the whole target
        // fitted.
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) break;
        target.resize(static_cast<std::size_t>(n));
        // A relative link is relative to the folder that holds it.
        if (target[0] != '/') target = toUtf8(folderOf(fromUtf8(p))) + target;
        p = target;
    }
    return fromUtf8(p);
}

WString fullPathOf(WStringView path) {
    if (path.empty() || isAbsolutePath(path)) return WString(path);
    std::string folder(PATH_MAX, '\0');
    if (!::getcwd(folder.data(), folder.size())) return WString(path);
    // Cuts the buffer at the terminator getcwd wrote; otherwise the path would be appended after a
    // long run of zero bytes.
    folder.resize(std::strlen(folder.c_str()));
    if (folder.empty() || folder.back() != '/') folder += '/';
    return fromUtf8(folder) + WString(path);
}

int lastSystemError() { return errno; }

std::string systemErrorText(int error) { return std::strerror(error); }

bool fileExists(WStringView path) {
    struct stat st {};
    // True for folders and devices too. stat follows links, so a dangling one counts as missing.
    return ::stat(toUtf8(path).c_str(), &st) == 0;
}

}  // namespace platform
