// The General Settings page's paper preview: the sheet to scale inside the
// preview frame, its printable area, and the measures in millimetres.
#pragma once

#include "uidriver/pages/general_page.h"

#include <windows.h>

namespace korvipdu {

// The preview frame's rectangle in the page's client coordinates.
bool previewFrame(HWND page, RECT& frame);

// Paints the preview of `paper` over the frame; only the white frame when
// the paper has no size.
void paintPreview(HWND page, HDC dc, const pages::PreviewPaper& paper);

}  // namespace korvipdu
