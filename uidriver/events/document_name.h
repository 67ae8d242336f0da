// The name a document is saved under when nobody is asked: the application's
// document name made safe as a file name.
#pragma once

#include "platform/files.h"
#include "platform/wintypes.h"

namespace korvipdu {

// The name given when the application's name leaves nothing ("folder\.pdf"
// is no name a user can find again).
inline constexpr WCHAR kDefaultDocumentName[] = UTF16("Document");

// Every character below 32 and each of " * / : < > ? \ | becomes an
// underscore; the name is then cut at its last full stop (the application's
// extension goes). An empty result is kDefaultDocumentName.
WString cleanDocumentName(WStringView documentName);

using platform::hasPdfExtension;

}  // namespace korvipdu
