// The Font Embedding page without its window: the three lists (installed
// fonts, fonts to embed, fonts never embedded), the moves between them, and
// the Apply step.
#pragma once

#include "common/driver_devmode.h"
#include "uidriver/pages/page_result.h"

#include <vector>

namespace korvipdu::pages {

struct FontItem {
    WString name;
    bool restricted = false;  // the font's embedding rights are restricted (icon 124)
    bool operator==(const FontItem& o) const { return name == o.name && restricted == o.restricted; }
};

// Whether an enumerated font belongs in "Installed Fonts": no vertical (@)
// faces, not "System", and only the character sets the engine embeds.
bool listsInstalledFont(WStringView face, int charSet);

struct FontControls {
    bool embedAll = false;
    bool subset = false;
    WString subsetThreshold;
    std::vector<FontItem> embed;    // "Fonts to Embed", in view order
    std::vector<FontItem> noEmbed;  // "No Embedding"
};

// The stored lists take the installed fonts' icons. A name that is not
// installed is kept in its list (shown as embeddable), so applying the page
// does not drop it.
FontControls fontInit(const velmocommon::DriverSettings& s, const std::vector<FontItem>& installed);

bool subsetThresholdEnabled(const FontControls& c);
// The threshold edit's text when it loses the focus: 0 to 100.
WString clampedThresholdText(WStringView text);

// The up-down controls: a move in takes `chosen` (the installed font
// selected) into the list unless the list holds it already; a font with
// restricted rights never goes into "Fonts to Embed". Moving into one list
// takes the name out of the other. False when nothing changed.
bool moveIntoEmbed(FontControls& c, const FontItem& chosen);
bool moveIntoNoEmbed(FontControls& c, const FontItem& chosen);
// Removes the item at `index` of a list; false when there is none.
bool removeAt(std::vector<FontItem>& list, int index);

// Writes the controls into `s`; refused when the lists do not fit the record.
PageResult fontApply(const FontControls& c, velmocommon::DriverSettings& s);

}  // namespace korvipdu::pages
