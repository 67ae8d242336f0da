#include "uidriver/host/host_print.h"

#include "platform/files.h"

#include <cstdio>
#include <unistd.h>

namespace korvipdu {

// The temporary merge file is named by the job: the host's job numbers
// restart in each process, so the process id stands in for them, unique
// among the jobs that print at the same time.
SavedJob::SavedJob(HostSaveSystem& system) : system_(system), jobId_(static_cast<std::uint32_t>(::getpid())) {}

void SavedJob::install(hostgdi::PrintJob& job) {
    job.startDocument = [this, name = job.documentName](hostgdi::PrinterDC& dc, DWORD, std::string& why) {
        system_.attach(&dc);
        plan_ = startDocument(system_, jobId_, name);
        system_.attach(nullptr);
        switch (plan_.outcome) {
        case StartResult::Started:
            return true;
        case StartResult::Cancelled:
            cancelled_ = true;
            why = "the job was cancelled; nothing was written";
            return false;
        case StartResult::Failed:
            told_ = system_.told();
            why = "the printer driver refused the destination or the document information";
            return false;
        }
        return false;
    };
    job.endDocument = [this](hostgdi::PrinterDC& dc, std::string& why) {
        system_.attach(&dc);
        const bool ended = endDocument(system_, plan_);
        // What the PDF/A setting did to the file, a line each.
        for (const std::string& note : readArchiveNotes(system_))
            std::fprintf(stderr, "velmopdf: %s: %s\n", platform::toUtf8(plan_.destination).c_str(), note.c_str());
        system_.attach(nullptr);
        if (!ended) why = "the document was never started";
        return ended;
    };
}

PrintOutcome SavedJob::outcome(bool printed, std::string& error) {
    // A merge that failed, or a file that could not take the output's place,
    // has been told, and the new pages kept.
    if (printed) return system_.unfinished() ? PrintOutcome::Failed : PrintOutcome::Printed;
    platform::deleteFile(temporaryMergeFile(system_, jobId_));
    if (!system_.refusal().empty()) return PrintOutcome::Refused;
    if (told_ && !cancelled_) error.clear();
    return PrintOutcome::Failed;
}

}  // namespace korvipdu
