/*
 * Keeps document names in a map keyed by device context, one map per thread, so access needs no
 * lock.
 */
#include "uidriver/events/saved_documents.h"

namespace korvipdu {

void SavedDocuments::save(const void* dc, std::optional<WString> name) {
    // Saving again for the same context replaces the earlier name.
    names_[dc] = std::move(name);
}

std::optional<WString> SavedDocuments::name(const void* dc) const {
    const auto found = names_.find(dc);
    return found == names_.end() ? std::nullopt : found->second;
}

void SavedDocuments::forget(const void* dc) {
    names_.erase(dc);
}

SavedDocuments& savedDocuments() {
    thread_local SavedDocuments table;
    return table;
}

}  // namespace korvipdu
