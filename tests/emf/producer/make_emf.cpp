// Draws test pictures with the real GDI into enhanced metafiles, so that the
// EMF player meets files written by a producer we did not write; and plays a
// picture with PlayEnhMetaFile onto a white bitmap at 100 dots per inch, as
// the reference our printed pages are compared with. Built with MinGW-w64
// and run under Wine:
//   x86_64-w64-mingw32-g++ -O1 -static make_emf.cpp -o make_emf.exe -lgdi32 -lmsimg32
//   wine64 make_emf.exe OUTDIR [NAME...]   (NAME: only these pictures)
//   wine64 make_emf.exe --render IN.emf OUT.bmp
#include <windows.h>

#include <cmath>
#include <string>

namespace {

using Draw = void (*)(HDC);

// A picture of the reference device, 100 by 80 mm unless told; logical
// units are 0.1 mm.
void record(const std::wstring& path, Draw draw, int widthMm100 = 10000, int heightMm100 = 8000) {
    // The screen serves as the reference device. Its resolution and size decide how the
    // millimetres of the frame become pixels in the recorded picture.
    HDC ref = GetDC(nullptr);
    RECT frame{0, 0, widthMm100, heightMm100};  // 0.01 mm
    // The description is two strings separated by a null and closed by two; the literal's own
    // terminator supplies the second.
    HDC dc = CreateEnhMetaFileW(ref, path.c_str(), &frame, L"velmo test\0picture\0");
    ReleaseDC(nullptr, ref);
    // The extents below take effect only in a mode that lets them be set, so the mode has to come
    // first.
    SetMapMode(dc, MM_ANISOTROPIC);
    // A width of 10000 hundredths of a millimetre gives 1000 logical units, and 8000 gives 800, so
    // the default picture is drawn on a grid of 1000 by 800 with y growing downward.
    SetWindowExtEx(dc, widthMm100 / 10, heightMm100 / 10, nullptr);
    const double px = GetDeviceCaps(dc, HORZRES), mm = GetDeviceCaps(dc, HORZSIZE);
    const double py = GetDeviceCaps(dc, VERTRES), mmy = GetDeviceCaps(dc, VERTSIZE);
    // The same width in device pixels, rounded to the nearest: with 1920 pixels over 480 mm, 100
    // mm become 400 pixels. Both extents describe the same length, which is what makes a unit 0.1
    // mm.
    SetViewportExtEx(dc, int(widthMm100 / 100.0 * px / mm + 0.5), int(heightMm100 / 100.0 * py / mmy + 0.5), nullptr);
    draw(dc);
    // Closing finishes the file and returns a handle to the picture. Deleting the handle frees the
    // memory, while the file on disk stays.
    DeleteEnhMetaFile(CloseEnhMetaFile(dc));
}

// Draws five simple pens as horizontal lines, three thick pens as peaks that show their caps and
// joins, one pen with its own dash pattern, and a thick curve.
void pens(HDC dc) {
    const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
    for (int k = 0; k < 5; ++k) {
        // Width 0 asks for a line one pixel wide at any scale. The styled pens keep to width 1,
        // because CreatePen draws dashes only with thin pens.
        HPEN pen = CreatePen(styles[k], k == 0 ? 0 : 1, RGB(40 * k, 0, 200 - 40 * k));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, 50, 50 + 40 * k, nullptr);
        LineTo(dc, 450, 50 + 40 * k);
        // The old pen goes back before the new one is deleted, since an object must not be deleted
        // while selected into a device context. The other drawings keep the same order.
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    const DWORD caps[] = {PS_ENDCAP_ROUND | PS_JOIN_ROUND, PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, PS_ENDCAP_FLAT | PS_JOIN_MITER};
    for (int k = 0; k < 3; ++k) {
        LOGBRUSH lb{BS_SOLID, RGB(0, 120, 0), 0};
        HPEN pen = ExtCreatePen(PS_GEOMETRIC | caps[k], 25, &lb, 0, nullptr);
        HGDIOBJ old = SelectObject(dc, pen);
        // A peak has two open ends and one corner, so a single polyline shows both the cap and the
        // join. The third runs from (830, 250) over (880, 80) to (930, 250).
        POINT v[3] = {{550 + 140 * k, 250}, {600 + 140 * k, 80}, {650 + 140 * k, 250}};
        Polyline(dc, v, 3);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    // Dash and gap lengths in turn, in logical units because the pen is geometric. The pattern
    // repeats after 70 units, so the line of 900 holds twelve repeats and ends with a dash of 40,
    // a gap of 10 and a dash of 10.
    DWORD user[4] = {40, 10, 10, 10};
    LOGBRUSH lb{BS_SOLID, RGB(200, 0, 0), 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 8, &lb, 4, user);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 50, 300, nullptr);
    LineTo(dc, 950, 300);
    SelectObject(dc, old);
    DeleteObject(pen);
    HPEN wide = CreatePen(PS_SOLID, 12, RGB(0, 0, 0));
    old = SelectObject(dc, wide);
    // One start and twice three points make two curves meeting at (500, 600). The control points
    // on either side lie on one line through it, so the join is smooth.
    POINT wave[7] = {{50, 600}, {200, 400}, {350, 800}, {500, 600}, {650, 400}, {800, 800}, {950, 600}};
    PolyBezier(dc, wave, 7);
    SelectObject(dc, old);
    DeleteObject(wide);
}

void brushes(HDC dc) {
    // The hatch styles are numbered 0 to 5, so the loop index serves as the style.
    for (int h = 0; h < 6; ++h) {
        HBRUSH b = CreateHatchBrush(h, RGB(0, 0, 160));
        HGDIOBJ old = SelectObject(dc, b);
        // The background mode decides what lies between the hatch lines: even styles fill it with
        // the background colour, odd ones leave the paper.
        SetBkMode(dc, h % 2 ? TRANSPARENT : OPAQUE);
        SetBkColor(dc, RGB(255, 240, 200));
        Rectangle(dc, 50 + 150 * h, 50, 180 + 150 * h, 300);
        SelectObject(dc, old);
        DeleteObject(b);
    }
    HBRUSH solid = CreateSolidBrush(RGB(250, 160, 30));
    HGDIOBJ old = SelectObject(dc, solid);
    Ellipse(dc, 50, 350, 300, 750);
    RoundRect(dc, 350, 350, 600, 750, 80, 80);
    // The last four numbers are two points whose rays from the centre (800, 500) bound the slice.
    // Running counterclockwise from the right to the top, it is the upper right quarter.
    Pie(dc, 650, 350, 950, 650, 950, 500, 800, 350);
    // Both rays point a little below the centre (800, 665), and counterclockwise from left to
    // right passes the bottom, so the lower segment is kept.
    Chord(dc, 650, 550, 950, 780, 650, 700, 950, 700);
    // This also deselects the solid brush. The return value is dropped because `old` already holds
    // the brush to restore at the end.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Arc(dc, 680, 380, 920, 620, 680, 500, 920, 500);
    SelectObject(dc, old);
    DeleteObject(solid);
}

void fills(HDC dc) {
    POINT star[5] = {{250, 50}, {400, 450}, {50, 200}, {450, 200}, {100, 450}};
    HBRUSH b = CreateSolidBrush(RGB(30, 120, 220));
    HGDIOBJ old = SelectObject(dc, b);
    // The star's edges cross, so its middle is surrounded twice: the alternate rule leaves it
    // empty here, and the winding rule fills it in the copy 500 units to the right.
    SetPolyFillMode(dc, ALTERNATE);
    Polygon(dc, star, 5);
    for (POINT& p : star) p.x += 500;
    SetPolyFillMode(dc, WINDING);
    Polygon(dc, star, 5);
    POINT rings[8] = {{100, 500}, {400, 500}, {400, 780}, {100, 780}, {180, 560}, {320, 560}, {320, 720}, {180, 720}};
    INT counts[2] = {4, 4};
    // Both rings run in the same direction, so under the winding mode still set the inner one
    // would be filled. The alternate rule makes it a hole.
    SetPolyFillMode(dc, ALTERNATE);
    PolyPolygon(dc, rings, counts, 2);
    BeginPath(dc);
    MoveToEx(dc, 550, 500, nullptr);
    LineTo(dc, 950, 500);
    POINT curve[3] = {{950, 700}, {750, 800}, {550, 700}};
    // Three points suffice because the curve starts at the current position (950, 500), the end of
    // the line. CloseFigure then adds the left edge back to (550, 500).
    PolyBezierTo(dc, curve, 3);
    CloseFigure(dc);
    EndPath(dc);
    // The pen may be created after the path, since outline and fill use whatever is selected when
    // StrokeAndFillPath runs. That call also uses up the path.
    HPEN pen = CreatePen(PS_SOLID, 6, RGB(120, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    StrokeAndFillPath(dc);
    SelectObject(dc, oldPen);
    SelectObject(dc, old);
    DeleteObject(pen);
    DeleteObject(b);
}

void clipping(HDC dc) {
    HBRUSH b = CreateSolidBrush(RGB(200, 40, 40));
    HGDIOBJ old = SelectObject(dc, b);
    // Saving and restoring brackets each of the three clips, so one does not narrow the next.
    SaveDC(dc);
    IntersectClipRect(dc, 50, 50, 450, 350);
    // Cuts a hole of 200 by 160 out of the clip, so the larger rectangle drawn next appears as a
    // frame.
    ExcludeClipRect(dc, 150, 120, 350, 280);
    Rectangle(dc, 0, 0, 500, 400);
    RestoreDC(dc, -1);
    SaveDC(dc);
    // Regions are in device units of the reference device.
    const int mmx = GetDeviceCaps(dc, HORZRES) / GetDeviceCaps(dc, HORZSIZE);
    // Whole pixels per millimetre, with the fraction dropped.
    const int mmy = GetDeviceCaps(dc, VERTRES) / GetDeviceCaps(dc, VERTSIZE);
    HRGN a = CreateEllipticRgn(55 * mmx, 5 * mmy, 80 * mmx, 30 * mmy);
    HRGN c = CreateRectRgn(70 * mmx, 15 * mmy, 95 * mmx, 38 * mmy);
    CombineRgn(a, a, c, RGN_OR);
    // The device context takes a copy of the region, so `a` remains ours and is deleted at the
    // end.
    SelectClipRgn(dc, a);
    HBRUSH g = CreateSolidBrush(RGB(40, 160, 40));
    SelectObject(dc, g);
    Rectangle(dc, 500, 0, 1000, 400);
    // Restoring also brings back the brush selected at the save, which releases `g` for deletion.
    // The same holds for the hatch brush below.
    RestoreDC(dc, -1);
    SaveDC(dc);
    BeginPath(dc);
    Ellipse(dc, 100, 420, 900, 780);
    EndPath(dc);
    // Turns the path into the clip region and replaces the current one, so the hatched rectangle
    // shows as an ellipse.
    SelectClipPath(dc, RGN_COPY);
    HBRUSH blue = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 200));
    SelectObject(dc, blue);
    Rectangle(dc, 0, 400, 1000, 800);
    RestoreDC(dc, -1);
    SelectObject(dc, old);
    DeleteObject(a), DeleteObject(c), DeleteObject(b), DeleteObject(g), DeleteObject(blue);
}

void transforms(HDC dc) {
    // World transforms are accepted only in the advanced graphics mode, so this must come before
    // the first one.
    SetGraphicsMode(dc, GM_ADVANCED);
    HBRUSH b = CreateSolidBrush(RGB(120, 60, 200));
    HGDIOBJ old = SelectObject(dc, b);
    HPEN pen = CreatePen(PS_SOLID, 5, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    for (int k = 0; k < 6; ++k) {
        const double a = k * 3.14159265 / 12;
        // A rotation by 15 degrees per step, then a move to (250, 400). As y grows downward the
        // bars turn clockwise: at k = 2 the end of the axis (200, 0) lands near (423, 500).
        // Setting a transform replaces the previous one, so the steps don't add up.
        XFORM x{FLOAT(std::cos(a)), FLOAT(std::sin(a)), FLOAT(-std::sin(a)), FLOAT(std::cos(a)), 250, 400};
        SetWorldTransform(dc, &x);
        Rectangle(dc, 0, -20, 200, 20);
    }
    ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
    // x gains half of y: the ellipse's lowest point (100, 300) goes to 100 + 150 + 500 = 750 and
    // 300 + 100 = 400.
    XFORM shear{1, 0, 0.5f, 1, 500, 100};
    SetWorldTransform(dc, &shear);
    Ellipse(dc, 0, 0, 200, 300);
    ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
    SelectObject(dc, oldPen);
    SelectObject(dc, old);
    DeleteObject(pen);
    DeleteObject(b);
}

void mappingModes(HDC dc) {
    const int modes[] = {MM_LOMETRIC, MM_HIMETRIC, MM_LOENGLISH, MM_HIENGLISH, MM_TWIPS, MM_ISOTROPIC};
    // A 10 mm square in each unit, from the lower left of the frame upward.
    const int ten[] = {100, 1000, 39, 394, 567, 100};
    HBRUSH b = CreateSolidBrush(RGB(0, 150, 150));
    HGDIOBJ old = SelectObject(dc, b);
    for (int k = 0; k < 6; ++k) {
        // The mapping mode, extents and origin all change below, and the restore returns to the
        // picture's own units before the next mode.
        SaveDC(dc);
        SetMapMode(dc, modes[k]);
        if (modes[k] == MM_ISOTROPIC) {
            // In the isotropic mode the window extent has to be set before the viewport extent,
            // because GDI then adjusts the viewport to keep units square. The negative height
            // turns y upward, as in the five fixed modes.
            SetWindowExtEx(dc, 1000, 1000, nullptr);
            SetViewportExtEx(dc, 500, -400, nullptr);
        }
        // The origin at the frame's lower-left corner, in reference pixels.
        SetViewportOrgEx(dc, 0, 80 * GetDeviceCaps(dc, VERTRES) / GetDeviceCaps(dc, VERTSIZE), nullptr);
        // The integer division spaces the squares at 1, 2, 4, 5, 7 and 8 times their side. At k =
        // 3 the side is 394, so the square runs from 1970 to 2364.
        const int x = ten[k] * (1 + 3 * k / 2);
        Rectangle(dc, x, ten[k] * 2, x + ten[k], ten[k] * 3);
        RestoreDC(dc, -1);
    }
    SelectObject(dc, old);
    DeleteObject(b);
}

// Regions painted, framed and filled, the clip region moved, mixes, single
// pixels, PolyDraw and AngleArc.
void regions(HDC dc) {
    const int mmx = GetDeviceCaps(dc, HORZRES) / GetDeviceCaps(dc, HORZSIZE);
    const int mmy = GetDeviceCaps(dc, VERTRES) / GetDeviceCaps(dc, VERTSIZE);
    HBRUSH red = CreateSolidBrush(RGB(200, 40, 40));
    HBRUSH blue = CreateSolidBrush(RGB(40, 40, 200));
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 120, 0));
    HRGN ellipse = CreateEllipticRgn(5 * mmx, 5 * mmy, 30 * mmx, 30 * mmy);
    HRGN square = CreateRectRgn(35 * mmx, 5 * mmy, 60 * mmx, 30 * mmy);
    FillRgn(dc, ellipse, red);
    // The frame's two thicknesses differ: upright edges are 20 wide and level ones 30 high.
    FrameRgn(dc, square, blue, 20, 30);
    HGDIOBJ old = SelectObject(dc, hatch);
    // Moving the region does not affect the frame already recorded, so one handle serves for both
    // shapes. The ellipse below is reused in the same way.
    OffsetRgn(square, 30 * mmx, 0);
    PaintRgn(dc, square);
    OffsetRgn(ellipse, 0, 40 * mmy);
    FrameRgn(dc, ellipse, red, 10, 10);
    // Mixes: black, the inverse of blue (yellow), and a shape left out.
    SelectObject(dc, blue);
    SetROP2(dc, R2_BLACK);
    Rectangle(dc, 50, 350, 150, 450);
    // The inverse of the brush (40, 40, 200) is (215, 215, 55). The mix applies to the pen too, so
    // the black outline comes out white.
    SetROP2(dc, R2_NOTCOPYPEN);
    Rectangle(dc, 170, 350, 270, 450);
    SetROP2(dc, R2_NOP);
    Rectangle(dc, 290, 350, 390, 450);
    // Back to plain copying; otherwise the shapes that follow would leave no mark.
    SetROP2(dc, R2_COPYPEN);
    // The clip rectangle moved right: the rectangle shows only in its right half.
    SaveDC(dc);
    IntersectClipRect(dc, 400, 350, 500, 450);
    // The clip from 400 to 500 becomes 450 to 550, so of the rectangle from 400 to 600 the part
    // between 450 and 550 is painted.
    OffsetClipRgn(dc, 50, 0);
    Rectangle(dc, 400, 350, 600, 450);
    RestoreDC(dc, -1);
    for (int k = 0; k < 50; ++k) SetPixelV(dc, 650 + 4 * k, 400, RGB(0, 0, 0));
    HPEN pen = CreatePen(PS_SOLID, 8, RGB(120, 0, 120));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    POINT pts[] = {{100, 550}, {250, 550}, {300, 600}, {250, 700}, {100, 700}, {150, 620}};
    // The three curve points belong together: two controls and the end at (100, 700). The close
    // flag on the last point adds a line back to the start at (100, 550).
    const BYTE types[] = {PT_MOVETO, PT_LINETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_LINETO | PT_CLOSEFIGURE};
    PolyDraw(dc, pts, types, 6);
    MoveToEx(dc, 450, 650, nullptr);
    // Draws a line from the current position to the arc's start near (687, 600), then 240 degrees
    // counterclockwise. The arc ends at its lowest point (600, 750), from where the next line runs
    // level.
    AngleArc(dc, 600, 650, 100, 30, 240);
    LineTo(dc, 900, 750);
    SelectObject(dc, oldPen);
    SelectObject(dc, old);
    DeleteObject(pen), DeleteObject(ellipse), DeleteObject(square);
    DeleteObject(red), DeleteObject(blue), DeleteObject(hatch);
}

