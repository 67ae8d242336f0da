/* Screenshots of windows on the virtual display, shared by the programs that
 * show the user-interface driver's dialogs and sheets under wine64. */
#ifndef VELMO_TESTS_SCREEN_SHOT_H
#define VELMO_TESTS_SCREEN_SHOT_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Dispatches the thread's messages for `milliseconds`. */
void pump(int milliseconds);
/* Writes what the screen shows of `window` to a 24-bit BMP file: 1, or 0. */
int save_bmp(HWND window, const wchar_t *path);

#ifdef __cplusplus
}
#endif

#endif
