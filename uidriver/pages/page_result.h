// What a page's Apply step reports: applied, or refused with the string-table
// id of the reason shown to the user (the record is then left as it was).
#pragma once

#include <cstdint>

namespace korvipdu::pages {

struct PageResult {
    std::uint32_t refusal = 0;  // IDS_REFUSE_*; 0 when applied

    static PageResult applied() { return {}; }
    static PageResult refused(std::uint32_t reason) { return {reason}; }
    bool ok() const { return refusal == 0; }
};

}  // namespace korvipdu::pages
