// The interactive form (the catalog's /AcroForm) of the merged document:
// the existing form with the new document's fields appended. A new
// top-level field whose name the existing form already has is renamed, so
// both keep their values; the default resources are combined, a new font
// whose name the existing form uses for another font renamed (and the
// default appearances that name it with it); /NeedAppearances and
// /SigFlags are the stronger of the two; where the new form's default
// appearance or quadding differs from the merged form's, its top-level
// fields carry their own.
#pragma once

#include "merge/object_text.h"
#include "merge/pdf_reader.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace korvipdc {

class FormMerge {
public:
    FormMerge(PdfReader& newDoc, PdfReader& existing) : new_(newDoc), existing_(existing) {}

    // Reads both forms; appends the new form's objects that the pages do not
    // reach already to `order` (extending `known`). False with the reader's
    // error when a form cannot be read.
    bool prepare(std::vector<std::int32_t>& order, std::unordered_set<std::int32_t>& known);
    // The new document has a form, so the merged file needs a new /AcroForm.
    bool changesForm() const { return newForm_.isDictionary(); }
    // The existing form holds a signature (a signature field with a value).
    bool existingSigned() const { return existingSigned_; }

    // Edits a new document's object before it is written: a renamed field's
    // /T, a top-level field's own /DA and /Q, renamed fonts in any /DA.
    void adjust(std::int32_t oldNumber, Value& value) const;

    // The merged /AcroForm dictionary, its new parts renumbered (their
    // strings encoded by `encoder`), its existing parts written by `existingText`.
    std::string text(const Renumbering& renumber, const std::function<std::string(const Value&)>& existingText,
                     const StringEncoder* encoder) const;

private:
    // A value of a form, indirect ones read (null when it names no object).
    static Value resolved(PdfReader& reader, const Value* value);
    static bool readForm(PdfReader& reader, Value& out);
    void renameFields();
    void findSignatures();
    void combineResources();
    std::string renamedDa(const std::string& da) const;

    PdfReader& new_;
    PdfReader& existing_;
    Value newForm_, existingForm_;
    Value newFields_, existingFields_;  // arrays of references (or direct fields)
    // The new form's top-level fields by number: their new /T, if renamed.
    std::map<std::int32_t, std::string> renamedFields_;
    std::unordered_set<std::int32_t> newTopFields_;
    // Default resources: for each kind (/Font, /XObject ...), name -> value,
    // the existing form's and the new one's that are added.
    std::map<std::string, std::map<std::string, Value>> existingResources_, addedResources_;
    std::map<std::string, std::string> renamedFonts_;  // new form's font name -> its name in the merged form
    Value otherExistingResources_;  // the existing /DR's entries that are no resource kind (kept)
    std::string pushedDa_;          // the new form's /DA where it differs from the merged form's
    std::int64_t pushedQ_ = -1;     // the new form's /Q where it differs, else -1
    bool existingSigned_ = false;
};

}  // namespace korvipdc
