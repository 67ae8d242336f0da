/*
 * Pairs the engine's state saves and restores: open first restores a block left open, so blocks
 * never nest, and close skips the restore when a later fill may continue under the same clip.
 */
#include "gfxdriver/save_block.h"

namespace api = korvi::api;

namespace korvipdf {

namespace {

bool mayStayOpen(BlockKind kind) { return kind == BlockKind::FillPath || kind == BlockKind::PatternFill; }

std::uint32_t complexClipOf(const CLIPOBJ* clip) {
    return clip && clip->iDComplexity == DC_COMPLEX ? clip->iUniq : 0;
}

}  // namespace

bool SaveBlock::reuses(BlockKind kind, const CLIPOBJ* clip) const {
    // Clips that are not complex count as 0, so without the zero test they would match each other.
    return leftOpen_ && kind == kind_ && clipId_ != 0 && complexClipOf(clip) == clipId_;
}

void SaveBlock::open(KORVI_HANDLE engine, BlockKind kind, const CLIPOBJ* clip) {
    if (leftOpen_) api::restoreState(engine);
    kind_ = kind;
    clipId_ = mayStayOpen(kind) ? complexClipOf(clip) : 0;
    leftOpen_ = false;
    api::saveState(engine);
}

void SaveBlock::close(KORVI_HANDLE engine) {
    if (mayStayOpen(kind_) && clipId_ != 0) {
        leftOpen_ = true;
        return;
    }
    reset();
    api::restoreState(engine);
}

}  // namespace korvipdf