// A negative height asks for the size of the characters rather than of the line cell. Escapement
// is in tenths of a degree, 300 for 30 degrees, and is passed as the orientation as well so that
// the glyphs turn with the baseline. The caller deletes the font.
HFONT font(const wchar_t* face, int height, int weight = FW_NORMAL, int escapement = 0, bool italic = false) {
    return CreateFontW(height, 0, escapement, escapement, weight, italic, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, face);
}

// Text in several fonts, sizes, rotations, alignments and scripts, through
// ExtTextOutW (with and without advances), TextOutW and DrawTextW.
void text(HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    HFONT sans = font(L"Liberation Sans", -60);
    HGDIOBJ old = SelectObject(dc, sans);
    SetTextColor(dc, RGB(0, 0, 0));
    // The length is passed by hand and must match the string; changing a text here means counting
    // it again.
    TextOutW(dc, 50, 40, L"TextOutW in Liberation Sans", 27);
    const wchar_t spaced[] = L"ExtTextOutW spaced";
    INT dx[18];
    // Fixed advances replace the font's own widths: 18 characters at 40 units span 720, whatever
    // the glyphs measure.
    for (int k = 0; k < 18; ++k) dx[k] = 40;
    ExtTextOutW(dc, 50, 120, 0, nullptr, spaced, 18, dx);
    HFONT serif = font(L"Liberation Serif", -45, FW_BOLD, 0, true);
    SelectObject(dc, serif);
    SetTextColor(dc, RGB(160, 0, 0));
    // The point given to TextOutW is now the lower right corner of the text, so the line ends at x
    // = 950.
    SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
    TextOutW(dc, 950, 260, L"Bold italic serif, right", 24);
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    HFONT mono = font(L"DejaVu Sans Mono", -40);
    SelectObject(dc, mono);
    SetTextColor(dc, RGB(0, 0, 160));
    // Greek and Cyrillic letters in one run with Latin ones. They are written as escapes, so the
    // source file's encoding does not matter.
    TextOutW(dc, 500, 300, L"Centred mono \x0393\x03B5\x03B9\x03AC \x041C\x0438\x0440", 21);
    SetTextAlign(dc, TA_LEFT | TA_BASELINE);
    HFONT turned = font(L"Liberation Sans", -50, FW_NORMAL, 300);
    SelectObject(dc, turned);
    SetTextColor(dc, RGB(0, 120, 0));
    TextOutW(dc, 80, 700, L"Turned thirty degrees", 21);
    SelectObject(dc, sans);
    SetTextColor(dc, RGB(0, 0, 0));
    // DrawTextW expects left and top alignment, so the baseline alignment of the turned line must
    // be undone first.
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    RECT box{450, 450, 950, 700};
    DrawTextW(dc, L"DrawTextW wraps this line of words inside its box", -1, &box, DT_WORDBREAK | DT_CENTER);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 0));
    TextOutW(dc, 450, 740, L"Opaque background", 17);
    SelectObject(dc, old);
    DeleteObject(sans);
    DeleteObject(serif);
    DeleteObject(mono);
    DeleteObject(turned);
}

