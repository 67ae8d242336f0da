// The test page drawn through the whole printing path: hostgdi's drawing front
// in the style of GDI, the graphics driver and the engine. It draws what
// testpage.cpp draws through the engine alone, in points from the sheet's
// top-left corner, so the two files look the same.
#include "cli/testpage_front.h"

#include "cli/testpage_images.h"
#include "hostgdi/front/bitmap.h"
#include "hostgdi/front/drawing_context.h"
#include "hostgdi/front/printer_dc.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <iterator>
#include <memory>

namespace cli {
namespace {

using hostgdi::Brush;
using hostgdi::DrawingContext;
using hostgdi::Pen;
using hostgdi::PointD;

// A4 in points: 210 mm * 72 / 25.4 is about 595.2756, and 297 mm gives 841.8898.
constexpr double kPageWidth = 595.27559, kPageHeight = 841.88976;
constexpr double kMillimetre = 72.0 / 25.4;

// Red takes the low byte, so rgb(30, 80, 200) is 0xC8501E. Each argument must stay within 0 to
// 255, or it spills into its neighbour's byte.
constexpr COLORREF rgb(int r, int g, int b) { return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16; }
constexpr COLORREF kBlack = rgb(0, 0, 0), kGrey = rgb(128, 128, 128), kLightGrey = rgb(220, 220, 220),
                   kGuide = rgb(230, 60, 60), kBlue = rgb(30, 80, 200);

// A geometric pen: joins 0 miter, 1 round, 2 bevel; caps 0 butt, 1 round, 2 square.
Pen pen(double width, COLORREF colour, int join = 0, int cap = 0, std::vector<double> dashes = {}) {
    // join and cap index these tables unchecked, so both must be 0, 1 or 2.
    const UINT joins[] = {hostgdi::PS_JOIN_MITER, hostgdi::PS_JOIN_ROUND, hostgdi::PS_JOIN_BEVEL};
    const UINT caps[] = {hostgdi::PS_ENDCAP_FLAT, hostgdi::PS_ENDCAP_ROUND, hostgdi::PS_ENDCAP_SQUARE};
    // An empty list gives a solid pen; this must be read before the list is moved into the Pen.
    const UINT style = dashes.empty() ? hostgdi::PS_SOLID : hostgdi::PS_USERSTYLE;
    return Pen{hostgdi::PS_GEOMETRIC | joins[join] | caps[cap] | style, width, colour, true, std::move(dashes)};
}

// Selected where a shape should be filled without an outline; kNoBrush does the reverse.
Pen noPen() {
    Pen p;
    p.style = hostgdi::PS_NULL;
    return p;
}

Brush solid(COLORREF c) { return Brush{hostgdi::BS_SOLID, c, 0, nullptr, false}; }
const Brush kNoBrush{hostgdi::BS_NULL, 0, 0, nullptr, false};

void line(DrawingContext& dc, double x1, double y1, double x2, double y2) { dc.polyline({{x1, y1}, {x2, y2}}); }

void rulers(DrawingContext& dc) {
    dc.selectPen(pen(0.3, kBlack));
    // Length in millimetres: 5 at 20 mm, 3.5 at 25 mm, 2 at 23 mm. Tens are tested first because
    // they are multiples of five too.
    auto tick = [](int mm) { return mm % 10 == 0 ? 5.0 : (mm % 5 == 0 ? 3.5 : 2.0); };
    std::vector<std::vector<PointD>> ticks;
    // 210 * kMillimetre is 595.2755906, just over the rounded page width, so the last pair of
    // ticks stands at 209 mm.
    for (int mm = 0; mm * kMillimetre <= kPageWidth; ++mm) {
        const double x = mm * kMillimetre;
        ticks.push_back({{x, 0}, {x, tick(mm) * kMillimetre}});
        // y grows down the page, so ticks on the bottom and right edges subtract their length to
        // point inwards.
        ticks.push_back({{x, kPageHeight}, {x, kPageHeight - tick(mm) * kMillimetre}});
    }
    for (int mm = 0; mm * kMillimetre <= kPageHeight; ++mm) {
        const double y = mm * kMillimetre;
        ticks.push_back({{0, y}, {tick(mm) * kMillimetre, y}});
        ticks.push_back({{kPageWidth, y}, {kPageWidth - tick(mm) * kMillimetre, y}});
    }
    dc.polyPolyline(ticks);
    // With no fill, the rectangle is only a frame 10 mm in, clear of the longest 5 mm ticks.
    dc.selectBrush(kNoBrush);
    dc.rectangle(10 * kMillimetre, 10 * kMillimetre, kPageWidth - 10 * kMillimetre, kPageHeight - 10 * kMillimetre);
}

// The corners start at x = 70, 150 and 230. The thin red line retraces the same points on top of
// each wide stroke, showing how far the join reaches past the true corner.
void joins(DrawingContext& dc, double top) {
    for (int join = 0; join < 3; ++join) {
        const double x = 70 + join * 80;
        const std::vector<PointD> corner{{x, top + 60}, {x + 25, top + 10}, {x + 50, top + 60}};
        dc.selectPen(pen(14, kBlue, join));
        dc.polyline(corner);
        dc.selectPen(pen(0.5, kGuide));
        dc.polyline(corner);
    }
}

// The red guides stand at the lines' exact ends. A butt cap stops there, while round and square
// caps reach half the 12-point width, 6 points, beyond.
void caps(DrawingContext& dc, double top) {
    const double left = 330, right = 500;
    for (int cap = 0; cap < 3; ++cap) {
        dc.selectPen(pen(12, kBlue, 1, cap));
        line(dc, left, top + 15 + cap * 22, right, top + 15 + cap * 22);
    }
    dc.selectPen(pen(0.5, kGuide));
    line(dc, left, top, left, top + 75);
    line(dc, right, top, right, top + 75);
}

void dashes(DrawingContext& dc, double top) {
    // Lengths alternate between dash and gap: {12, 3, 3, 3} is a long dash and a short one in a
    // cycle of 21 points.
    const std::vector<double> patterns[] = {{6, 3}, {1, 2}, {12, 3, 3, 3}, {12, 6}, {4}};
    double y = top;
    for (const auto& p : patterns) {
        dc.selectPen(pen(2, kBlack, 0, 0, p));
        line(dc, 70, y, 525, y);
        y += 12;
    }
    // Dashes of no length leave only their round caps, so the line becomes dots 4 points wide
    // every 8 points; butt caps would leave nothing to see.
    dc.selectPen(pen(4, kBlack, 1, 1, {0, 8}));
    line(dc, 70, y, 525, y);
}

std::vector<PointD> star(double cx, double cy, double radius) {
    std::vector<PointD> out;
    for (int k = 0; k < 5; ++k) {
        // Steps of 144 degrees visit every second corner of a pentagon, so the outline crosses
        // itself. The start at -90 degrees is the top point, since y grows downwards.
        const double angle = -M_PI / 2 + k * 4 * M_PI / 5;
        out.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
    }
    return out;
}

void fills(DrawingContext& dc, double top) {
    const double cy = top + 55;
    dc.selectBrush(solid(rgb(240, 170, 0)));
    const struct {
        double x;
        int mode;
        bool stroked;
    } stars[] = {{110, hostgdi::WINDING, false}, {230, hostgdi::ALTERNATE, false},
                 {350, hostgdi::WINDING, true},  {470, hostgdi::ALTERNATE, true}};
    for (const auto& s : stars) {
        // The star's centre is wound twice: WINDING fills it because 2 is not zero, ALTERNATE
        // leaves it open because 2 is even.
        dc.setPolyFillMode(s.mode);
        dc.selectPen(s.stroked ? pen(1.5, kBlack) : noPen());
        dc.polygon(star(s.x, cy, 50));
    }
}

void clip(DrawingContext& dc, double top) {
    const double cx = 120, cy = top + 60, r = 55;
    // The saved state lets restore(-1) drop the circular clip, which would otherwise cut
    // everything drawn later.
    dc.save();
    // Between beginPath and endPath the ellipse is recorded rather than painted, and
    // selectClipPath then turns it into the clip.
    dc.beginPath();
    dc.ellipse(cx - r, cy - r, cx + r, cy + r);
    dc.endPath();
    dc.selectClipPath(hostgdi::RegionOp::And);
    dc.selectPen(pen(4, kBlue));
    // The strokes rise at 45 degrees across the circle's full height. Running d from -110 to 110
    // carries them from one corner of its box to the other, and the clip trims their ends.
    for (double d = -2 * r; d <= 2 * r; d += 12) line(dc, cx + d - r, cy + r, cx + d + r, cy - r);
    dc.restore(-1);
    // The outline waits until the clip is gone, or the half of its width outside the circle would
    // be cut away.
    dc.selectPen(pen(1, kBlack));
    dc.selectBrush(kNoBrush);
    dc.ellipse(cx - r, cy - r, cx + r, cy + r);

    // A ring between two squares by the even-odd rule.
    dc.save();
    // The fill mode must be set before the path becomes a clip, because it decides whether the
    // inner square is a hole.
    dc.setPolyFillMode(hostgdi::ALTERNATE);
    dc.beginPath();
    dc.rectangle(300, top + 5, 410, top + 115);
    dc.rectangle(330, top + 35, 380, top + 85);
    dc.endPath();
    dc.selectClipPath(hostgdi::RegionOp::And);
    dc.selectPen(noPen());
    dc.selectBrush(solid(rgb(0, 150, 90)));
    // This overshoots the outer square on every side, so the clip alone shapes the green ring.
    dc.rectangle(280, top - 10, 430, top + 130);
    dc.restore(-1);
}

void swatches(DrawingContext& dc, double top) {
    const COLORREF colours[] = {rgb(255, 0, 0),   rgb(0, 255, 0),   rgb(0, 0, 255), rgb(0, 255, 255),
                                rgb(255, 0, 255), rgb(255, 255, 0), rgb(0, 0, 0),   rgb(255, 255, 255)};
    const double size = 50, gap = 6, left = 60;
    dc.selectPen(pen(0.5, kGrey));
    for (std::size_t k = 0; k < std::size(colours); ++k) {
        dc.selectBrush(solid(colours[k]));
        dc.rectangle(left + k * (size + gap), top, left + k * (size + gap) + size, top + size);
    }
    const int steps = 16;
    // Makes the ramp as wide as the swatch row: (8 * 56 - 6) / 16 = 27.625 points a step.
    const double width = (std::size(colours) * (size + gap) - gap) / steps;
    dc.selectPen(noPen());
    for (int k = 0; k < steps; ++k) {
        // Steps by 17 from 0 to exactly 255, so the ramp runs from pure black to pure white.
        const int v = k * 255 / (steps - 1);
        dc.selectBrush(solid(rgb(v, v, v)));
        // The right edge uses the same formula as the next step's left edge, so neighbours meet
        // without a gap.
        dc.rectangle(left + k * width, top + size + gap, left + (k + 1) * width, top + size + gap + 20);
    }
    // One frame is drawn after the steps, which had no outlines of their own to break up the ramp.
    dc.selectPen(pen(0.5, kBlack));
    dc.selectBrush(kNoBrush);
    dc.rectangle(left, top + size + gap, left + steps * width, top + size + gap + 20);
}

void lineWidths(DrawingContext& dc, double top) {
    double y = top;
    for (double w : {0.1, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0}) {
        dc.selectPen(pen(w, kBlack));
        line(dc, 70, y, 250, y);
        // Seven points make two cubic curves joined at x = 420. The control points on either side
        // lie on one slope, so the wave has no kink there.
        dc.polyBezier({{300, y}, {340, y - 14}, {380, y + 14}, {420, y}, {460, y - 14}, {500, y + 14}, {525, y}});
        // Adding the pen's width keeps thick lines from crowding the next row.
        y += 12 + w;
    }
}

// One run from its baseline's start, as an application writes text.
struct RunStyle {
    double size = 10;
    COLORREF colour = kBlack;
    // On the LOGFONT scale, where 400 is regular and 700 is bold.
    LONG weight = 400;
    bool italic = false;
    double extra = 0;        // points between glyphs beyond their advances
    bool vertical = false;   // an "@" face turned to run down the page
};

void text(DrawingContext& dc, const std::u16string& face, BYTE charSet, const std::u16string& words, double x,
          double y, const RunStyle& style = {}) {
    LOGFONTW lf{};
    // A negative height asks for the character height instead of the cell height. It is a whole
    // number, so a fractional size is rounded.
    lf.lfHeight = -static_cast<LONG>(std::lround(style.size));
    lf.lfWeight = style.weight;
    lf.lfItalic = style.italic ? 1 : 0;
    lf.lfCharSet = charSet;
    // Angles are in tenths of a degree counterclockwise, so 2700 points the baseline down the
    // page.
    lf.lfEscapement = lf.lfOrientation = style.vertical ? 2700 : 0;
    // Stops at 31 characters so that the zero left by lf{} still ends the 32-character field.
    for (std::size_t k = 0; k < face.size() && k < 31; ++k) lf.lfFaceName[k] = face[k];
    dc.selectFont(lf);
    dc.setTextColor(style.colour);
    // Set on every run, zero included, so that one run's spacing does not carry over to the next.
    dc.setTextCharacterExtra(style.extra);
    dc.extTextOut({x, y}, 0, nullptr, words, {});
}

void texts(DrawingContext& dc) {
    dc.setBkMode(hostgdi::TRANSPARENT);
    // text() relies on this: its x and y are the start of the baseline, not the top of the cell.
    dc.setTextAlign(hostgdi::TA_LEFT | hostgdi::TA_BASELINE);
    const std::u16string sans = u"Liberation Sans";
    text(dc, sans, 0, u"VelmoPDF Pro test page", 60, 48, {16});
    text(dc, sans, 0, u"Bold", 400, 48, {16, kBlue, 700});
    text(dc, sans, 0, u"Italic", 450, 48, {16, kBlue, 400, true});
    for (const BandLabel& l : testPageLabels()) text(dc, sans, 0, l.words, 60, l.y, {7, kGrey});
    const std::u16string dejavu = u"DejaVu Sans";
    text(dc, dejavu, 161, u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac: \u03b1\u03b2\u03b3\u03b4", 420, 420,
         {9});
    text(dc, dejavu, 204, u"\u0420\u0443\u0441\u0441\u043a\u0438\u0439: \u0430\u0431\u0432\u0433", 420, 436,
         {9});
    text(dc, u"WenQuanYi Micro Hei", 128, u"\u65e5\u672c\u8a9e\u306e\u6587\u7ae0", 420, 454, {9});
    const char16_t* paragraph[] = {u"Every glyph sits where", u"the application put it,", u"and the text stays",
                                   u"searchable."};
    for (int k = 0; k < 4; ++k) text(dc, sans, 0, paragraph[k], 420, 474 + 11 * k, {8, kBlack, 400, false, 0.35});
    text(dc, u"@WenQuanYi Micro Hei", 128, u"\u7e26\u66f8\u304d\u306e\u884c", 548, 410,
         {10, kBlue, 400, false, 0, true});
}

// The pictures as top-down DIBs, drawn with StretchDIBits.
void images(DrawingContext& dc, double top) {
    constexpr DWORD kSrcCopy = 0x00CC0020;
    for (const TestImage& image : testPageImages(top)) {
        hostgdi::Dib dib = hostgdi::Dib::blank(image.width, image.height, image.bits, true);
        dib.setColours(image.palette);
        // Bits are rounded up to whole bytes: 200 pixels of 1 bit need 25, 64 of 4 bits need 32.
        std::vector<std::uint8_t> row((static_cast<std::size_t>(image.width) * image.bits + 7) / 8);
        for (int y = 0; y < image.height; ++y) {
            // The 1-bit and 4-bit generators only OR bits in, so leftovers from the previous row
            // would show through.
            std::fill(row.begin(), row.end(), 0);
            image.row(y, row.data());
            std::uint8_t* out = dib.mutableRow(y);
            std::copy(row.begin(), row.end(), out);
            if (image.bits == 24)  // a DIB holds blue, green, red
                for (int x = 0; x < image.width; ++x) std::swap(out[3 * x], out[3 * x + 2]);
        }
        // Keeps the picture's proportions; a square one comes out 42 by 42 points.
        const double height = image.size * image.height / image.width;
        dc.stretchBlt(image.left, image.top, image.size, height, &dib, RECTL{0, 0, image.width, image.height},
                      kSrcCopy);
    }
}

Brush tileBrush(const TestTile& tile) {
    hostgdi::Dib dib = hostgdi::Dib::blank(8, 8, 1, true);
    dib.setColours(tile.palette);
    // Eight pixels of one bit fill exactly one byte, so only the first byte of each row is
    // written.
    for (int y = 0; y < 8; ++y) dib.mutableRow(y)[0] = tile.rows[y];
    // The brush shares ownership of the tile, which therefore outlives this function.
    return Brush{hostgdi::BS_DIBPATTERNPT, 0, 0, std::make_shared<const hostgdi::Dib>(std::move(dib)), false};
}

// Swatches, a plain pattern brush and a hatch tile masked in red between
// two pattern inversions.
void colourStrip(DrawingContext& dc, double top) {
    constexpr DWORD kPatInvert = 0x005A0049;
    const double size = 20, gap = 4, left = 175;
    const std::vector<std::uint32_t> colours = colourStripSwatches();
    dc.selectPen(noPen());
    for (std::size_t k = 0; k < colours.size(); ++k) {
        dc.selectBrush(solid(colours[k]));
        // Eight swatches at a pitch of 24 end at 175 + 7 * 24 + 20 = 363, short of the checker at
        // 380.
        dc.rectangle(left + k * (size + gap), top, left + k * (size + gap) + size, top + size);
    }
    dc.selectBrush(tileBrush(checkerTile()));
    dc.rectangle(380, top, 460, top + size);
    dc.selectBrush(solid(rgb(220, 0, 0)));
    dc.patBlt(470, top, 75, size, kPatInvert);
    dc.selectBrush(tileBrush(hatchTile()));
    dc.rectangle(470, top, 545, top + size);
    dc.patBlt(470, top, 75, size, kPatInvert);
}

}  // namespace

void drawTestPageFront(hostgdi::PrinterDC& printer) {
    DrawingContext dc(printer);
    // Points from the sheet's top-left corner onto the device.
    const double r = printer.caps().ulLogPixelsX, s = r / 72;
    // Device coordinates start at the printable area, so the physical offset is subtracted to put
    // (0, 0) at the sheet's corner.
    dc.setReference(r / 25.4, r / 25.4,
                    hostgdi::Matrix{s, 0, 0, s, -double(printer.caps().ptlPhysOffset.x),
                                    -double(printer.caps().ptlPhysOffset.y)});
    // The pale background goes first because it would cover whatever was already drawn inside the
    // frame.
    dc.selectPen(noPen());
    dc.selectBrush(solid(rgb(250, 250, 250)));
    dc.rectangle(10 * kMillimetre, 10 * kMillimetre, kPageWidth - 10 * kMillimetre, kPageHeight - 10 * kMillimetre);
    rulers(dc);
    joins(dc, 60);
    caps(dc, 60);
    dashes(dc, 170);
    fills(dc, 260);
    clip(dc, 400);
    swatches(dc, 560);
    lineWidths(dc, 680);
    // Shares the clipping band: the pictures span x = 184 to 274, between the circle ending at 175
    // and the ring starting at 300.
    images(dc, 398);
    colourStrip(dc, 782);
    dc.selectPen(pen(1, kLightGrey));
    // These rules separate the bands, so they have to move together with the tops passed above and
    // the label baselines.
    for (double y : {150.0, 245.0, 385.0, 545.0, 660.0}) line(dc, 50, y, kPageWidth - 50, y);
    texts(dc);
}

}  // namespace cli
