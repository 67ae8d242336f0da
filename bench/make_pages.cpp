// Writes a PDF of many pages through the engine, as a print job would: each
// page fills and strokes a grid of rectangles and a few curves.
// Usage: bench_make_pages OUT.pdf PAGES [--object-streams] [--encrypt aes|rc4]
#include "engine/api/drawing_calls.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace api = korvi::api;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_make_pages OUT.pdf PAGES [--object-streams] [--encrypt aes|rc4]\n");
        return 2;
    }
    const int pages = std::atoi(argv[2]);
    bool objectStreams = false;
    SecurityRecord security{};
    for (int k = 3; k < argc; ++k) {
        if (std::strcmp(argv[k], "--object-streams") == 0) objectStreams = true;
        if (std::strcmp(argv[k], "--encrypt") == 0 && k + 1 < argc) {
            // Both passwords, as a protected print job has them.
            security.useUserPassword = security.useOwnerPassword = 1;
            std::strcpy(security.userPassword, "user");
            std::strcpy(security.ownerPassword, "owner");
            security.encryptionMethod = std::strcmp(argv[++k], "rc4") == 0 ? 1 : 0;
        }
    }
    DocInfoBlock info;
    std::memset(&info, 0, sizeof info);
    // The path is taken as bytes: the benchmark runs in plain ASCII folders.
    for (std::size_t i = 0; argv[1][i] && i + 1 < sizeof info.writePath / sizeof info.writePath[0]; ++i)
        info.writePath[i] = static_cast<KORVI_WCHAR>(argv[1][i]);
    KORVI_HANDLE h = api::openDocument(&info, 1, objectStreams ? 5 : 4, 0, 0, 0, "", "", &security, objectStreams);
    if (!h) {
        std::fprintf(stderr, "bench_make_pages: cannot create %s\n", argv[1]);
        return 1;
    }
    for (int p = 0; p < pages; ++p) {
        api::beginPage(h, 595, 842);
        for (int i = 0; i < 24; ++i) {
            api::setFillColour(h, static_cast<uint32_t>((p * 7919 + i * 104729) & 0xFFFFFF));
            api::setStrokeColour(h, 0x202020);
            api::rectangle(h, 40 + (i % 4) * 130, 60 + (i / 4) * 120, 110, 90);
            api::fillAndStrokePath(h, 2);
        }
        api::moveTo(h, 40, 800);
        api::curveTo(h, 200, 700 + p % 50, 400, 900, 555, 800);
        api::clipToPath(h, 0);
        api::endPage(h);
    }
    return api::finishDocument(h) == 1 ? 0 : 1;
}
