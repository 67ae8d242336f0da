// The save block ("q" ... "Q") that each drawing call writes its state in,
// and the reuse of a complex clip: fills, and pattern fills, under the same
// complex clip share one block and write the clip once; the block stays open
// until a call of another kind opens one, or the page ends.
#pragma once

#include "gfxdriver/engine.h"
#include "platform/ddi.h"

#include <cstdint>

namespace korvipdf {

// The kinds of drawing call that open a block.
enum class BlockKind : std::uint32_t {
    None = 0,
    FillPath = 1,
    BitmapTransfer = 2,
    PatternFill = 3,
    Text = 4,
    StrokePath = 5,
    StrokeAndFill = 6,
};

class SaveBlock {
public:
    // Whether a call of `kind` under `clip` draws inside the block the last
    // call of its kind left open under the same complex clip: it then writes
    // neither a block nor the clip.
    bool reuses(BlockKind kind, const CLIPOBJ* clip) const;
    // "q" for a call of `kind` under `clip`, after the "Q" of a block left open.
    void open(KORVI_HANDLE engine, BlockKind kind, const CLIPOBJ* clip = nullptr);
    // "Q"; the block of a fill or a pattern fill under a complex clip stays
    // open instead, for the next such call.
    void close(KORVI_HANDLE engine);
    // The page has ended, and with it a block left open.
    void reset() { *this = SaveBlock{}; }

private:
    BlockKind kind_ = BlockKind::None;  // of the call that opened the block
    std::uint32_t clipId_ = 0;          // the complex clip of a block that may stay open
    bool leftOpen_ = false;
};

}  // namespace korvipdf
