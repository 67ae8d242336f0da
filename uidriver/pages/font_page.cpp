/*
 * Fills the font page's lists from the driver settings, moves fonts between them and writes them
 * back. fontInit looks the stored names up among the installed fonts to learn which are
 * restricted; the move functions then keep a moved name in one of the two lists only. fontApply
 * stores just the names, so the restricted flag is worked out anew at the next fontInit.
 */
#include "uidriver/pages/font_page.h"

#include "common/string_pool.h"
#include "uidriver/pages/page_text.h"
#include "uidriver/res/resource_ids.h"

#include <algorithm>

using velmocommon::DriverSettings;
using velmocommon::PoolEntry;
using velmocommon::poolList;
using velmocommon::setPoolList;

namespace korvipdu::pages {

namespace {

constexpr std::size_t kMaxFaceName = 259;
// The character sets of the installed-font list (Windows charset values).
constexpr int kListedCharSets[] = {0 /*ANSI*/, 2 /*SYMBOL*/, 128 /*SHIFTJIS*/, 129 /*HANGEUL*/, 134 /*GB2312*/,
                                   136 /*CHINESEBIG5*/};

// The predicate holds a view, not a copy, so the string behind name must outlive it.
auto named(WStringView name) {
    return [name](const FontItem& item) { return item.name == name; };
}

std::vector<FontItem> shownList(const std::vector<WString>& names, const std::vector<FontItem>& installed) {
    std::vector<FontItem> out;
    for (const WString& name : names) {
        const auto found = std::find_if(installed.begin(), installed.end(), named(name));
        // A name without an installed match gets restricted = false, and its place in the order is
        // kept.
        out.push_back(found != installed.end() ? *found : FontItem{name, false});
    }
    return out;
}

std::vector<WString> names(const std::vector<FontItem>& items) {
    std::vector<WString> out;
    // Empty names are dropped and long ones cut to 259 units, so the stored list can be shorter
    // than the one shown.
    for (const FontItem& item : items)
        if (!item.name.empty()) out.push_back(item.name.substr(0, kMaxFaceName));
    return out;
}

// A name already in the target list returns false before anything is touched, so the other list
// stays as it is too. The chosen item must not be an element of the other list, because the erase
// shifts those elements while still comparing with a view of chosen.name.
bool moveInto(std::vector<FontItem>& into, std::vector<FontItem>& other, const FontItem& chosen) {
    if (chosen.name.empty() || std::any_of(into.begin(), into.end(), named(chosen.name))) return false;
    into.push_back(chosen);
    other.erase(std::remove_if(other.begin(), other.end(), named(chosen.name)), other.end());
    return true;
}

}  // namespace

bool listsInstalledFont(WStringView face, int charSet) {
    // The empty test must stay in front, as face[0] is read next.
    if (face.empty() || face[0] == '@' || face == widen("System")) return false;
    return std::find(std::begin(kListedCharSets), std::end(kListedCharSets), charSet) != std::end(kListedCharSets);
}

FontControls fontInit(const DriverSettings& s, const std::vector<FontItem>& installed) {
    FontControls c;
    c.embedAll = s.embedAllFonts != 0;
    c.subset = s.subsetFonts != 0;
    c.subsetThreshold = decimalText(s.subsetThreshold);
    c.noEmbed = shownList(poolList(s, PoolEntry::NoEmbedList), installed);
    c.embed = shownList(poolList(s, PoolEntry::EmbedList), installed);
    return c;
}

bool subsetThresholdEnabled(const FontControls& c) { return c.subset; }

WString clampedThresholdText(WStringView text) { return decimalText(clampedNumber(text, 0, 100)); }

bool moveIntoEmbed(FontControls& c, const FontItem& chosen) {
    // The restriction is tested before the move, so a refused font also stays in the no-embedding
    // list.
    return !chosen.restricted && moveInto(c.embed, c.noEmbed, chosen);
}

bool moveIntoNoEmbed(FontControls& c, const FontItem& chosen) { return moveInto(c.noEmbed, c.embed, chosen); }

bool removeAt(std::vector<FontItem>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) return false;
    list.erase(list.begin() + index);
    return true;
}

PageResult fontApply(const FontControls& c, DriverSettings& s) {
    DriverSettings next = s;
    next.embedAllFonts = c.embedAll ? 1 : 0;
    next.subsetFonts = c.subset ? 1 : 0;
    // The clamp to 0 to 100 keeps the value within the 8-bit field.
    next.subsetThreshold = static_cast<std::uint8_t>(clampedNumber(c.subsetThreshold, 0, 100));
    // Both lists must fit. If the second fails, the copy with the first already written is dropped
    // and s is unchanged.
    if (!setPoolList(next, PoolEntry::EmbedList, names(c.embed)) ||
        !setPoolList(next, PoolEntry::NoEmbedList, names(c.noEmbed)))
        return PageResult::refused(IDS_REFUSE_LISTS_FULL);
    s = next;
    return PageResult::applied();
}

}  // namespace korvipdu::pages
