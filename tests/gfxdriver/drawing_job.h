// A one-page job through the linked driver with drawing in the middle, and
// the page's content stream read back (decompressed by qpdf) line by line.
#pragma once

#include "hostgdi/services/drawing_objects.h"
#include "linked_driver.h"
#include "tests/support/raster.h"
#include "tests/support/tool.h"

#include <functional>
#include <initializer_list>
#include <sstream>
#include <utility>

namespace gfxtest {

// A 720 by 720 point sheet at 72 dots per inch with no margin: one device
// unit is one point, and device y becomes 720 − y.
inline DriverDevmode pointDevmode() {
    DriverDevmode dm = customDevmode(DMPAPER_USER, 2540, 2540, 0);
    dm.dm.dmPrintQuality = 72;
    return dm;
}

// The content stream of the file's first page, "\r\n" made "\n".
inline std::string firstPageContent(const std::string& pdf, const std::string& scratch) {
    const std::string qdf = scratch + ".qdf";
    const auto r = testsupport::run("qpdf --qdf --normalize-content=n --object-streams=disable " +
                                    testsupport::quote(pdf) + " " + testsupport::quote(qdf));
    if (r.exitCode != 0 && r.exitCode != 3) return "<<qpdf failed: " + r.output + ">>";
    const std::string text = testsupport::readFile(qdf);
    std::size_t at = text.find("%% Contents for page 1");
    if (at == std::string::npos) return "<<no contents>>";
    at = text.find("stream\n", at);
    const std::size_t end = text.find("endstream", at);
    std::string content = text.substr(at + 7, end - at - 7);
    std::string out;
    for (char c : content)
        if (c != '\r') out += c;
    return out;
}

inline int countLines(const std::string& content, const std::string& line) {
    std::istringstream in(content);
    int n = 0;
    for (std::string l; std::getline(in, l);) n += l == line;
    return n;
}

using testsupport::Raster;
using testsupport::readPpm;

// A point of device units in the paths' 28.4 fixed point.
inline POINTFIX fx(double x, double y) { return POINTFIX{LONG(x * 16), LONG(y * 16)}; }

// A closed figure through the points, in their order.
inline void closedFigure(hostgdi::HostPath& path, std::initializer_list<std::pair<double, double>> points) {
    auto it = points.begin();
    path.moveTo(fx(it->first, it->second));
    for (++it; it != points.end(); ++it) path.lineTo(fx(it->first, it->second));
    path.closeFigure();
    path.finish();
}

// A brush of one colour.
struct Solid : hostgdi::HostBrush {
    explicit Solid(ULONG colour) { bo.iSolidColor = colour; }
};

class DrawingJob : public LinkedDriver {
protected:
    // Runs one page with `draw` between its start and end; the page's content.
    std::string drawPage(const std::function<void(hostgdi::PrinterDC&, SURFOBJ*)>& draw,
                         const DriverDevmode& dm = pointDevmode()) {
        auto dc = createDC(dm);
        if (!dc) return {};
        const std::string path = handOver(*dc, "drawn.pdf");
        EXPECT_GT(dc->startDoc(u"doc"), 0);
        EXPECT_GT(dc->startPage(), 0);
        draw(*dc, dc->surface());
        EXPECT_GT(dc->endPage(), 0);
        EXPECT_GT(dc->endDoc(), 0);
        const auto check = testsupport::run("qpdf --check " + testsupport::quote(path));
        EXPECT_EQ(check.exitCode, 0) << check.output;
        pdf_ = path;
        return firstPageContent(path, path);
    }

    // The last page drawn, rendered by poppler at 72 dpi: one pixel a point.
    Raster renderPage() {
        const auto r = testsupport::run("pdftoppm -r 72 -singlefile " + testsupport::quote(pdf_) + " " +
                                        testsupport::quote(pdf_));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return readPpm(pdf_ + ".ppm");
    }

    std::string pdf_;  // the last file drawn
};

}  // namespace gfxtest
