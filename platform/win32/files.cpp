#include "platform/files.h"

namespace platform {

File File::createAlways(WStringView path) {
    WString p(path);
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
    return isOpen() && ::WriteFile(handle_, bytes, n, &written, nullptr) && written == n;
}

std::int32_t File::read(void* bytes, std::uint32_t n) {
    DWORD got = 0;
    if (!isOpen() || !::ReadFile(handle_, bytes, n, &got, nullptr)) return -1;
    return static_cast<std::int32_t>(got);
}

std::int32_t File::position() const {
    if (!isOpen()) return -1;
    DWORD pos = ::SetFilePointer(handle_, 0, nullptr, FILE_CURRENT);
    if (pos == INVALID_SET_FILE_POINTER || pos > 0x7FFFFFFF) return -1;
    return static_cast<std::int32_t>(pos);
}

bool File::seek(std::int32_t offset) {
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
    if (!isOpen() || !::GetFileTime(handle_, nullptr, nullptr, &ft) || !::FileTimeToLocalFileTime(&ft, &local) ||
        !::FileTimeToSystemTime(&local, &st))
        return false;
    out = LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
    return true;
}

bool File::close() {
    if (!isOpen()) return true;
    BOOL ok = ::CloseHandle(handle_);
    handle_ = invalid;
    return ok != 0;
}

WString tempFolder() {
    WCHAR buf[MAX_PATH + 1];
    DWORD n = ::GetTempPathW(MAX_PATH + 1, buf);
    return (n == 0 || n > MAX_PATH) ? WString() : WString(buf, n);
}

bool deleteFile(WStringView path) { return ::DeleteFileW(WString(path).c_str()) != 0; }

bool isSpecialFile(WStringView path) {
    const WString p(path);
    const DWORD attributes = ::GetFileAttributesW(p.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Devices such as NUL or COM1 have no attributes but can be opened.
    HANDLE h = ::CreateFileW(p.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool device = ::GetFileType(h) == FILE_TYPE_CHAR;
    ::CloseHandle(h);
    return device;
}

bool fileExists(WStringView path) { return ::GetFileAttributesW(WString(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool replaceFile(WStringView source, WStringView target) {
    return ::MoveFileExW(WString(source).c_str(), WString(target).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace platform
