// The EMF player's text records: fonts (EXTCREATEFONTINDIRECTW in every form,
// which all begin with a LOGFONTW), the text state (alignment, colour,
// justification) and strings (EXTTEXTOUTW/A, POLYTEXTOUTW/A, with their
// advance arrays and glyph-index strings, and SMALLTEXTOUT). Every size, offset and count is
// checked against the record.
#pragma once

#include "emf/emf_file.h"
#include "hostgdi/front/drawing_context.h"

#include <unordered_map>

namespace emf {

class TextRecords {
public:
    explicit TextRecords(hostgdi::DrawingContext& dc) : dc_(dc) {}

    static bool handles(std::uint32_t type);
    // Plays a record of a type `handles` names; false when it is malformed.
    bool play(std::uint32_t type, const RecordReader& r);
    // Selects the font of a handle (or a stock font); false when it is none.
    bool select(std::uint32_t handle);
    void erase(std::uint32_t handle) { fonts_.erase(handle); }

private:
    // One EMRTEXT at `at`; `wide` for UTF-16 strings.
    bool text(const RecordReader& r, std::size_t at, bool wide);
    bool smallText(const RecordReader& r);
    // `count` characters of `unit` bytes (2: UTF-16, 1: the Windows Latin code page).
    static bool readChars(const RecordReader& r, std::size_t at, std::uint32_t count, int unit, std::u16string& chars);

    hostgdi::DrawingContext& dc_;
    std::unordered_map<std::uint32_t, LOGFONTW> fonts_;
};

}  // namespace emf
