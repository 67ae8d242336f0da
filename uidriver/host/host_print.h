// A print job of the velmopdf command through the save flow: the start of
// the document decides where the PDF goes (asking on the terminal when it
// must), the end merges it into an existing file and opens it.
#pragma once

#include "hostgdi/front/print_job.h"
#include "uidriver/events/save_flow.h"
#include "uidriver/host/host_save_system.h"

#include <functional>
#include <string>

namespace korvipdu {

enum class PrintOutcome {
    Printed,
    Refused,  // nothing could be asked without a terminal: system.refusal() says what to pass
    Failed,   // `error` says why when the user has not been told already (a failed
              // merge is told, its new pages kept beside the file)
};

class SavedJob {
public:
    explicit SavedJob(HostSaveSystem& system);

    // Makes the job run the start and end of the document, as GDI calls them.
    void install(hostgdi::PrintJob& job);
    // What became of the job, once it ran (`printed`, with the printing
    // path's `error`). A failed job leaves no temporary merge file behind.
    PrintOutcome outcome(bool printed, std::string& error);

private:
    HostSaveSystem& system_;
    std::uint32_t jobId_;
    WritePlan plan_;  // what the start of the document decided
    bool cancelled_ = false;
    bool told_ = false;
};

}  // namespace korvipdu
