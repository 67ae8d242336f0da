// Where a job's PDF is written: under a temporary name beside its destination,
// which takes the destination's name only once the file is complete. A failed
// or abandoned job so never damages a file the user already has there.
#pragma once

#include "platform/wintypes.h"

#include <cstdint>

struct JobFile {
    WString destination;  // the write path of the settings
    WString partial;      // what the engine writes; equal to destination when written in place
};

// Devices and paths too long for a sibling name are written in place.
JobFile planJobFile(const WString& destination, std::uint32_t jobId);
// Gives a complete file its destination's name, or removes an incomplete one.
// True when the destination now holds the complete file.
bool settleJobFile(const JobFile& file, bool complete);
