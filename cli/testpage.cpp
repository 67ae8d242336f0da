// velmopdf testpage: the printer's test page, drawn through the engine's
// exported interface.
#include "cli/commands.h"
#include "cli/glyph_layout.h"
#include "cli/option_scanner.h"
#include "cli/printer.h"
#include "uidriver/host/job_handover.h"
#include "cli/testpage_front.h"
#include "cli/testpage_images.h"
#include "hostgdi/front/print_job.h"
#include "engine/api/drawing_calls.h"
#include "platform/file_replacement.h"
#include "platform/files.h"
#include "platform/fixed_string.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <functional>
#include <vector>
#include <string>

namespace api = korvi::api;

namespace cli {

namespace {

constexpr double kPageWidth = 595.27559;   // A4 in points
constexpr double kPageHeight = 841.88976;
constexpr double kMillimetre = 72.0 / 25.4;

constexpr std::uint32_t rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(b) << 16);
}

constexpr std::uint32_t kBlack = rgb(0, 0, 0);
constexpr std::uint32_t kGrey = rgb(128, 128, 128);
constexpr std::uint32_t kLightGrey = rgb(220, 220, 220);
constexpr std::uint32_t kGuide = rgb(230, 60, 60);
constexpr std::uint32_t kBlue = rgb(30, 80, 200);

void setLine(KORVI_HANDLE h, double width, int join = 0, int cap = 0, int dashCount = 0,
             const double* dashes = nullptr, double phase = 0) {
    const LineStyle style{join, cap, 10.0, width, dashCount, dashes, phase};
    api::setLineStyle(h, &style);
}

void line(KORVI_HANDLE h, double x1, double y1, double x2, double y2) {
    api::moveTo(h, x1, y1);
    api::lineTo(h, x2, y2);
    api::strokePath(h);
}

// Millimetre rulers along the four edges: a tick every millimetre, longer
// ones every 5 and 10 millimetres.
void drawRulers(KORVI_HANDLE h) {
    api::setStrokeColour(h, kBlack);
    setLine(h, 0.3);
    auto tick = [](int mm) { return mm % 10 == 0 ? 5.0 : (mm % 5 == 0 ? 3.5 : 2.0); };
    for (int mm = 0; mm * kMillimetre <= kPageWidth; ++mm) {
        const double x = mm * kMillimetre;
        api::moveTo(h, x, 0);
        api::lineTo(h, x, tick(mm) * kMillimetre);
        api::moveTo(h, x, kPageHeight);
        api::lineTo(h, x, kPageHeight - tick(mm) * kMillimetre);
    }
    for (int mm = 0; mm * kMillimetre <= kPageHeight; ++mm) {
        const double y = mm * kMillimetre;
        api::moveTo(h, 0, y);
        api::lineTo(h, tick(mm) * kMillimetre, y);
        api::moveTo(h, kPageWidth, y);
        api::lineTo(h, kPageWidth - tick(mm) * kMillimetre, y);
    }
    api::strokePath(h);
    // The printable frame 10 mm inside the edges.
    api::rectangle(h, 10 * kMillimetre, 10 * kMillimetre, kPageWidth - 20 * kMillimetre,
                   kPageHeight - 20 * kMillimetre);
    api::strokePath(h);
}

// Miter, round and bevel joins on thick open corners, with the path's centre
// line drawn thin on top.
void drawJoins(KORVI_HANDLE h, double top) {
    for (int join = 0; join < 3; ++join) {
        const double x = 70 + join * 80;
        auto corner = [&] {
            api::moveTo(h, x, top + 60);
            api::lineTo(h, x + 25, top + 10);
            api::lineTo(h, x + 50, top + 60);
        };
        api::setStrokeColour(h, kBlue);
        setLine(h, 14, join, 0);
        corner();
        api::strokePath(h);
        api::setStrokeColour(h, kGuide);
        setLine(h, 0.5, 0, 0);
        corner();
        api::strokePath(h);
    }
}

