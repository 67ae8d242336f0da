/*
 * Draws a scaled picture of a sheet of paper with its printable area, the width and length as
 * dimension lines, and marks for the top and right margins. paintPreview is the way in: it gets
 * the area from previewFrame, the geometry from previewLayout, and hands the marks to measure and
 * marginMark, which are built from tick, arrow and line. These helpers use whatever pen, font and
 * text colours the device context holds, so paintPreview selects them first and restores the
 * context at the end. When no layout comes back, only the white frame and the unit label are
 * drawn.
 */
#include "uidriver/win32/page_preview.h"

#include "uidriver/pages/page_text.h"
#include "uidriver/res/resource_ids.h"

namespace korvipdu {

namespace {

constexpr int kTick = 15;   // ticks and extension lines
constexpr int kArrow = 5;   // arrowhead strokes: back and to either side
constexpr int kTextGap = 2;

void line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// An arrowhead at (x, y) pointing along (dx, dy), one of the four axes.
void arrow(HDC dc, int x, int y, int dx, int dy) {
    // Swapping dx and dy gives the direction across the arrow, which works for the axes but not
    // for diagonals. At (100, 50) pointing right (1, 0), the back point is (95, 50) and the
    // strokes run to (95, 55) and (95, 45).
    const int backX = x - dx * kArrow, backY = y - dy * kArrow;
    line(dc, x, y, backX + dy * kArrow, backY + dx * kArrow);
    line(dc, x, y, backX - dy * kArrow, backY - dx * kArrow);
}

// A tick across a horizontal (vertical == false) or vertical mark.
void tick(HDC dc, int x, int y, bool vertical) {
    // LineTo does not paint its end point, hence the + 1. With kTick 15 and a centre of 100 the
    // line goes from 93 to 108 and paints 93 to 107, 15 pixels with the mark in the middle.
    if (vertical)
        line(dc, x - kTick / 2, y, x + kTick / 2 + 1, y);
    else
        line(dc, x, y - kTick / 2, x, y + kTick / 2 + 1);
}

// Measures with the font selected in dc, so the font must be in place before the call. A failed
// call leaves the size at zero.
SIZE textSize(HDC dc, const WString& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

void text(HDC dc, int x, int y, const WString& value) {
    TextOutW(dc, x, y, value.c_str(), static_cast<int>(value.size()));
}

// A measure from `from` to `to` along one axis at `across`, its value in the
// middle with the line broken around it, arrowheads pointing outward.
void measure(HDC dc, int from, int to, int across, bool vertical, std::int32_t tenths) {
    const WString value = pages::tenthsText(tenths);
    const SIZE size = textSize(dc, value);
    // From 20 to 220 with a value 30 wide, middle is 120 and half is 15 + 2 = 17: the line runs 20
    // to 103 and 137 to 220, and the text starts at 105.
    const int middle = (from + to) / 2;
    const int half = (vertical ? size.cy : size.cx) / 2 + kTextGap;
    for (int end : {from, to}) tick(dc, vertical ? across : end, vertical ? end : across, vertical);
    if (vertical) {
        line(dc, across, from, across, middle - half);
        line(dc, across, middle + half, across, to);
        arrow(dc, across, from, 0, -1);
        arrow(dc, across, to, 0, 1);
        text(dc, across - size.cx / 2, middle - size.cy / 2, value);
    } else {
        line(dc, from, across, middle - half, across);
        line(dc, middle + half, across, to, across);
        arrow(dc, from, across, -1, 0);
        arrow(dc, to, across, 1, 0);
        text(dc, middle - size.cx / 2, across - size.cy / 2, value);
    }
}

// The margin between `outer` (the sheet's edge) and `inner` (the printable
// area's), arrowheads pointing inward from extension lines outside the ticks.
// `sign` is +1 when inner lies after outer along the axis.
void marginMark(HDC dc, int outer, int inner, int across, bool vertical, int sign) {
    // For a top margin with outer 40, inner 60 and sign 1, the extension lines run from 25 to 40
    // and from 75 to 60, and the arrowheads at 40 and 60 face each other. With sign -1, as for the
    // right margin, the same sums put the lines on the opposite sides.
    for (int end : {outer, inner}) tick(dc, vertical ? across : end, vertical ? end : across, vertical);
    if (vertical) {
        line(dc, across, outer - sign * kTick, across, outer);
        line(dc, across, inner + sign * kTick, across, inner);
        arrow(dc, across, outer, 0, sign);
        arrow(dc, across, inner, 0, -sign);
    } else {
        line(dc, outer - sign * kTick, across, outer, across);
        line(dc, inner + sign * kTick, across, inner, across);
        arrow(dc, outer, across, sign, 0);
        arrow(dc, inner, across, -sign, 0);
    }
}

}  // namespace

bool previewFrame(HWND page, RECT& frame) {
    HWND control = GetDlgItem(page, IDC_GEN_PREVIEW);
    if (!control || !GetWindowRect(control, &frame)) return false;
    // GetWindowRect answers in screen coordinates. The rectangle is converted as two points, its
    // top-left and bottom-right corners.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&frame), 2);
    return true;
}

void paintPreview(HWND page, HDC dc, const pages::PreviewPaper& paper) {
    RECT r;
    if (!previewFrame(page, r)) return;
    // Everything selected or set from here on is undone by the matching RestoreDC, so the caller
    // gets its context back as it was.
    const int saved = SaveDC(dc);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &r, white);
    DeleteObject(white);
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