// A small DIB section drawn by `paint`, selected into a memory device context.
struct MemoryBitmap {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    void* bits = nullptr;
    // A positive height makes the rows bottom-up. `bits` points into the bitmap's own memory and
    // ends with it, so it must not be freed separately.
    MemoryBitmap(int width, int height, int bitCount) {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, static_cast<WORD>(bitCount), BI_RGB};
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
    }
    ~MemoryBitmap() {
        // The bitmap has to leave the device context before it can be deleted. As the destructor
        // frees all handles, an object must not be copied.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

void pictures(HDC dc) {
    // A photograph-like gradient drawn with StretchDIBits, twice its size.
    const int w = 48, h = 32;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB};
    // Rows are padded to a multiple of four bytes: 48 pixels take 144, which needs no padding, so
    // the array holds 144 * 32 = 4608 bytes.
    unsigned char photo[((w * 3 + 3) / 4 * 4) * h];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = photo + y * ((w * 3 + 3) / 4 * 4) + 3 * x;  // blue, green, red; bottom row first
            p[0] = static_cast<unsigned char>(255 * y / h);
            p[1] = static_cast<unsigned char>(128 + 120 * std::sin(x / 6.0));
            p[2] = static_cast<unsigned char>(255 * x / w);
        }
    StretchDIBits(dc, 50, 50, 300, 200, 0, 0, w, h, photo, &info, DIB_RGB_COLORS, SRCCOPY);

    // A 16 by 16 source: a red square with a blue border on white.
    MemoryBitmap source(16, 16, 32);
    // Right and bottom edges are exclusive. Filled from the largest to the smallest, the
    // rectangles leave a blue ring one pixel wide, a white ring of two and a red square of 10 by
    // 10.
    RECT all{0, 0, 16, 16}, inner{3, 3, 13, 13};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255)), red = CreateSolidBrush(RGB(220, 0, 0)),
           blue = CreateSolidBrush(RGB(0, 0, 200));
    FillRect(source.dc, &all, blue);
    RECT border{1, 1, 15, 15};
    FillRect(source.dc, &border, white);
    FillRect(source.dc, &inner, red);
    // Several raster operations at the source's own size and scaled.
    const DWORD rops[] = {SRCCOPY, SRCPAINT, SRCAND, NOTSRCCOPY};
    for (int k = 0; k < 4; ++k) BitBlt(dc, 400 + 60 * k, 50, 16, 16, source.dc, 0, 0, rops[k]);
    StretchBlt(dc, 400, 120, 120, 80, source.dc, 0, 0, 16, 16, SRCCOPY);
    // White is transparent.
    TransparentBlt(dc, 560, 120, 120, 80, source.dc, 0, 0, 16, 16, RGB(255, 255, 255));

    // Half-transparent blue over a yellow bar, with constant and per-pixel alpha.
    HBRUSH yellow = CreateSolidBrush(RGB(250, 220, 0));
    RECT bar{700, 40, 980, 240};
    FillRect(dc, &bar, yellow);
    MemoryBitmap alpha(16, 16, 32);
    // The pixels are written straight into the bitmap's memory, one DWORD each with alpha in the
    // top byte and blue in the lowest.
    auto* px = static_cast<DWORD*>(alpha.bits);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const DWORD a = x < 8 ? 255 : 96;  // premultiplied blue
            // AlphaBlend expects colours already multiplied by their alpha: blue 200 stays 200 at
            // alpha 255 and becomes 75 at 96.
            px[y * 16 + x] = a << 24 | (200 * a / 255);
        }
    // The first blends the whole source at 128 of 255 and ignores its alpha bytes. The second
    // leaves the constant at full and takes the alpha of the pixels.
    BLENDFUNCTION constant{AC_SRC_OVER, 0, 128, 0}, perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, 720, 60, 100, 70, source.dc, 0, 0, 16, 16, constant);
    AlphaBlend(dc, 840, 60, 100, 70, alpha.dc, 0, 0, 16, 16, perPixel);

    // Pattern brushes: a 4-bit DIB pattern and a monochrome bitmap.
    struct {
        // CreateDIBPatternBrushPt receives one pointer and finds the colours and bits behind the
        // header, so the three must stay adjacent and in this order. With no colour count in the
        // header, 4 bits mean a full table of 16.
        BITMAPINFOHEADER header;
        RGBQUAD colours[16];
        unsigned char bits[8 * 4];
    } dib{};
    dib.header = {sizeof(BITMAPINFOHEADER), 8, 8, 1, 4, BI_RGB};
    // The entries are in the order blue, green, red, so this is a green and the next an orange
    // yellow.
    dib.colours[1] = {0, 160, 0, 0};
    dib.colours[2] = {0, 200, 250, 0};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; x += 2) dib.bits[y * 4 + x / 2] = ((x / 2 + y / 2) % 2) ? 0x12 : 0x21;
    HBRUSH dibBrush = CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
    HGDIOBJ oldBrush = SelectObject(dc, dibBrush);
    Rectangle(dc, 50, 350, 350, 750);
    // CreateBitmap wants rows padded to 16 bits, hence a WORD for each row of eight pixels. The
    // set bits form a diagonal cross.
    const WORD monoBits[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
    HBITMAP mono = CreateBitmap(8, 8, 1, 1, monoBits);
    HBRUSH monoBrush = CreatePatternBrush(mono);
    SelectObject(dc, monoBrush);
    // A monochrome pattern has no colours of its own: clear bits take the text colour and set bits
    // the background colour, so both are set before the shapes are drawn.
    SetTextColor(dc, RGB(0, 0, 160));
    SetBkColor(dc, RGB(255, 240, 200));
    Ellipse(dc, 400, 350, 700, 750);
    PatBlt(dc, 750, 350, 200, 400, PATCOPY);
    SelectObject(dc, oldBrush);
    DeleteObject(monoBrush);
    DeleteObject(mono);
    DeleteObject(dibBrush);
    DeleteObject(yellow);
    DeleteObject(white);
    DeleteObject(red);
    DeleteObject(blue);
}