// Butt, round and projecting square caps, with guides where the lines end.
void drawCaps(KORVI_HANDLE h, double top) {
    const double left = 330, right = 500;
    for (int cap = 0; cap < 3; ++cap) {
        const double y = top + 15 + cap * 22;
        api::setStrokeColour(h, kBlue);
        setLine(h, 12, 1, cap);
        line(h, left, y, right, y);
    }
    api::setStrokeColour(h, kGuide);
    setLine(h, 0.5, 0, 0);
    line(h, left, top, left, top + 75);
    line(h, right, top, right, top + 75);
}

void drawDashes(KORVI_HANDLE h, double top) {
    struct Pattern {
        int count;
        double values[4];
        double phase;
    };
    static const Pattern patterns[] = {
        {2, {6, 3}, 0}, {2, {1, 2}, 0}, {4, {12, 3, 3, 3}, 0}, {2, {12, 6}, 6}, {1, {4}, 0},
    };
    // Dash patterns stay in force until restored: keep them inside q ... Q.
    api::saveState(h);
    api::setStrokeColour(h, kBlack);
    double y = top;
    for (const Pattern& p : patterns) {
        setLine(h, 2, 0, 0, p.count, p.values, p.phase);
        line(h, 70, y, 525, y);
        y += 12;
    }
    // Round caps turn zero-length dashes into dots.
    static const double dots[] = {0, 8};
    setLine(h, 4, 1, 1, 2, dots, 0);
    line(h, 70, y, 525, y);
    api::restoreState(h);
}

// A five-pointed star drawn as one self-crossing path.
void starPath(KORVI_HANDLE h, double cx, double cy, double radius) {
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < 5; ++k) {
        const double angle = -pi / 2 + k * 4 * pi / 5;
        const double x = cx + radius * std::cos(angle), y = cy + radius * std::sin(angle);
        if (k == 0) api::moveTo(h, x, y);
        else api::lineTo(h, x, y);
    }
    api::closeSubpath(h);
}

// The same star filled with the nonzero winding rule (f: solid) and the
// even-odd rule (f*: hollow centre); then both rules with a stroke (B, B*).
void drawFills(KORVI_HANDLE h, double top) {
    api::setFillColour(h, rgb(240, 170, 0));
    api::setStrokeColour(h, kBlack);
    setLine(h, 1.5);
    const double cy = top + 55;
    starPath(h, 110, cy, 50);
    api::fillPath(h, 2);
    starPath(h, 230, cy, 50);
    api::fillPath(h, 1);
    starPath(h, 350, cy, 50);
    api::fillAndStrokePath(h, 2);
    starPath(h, 470, cy, 50);
    api::fillAndStrokePath(h, 1);
}

// Approximates a circle with four Bezier curves.
void circlePath(KORVI_HANDLE h, double cx, double cy, double r) {
    const double k = 0.5522847498 * r;
    api::moveTo(h, cx + r, cy);
    api::curveTo(h, cx + r, cy + k, cx + k, cy + r, cx, cy + r);
    api::curveTo(h, cx - k, cy + r, cx - r, cy + k, cx - r, cy);
    api::curveTo(h, cx - r, cy - k, cx - k, cy - r, cx, cy - r);
    api::curveTo(h, cx + k, cy - r, cx + r, cy - k, cx + r, cy);
    api::closeSubpath(h);
}

// Diagonal stripes seen through a circular clip, the circle outlined after
// the clip is lifted again.
void drawClip(KORVI_HANDLE h, double top) {
    const double cx = 120, cy = top + 60, r = 55;
    api::saveState(h);
    circlePath(h, cx, cy, r);
    api::clipToPath(h, 1);
    api::setStrokeColour(h, kBlue);
    setLine(h, 4);
    for (double d = -2 * r; d <= 2 * r; d += 12) line(h, cx + d - r, cy + r, cx + d + r, cy - r);
    api::restoreState(h);
    api::setStrokeColour(h, kBlack);
    setLine(h, 1);
    circlePath(h, cx, cy, r);
    api::strokePath(h);

    // A clip with a hole: the even-odd rule keeps the ring between two squares.
    api::saveState(h);
    api::rectangle(h, 300, top + 5, 110, 110);
    api::rectangle(h, 330, top + 35, 50, 50);
    api::clipToPath(h, 0);
    api::setFillColour(h, rgb(0, 150, 90));
    api::rectangle(h, 280, top - 10, 150, 140);
    api::fillPath(h, 2);
    api::restoreState(h);
}

