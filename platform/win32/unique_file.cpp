/*
 * Wraps the Windows calls that create a file only if its name is free, produce a varying number,
 * test whether a process still runs and list a folder.
 */
#include "platform/unique_file.h"
#include "platform/win32/folder_search.h"

namespace platform::detail {

// CREATE_NEW tests and creates in one step, so of two callers racing for a name only one gets
// Created.
CreateResult createNewFile(WStringView path) {
    HANDLE h = ::CreateFileW(WString(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = ::GetLastError();
        return (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) ? CreateResult::Exists : CreateResult::Failed;
    }
    ::CloseHandle(h);
    return CreateResult::Created;
}

std::uint64_t entropy() {
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    return (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 40) ^ static_cast<std::uint64_t>(counter.QuadPart);
}

std::uint32_t currentProcessId() { return ::GetCurrentProcessId(); }

bool processRunning(std::uint32_t pid) {
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    // Access denied still proves that the process exists.
    if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
}

std::vector<WString> folderEntries(WStringView folder) {
    std::vector<WString> out;
    WString pattern(folder);
    // The folder must end with its separator: "out\" becomes "out\*". The listing can include "."
    // and "..".
    pattern += L"*";
    WIN32_FIND_DATAW found;
    const FolderSearch search = findFirst(pattern, found);
    if (!search) return out;
    do out.emplace_back(found.cFileName);
    while (::FindNextFileW(search.get(), &found));
    return out;
}

}  // namespace platform::detail