TRIVERTEX vertex(LONG x, LONG y, COLORREF c) {
    // Gradient colours have 16 bits per channel, so the 8-bit value goes into the upper byte: 200
    // becomes 51200.
    return TRIVERTEX{x, y, COLOR16(GetRValue(c) << 8), COLOR16(GetGValue(c) << 8), COLOR16(GetBValue(c) << 8), 0};
}

// GradientFill in both rectangle directions and as triangles, and a chart's
// shaded ellipse: a gradient under an elliptic clip path.
void gradients(HDC dc) {
    TRIVERTEX h[2] = {vertex(50, 50, RGB(200, 0, 0)), vertex(450, 250, RGB(0, 0, 200))};
    GRADIENT_RECT r{0, 1};
    GradientFill(dc, h, 2, &r, 1, GRADIENT_FILL_RECT_H);
    TRIVERTEX v[4] = {vertex(500, 50, RGB(255, 255, 0)), vertex(700, 250, RGB(0, 128, 0)),
                      vertex(720, 50, RGB(0, 0, 0)), vertex(950, 250, RGB(255, 255, 255))};
    // The pairs are indices into the vertex array, naming the upper left and lower right corners,
    // so one call draws both rectangles.
    GRADIENT_RECT rs[2] = {{0, 1}, {2, 3}};
    GradientFill(dc, v, 4, rs, 2, GRADIENT_FILL_RECT_V);
    TRIVERTEX t[4] = {vertex(50, 300, RGB(255, 0, 0)), vertex(450, 300, RGB(0, 255, 0)),
                      vertex(450, 750, RGB(0, 0, 255)), vertex(50, 750, RGB(255, 255, 255))};
    // Two triangles share the diagonal from vertex 0 to vertex 2. Using the same vertices on both
    // sides makes the colours meet without a seam.
    GRADIENT_TRIANGLE tri[2] = {{0, 1, 2}, {0, 2, 3}};
    GradientFill(dc, t, 4, tri, 2, GRADIENT_FILL_TRIANGLE);
    SaveDC(dc);
    BeginPath(dc);
    Ellipse(dc, 520, 320, 950, 760);
    EndPath(dc);
    SelectClipPath(dc, RGN_COPY);
    // The gradient covers exactly the ellipse's bounding box, so its full range of colours falls
    // within the clipped shape.
    TRIVERTEX e[2] = {vertex(520, 320, RGB(240, 240, 255)), vertex(950, 760, RGB(20, 40, 120))};
    GRADIENT_RECT er{0, 1};
    GradientFill(dc, e, 2, &er, 1, GRADIENT_FILL_RECT_V);
    RestoreDC(dc, -1);
}