void drawSwatches(KORVI_HANDLE h, double top) {
    static const std::uint32_t colours[] = {
        rgb(255, 0, 0), rgb(0, 255, 0),   rgb(0, 0, 255), rgb(0, 255, 255),
        rgb(255, 0, 255), rgb(255, 255, 0), rgb(0, 0, 0),  rgb(255, 255, 255),
    };
    const double size = 50, gap = 6, left = 60;
    api::setStrokeColour(h, kGrey);
    setLine(h, 0.5);
    for (std::size_t k = 0; k < std::size(colours); ++k) {
        api::setFillColour(h, colours[k]);
        api::rectangle(h, left + k * (size + gap), top, size, size);
        api::fillAndStrokePath(h, 2);
    }
    // A grey ramp from black to white.
    const int steps = 16;
    const double width = (std::size(colours) * (size + gap) - gap) / steps;
    for (int k = 0; k < steps; ++k) {
        const int v = k * 255 / (steps - 1);
        api::setFillColour(h, rgb(v, v, v));
        api::rectangle(h, left + k * width, top + size + gap, width, 20);
        api::fillPath(h, 2);
    }
    api::setStrokeColour(h, kBlack);
    api::rectangle(h, left, top + size + gap, steps * width, 20);
    api::strokePath(h);
}

// A brush tile of 8 x 8 pixels: the request, its palette, then its rows
// padded to 32 bits.
std::vector<std::uint8_t> brushTile(const TestTile& t) {
    ImageRequest r{};
    r.sourceWidth = r.targetWidth = 8;
    r.sourceHeight = r.targetHeight = 8;
    r.bitsPerPixel = 1;
    r.paletteCount = static_cast<std::int32_t>(t.palette.size());
    std::vector<std::uint8_t> tile(reinterpret_cast<const std::uint8_t*>(&r),
                                   reinterpret_cast<const std::uint8_t*>(&r) + sizeof r);
    for (std::uint32_t entry : t.palette)
        for (int b = 0; b < 4; ++b) tile.push_back(static_cast<std::uint8_t>(entry >> (8 * b)));
    for (std::uint8_t row : t.rows) tile.insert(tile.end(), {row, 0, 0, 0});
    return tile;
}

// The colour-management strip: swatches as the colour mode writes them, a
// plain pattern (a blue and yellow checker) and a masked one (red hatching).
void drawColourStrip(KORVI_HANDLE h, double top) {
    const std::vector<std::uint32_t> colours = colourStripSwatches();
    // Beside the label of the line widths above.
    const double size = 20, gap = 4, left = 175;
    for (std::size_t k = 0; k < std::size(colours); ++k) {
        api::setFillColour(h, colours[k]);
        api::rectangle(h, left + k * (size + gap), top, size, size);
        api::fillPath(h, 2);
    }
    const auto checker = brushTile(checkerTile());
    api::fillWithPattern(h, reinterpret_cast<const ImageRequest*>(checker.data()));
    api::rectangle(h, 380, top, 80, size);
    api::fillPath(h, 2);
    const auto hatch = brushTile(hatchTile());
    api::armTransparentColour(h, rgb(220, 0, 0));
    api::fillWithPattern(h, reinterpret_cast<const ImageRequest*>(hatch.data()));
    api::disarmTransparentColour(h);
    api::rectangle(h, 470, top, 75, size);
    api::fillPath(h, 2);
}

// Hairline to 8 points, and the same widths as Bezier waves.
void drawLineWidths(KORVI_HANDLE h, double top) {
    static const double widths[] = {0.1, 0.25, 0.5, 1, 2, 4, 8};
    api::setStrokeColour(h, kBlack);
    double y = top;
    for (double w : widths) {
        setLine(h, w, 0, 0);
        line(h, 70, y, 250, y);
        api::moveTo(h, 300, y);
        api::curveTo(h, 340, y - 14, 380, y + 14, 420, y);
        api::curveTo(h, 460, y - 14, 500, y + 14, 525, y);
        api::strokePath(h);
        y += 12 + w;
    }
}

