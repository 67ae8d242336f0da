#include "uidriver/events/started_jobs.h"

namespace korvipdu {

void StartedJobs::keep(const void* dc, WritePlan job) {
    const std::lock_guard<std::mutex> held(lock_);
    jobs_[dc] = std::move(job);
}

std::optional<WritePlan> StartedJobs::take(const void* dc) {
    const std::lock_guard<std::mutex> held(lock_);
    const auto found = jobs_.find(dc);
    if (found == jobs_.end()) return std::nullopt;
    WritePlan job = std::move(found->second);
    jobs_.erase(found);
    return job;
}

void StartedJobs::forget(const void* dc) {
    const std::lock_guard<std::mutex> held(lock_);
    jobs_.erase(dc);
}

StartedJobs& startedJobs() {
    static StartedJobs table;
    return table;
}

}  // namespace korvipdu