// A mirrored layout, a meta region that later clips cannot widen, and the
// stretch and colour-matching modes.
void layout(HDC dc) {
    HBRUSH red = CreateSolidBrush(RGB(200, 30, 30)), blue = CreateSolidBrush(RGB(30, 30, 200));
    HGDIOBJ old = SelectObject(dc, red);
    SetStretchBltMode(dc, HALFTONE);
    SetICMMode(dc, ICM_OFF);
    SaveDC(dc);
    IntersectClipRect(dc, 50, 400, 500, 750);
    // Moves the current clip into the meta region and leaves the clip region empty of limits.
    // Later drawing is confined to the intersection of the two.
    SetMetaRgn(dc);
    IntersectClipRect(dc, 300, 300, 900, 600);
    SelectObject(dc, blue);
    Rectangle(dc, 0, 350, 1000, 800);  // inside both: 300..500 by 400..600
    SelectClipRgn(dc, nullptr);          // back to the meta region alone
    SelectObject(dc, red);
    Ellipse(dc, 0, 650, 1000, 800);
    // The meta region cannot be widened by another call, so the restore is what removes it. It
    // also brings back the red brush for the arrow.
    RestoreDC(dc, -1);
    // x now counts from the right edge, so the arrow, whose tip is at x = 400 with its tail at 50,
    // points left on the page.
    SetLayout(dc, LAYOUT_RTL);
    POINT arrow[4] = {{50, 50}, {400, 150}, {50, 250}, {150, 150}};
    Polygon(dc, arrow, 4);
    SelectObject(dc, blue);
    Rectangle(dc, 50, 280, 250, 350);
    SetLayout(dc, 0);
    SelectObject(dc, old);
    DeleteObject(red);
    DeleteObject(blue);
}

