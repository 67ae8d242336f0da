// FileReplacement on Windows: the lock is "<name>.~velmo.lock" opened without
// sharing and deleted when its handle closes (also when the process dies);
// ReplaceFileW keeps an existing file's attributes and security, MoveFileExW
// gives a new destination its name.
#include "platform/file_replacement.h"

#include "platform/files.h"
#include "platform/unique_file.h"
#include "platform/win32/folder_search.h"

namespace platform {

namespace {

// The state carries over between calls and takes in the performance counter each time. Equal
// results remain possible; createTemporary copes with them through CREATE_NEW.
std::uint32_t randomBits() {
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    static std::uint32_t state = static_cast<std::uint32_t>(counter.QuadPart) ^ ::GetCurrentProcessId();
    state = state * 1664525u + 1013904223u + static_cast<std::uint32_t>(counter.QuadPart);
    return state;
}

}  // namespace

bool FileReplacement::locked() const { return lock_ != nullptr; }

bool FileReplacement::lock() {
    lockPath_ = folderOf(target_) + lockName(fileNameOf(target_));
    // With a wait of 0 the lock is still tried once, because the deadline is tested only after a
    // failed attempt.
    const DWORD deadline = ::GetTickCount() + options_.waitMilliseconds;
    for (;;) {
        // The share mode of 0 is the lock itself: a second open fails while this handle lives.
        // OPEN_ALWAYS lets a lock file that already exists be taken over if nobody holds it open.
        HANDLE h = ::CreateFileW(lockPath_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            lock_ = h;
            return true;
        }
        const DWORD error = ::GetLastError();
        // Held by another writer (or being deleted by one that just finished).
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)
            return fail(ReplaceError::CannotLock, static_cast<int>(error));
        // The signed difference stays right when the tick count wraps: with a deadline of 5 and a
        // count of 0xFFFFFFF0 it is -21, so the wait goes on.
        if (static_cast<LONG>(::GetTickCount() - deadline) >= 0) {
            // A folder that refuses new files also answers "access denied".
            return error == ERROR_ACCESS_DENIED && !fileExists(lockPath_)
                       ? fail(ReplaceError::CannotLock, static_cast<int>(error))
                       : fail(ReplaceError::Busy, 0);
        }
        ::Sleep(20);
    }
}

// Closing the handle also deletes the lock file, so nothing else has to be removed. A second call
// does nothing.
void FileReplacement::unlock() {
    if (!lock_) return;
    ::CloseHandle(static_cast<HANDLE>(lock_));
    lock_ = nullptr;
}

// Only reserves a name: the new file is closed again at once, still empty, and its path is kept in
// temporary_ for later steps.
bool FileReplacement::createTemporary() {
    for (int attempt = 0; attempt < 64; ++attempt) {
        const WString path = temporaryPath(::GetCurrentProcessId(), randomBits());
        HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            ::CloseHandle(h);
            temporary_ = path;
            return true;
        }
        const DWORD error = ::GetLastError();
        // Only a name already in use is worth another try; a missing folder or refused access
        // would fail the same way each time.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return fail(ReplaceError::CannotCreate, static_cast<int>(error));
    }
    return fail(ReplaceError::CannotCreate, ERROR_FILE_EXISTS);
}

void FileReplacement::removeAbandoned() const {
    const WString folder = folderOf(target_);
    const WString name = fileNameOf(target_);
    // Any temporary: a long name's is cut short.
    WString pattern = folder;
    for (char c : std::string_view("*.~velmo*.tmp")) pattern.push_back(static_cast<WCHAR>(c));
    WIN32_FIND_DATAW found;
    const detail::FolderSearch search = detail::findFirst(pattern, found);
    if (!search) return;
    const DWORD self = ::GetCurrentProcessId();
    do {
        // The pattern also finds temporaries of other targets, so the owner is worked out against
        // this target's name; 0 leaves the file alone.
        const std::uint32_t owner = temporaryOwner(found.cFileName, name);
        // This process's own temporaries may still be in use by another replacement, so they are
        // kept along with those of running processes.
        if (owner == 0 || owner == self || detail::processRunning(owner)) continue;
        ::DeleteFileW((folder + found.cFileName).c_str());
    } while (::FindNextFileW(search.get(), &found));
}

bool FileReplacement::keepAttributesAndRename() {
    // The content must be on disk before the name points at it.
    HANDLE h = ::CreateFileW(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail(ReplaceError::CannotReplace, static_cast<int>(::GetLastError()));
    const bool flushed = ::FlushFileBuffers(h) != 0;
    // Read before CloseHandle, which could overwrite the last error.
    const DWORD flushError = ::GetLastError();
    ::CloseHandle(h);
    if (!flushed) return fail(ReplaceError::CannotReplace, static_cast<int>(flushError));
    BOOL ok;
    // ReplaceFileW needs an existing destination, so a new one is moved into place instead. That
    // move does not allow overwriting: it fails if the name has been taken since the check.
    if (fileKind(target_) == FileKind::Regular)
        ok = ::ReplaceFileW(target_.c_str(), temporary_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                            nullptr);
    else
        ok = ::MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!ok) return fail(ReplaceError::CannotReplace, static_cast<int>(::GetLastError()));
    return true;
}

}  // namespace platform
