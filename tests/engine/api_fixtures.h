// Writing documents through the engine's exported interface, for the tests
// that check the library as its callers see it.
#pragma once

#include "engine/api/drawing_calls.h"
#include "engine/api/writer_calls.h"
#include "tests/support/tool.h"

#include <gtest/gtest.h>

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
    int encryptionMethod = 0;             // 0 AES-256, 1 RC4 128-bit
    std::string title = {};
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
    r.encryptionMethod = static_cast<std::uint8_t>(o.encryptionMethod);
    r.allowCopy = 0;
    r.allowAccessibility = 1;
    return r;
}

inline KORVI_HANDLE open(const std::string& path, const Options& o = {}) {
    const DocInfoBlock info = infoFor(path, o.title);
    const SecurityRecord security = securityFor(o);
    return korvi::api::openDocument(&info, o.fullDocument, o.versionMinor, 7, o.colorMode, 0, "", "", &security,
                             o.objectStreams ? 1 : 0);
}

// A page with a little of everything the path operators can do.
inline void drawSamplePage(KORVI_HANDLE h, int seed) {
    korvi::api::beginPage(h, 300, 200);
    korvi::api::setFillColour(h, 0x3060C0u + static_cast<std::uint32_t>(seed));
    korvi::api::rectangle(h, 10, 10, 120, 80);
    korvi::api::fillPath(h, 2);
    const double dashes[] = {4, 2};
    const LineStyle style{1, 1, 10, 3, 2, dashes, 0};
    korvi::api::setLineStyle(h, &style);
    korvi::api::setStrokeColour(h, 0x0000FFu);
    korvi::api::saveState(h);
    korvi::api::rectangle(h, 150, 20, 100, 100);
    korvi::api::clipToPath(h, 1);
    korvi::api::moveTo(h, 140, 10);
    korvi::api::curveTo(h, 200, 0, 260, 150, 290, 190);
    korvi::api::lineTo(h, 150, 190);
    korvi::api::closeSubpath(h);
    korvi::api::fillAndStrokePath(h, 1);
    korvi::api::restoreState(h);
    korvi::api::moveTo(h, 0, 195);
    korvi::api::lineTo(h, 300, 195);
    korvi::api::strokePath(h);
    korvi::api::endPage(h);
}

// Finishes the document; a failure says why, as the engine tells it.
inline ::testing::AssertionResult finished(KORVI_HANDLE h) {
    char reason[256] = {};
    if (korvi::api::finishDocument(h, reason, sizeof reason) == 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the document failed: " << reason;
}

// Writes a document of `pages` sample pages; true when FreePaintHandlerEx says
// the file is complete.
inline bool writeSample(const std::string& path, const Options& o, int pages,
                        const std::function<void(KORVI_HANDLE)>& before = nullptr) {
    KORVI_HANDLE h = open(path, o);
    if (!h) return false;
    if (before) before(h);
    for (int k = 0; k < pages; ++k) drawSamplePage(h, k);
    return korvi::api::finishDocument(h) == 1;
}

}  // namespace apitest
