/*
 * Wraps Win32 file handles and path calls so that callers get plain values back. Opening yields a
 * File that holds the handle, and reading, writing and seeking then share that handle and its file
 * pointer. Positions and sizes are limited to 0x7FFFFFFF so that they fit a signed 32-bit value,
 * with -1 for failure. The path functions copy their view into a WString first, because the system
 * calls need a terminating null.
 */
#include "platform/files.h"

#include <new>
#include <vector>

namespace platform {

File File::createAlways(WStringView path) {
    WString p(path);
    // Share mode 0 keeps others from opening the file while this handle lives; CREATE_ALWAYS
    // empties a file that already exists.
    HANDLE h = ::CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? File() : File(h);
}

File File::openRead(WStringView path) {
    WString p(path);
    HANDLE h = ::CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? File() : File(h);
}

bool File::write(const void* bytes, std::uint32_t n) {
    DWORD written = 0;
    // A short write counts as failure, even though some bytes may have reached the file.
    return isOpen() && ::WriteFile(handle_, bytes, n, &written, nullptr) && written == n;
}

// Returns the bytes read, which may be fewer than `n`; 0 means the end of the file and -1 a
// failure.
std::int32_t File::read(void* bytes, std::uint32_t n) {
    DWORD got = 0;
    if (!isOpen() || !::ReadFile(handle_, bytes, n, &got, nullptr)) return -1;
    return static_cast<std::int32_t>(got);
}

std::int32_t File::position() const {
    if (!isOpen()) return -1;
    // Moving by 0 bytes from the current place leaves the pointer alone and returns it.
    DWORD pos = ::SetFilePointer(handle_, 0, nullptr, FILE_CURRENT);
    if (pos == INVALID_SET_FILE_POINTER || pos > 0x7FFFFFFF) return -1;
    return static_cast<std::int32_t>(pos);
}

bool File::seek(std::int32_t offset) {
    // An accepted offset is at most 0x7FFFFFFF, so a successful result cannot equal
    // INVALID_SET_FILE_POINTER (0xFFFFFFFF).
    return isOpen() && offset >= 0 &&
           ::SetFilePointer(handle_, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

std::int64_t File::size() const {
    LARGE_INTEGER s;
    if (!isOpen() || !::GetFileSizeEx(handle_, &s) || s.QuadPart > 0x7FFFFFFF) return -1;
    return s.QuadPart;
}

bool File::lastWriteTime(LocalTime& out) const {
    FILETIME ft, local;
    SYSTEMTIME st;
    // The file system's UTC time is made local before it is split into fields; `out` stays
    // untouched when a step fails.
    if (!isOpen() || !::GetFileTime(handle_, nullptr, nullptr, &ft) || !::FileTimeToLocalFileTime(&ft, &local) ||
        !::FileTimeToSystemTime(&local, &st))
        return false;
    out = LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
    return true;
}

bool File::close() {
    if (!isOpen()) return true;
    BOOL ok = ::CloseHandle(handle_);
    // Reset even when CloseHandle fails, so that a second close does nothing and returns true.
    handle_ = invalid;
    return ok != 0;
}

WString tempFolder() {
    WCHAR buf[MAX_PATH + 1];
    DWORD n = ::GetTempPathW(MAX_PATH + 1, buf);
    // A result above MAX_PATH is the size needed, not a length: the buffer then holds no path.
    return (n == 0 || n > MAX_PATH) ? WString() : WString(buf, n);
}

bool moveToNewName(WStringView from, WStringView to) {
    // Without MOVEFILE_REPLACE_EXISTING an existing `to` makes the move fail.
    return ::MoveFileExW(WString(from).c_str(), WString(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool deleteFile(WStringView path) noexcept {
    try {
        // The WString copy can throw, which would end the program if it left this noexcept
        // function.
        return ::DeleteFileW(WString(path).c_str()) != 0;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

FileKind fileKind(WStringView path) {
    const WString p(path);
    const DWORD attributes = ::GetFileAttributesW(p.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Other : FileKind::Regular;
    // Devices such as NUL or COM1 and pipes have no attributes but can be opened.
    HANDLE h = ::CreateFileW(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // A name that exists but cannot be opened is reported as Missing too.
    if (h == INVALID_HANDLE_VALUE) return FileKind::Missing;
    const DWORD type = ::GetFileType(h);
    ::CloseHandle(h);
    return type == FILE_TYPE_DISK ? FileKind::Regular : FileKind::Other;
}

WString fullPathOf(WStringView path) {
    const WString p(path);
    if (p.empty() || isAbsolutePath(p)) return p;
    // With no buffer the call returns the size including the null; the second call returns the
    // length without it. For "C:\w\a.txt" n is 11 and written is 10, so written >= n means the
    // path grew in between.
    const DWORD n = ::GetFullPathNameW(p.c_str(), 0, nullptr, nullptr);
    if (n == 0) return p;
    std::vector<WCHAR> buffer(n);
    const DWORD written = ::GetFullPathNameW(p.c_str(), n, buffer.data(), nullptr);
    return written == 0 || written >= n ? p : WString(buffer.data(), written);
}

std::optional<WString> resolveLinks(WStringView path) {
    const WString p(path);
    // Backup semantics let a folder be opened as well. The handle follows a link to its target,
    // while GetFileAttributesW below describes the link itself.
    HANDLE h = ::CreateFileW(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return p;
    const DWORD attributes = ::GetFileAttributesW(p.c_str());
    std::vector<WCHAR> buffer(32768);
    DWORD n = 0;
    // Only a link is resolved: other paths stay as the user wrote them.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        n = ::GetFinalPathNameByHandleW(h, buffer.data(), 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ::CloseHandle(h);
    // Here n is 0 for a path that is no link as well as for a failed query; both return the path
    // as given.
    if (n == 0 || n >= 32768) return p;
    WString resolved(buffer.data(), n);
    // "\\?\C:\..." becomes "C:\..."; "\\?\UNC\server\..." becomes "\\server\...".
    const WString unc = L"\\\\?\\UNC\\", local = L"\\\\?\\";
    // The longer prefix is tested first: the shorter one matches network paths too and would leave
    // "UNC\server\...".
    if (resolved.compare(0, unc.size(), unc) == 0) return L"\\\\" + resolved.substr(unc.size());
    if (resolved.compare(0, local.size(), local) == 0) return resolved.substr(local.size());
    return resolved;
}

int lastSystemError() { return static_cast<int>(::GetLastError()); }

std::string systemErrorText(int error) {
    WCHAR* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    // Inserts are ignored above because no arguments are passed for them. A code without a system
    // text, say 12345, becomes "error 12345".
    std::string out = n ? toUtf8(WStringView(text, n)) : "error " + std::to_string(error);
    if (text) ::LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.')) out.pop_back();
    return out;
}

// True for folders as well as files.
bool fileExists(WStringView path) { return ::GetFileAttributesW(WString(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace platform