// Columns of red and green a pixel wide, shrunk under each stretch mode by
// a raster operation that is not a plain copy (SRCAND: on white paper, the
// source itself).
void stretchModes(HDC dc) {
    constexpr int w = 1000, h = 2;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB};
    // Zeroed because it is static, so the blue bytes need no writing. A row of 3000 bytes is
    // already a multiple of four and has no padding.
    static unsigned char stripes[w * 3 * h];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = stripes + (y * w + x) * 3;  // blue, green, red
            p[1] = x % 2 ? 255 : 0;
            p[2] = x % 2 ? 0 : 255;
        }
    const int modes[] = {BLACKONWHITE, WHITEONBLACK, HALFTONE, COLORONCOLOR};
    for (int k = 0; k < 4; ++k) {
        SetStretchBltMode(dc, modes[k]);
        // A thousand columns shrink into 100 units. Where a red and a green column fall on one
        // pixel, the modes differ: combining by AND gives black, by OR yellow, halftone averages
        // them, and the last drops one.
        StretchDIBits(dc, 50 + 230 * k, 100, 100, 300, 0, 0, w, h, stripes, &info, DIB_RGB_COLORS, SRCAND);
    }
}

// Text under a mirrored layout: GDI mirrors where a run starts and which way
// its alignment reaches, never the glyphs. Each line is drawn twice, plain
// above and mirrored below, with the three horizontal alignments.
void layoutText(HDC dc) {
    HFONT sans = font(L"Liberation Sans", -50);
    HGDIOBJ old = SelectObject(dc, sans);
    const UINT aligns[] = {TA_LEFT, TA_CENTER, TA_RIGHT};
    for (int mirrored = 0; mirrored < 2; ++mirrored) {
        SetLayout(dc, mirrored ? LAYOUT_RTL : 0);
        for (int i = 0; i < 3; ++i) {
            SetTextAlign(dc, aligns[i] | TA_TOP);
            // The plain lines start at 40, 120 and 200, the mirrored ones 300 lower.
            const int y = 40 + mirrored * 300 + i * 80;
            TextOutW(dc, 300, y, L"Abc 123", 7);
            // A vertical line through x = 300 marks the reference point, so the page shows on
            // which side of it the text lies. It is 80 long, equal to the line spacing, so the
            // marks of a group join up.
            MoveToEx(dc, 300, y - 10, nullptr);
            LineTo(dc, 300, y + 70);
        }
    }
    SetLayout(dc, 0);
    SelectObject(dc, old);
    DeleteObject(sans);
}

