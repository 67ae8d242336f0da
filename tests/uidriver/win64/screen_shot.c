/*
 * Runs a thread's message loop for a set time, and copies a window's rectangle from the screen
 * into a BMP file, so whatever lies over the window is in the picture too.
 */
#ifndef UNICODE
#define UNICODE
#endif
#include "tests/uidriver/win64/screen_shot.h"

#include <stdio.h>

void pump(int milliseconds) {
  DWORD end = GetTickCount() + milliseconds;
  MSG msg;
  /* The signed difference stays right when the tick count wraps around. */
  while ((LONG)(end - GetTickCount()) > 0) {
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(20);
  }
}

int save_bmp(HWND window, const wchar_t *path) {
  RECT r;
  GetWindowRect(window, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(NULL), memory = CreateCompatibleDC(screen);
  /* A positive height means rows stored bottom-up, the usual BMP order, so the bits can be written
     unchanged. */
  BITMAPINFOHEADER header = {sizeof header, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void *bits = NULL;
  HBITMAP shot = CreateDIBSection(screen, (BITMAPINFO *)&header, DIB_RGB_COLORS, &bits, NULL, 0);
  HGDIOBJ old = SelectObject(memory, shot);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  /* GDI may batch the copy; it has to be finished before `bits` is read directly. */
  GdiFlush();
  SelectObject(memory, old);
  /* Rows are padded to four bytes: a width of 5 needs 15 and takes 16. */
  DWORD stride = ((DWORD)w * 3 + 3) & ~3u, size = stride * h;
  BITMAPFILEHEADER file = {0x4D42, sizeof file + sizeof header + size, 0, 0, sizeof file + sizeof header};
  FILE *out = _wfopen(path, L"wb");
  int ok = out && fwrite(&file, sizeof file, 1, out) == 1 && fwrite(&header, sizeof header, 1, out) == 1 &&
           fwrite(bits, 1, size, out) == size;
  if (out) fclose(out);
  DeleteObject(shot);
  DeleteDC(memory);
  ReleaseDC(NULL, screen);
  return ok;
}

