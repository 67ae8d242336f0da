/*
 * Turns record type numbers into names with a macro-generated switch; an unlisted number gives
 * null.
 */
#include "emf/record_types.h"

namespace emf {

const char* recordName(std::uint32_t type) {
    switch (type) {
#define VELMO_EMF_NAME(name, number) \
    case number: return #name;
        VELMO_EMF_RECORD_TYPES(VELMO_EMF_NAME)
#undef VELMO_EMF_NAME
        default: return nullptr;
    }
}

}  // namespace emf
