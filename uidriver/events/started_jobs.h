// What the start of each document decided (its WritePlan), kept per device
// context until the end of that document, which works from it rather than
// from the driver's copy of the settings. An application may end a document
// on another thread than the one that started it, so the table is the
// process's, under a lock held only while an entry is put or taken.
#pragma once

#include "uidriver/events/save_flow.h"

#include <map>
#include <mutex>
#include <optional>

namespace korvipdu {

class StartedJobs {
public:
    void keep(const void* dc, WritePlan job);
    // The job started on `dc`, taken out of the table; nullopt when none was.
    std::optional<WritePlan> take(const void* dc);
    void forget(const void* dc);

private:
    std::mutex lock_;
    std::map<const void*, WritePlan> jobs_;
};

// The process's table, used by DrvDocumentEvent.
StartedJobs& startedJobs();

}  // namespace korvipdu
