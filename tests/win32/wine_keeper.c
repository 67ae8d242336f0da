/*
 * Holds a Wine session open while the tests under Wine run, so that each test
 * does not boot the prefix again (minutes where 32-bit code is emulated).
 *
 *   wine_keeper WATCHED READY
 *
 * Creates READY once running (the session is then booted) and exits when
 * WATCHED disappears, or after two hours at the latest.
 */
#include <windows.h>

int main(int argc, char** argv) {
    HANDLE ready;
    int step;

    if (argc != 3) return 2;
    ready = CreateFileA(argv[2], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (ready == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(ready);
    for (step = 0; step < 2 * 3600 * 4; ++step) {
        if (GetFileAttributesA(argv[1]) == INVALID_FILE_ATTRIBUTES) break;
        Sleep(250);
    }
    return 0;
}
