/*
 * Keeps a separate last error code for each thread, initially ERROR_SUCCESS.
 */
#include "platform/lasterror.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

void SetLastError(DWORD error) { lastError = error; }
DWORD GetLastError() { return lastError; }
