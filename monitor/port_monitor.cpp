#include "monitor/port_monitor.h"

#include <cstring>
#include <iterator>

namespace velmodf {

namespace {

constexpr std::size_t kPortNameLength = std::size(kPortName) - 1;

WCHAR lower(WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; }

// Whether the `length` units of `read(i)` spell the port's name in any case.
template <typename Read>
bool spellsOurPort(std::size_t length, Read read) {
    if (length != kPortNameLength) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (lower(read(i)) != lower(static_cast<WCHAR>(kPortName[i]))) return false;
    return true;
}

// A port name given as the bytes of an Xcv input: up to its terminator, and
// never past the bytes the caller gave. Units are copied out, since the
// spooler's buffer need not be aligned for them.
bool namesOurPort(const BYTE* input, DWORD inputSize) {
    if (input == nullptr) return false;
    const std::size_t units = inputSize / sizeof(WCHAR);
    auto unit = [input](std::size_t i) {
        WCHAR c;
        std::memcpy(&c, input + i * sizeof(WCHAR), sizeof c);
        return c;
    };
    std::size_t length = 0;
    while (length < units && unit(length) != 0) ++length;
    return spellsOurPort(length, unit);
}

bool equals(const WCHAR* a, const WCHAR* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

constexpr DWORD stringBytes(const WCHAR* text) {
    DWORD units = 1;
    while (text[units - 1] != 0) ++units;
    return units * static_cast<DWORD>(sizeof(WCHAR));
}

// Copies `text` to `at` and returns where it lies; `at` moves past it.
WCHAR* place(BYTE*& at, const WCHAR* text) {
    const DWORD bytes = stringBytes(text);
    std::memcpy(at, text, bytes);
    WCHAR* placed = reinterpret_cast<WCHAR*>(at);
    at += bytes;
    return placed;
}

}  // namespace

bool isOurPort(const WCHAR* name) {
    if (name == nullptr) return false;
    std::size_t length = 0;
    while (length <= kPortNameLength && name[length] != 0) ++length;
    return spellsOurPort(length, [name](std::size_t i) { return name[i]; });
}

DWORD listPorts(DWORD level, BYTE* buffer, DWORD size, DWORD& needed, DWORD& returned) {
    returned = 0;
    switch (level) {
    case 1:
        needed = sizeof(PORT_INFO_1W) + stringBytes(kPortName);
        break;
    case 2:
        needed = sizeof(PORT_INFO_2W) + stringBytes(kPortName) + stringBytes(kMonitorName) +
                 stringBytes(kPortDescription);
        break;
    default:
        needed = 0;
        return ERROR_INVALID_LEVEL;
    }
    if (buffer == nullptr || size < needed) return ERROR_INSUFFICIENT_BUFFER;

    std::memset(buffer, 0, needed);
    if (level == 1) {
        BYTE* strings = buffer + sizeof(PORT_INFO_1W);
        PORT_INFO_1W record{};
        record.pName = place(strings, kPortName);
        std::memcpy(buffer, &record, sizeof record);
    } else {
        BYTE* strings = buffer + sizeof(PORT_INFO_2W);
        PORT_INFO_2W record{};
        record.pPortName = place(strings, kPortName);
        record.pMonitorName = place(strings, kMonitorName);
        record.pDescription = place(strings, kPortDescription);
        record.fPortType = PORT_TYPE_WRITE;
        std::memcpy(buffer, &record, sizeof record);
    }
    returned = 1;
    return ERROR_SUCCESS;
}

DWORD answerXcvQuery(const WCHAR* dataName, const BYTE* input, DWORD inputSize, BYTE* output, DWORD outputSize,
                     DWORD& needed) {
    needed = 0;
    if (dataName == nullptr) return ERROR_INVALID_PARAMETER;
    const bool ours = namesOurPort(input, inputSize);
    if (equals(dataName, UTF16("PortExists"))) {
        const DWORD exists = ours ? 1 : 0;
        needed = sizeof exists;
        if (output == nullptr || outputSize < sizeof exists) return ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(output, &exists, sizeof exists);
        return ERROR_SUCCESS;
    }
    if (equals(dataName, UTF16("PortIsValid"))) return ours ? ERROR_SUCCESS : ERROR_INVALID_NAME;
    if (equals(dataName, UTF16("AddPort"))) return ours ? ERROR_ALREADY_EXISTS : ERROR_NOT_SUPPORTED;
    if (equals(dataName, UTF16("DeletePort"))) return ours ? ERROR_NOT_SUPPORTED : ERROR_UNKNOWN_PORT;
    if (equals(dataName, UTF16("MonitorUI"))) return ERROR_NOT_SUPPORTED;
    return ERROR_INVALID_PARAMETER;
}

}  // namespace velmodf
