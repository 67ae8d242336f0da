// Writing documents through the engine's exported interface, for the tests
// that check the library as its callers see it.
#pragma once

#include "engine/api/korvicore.h"
#include "tests/support/tool.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace apitest {

inline void setText(KORVI_WCHAR* dest, std::size_t capacity, const std::string& ascii) {
    std::size_t n = 0;
    for (; n < ascii.size() && n + 1 < capacity; ++n) dest[n] = static_cast<KORVI_WCHAR>(ascii[n]);
    dest[n] = 0;
}

struct Options {
    int fullDocument = 1;
    int versionMinor = 4;
    int colorMode = 0;
    bool objectStreams = false;
    const char* userPassword = nullptr;   // switched on when not null
    const char* ownerPassword = nullptr;  // switched on when not null
    std::string title;
};

inline DocInfoBlock infoFor(const std::string& path, const std::string& title = "") {
    DocInfoBlock info{};
    setText(info.writePath, std::size(info.writePath), path);
    setText(info.title, std::size(info.title), title);
    return info;
}

inline SecurityRecord securityFor(const Options& o) {
    SecurityRecord r{};
    r.useUserPassword = o.userPassword != nullptr;
    r.useOwnerPassword = o.ownerPassword != nullptr;
    std::snprintf(r.userPassword, sizeof r.userPassword, "%s", o.userPassword ? o.userPassword : "");
    std::snprintf(r.ownerPassword, sizeof r.ownerPassword, "%s", o.ownerPassword ? o.ownerPassword : "");
    r.printPermission = 1;
    r.changePermission = 0;
    r.allowCopy = 0;
    r.allowAccessibility = 1;
    return r;
}

inline KORVI_HANDLE open(const std::string& path, const Options& o = {}) {
    const DocInfoBlock info = infoFor(path, o.title);
    const SecurityRecord security = securityFor(o);
    return InitializePDFFile(&info, o.fullDocument, o.versionMinor, 7, o.colorMode, 0, "", "", &security,
                             o.objectStreams ? 1 : 0);
}

// A page with a little of everything the path operators can do.
inline void drawSamplePage(KORVI_HANDLE h, int seed) {
    BeginNewPage(h, 300, 200);
    EndPaintDraw(h, 0x3060C0u + static_cast<std::uint32_t>(seed));
    StartRepaint(h, 10, 10, 120, 80);
    SetPath(h, 2);
    const double dashes[] = {4, 2};
    const LineStyle style{1, 1, 10, 3, 2, dashes, 0};
    FinalizeConvert(h, &style);
    GetInMemBuffer(h, 0x0000FFu);
    DrawSave(h);
    StartRepaint(h, 150, 20, 100, 100);
    EndDraw(h, 1);
    GDICommEx(h, 140, 10);
    GDICommand(h, 200, 0, 260, 150, 290, 190);
    GDIFuncEx(h, 150, 190);
    ConvertGDIEx(h);
    PaintWorkingArea(h, 1);
    EndRepaint(h);
    GDICommEx(h, 0, 195);
    GDIFuncEx(h, 300, 195);
    DropColor(h);
    FinalizeEx(h);
}

// Writes a document of `pages` sample pages; true when FreePaintHandlerEx says
// the file is complete.
inline bool writeSample(const std::string& path, const Options& o, int pages,
                        const std::function<void(KORVI_HANDLE)>& before = nullptr) {
    KORVI_HANDLE h = open(path, o);
    if (!h) return false;
    if (before) before(h);
    for (int k = 0; k < pages; ++k) drawSamplePage(h, k);
    return FreePaintHandlerEx(h) == 1;
}

}  // namespace apitest
