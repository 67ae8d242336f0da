#include "platform/unique_file.h"

namespace platform::detail {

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

}  // namespace platform::detail