// A logo-sized picture: a disc and a bar.
void logo(HDC dc) {
    HBRUSH b = CreateSolidBrush(RGB(0, 90, 170));
    HGDIOBJ old = SelectObject(dc, b);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    // The disc ends at 45 and the bar begins at 50. In the 5 mm picture, 50 units wide, the bar
    // lies outside the frame; the 14.6 mm picture, 146 units wide, holds both.
    Ellipse(dc, 5, 5, 45, 45);
    Rectangle(dc, 50, 20, 140, 30);
    SelectObject(dc, oldPen);
    SelectObject(dc, old);
    DeleteObject(b);
}

// The bytes of a file, or none.
std::string fileBytes(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    std::string bytes(GetFileSize(f, nullptr), '\0');
    DWORD read = 0;
    ReadFile(f, bytes.data(), DWORD(bytes.size()), &read, nullptr);
    CloseHandle(f);
    bytes.resize(read);
    return bytes;
}

// A photograph (JPEG) and a logo (PNG) passed to StretchDIBits and
// SetDIBitsToDevice as they are, as an application does once the printer's
// CHECKJPEGFORMAT and CHECKPNGFORMAT escapes say yes. Their files are read
// from the output folder (photo_source.jpg, 120 by 80; logo_source.png, 48 by 32).
std::wstring sourceFolder;

void codedPicture(HDC dc, const std::wstring& name, DWORD compression, int width, int height, int x, int y,
                  int cx, int cy, bool setToDevice) {
    const std::string file = fileBytes(sourceFolder + name);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 0, compression, DWORD(file.size())};
    if (setToDevice)
        SetDIBitsToDevice(dc, x, y, width, height, 0, 0, 0, height, file.data(), &info, DIB_RGB_COLORS);
    else
        StretchDIBits(dc, x, y, cx, cy, 0, 0, width, height, file.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

void photos(HDC dc) {
    codedPicture(dc, L"photo_source.jpg", BI_JPEG, 120, 80, 50, 50, 480, 320, false);
    codedPicture(dc, L"logo_source.png", BI_PNG, 48, 32, 600, 50, 240, 160, false);
    codedPicture(dc, L"logo_source.png", BI_PNG, 48, 32, 600, 400, 0, 0, true);
}

// The hatch styles past the six patterns: solid brushes of the brush's
// (6, 7), the text's (8, 9) or the background's (10, 11) colour.
void solidHatches(HDC dc) {
    SetTextColor(dc, RGB(0, 120, 0));
    SetBkColor(dc, RGB(250, 200, 40));
    for (int h = 6; h < 12; ++h) {
        LOGBRUSH lb{BS_HATCHED, RGB(200, 0, 0), ULONG_PTR(h)};
        HBRUSH b = CreateBrushIndirect(&lb);
        HGDIOBJ old = SelectObject(dc, b);
        Rectangle(dc, 50 + 150 * (h - 6), 100, 180 + 150 * (h - 6), 500);
        SelectObject(dc, old);
        DeleteObject(b);
    }
}

// An 8-bit bitmap whose colour table holds 100 colours (biClrUsed 100).
void hundredColours(HDC dc) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[100];
    } info{};
    info.header = {sizeof(BITMAPINFOHEADER), 100, 10, 1, 8, BI_RGB, 0, 0, 0, 100};
    for (int k = 0; k < 100; ++k)
        info.colours[k] = RGBQUAD{BYTE(255 - 2 * k), BYTE(k * 2), BYTE((k * 37) % 256), 0};
    unsigned char bits[100 * 10];
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 100; ++x) bits[y * 100 + x] = static_cast<unsigned char>(x);
    StretchDIBits(dc, 50, 100, 900, 400, 0, 0, 100, 10, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                  SRCCOPY);
}

