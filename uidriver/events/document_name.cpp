/*
 * Turns an application's document name into a usable file name and recognises paths that already
 * end in .pdf, working on the text alone without touching the file system.
 */
#include "uidriver/events/document_name.h"

namespace korvipdu {

WString cleanDocumentName(WStringView documentName) {
    WString name(documentName);
    for (WCHAR& c : name) {
        const bool reserved = WStringView(UTF16("\"*/:<>?\\|")).find(c) != WStringView::npos;
        if (c < 32 || reserved) c = UTF16('_');
    }
    // "a/b.c.doc" is "a_b.c" after this cut; ".pdf" becomes empty and takes the default name
    // below.
    if (const std::size_t dot = name.rfind(UTF16('.')); dot != WString::npos) name.resize(dot);
    if (name.empty()) name = kDefaultDocumentName;
    return name;
}

bool hasPdfExtension(WStringView path) {
    if (path.size() < 4) return false;
    const WStringView tail = path.substr(path.size() - 4);
    const WCHAR pdf[] = UTF16(".pdf");
    for (std::size_t k = 0; k < 4; ++k) {
        WCHAR c = tail[k];
        // Folds ASCII letters only, so the result doesn't depend on the locale.
        if (c >= UTF16('A') && c <= UTF16('Z')) c = static_cast<WCHAR>(c - UTF16('A') + UTF16('a'));
        if (c != static_cast<WCHAR>(pdf[k])) return false;
    }
    return true;
}

}  // namespace korvipdu
