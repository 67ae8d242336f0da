// The calling thread's last-error value, which entry points set for their
// callers where the interface asks for it. On win32 these are kernel32's; on
// the host we declare the same names.
#pragma once

#include "platform/wintypes.h"

#ifndef _WIN32
extern "C" {
void SetLastError(DWORD error);
DWORD GetLastError();
}

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_INVALID_LEVEL = 124;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_UNKNOWN_PORT = 1796;
#endif