// A scanned signature: a 1-bit picture drawn with SRCAND over a tinted form,
// its white letting the form show through.
void scan(HDC dc) {
    HBRUSH form = CreateSolidBrush(RGB(210, 230, 255));
    RECT box{40, 40, 960, 760};
    FillRect(dc, &box, form);
    DeleteObject(form);
    constexpr int w = 256, h = 96, stride = w / 8;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info{};
    info.header = {sizeof(BITMAPINFOHEADER), w, h, 1, 1, BI_RGB, 0, 0, 0, 2};
    info.colours[1] = RGBQUAD{255, 255, 255, 0};
    static unsigned char bits[stride * h];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A looped stroke: ink where the curve passes.
            const double cy = 48 + 30 * std::sin(x / 14.0) * std::cos(x / 41.0);
            const bool ink = std::abs(y - cy) < 2.5 || (x > 200 && x < 204 && y > 20 && y < 80);
            if (!ink) bits[y * stride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
    StretchDIBits(dc, 100, 200, 800, 300, 0, 0, w, h, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                  SRCAND);
}

// The picture played with PlayEnhMetaFile onto a white 24-bit bitmap of its
// frame at 100 dots per inch, written as a BMP file.
int render(const wchar_t* in, const wchar_t* out) {
    HENHMETAFILE emf = GetEnhMetaFileW(in);
    if (!emf) return 1;
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(emf, sizeof h, &h);
    // The frame is in hundredths of a millimetre, 2540 to the inch: 100 mm give 393.7, rounded to
    // 394 pixels, and 80 mm give 315.
    const int w = int((h.rclFrame.right - h.rclFrame.left) / 2540.0 * 100 + 0.5);
    const int ht = int((h.rclFrame.bottom - h.rclFrame.top) / 2540.0 * 100 + 0.5);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, ht, 1, 24, BI_RGB};
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bitmap);
    // A new bitmap section is filled with zeros, which is black, so the paper must be painted
    // before the picture is played.
    PatBlt(mem, 0, 0, w, ht, WHITENESS);
    RECT all{0, 0, w, ht};
    PlayEnhMetaFile(mem, emf, &all);
    // GDI may hold drawing calls back in a batch. They must be finished before the pixels are read
    // directly from `bits`.
    GdiFlush();
    // Rows in a BMP file are padded to four bytes, as in the bitmap's memory: 394 pixels take 1182
    // bytes, padded to 1184. The rows are also bottom-up in both, so they can be written in one
    // piece.
    const DWORD stride = (w * 3 + 3) / 4 * 4, size = stride * ht;
    BITMAPFILEHEADER file{0x4D42, DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + size), 0, 0,
                          DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER))};
    HANDLE f = CreateFileW(out, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written;
    WriteFile(f, &file, sizeof file, &written, nullptr);
    WriteFile(f, &info.bmiHeader, sizeof info.bmiHeader, &written, nullptr);
    WriteFile(f, bits, size, &written, nullptr);
    CloseHandle(f);
    // The bitmap can be deleted once it is no longer selected. `bits` ends with it, so this has to
    // follow the writing.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    DeleteEnhMetaFile(emf);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"--render") return render(argv[2], argv[3]);
    const std::wstring dir = argc > 1 ? std::wstring(argv[1]) + L"\\" : L"";
    sourceFolder = dir;
    // Named pictures alone, when names follow the folder.
    if (argc > 2) {
        const struct {
            const wchar_t* name;
            Draw draw;
        } named[] = {{L"gdi_photos", photos}, {L"gdi_solid_hatches", solidHatches},
                     {L"gdi_hundred_colours", hundredColours}, {L"gdi_scan", scan}};
        for (int k = 2; k < argc; ++k)
            for (const auto& n : named)
                if (std::wstring(argv[k]) == n.name) record(dir + n.name + L".emf", n.draw);
        return 0;
    }
    record(dir + L"gdi_pens.emf", pens);
    record(dir + L"gdi_brushes.emf", brushes);
    record(dir + L"gdi_fills.emf", fills);
    record(dir + L"gdi_clipping.emf", clipping);
    record(dir + L"gdi_transforms.emf", transforms);
    record(dir + L"gdi_mapping.emf", mappingModes);
    record(dir + L"gdi_regions.emf", regions);
    record(dir + L"gdi_text.emf", text);
    record(dir + L"gdi_pictures.emf", pictures);
    record(dir + L"gdi_gradients.emf", gradients);
    record(dir + L"gdi_layout.emf", layout);
    record(dir + L"gdi_stretch_modes.emf", stretchModes);
    record(dir + L"gdi_layout_text.emf", layoutText);
    record(dir + L"gdi_logo_5x5mm.emf", logo, 500, 500);
    record(dir + L"gdi_logo_14.6x10mm.emf", logo, 1460, 1000);
    record(dir + L"gdi_photos.emf", photos);
    record(dir + L"gdi_solid_hatches.emf", solidHatches);
    record(dir + L"gdi_hundred_colours.emf", hundredColours);
    record(dir + L"gdi_scan.emf", scan);
    return 0;
}