// One image through the engine: its rows from the top, then its place as a
// box of `size` points whose top-left corner is (left, top).
void drawImage(KORVI_HANDLE h, int width, int height, int bits, bool gray, const std::vector<std::uint32_t>& palette,
               int compression, const std::function<void(int y, std::uint8_t* row)>& row, double left, double top,
               double size) {
    std::vector<std::uint8_t> request(sizeof(ImageRequest) + palette.size() * 4);
    ImageRequest r{};
    r.sourceWidth = r.targetWidth = width;
    r.sourceHeight = r.targetHeight = height;
    r.isGray = gray ? 1 : 0;
    r.bitsPerPixel = static_cast<std::uint8_t>(bits);
    r.paletteCount = static_cast<std::int32_t>(palette.size());
    std::memcpy(request.data(), &r, sizeof r);
    if (!palette.empty()) std::memcpy(request.data() + sizeof r, palette.data(), palette.size() * 4);
    ImageClassSettings settings{};
    settings.compression = static_cast<std::uint8_t>(compression);
    settings.quality = 75;
    api::beginImage(h, reinterpret_cast<const ImageRequest*>(request.data()), &settings, &settings, &settings);
    std::vector<std::uint8_t> bytes((static_cast<std::size_t>(width) * bits + 7) / 8);
    for (int y = 0; y < height; ++y) {
        std::fill(bytes.begin(), bytes.end(), 0);
        row(y, bytes.data());
        api::addImageRow(h, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    const ImagePlacement place{size, 0, 0, size * height / width, left, top + size * height / width};
    api::placeImage(h, &place);
}

// Every image path at a glance: a photograph-like gradient (JPEG), a grey
// ramp, a bitonal pattern (CCITT Group 4), a 4-bit palette image, and the
// gradient again, which the file holds once.
void drawImages(KORVI_HANDLE h, double top) {
    for (const TestImage& image : testPageImages(top))
        drawImage(h, image.width, image.height, image.bits, image.gray, image.palette, image.compression, image.row,
                  image.left, image.top, image.size);
}

// The fonts of the page's text, from the packages setup installs. A font the
// machine lacks leaves its text out; the drawing stays.
struct PageFonts {
    glyphs::Face latin{glyphs::fontFileFor("Liberation Sans")};
    glyphs::Face greek{glyphs::fontFileFor("DejaVu Sans")};
    glyphs::Face japanese{glyphs::fontFileFor("WenQuanYi Micro Hei")};
};

struct TextStyle {
    double size = 7;
    std::uint32_t colour = kGrey;
    bool bold = false;
    bool italic = false;
    double extra = 0;       // points between glyphs beyond their advances
    bool vertical = false;  // one glyph under the other
};

// One run in its own save block, as the graphics driver draws text.
void text(KORVI_HANDLE h, const glyphs::Face& face, const std::u16string& faceName, int charSet, bool needsUnicode,
          const std::u16string& words, double x, double y, const TextStyle& style = {}) {
    if (!face.ok()) return;
    FontRequest request = glyphs::requestFor(face, faceName, charSet, needsUnicode);
    request.simulatedBold = style.bold ? 1 : 0;
    request.simulatedItalic = style.italic ? 1 : 0;
    api::saveState(h);
    api::setFillColour(h, style.colour);
    api::setStrokeColour(h, style.colour);
    api::selectFont(h, &request, 1, 1, 100);
    auto run = glyphs::layOut(face, words, x, y, style.size, style.extra, style.vertical);
    TextTransform t = glyphs::scaled(style.size);
    if (style.vertical) t = TextTransform{0, static_cast<float>(style.size), static_cast<float>(-style.size), 0, 0, 0};
    api::showGlyphs(h, &t, run.data(), static_cast<int32_t>(run.size()), 0);
    api::restoreState(h);
}

void drawText(KORVI_HANDLE h, const PageFonts& f) {
    const std::u16string sans = u"Liberation Sans";
    text(h, f.latin, sans, 0, false, u"VelmoPDF Pro test page", 60, 48, {16, kBlack});
    text(h, f.latin, sans, 0, false, u"Bold", 400, 48, {16, kBlue, true});
    text(h, f.latin, sans, 0, false, u"Italic", 450, 48, {16, kBlue, false, true});
    // A label under every band.
    for (const BandLabel& l : testPageLabels()) text(h, f.latin, sans, 0, false, l.words, 60, l.y);
    // Text in several scripts beside the clipping band.
    const std::u16string dejavu = u"DejaVu Sans";
    text(h, f.greek, dejavu, 0, true, u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac: \u03b1\u03b2\u03b3\u03b4",
         420, 420, {9, kBlack});
    text(h, f.greek, dejavu, 204, true, u"\u0420\u0443\u0441\u0441\u043a\u0438\u0439: \u0430\u0431\u0432\u0433", 420,
         436, {9, kBlack});
    text(h, f.japanese, u"WenQuanYi Micro Hei", 128, false, u"\u65e5\u672c\u8a9e\u306e\u6587\u7ae0", 420, 454,
         {9, kBlack});
    // A paragraph whose letters are placed a little apart, as applications
    // place kerned or justified text.
    const char16_t* paragraph[] = {u"Every glyph sits where", u"the application put it,", u"and the text stays",
                                   u"searchable."};
    for (int k = 0; k < 4; ++k) text(h, f.latin, sans, 0, false, paragraph[k], 420, 474 + 11 * k, {8, kBlack, false, false, 0.35});
    text(h, f.japanese, u"@WenQuanYi Micro Hei", 128, false, u"\u7e26\u66f8\u304d\u306e\u884c", 548, 410,
         {10, kBlue, false, false, 0, true});
}

void drawPage(KORVI_HANDLE h) {
    api::setFillColour(h, rgb(250, 250, 250));
    api::rectangle(h, 10 * kMillimetre, 10 * kMillimetre, kPageWidth - 20 * kMillimetre,
                   kPageHeight - 20 * kMillimetre);
    api::fillPath(h, 2);
    drawRulers(h);
    drawJoins(h, 60);
    drawCaps(h, 60);
    drawDashes(h, 170);
    drawFills(h, 260);
    drawClip(h, 400);
    drawSwatches(h, 560);
    drawLineWidths(h, 680);
    drawImages(h, 398);
    drawColourStrip(h, 782);
    // Separators between the sections.
    api::setStrokeColour(h, kLightGrey);
    setLine(h, 1);
    for (double y : {150.0, 245.0, 385.0, 545.0, 660.0}) line(h, 50, y, kPageWidth - 50, y);
    drawText(h, PageFonts{});
}

// Writes the page to path; false with why it could not: the engine's reason,
// and the system's when a call on the file failed.
bool writeTestPage(const std::string& path, int colourMode, std::string& why) {
    DocInfoBlock info{};
    velmo::writeSlot(info.title, platform::fromUtf8("VelmoPDF Pro test page"));
    velmo::writeSlot(info.creator, platform::fromUtf8("VelmoPDF Pro"));
    velmo::writeSlot(info.producer, platform::fromUtf8("VelmoPDF Pro"));
    if (!velmo::writeSlot(info.writePath, platform::fromUtf8(path))) {
        why = std::strerror(ENAMETOOLONG);
        return false;
    }
    errno = 0;
    // Profiles of the seeded colour folder, so that every mode shows its conversion.
    KORVI_HANDLE h = api::openDocument(&info, 1, 4, 0, colourMode, 3, "Compatible with Adobe RGB (1998)",
                                              "Artifex CMYK SWOP Profile", nullptr, 0);
    if (!h) {
        why = errno != 0 ? std::strerror(errno) : "the file could not be created";
        return false;
    }
    api::beginPage(h, kPageWidth, kPageHeight);
    drawPage(h);
    api::endPage(h);
    char reason[256] = {};
    if (!api::finishDocument(h, reason, sizeof reason)) {
        why = reason;
        if (errno != 0) why += std::string(" (") + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

// The same page printed by the graphics driver, drawn through hostgdi's
// drawing front; the driver replaces an existing file only by a complete one.
int printTestPage(const std::string& output) {
    std::string error;
    auto driver = hostgdi::DriverLibrary::load(hostgdi::defaultDriverPath(), error);
    if (!driver) return fail(error);
    hostgdi::PrintJob job = hostgdi::defaultPrintJob();
    if (!loadStoredSettings(job.devmode)) return kExitFailure;
    job.pages.push_back(hostgdi::PageSetup{});  // the test page is A4 whatever paper is stored
    JobOutput jobOutput;
    korvipdu::JobDocument document;
    document.destination = jobOutput.begin(output);
    if (document.destination.empty()) return kExitFailure;
    document.title = platform::fromUtf8("VelmoPDF Pro test page");
    job.documentName = document.title;
    korvipdu::handOverAtStart(job, document);
    job.drawPage = [](hostgdi::PrinterDC& dc, std::size_t, std::string&) {
        drawTestPageFront(dc);
        return true;
    };
    if (!hostgdi::runPrintJob(*driver, job, error)) return jobOutput.failed(error);
    return jobOutput.commit() ? 0 : kExitFailure;
}

}  // namespace

int runTestpage(const Args& args) {
    if (wantsHelp(args)) {
        std::printf(
            "Usage: velmopdf testpage [-o FILE] [--colour MODE] [--through-driver]\n\n"
            "Writes the printer's test page as a one-page A4 PDF file (default testpage.pdf):\n"
            "millimetre rulers along the edges, line joins, caps and dash patterns, fills\n"
            "with both fill rules, a clip, colour swatches, line widths, images, and a strip\n"
            "of swatches and brush patterns in the colour mode. An existing file is replaced\n"
            "only when the new one is complete.\n\n"
            "  --colour MODE     0 device RGB (default), 1 sRGB with the screen's profile,\n"
            "                    2 converted to Adobe RGB (1998), 3 converted to CMYK (SWOP)\n"
            "  --through-driver  printed by the graphics driver with the printer's stored\n"
            "                    settings, drawn as an application draws it\n");
        return 0;
    }
    std::string output = "testpage.pdf";
    bool throughDriver = false;
    int colourMode = 0;
    OptionScanner scan(args);
    while (scan.next()) {
        const std::string& a = scan.arg();
        if (scan.afterOptions()) {
            return usageError("testpage takes no arguments (see 'velmopdf testpage --help')");
        } else if (a == "--through-driver") {
            throughDriver = true;
        } else if (a == "-o" || a == "--output") {
            const auto file = scan.value();
            if (!file || file->empty()) return usageError("option " + a + " needs a file name");
            output = *file;
        } else if (a == "--colour") {
            const auto mode = scan.value();
            if (!mode || mode->size() != 1 || (*mode)[0] < '0' || (*mode)[0] > '3')
                return usageError("option --colour needs a mode from 0 to 3");
            colourMode = (*mode)[0] - '0';
        } else {
            return usageError("unknown option '" + a + "' (see 'velmopdf testpage --help')");
        }
    }

    if (throughDriver) return printTestPage(output);

    // Written beside the target and put in its place only when complete.
    platform::FileReplacement replacement;
    platform::ReplaceOptions options;
    // The engine's record holds the temporary's path whole.
    options.longestTemporaryPath = sizeof(DocInfoBlock::writePath) / sizeof(DocInfoBlock::writePath[0]) - 1;
    if (!replacement.begin(platform::fromUtf8(output), options))
        return fail("cannot write " + output + ": " + replacement.message());
    std::string why;
    if (!writeTestPage(platform::toUtf8(replacement.temporary()), colourMode, why))
        return fail("cannot write " + output + ": " + why);
    if (!replacement.commit()) return fail("cannot write " + output + ": " + replacement.message());
    return 0;
}

}  // namespace cli
