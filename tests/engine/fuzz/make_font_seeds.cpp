// Writes the font fuzzer's seed files: small fonts with simple and composite
// glyphs in both 'loca' formats, and a collection of two of them.
#include "tests/engine/sfnt_fixture.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace sfnttest;

namespace {

Bytes font(bool longOffsets) {
    const GlyphData g = glyphTables(
        {simpleGlyph(1), simpleGlyph(2), compositeGlyph({1, 3}), compositeGlyph({1}), simpleGlyph(5)}, longOffsets);
    return fontFile({{"head", headTable(longOffsets)}, {"maxp", maxpTable(5)}, {"glyf", g.glyf}, {"loca", g.loca},
                     {"cmap", Bytes(12, 0)}, {"post", Bytes(32, 0)}, {"name", Bytes(6, 0)}});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_font_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::pair<const char*, Bytes> seeds[] = {
        {"short.ttf", font(false)},
        {"long.ttf", font(true)},
        {"pair.ttc", collection({font(false), font(true)})},
    };
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
