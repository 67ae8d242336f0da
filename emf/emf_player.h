// Plays an EMF picture onto a drawing context, as the Windows spooler plays a
// job's EMF pages onto the printer's device context: state, objects,
// transforms, paths, shapes, clipping, text, bitmaps and pattern brushes.
// Records it does not play are skipped and counted; a record too short for
// what it says is counted as malformed and skipped, never read past; a
// record that would pass one of the player's limits is skipped and counted.
#pragma once

#include "emf/emf_file.h"
#include "hostgdi/front/drawing_context.h"

#include <map>
#include <string>

namespace emf {

struct PlayReport {
    std::size_t played = 0;
    std::map<std::string, std::size_t> skipped;  // by record name
    std::size_t malformed = 0;                   // records too short for their contents
    // Records skipped at a limit (text drawn in the plain font past the font
    // limit), by the limit's name (play_limits.h).
    std::map<std::string, std::size_t> pastLimit;
    bool truncated = false;                      // a record ran past the end of the file
    std::size_t failedDriverCalls = 0;
    // Each kind of refused call: the driver's entry (or the front's own step
    // in its place) and the record it was playing.
    struct Refusal {
        std::size_t count = 0;
        std::size_t firstRecord = 0;  // its place in the file, the header being record 1
    };
    std::map<std::pair<std::string, std::string>, Refusal> refused;  // by call and record name

    std::size_t skippedTotal() const;
    std::size_t pastLimitTotal() const;
};

// The destination on the printer's surface in device units, which the
// picture's frame fills as PlayEnhMetaFile maps it.
struct Destination {
    double left = 0, top = 0, right = 0, bottom = 0;
};

PlayReport play(const Picture& picture, hostgdi::DrawingContext& dc, const Destination& destination);

}  // namespace emf
