// Text runs for the engine's exports in the tests, laid out as the driver
// lays them out (cli/glyph_layout).
#pragma once

#include "cli/glyph_layout.h"
#include "engine/api/drawing_calls.h"

#include <gtest/gtest.h>

#include <string>

namespace texttest {

using glyphs::Face;
using glyphs::fontFileFor;
using glyphs::layOut;
using glyphs::requestFor;
using glyphs::scaled;

// Shows `text` with the current font.
inline void show(KORVI_HANDLE h, const Face& face, const std::u16string& text, double x, double y, double size,
                 double extra = 0) {
    auto run = layOut(face, text, x, y, size, extra);
    const TextTransform t = scaled(size);
    ASSERT_EQ(korvi::api::showGlyphs(h, &t, run.data(), static_cast<int32_t>(run.size()), 0), 1);
}

}  // namespace texttest
