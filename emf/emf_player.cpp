#include "emf/emf_player.h"

#include "emf/record_handlers.h"

#include <array>

namespace emf {
namespace {

using Handler = bool (*)(Playback&, const RecordReader&);

// Records played for what they are, with nothing to draw.
bool nothingToDraw(Playback&, const RecordReader&) { return true; }

constexpr RecordHandler kFileRecords[] = {
    {EMR_HEADER, nothingToDraw},
    {EMR_EOF, nothingToDraw},
    {EMR_GDICOMMENT, nothingToDraw},
};

// The dispatch table: each record type's one handler, gathered from the
// modules; a type without one is skipped and counted.
const std::array<Handler, kRecordTypeEnd>& handlerTable() {
    static const auto table = [] {
        std::array<Handler, kRecordTypeEnd> t{};
        for (std::span<const RecordHandler> handlers : handlerModules())
            for (const RecordHandler& h : handlers)
                if (h.type < t.size() && !t[h.type]) t[h.type] = h.play;
        return t;
    }();
    return table;
}

}  // namespace

std::span<const std::span<const RecordHandler>> handlerModules() {
    static const std::span<const RecordHandler> modules[] = {
        kFileRecords,    drawingRecords(), objectRecords(),   textRecords(),
        regionRecords(), bitmapRecords(),  paletteRecords(), gradientRecords(),
    };
    return modules;
}

std::size_t PlayReport::skippedTotal() const {
    std::size_t n = 0;
    for (const auto& [name, count] : skipped) n += count;
    return n;
}

std::size_t PlayReport::pastLimitTotal() const {
    std::size_t n = 0;
    for (const auto& [name, count] : pastLimit) n += count;
    return n;
}

PlayReport play(const Picture& picture, hostgdi::DrawingContext& dc, const Destination& d) {
    PlayReport report;
    // The frame (reference-device pixels) onto the destination.
    const double sx = (d.right - d.left) / picture.frameWidthPixels();
    const double sy = (d.bottom - d.top) / picture.frameHeightPixels();
    const hostgdi::Matrix toSurface{sx, 0, 0, sy, d.left - picture.frameLeftPixels() * sx,
                                    d.top - picture.frameTopPixels() * sy};
    dc.resetState();
    dc.setReference(picture.pixelsPerMmX(), picture.pixelsPerMmY(), toSurface);
    const std::size_t failedBefore = dc.failedCalls();
    Playback playback(dc);
    dc.setRenderBudget(&playback.limits);
    const auto& handlers = handlerTable();
    std::size_t number = 0;
    const Record* playing = nullptr;
    dc.observeRefusals([&](const char* call) {
        const char* name = playing ? recordName(playing->type) : nullptr;
        PlayReport::Refusal& r = report.refused[{call, name ? name : "a record"}];
        if (r.count++ == 0) r.firstRecord = number;
    });
    for (const Record& record : picture.records(report.truncated)) {
        // Nothing is drawn, and no state changes, between consecutive
        // gradients; what their drawing refuses is the last one's.
        if (record.type != EMR_GRADIENTFILL) dc.drawGradients(playback.gradients);
        ++number;
        const auto handler = record.type < handlers.size() ? handlers[record.type] : nullptr;
        if (!handler) {
            const char* name = recordName(record.type);
            ++report.skipped[name ? name : "type " + std::to_string(record.type)];
            continue;
        }
        playing = &record;
        const std::size_t plainTextBefore = dc.textPastFontLimit();
        const bool played = handler(playback, RecordReader(record));
        // A record the front left (part of) out at the render budget counts
        // as past the limit, as one its handler refused.
        if (const char* limit = playback.limits.take()) {
            ++report.pastLimit[limit];
            continue;
        }
        if (!played) {
            ++report.malformed;
            continue;
        }
        if (dc.textPastFontLimit() != plainTextBefore) ++report.pastLimit[kFontsLimit];
        ++report.played;
    }
    dc.drawGradients(playback.gradients);
    dc.setRenderBudget(nullptr);
    playing = nullptr;
    dc.resetState();
    dc.observeRefusals(nullptr);
    report.failedDriverCalls = dc.failedCalls() - failedBefore;
    return report;
}

}  // namespace emf
