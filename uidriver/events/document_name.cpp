/*
 * Makes a file name stem from a document name, without touching the disk.
 */
#include "uidriver/events/document_name.h"

namespace korvipdu {

WString cleanDocumentName(WStringView documentName) {
    WString name(documentName);
    for (WCHAR& c : name) {
        const bool reserved = WStringView(UTF16("\"*/:<>?\\|")).find(c) != WStringView::npos;
        if (c < 32 || reserved) c = UTF16('_');
    }
    if (const std::size_t dot = name.rfind(UTF16('.')); dot != WString::npos) name.resize(dot);
    // Reached for an empty input, or one whose only full stop leads: ".pdf" is cut to nothing.
    if (name.empty()) name = kDefaultDocumentName;
    return name;
}

}  // namespace korvipdu
