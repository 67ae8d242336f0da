/*
 * Combines the interactive forms of two PDFs into one dictionary, in stages. prepare() reads both
 * forms, looks for a filled signature in the existing one and settles the renames, the added
 * resources and the defaults to push down, keeping them in members. adjust() then applies those
 * decisions to an object of the new document, found by its old number, and text() writes the
 * joined form from the same members. Both are const and rely on prepare() having succeeded. Names
 * change only on the new document's side.
 */
#include "merge/form_merge.h"

#include <algorithm>
#include <set>

namespace korvipdc {

namespace {

bool isUtf16(const std::string& s) {
    return s.size() >= 2 && static_cast<unsigned char>(s[0]) == 0xFE && static_cast<unsigned char>(s[1]) == 0xFF;
}

// A text string (UTF-16 with its mark, else one byte a character) as the
// characters it holds, so that names in either encoding compare.
std::u16string textKey(const std::string& s) {
    std::u16string out;
    if (!isUtf16(s)) {
        for (unsigned char c : s) out.push_back(c);
        return out;
    }
    // The mark in bytes 0 and 1 is skipped and each pair after it is one unit, high byte first: 00
    // 41 gives U+0041, the same key as the single byte 41. An odd last byte is dropped.
    for (std::size_t i = 2; i + 1 < s.size(); i += 2)
        out.push_back(static_cast<char16_t>((static_cast<unsigned char>(s[i]) << 8) | static_cast<unsigned char>(s[i + 1])));
    return out;
}

// The text string with ASCII text after it, in the string's own encoding.
std::string withSuffix(const std::string& s, const std::string& suffix) {
    std::string out = s;
    for (char c : suffix) {
        // UTF-16 takes two bytes for each of these characters, so "_2" is added as 00 5F 00 32.
        // Without the zero bytes the suffix would read as one unrelated character.
        if (isUtf16(s)) out.push_back('\0');
        out.push_back(c);
    }
    return out;
}

const std::string* stringOf(const Value& dict, std::string_view key) {
    const Value* v = dict.find(key);
    return v && v->kind == Value::Kind::String ? &v->text : nullptr;
}

std::int64_t integerOf(const Value& dict, std::string_view key, std::int64_t otherwise) {
    const Value* v = dict.find(key);
    return v && v->kind == Value::Kind::Integer ? v->integer : otherwise;
}

bool truthOf(const Value& dict, std::string_view key) {
    const Value* v = dict.find(key);
    return v && v->kind == Value::Kind::Boolean && v->boolean;
}

// A reference's number has meaning only within its own file, so two values that print alike can be
// taken as equal only when neither holds a reference at any depth.
bool holdsReferences(const Value& v) {
    if (v.kind == Value::Kind::Reference) return true;
    for (const Value& item : v.items)
        if (holdsReferences(item)) return true;
    for (const DictEntry& e : v.entries)
        if (holdsReferences(e.value)) return true;
    return false;
}

// Replaces the first entry of this key where it stands, or appends one, so a call does not give
// the dictionary a second entry of the same key.
void setEntry(Value& dict, const std::string& key, Value value) {
    for (DictEntry& e : dict.entries)
        if (e.key == key) {
            e.value = std::move(value);
            return;
        }
    dict.entries.push_back({key, std::move(value)});
}

Value stringValue(std::string text) {
    Value v;
    v.kind = Value::Kind::String;
    v.text = std::move(text);
    return v;
}

// The suffix that makes a name not in `taken`: none, else "_2", "_3" ...
template <typename Text>
std::string freeSuffix(const Text& name, const std::set<Text>& taken) {
    // With "A" and "A_2" taken, k = 2 fails and "_3" is returned. The caller must add the
    // resulting name to `taken`, or a later call may give it out again.
    if (!taken.count(name)) return {};
    for (int k = 2;; ++k) {
        const std::string suffix = "_" + std::to_string(k);
        if (!taken.count(name + Text(suffix.begin(), suffix.end()))) return suffix;
    }
}

}  // namespace

// Follows one level of reference. An absent value, an object the file lacks and one that cannot be
// read all give a null value, so callers test the kind instead of handling an error.
Value FormMerge::resolved(PdfReader& reader, const Value* value) {
    if (!value) return Value{};
    if (value->kind != Value::Kind::Reference) return *value;
    Value out;
    if (!reader.exists(value->number) || !reader.readObject(value->number, out)) return Value{};
    return out;
}

// Fails only when the catalog cannot be read. A missing form, or one that is no dictionary, is a
// success with a null value.
bool FormMerge::readForm(PdfReader& reader, Value& out) {
    Value catalog;
    if (!reader.catalog(catalog)) return false;
    out = resolved(reader, catalog.find("AcroForm"));
    if (!out.isDictionary()) out = Value{};
    return true;
}

bool FormMerge::prepare(std::vector<std::int32_t>& order, std::unordered_set<std::int32_t>& known) {
    if (!readForm(new_, newForm_) || !readForm(existing_, existingForm_)) return false;
    existingFields_ = resolved(existing_, existingForm_.find("Fields"));
    // Must come before the early return: Merge decides by existingSigned() whether to write an
    // update, also when the new document has no form.
    findSignatures();
    if (!newForm_.isDictionary()) return true;
    newFields_ = resolved(new_, newForm_.find("Fields"));
    // The new form's XML form is not carried over: it would describe
    // fields the merged form no longer has alone.
    Value reached = newForm_;
    // Only the copy loses /XFA. newForm_ keeps it, so text() has to skip the entry again.
    std::erase_if(reached.entries, [](const DictEntry& e) { return e.key == "XFA"; });
    if (!new_.collectReached(reached, order, known)) return false;
    renameFields();
    // Must run before renamedDa(), which reads the renamedFonts_ filled here.
    combineResources();
    const std::string newDa = renamedDa(stringOf(newForm_, "DA") ? *stringOf(newForm_, "DA") : "");
    // Without an existing form, text() writes the new form's own /DA and /Q, and nothing has to be
    // pushed down to the fields.
    if (existingForm_.isDictionary()) {
        const std::string* da = stringOf(existingForm_, "DA");
        // Compared after renaming: if both forms say "/Helv 0 Tf" but the new font became /Helv_2,
        // the strings differ and the new fields need their own.
        if (!newDa.empty() && (!da || *da != newDa)) pushedDa_ = newDa;
        const std::int64_t q = integerOf(newForm_, "Q", 0);
        if (q != integerOf(existingForm_, "Q", 0)) pushedQ_ = q;
    }
    return true;
}

void FormMerge::findSignatures() {
    // Fields and their kids, each once, as far as the file holds them.
    std::vector<Value> pending;
    if (existingFields_.kind == Value::Kind::Array) pending = existingFields_.items;
    std::unordered_set<std::int32_t> seen;
    while (!pending.empty() && !existingSigned_) {
        const Value item = std::move(pending.back());
        pending.pop_back();
        // Without this check, /Kids leading back to an ancestor would keep the loop running. Items
        // written directly in an array have no number to check.
        if (item.kind == Value::Kind::Reference && !seen.insert(item.number).second) continue;
        const Value field = resolved(existing_, &item);
        const Value* type = field.find("FT");
        existingSigned_ = type && type->isName("Sig") && field.find("V");
        const Value kids = resolved(existing_, field.find("Kids"));
        if (kids.kind == Value::Kind::Array) pending.insert(pending.end(), kids.items.begin(), kids.items.end());
    }
}

void FormMerge::renameFields() {
    std::set<std::u16string> taken;
    if (existingFields_.kind == Value::Kind::Array)
        for (const Value& item : existingFields_.items) {
            const Value field = resolved(existing_, &item);
            if (const std::string* name = field.isDictionary() ? stringOf(field, "T") : nullptr) taken.insert(textKey(*name));
        }
    if (newFields_.kind != Value::Kind::Array) return;
    for (const Value& item : newFields_.items) {
        if (item.kind != Value::Kind::Reference) continue;
        // Recorded before the name is looked at, so a top-level field without one still takes the
        // pushed /DA and /Q.
        newTopFields_.insert(item.number);
        const Value field = resolved(new_, &item);
        const std::string* name = field.isDictionary() ? stringOf(field, "T") : nullptr;
        if (!name || name->empty()) continue;
        const std::u16string key = textKey(*name);
        const std::string suffix = freeSuffix(key, taken);
        // Settled names join the set, which keeps new fields apart from each other too: with "A"
        // in the existing form, new fields "A" and "A_2" become "A_2" and "A_2_2".
        taken.insert(key + std::u16string(suffix.begin(), suffix.end()));
        if (!suffix.empty()) renamedFields_[item.number] = withSuffix(*name, suffix);
    }
}

void FormMerge::combineResources() {
    // Sorts a form's /DR into kind, name and value. An entry that is no dictionary of names, such
    // as a /ProcSet array, goes to `others`, or is left out where that is null, as for the new
    // form.
    auto kinds = [&](PdfReader& reader, const Value& form, std::map<std::string, std::map<std::string, Value>>& out,
                     Value* others) {
        const Value dr = resolved(reader, form.find("DR"));
        for (const DictEntry& kind : dr.entries) {
            const Value names = resolved(reader, &kind.value);
            if (!names.isDictionary()) {
                if (others) others->entries.push_back(kind);
                continue;
            }
            for (const DictEntry& e : names.entries) out[kind.key][e.key] = e.value;
        }
    };
    otherExistingResources_.kind = Value::Kind::Dictionary;
    kinds(existing_, existingForm_, existingResources_, &otherExistingResources_);
    std::map<std::string, std::map<std::string, Value>> offered;
    kinds(new_, newForm_, offered, nullptr);
    for (const auto& [kind, names] : offered) {
        std::set<std::string> taken;
        for (const auto& [name, value] : existingResources_[kind]) taken.insert(name);
        // Names of both forms are reserved before the first rename. With /Helv in both and /Helv_2
        // only in the new form, a differing new /Helv becomes /Helv_3 and /Helv_2 keeps its name.
        for (const auto& [name, value] : names) taken.insert(name);
        for (const auto& [name, value] : names) {
            auto old = existingResources_[kind].find(name);
            if (old == existingResources_[kind].end()) {
                addedResources_[kind][name] = value;
                continue;
            }
            // The same resource (a font dictionary without references, say,
            // /Helv as Helvetica in both) serves both forms.
            const Value a = resolved(existing_, &old->second), b = resolved(new_, &value);
            std::string textA, textB;
            appendValue(textA, a, {});
            appendValue(textB, b, {});
            if (!holdsReferences(a) && !holdsReferences(b) && textA == textB) continue;
            // Only a font can be renamed: default appearances name it. Other
            // resources are named by content streams, which are not rewritten.
            if (kind != "Font") continue;
            const std::string renamed = name + freeSuffix(name, taken);
            taken.insert(renamed);
            renamedFonts_[name] = renamed;
            addedResources_[kind][renamed] = value;
        }
    }
}

std::string FormMerge::renamedDa(const std::string& da) const {
    if (renamedFonts_.empty()) return da;
    const Bytes bytes(reinterpret_cast<const std::uint8_t*>(da.data()), da.size());
    Lexer lx(bytes);
    std::string out;
    std::size_t copied = 0;
    // A token that cannot be read ends the search, and the rest of the string is copied as it
    // stands.
    for (Token t = lx.next(); t.kind != TokenKind::End && t.kind != TokenKind::Error; t = lx.next()) {
        if (t.kind != TokenKind::Name) continue;
        auto renamed = renamedFonts_.find(std::string(t.text));
        if (renamed == renamedFonts_.end()) continue;
        // Text between renamed names is copied byte for byte. In "/Helv 12 Tf" with Helv renamed
        // to Helv_2, the name spans 0 to 5: out becomes "/Helv_2", copied becomes 5, and the
        // return adds " 12 Tf".
        out += da.substr(copied, t.start - copied);
        out += "/" + renamed->second;
        copied = t.end;
    }
    return out + da.substr(copied);
}

void FormMerge::adjust(std::int32_t oldNumber, Value& value) const {
    if (!value.isDictionary() || !newForm_.isDictionary()) return;
    if (auto renamed = renamedFields_.find(oldNumber); renamed != renamedFields_.end())
        setEntry(value, "T", stringValue(renamed->second));
    if (const std::string* da = stringOf(value, "DA")) {
        setEntry(value, "DA", stringValue(renamedDa(*da)));
    }
    const bool top = newTopFields_.count(oldNumber) != 0;
    if (!top) return;
    // pushedDa_ already has its fonts renamed, so it is set after the step above; a second pass
    // could rename a name again. The field's own /DA wins, and its kids inherit from it.
    if (!pushedDa_.empty() && !value.find("DA")) setEntry(value, "DA", stringValue(pushedDa_));
    // 0 is a value to push, for instance when the existing form has 2; -1 stands for none.
    if (pushedQ_ >= 0 && !value.find("Q")) {
        Value q;
        q.kind = Value::Kind::Integer;
        q.integer = pushedQ_;
        setEntry(value, "Q", q);
    }
}

std::string FormMerge::text(const Renumbering& renumber, const std::function<std::string(const Value&)>& existingText,
                            const StringEncoder* encoder) const {
    const bool existing = existingForm_.isDictionary();
    // New values need their references renumbered and their strings encoded, while existing ones
    // go through the caller's existingText, so the two must not be swapped.
    auto newText = [&](const Value& v) {
        std::string out;
        appendValue(out, v, renumber, encoder);
        return out;
    };
    auto joined = [&](const Value& existingArray, const Value& newArray) {
        std::string out = "[";
        if (existingArray.kind == Value::Kind::Array)
            for (const Value& item : existingArray.items) out += existingText(item) + " ";
        if (newArray.kind == Value::Kind::Array)
            for (const Value& item : newArray.items) out += newText(item) + " ";
        return out + "]";
    };
    std::string out = "<<\r\n/Fields " + joined(existingFields_, newFields_) + "\r\n";
    // /DR: each kind of resource with the existing names and the added ones.
    std::set<std::string> kinds;
    // A kind can be in one map or both, and the set makes it one dictionary in /DR. Names inside
    // do not collide, since combineResources() adds only those the existing form does not use.
    for (const auto& [kind, names] : existingResources_) kinds.insert(kind);
    for (const auto& [kind, names] : addedResources_) kinds.insert(kind);
    if (!kinds.empty() || !otherExistingResources_.entries.empty()) {
        out += "/DR <<";
        for (const std::string& kind : kinds) {
            out += " /" + kind + " <<";
            if (auto e = existingResources_.find(kind); e != existingResources_.end())
                for (const auto& [name, value] : e->second) out += " /" + name + " " + existingText(value);
            if (auto a = addedResources_.find(kind); a != addedResources_.end())
                for (const auto& [name, value] : a->second) out += " /" + name + " " + newText(value);
            out += " >>";
        }
        for (const DictEntry& e : otherExistingResources_.entries) out += " /" + e.key + " " + existingText(e.value);
        out += " >>\r\n";
    }
    if (truthOf(existingForm_, "NeedAppearances") || truthOf(newForm_, "NeedAppearances"))
        out += "/NeedAppearances true\r\n";
    // The flags are bits, so one set in either form stays set: 1 and 2 give 3.
    const std::int64_t sigFlags = integerOf(existingForm_, "SigFlags", 0) | integerOf(newForm_, "SigFlags", 0);
    if (sigFlags != 0) out += "/SigFlags " + std::to_string(sigFlags) + "\r\n";
    // /CO is the order of calculation: the existing fields keep theirs and come before the new
    // ones.
    const Value* co = existing ? existingForm_.find("CO") : nullptr;
    if (co || newForm_.find("CO")) {
        const Value none;
        out += "/CO " + joined(existing ? resolved(existing_, co) : none, resolved(new_, newForm_.find("CO"))) + "\r\n";
    }
    // Every other entry comes from the existing form; without one, from the new.
    static const std::set<std::string, std::less<>> merged = {"Fields", "DR", "NeedAppearances", "SigFlags", "CO"};
    // With no existing form, no resource name was taken and no font renamed, so the new form's /DA
    // can be written unchanged.
    const Value& base = existing ? existingForm_ : newForm_;
    for (const DictEntry& e : base.entries) {
        // The new form's /XFA may refer to objects that prepare() left out of `order`, which then
        // have no number in the merged file.
        if (merged.count(e.key) || (!existing && e.key == "XFA")) continue;
        out += "/" + e.key + " " + (existing ? existingText(e.value) : newText(e.value)) + "\r\n";
    }
    return out + ">>\r\n";
}

}  // namespace korvipdc
