// The document name an application gives when it starts a document, kept
// per device context from DOCUMENTEVENT_STARTDOC to the start step: the
// application's DOCINFOW is read once and copied, so two jobs of one process
// (on two device contexts) never see each other's name. Both events arrive
// inside one StartDoc call, on the thread that makes it, so each thread keeps
// a table of its own and none is shared.
#pragma once

#include "platform/wintypes.h"

#include <map>
#include <optional>

namespace korvipdu {

class SavedDocuments {
public:
    // `name` absent: the application gave none.
    void save(const void* dc, std::optional<WString> name);
    // The name saved for `dc`; nullopt when none was given (or none saved).
    std::optional<WString> name(const void* dc) const;
    void forget(const void* dc);

private:
    std::map<const void*, std::optional<WString>> names_;
};

// The calling thread's table, used by DrvDocumentEvent.
SavedDocuments& savedDocuments();

}  // namespace korvipdu