    HFONT font = CreateFontW(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Times New Roman");
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    // Rectangle fills with the current brush; the null brush makes both rectangles below plain
    // outlines.
    SelectObject(dc, GetStockObject(NULL_BRUSH));

    const pages::PreviewRect frame{r.left, r.top, r.right, r.bottom};
    if (const auto layout = pages::previewLayout(paper, frame)) {
        const pages::PreviewRect& p = layout->page;
        const pages::PreviewRect& in = layout->printable;
        HPEN thick = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
        HPEN previous = static_cast<HPEN>(SelectObject(dc, thick));
        Rectangle(dc, p.left, p.top, p.right, p.bottom);
        // Selecting the stock pen takes the thick one out of the context, which has to happen
        // before it can be deleted. It also makes the printable area and all the marks thin.
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(thick);
        (void)previous;
        Rectangle(dc, in.left, in.top, in.right, in.bottom);

        // Each measure sits halfway between the frame and the sheet: with frame.top 10 and p.top
        // 50 the width line is drawn at 30. The positions are pixels, while the value shown comes
        // from the paper's own size in tenths.
        measure(dc, p.left, p.right, (frame.top + p.top) / 2, false, paper.width);
        measure(dc, p.top, p.bottom, (frame.left + p.left) / 2, true, paper.length);

        const WString margin = pages::tenthsText(paper.margin);
        const SIZE size = textSize(dc, margin);
        const int right = (p.right + frame.right) / 2;
        marginMark(dc, p.top, in.top, right, true, 1);
        // The lower extension line starts 15 below in.top, so the text at 17 begins just beneath
        // it.
        text(dc, right - size.cx / 2, in.top + 17, margin);
        const int below = (p.bottom + frame.bottom) / 2;
        marginMark(dc, p.right, in.right, below, false, -1);
        // The mark's inner extension line starts kTick left of in.right, so the text is placed to
        // end kTextGap before that.
        text(dc, in.right - kTick - kTextGap - size.cx, below - size.cy / 2, margin);
    }
    const WString unit = L"(mm)";
    const SIZE size = textSize(dc, unit);
    text(dc, r.left + kTextGap, r.bottom - kTextGap - size.cy, unit);
    // Restoring puts the caller's font back in the context; only then can the font created here be
    // deleted.
    RestoreDC(dc, saved);
    DeleteObject(font);
}

}  // namespace korvipdu
