// The port monitor's answers without the spooler: the records EnumPorts
// hands back, the port names it takes and the Xcv queries.
#include "monitor/port_monitor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using velmodf::answerXcvQuery;
using velmodf::isOurPort;
using velmodf::listPorts;

// A port name as the bytes an Xcv input carries, with its terminator.
std::vector<BYTE> input(const WCHAR* name) {
    // name must not be null. The extra unit is the terminator, which c_str() supplies for the
    // copy: "KORVI" gives 6 units, 12 bytes.
    const WString s(name);
    std::vector<BYTE> bytes((s.size() + 1) * sizeof(WCHAR), 0);
    std::memcpy(bytes.data(), s.c_str(), bytes.size());
    return bytes;
}

TEST(PortMonitor, TakesItsOwnPortInAnyCaseAndNoOther) {
    const struct {
        const WCHAR* name;
        bool ours;
    } cases[] = {
        {UTF16("KORVI"), true},   {UTF16("korvi"), true},  {UTF16("KoRvI"), true},   {UTF16("KORVI:"), false},
        {UTF16("KORV"), false},   {UTF16(" KORVI"), false}, {UTF16("LPT1:"), false}, {UTF16(""), false},
        {nullptr, false},
    };
    int row = 0;
    for (const auto& c : cases) EXPECT_EQ(isOurPort(c.name), c.ours) << "row " << row++;
}

TEST(PortMonitor, ListsItsPortAtLevelsOneAndTwo) {
    for (DWORD level : {1u, 2u}) {
        // returned starts at 7 so that the check for 0 proves it was set. The first call has no
        // buffer and learns the size, as callers of EnumPorts do.
        DWORD needed = 0, returned = 7;
        ASSERT_EQ(listPorts(level, nullptr, 0, needed, returned), ERROR_INSUFFICIENT_BUFFER) << level;
        EXPECT_EQ(returned, 0u);
        ASSERT_GT(needed, 0u);

        // One byte short: nothing is written.
        std::vector<BYTE> small(needed - 1, 0xAB);
        DWORD again = 0;
        EXPECT_EQ(listPorts(level, small.data(), needed - 1, again, returned), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(again, needed);
        // The fill pattern is untouched, so the size is checked before the first byte is written
        // and no partial record is left behind.
        EXPECT_EQ(small, std::vector<BYTE>(needed - 1, 0xAB));

        // Exactly the size asked for, strings inside the buffer.
        std::vector<BYTE> buffer(needed, 0xAB);
        ASSERT_EQ(listPorts(level, buffer.data(), needed, again, returned), ERROR_SUCCESS);
        EXPECT_EQ(returned, 1u);
        // The record's strings must lie in the same buffer, terminator included, since the caller
        // receives just this one block. It also shows that needed counts the strings along with
        // the record.
        auto inside = [&](const WCHAR* s) {
            const BYTE* at = reinterpret_cast<const BYTE*>(s);
            return at >= buffer.data() && at + (WString(s).size() + 1) * sizeof(WCHAR) <= buffer.data() + needed;
        };
        if (level == 1) {
            const auto* port = reinterpret_cast<const PORT_INFO_1W*>(buffer.data());
            ASSERT_TRUE(inside(port->pName));
            EXPECT_EQ(WString(port->pName), UTF16("KORVI"));
        } else {
            const auto* port = reinterpret_cast<const PORT_INFO_2W*>(buffer.data());
            ASSERT_TRUE(inside(port->pPortName) && inside(port->pMonitorName) && inside(port->pDescription));
            EXPECT_EQ(WString(port->pPortName), UTF16("KORVI"));
            EXPECT_EQ(WString(port->pMonitorName), UTF16("VelmoPDFMon"));
            EXPECT_EQ(WString(port->pDescription), UTF16("VelmoPDF Pro port"));
            EXPECT_EQ(port->fPortType, PORT_TYPE_WRITE);
            EXPECT_EQ(port->Reserved, 0u);
        }
    }
}

TEST(PortMonitor, RefusesOtherLevels) {
    BYTE buffer[256];
    for (DWORD level : {0u, 3u, 0xFFFFFFFFu}) {
        // Both start at 5 and must come back as 0, so that a caller cannot take a stale value for
        // a size or a count.
        DWORD needed = 5, returned = 5;
        EXPECT_EQ(listPorts(level, buffer, sizeof buffer, needed, returned), ERROR_INVALID_LEVEL) << level;
        EXPECT_EQ(needed, 0u);
        EXPECT_EQ(returned, 0u);
    }
}

TEST(PortMonitor, AnswersTheStandardXcvQueries) {
    // Port names match in any case, but query names do not: "portexists" is an unknown query.
    // PortExists succeeds for a foreign port too and answers 0 in the output, while PortIsValid
    // answers through its result. For AddPort and DeletePort the error depends on whether the port
    // is the monitor's own.
    const struct {
        const WCHAR* query;
        const WCHAR* port;
        DWORD result;
        DWORD needed;
        DWORD exists;  // the output, where there is one
    } cases[] = {
        {UTF16("PortExists"), UTF16("KORVI"), ERROR_SUCCESS, 4, 1},
        {UTF16("PortExists"), UTF16("korvi"), ERROR_SUCCESS, 4, 1},
        {UTF16("PortExists"), UTF16("LPT1:"), ERROR_SUCCESS, 4, 0},
        {UTF16("PortIsValid"), UTF16("KORVI"), ERROR_SUCCESS, 0, 0},
        {UTF16("PortIsValid"), UTF16("COM1:"), ERROR_INVALID_NAME, 0, 0},
        {UTF16("AddPort"), UTF16("KORVI"), ERROR_ALREADY_EXISTS, 0, 0},
        {UTF16("AddPort"), UTF16("KORVI2"), ERROR_NOT_SUPPORTED, 0, 0},
        {UTF16("DeletePort"), UTF16("KORVI"), ERROR_NOT_SUPPORTED, 0, 0},
        {UTF16("DeletePort"), UTF16("LPT1:"), ERROR_UNKNOWN_PORT, 0, 0},
        {UTF16("MonitorUI"), UTF16(""), ERROR_NOT_SUPPORTED, 0, 0},
        {UTF16("ConfigureLPTPortCommandOK"), UTF16("1"), ERROR_INVALID_PARAMETER, 0, 0},
        {UTF16("portexists"), UTF16("KORVI"), ERROR_INVALID_PARAMETER, 0, 0},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << row++);
        const std::vector<BYTE> in = input(c.port);
        // Neither start value is a valid answer, so a needed of 0 must have been written by the
        // call.
        DWORD out = 0xDEAD, needed = 0xDEAD;
        EXPECT_EQ(answerXcvQuery(c.query, in.data(), static_cast<DWORD>(in.size()), reinterpret_cast<BYTE*>(&out),
                                 sizeof out, needed),
                  c.result);
        EXPECT_EQ(needed, c.needed);
        // Queries that need no output are not expected to fill it, so out is compared just for
        // those that do.
        if (c.needed != 0) {
            EXPECT_EQ(out, c.exists);
        }
    }
}

TEST(PortMonitor, XcvInputIsReadNoFurtherThanItsSize) {
    DWORD out = 0, needed = 0;
    // "KORVIX" without a terminator, given as its first five units: the name ends where the bytes do.
    const std::vector<BYTE> unterminated = [] {
        std::vector<BYTE> bytes = input(UTF16("KORVIX"));
        // Ten bytes remain of fourteen, which cuts off both the X and the terminator.
        bytes.resize(5 * sizeof(WCHAR));
        return bytes;
    }();
    EXPECT_EQ(answerXcvQuery(UTF16("PortExists"), unterminated.data(), static_cast<DWORD>(unterminated.size()),
                             reinterpret_cast<BYTE*>(&out), sizeof out, needed),
              ERROR_SUCCESS);
    EXPECT_EQ(out, 1u);
    // An odd byte count and no input at all name no port.
    const std::vector<BYTE> name = input(UTF16("KORVI"));
    // Nine bytes are four and a half units, so the input is refused as a whole and not rounded
    // down to "KORV".
    EXPECT_EQ(answerXcvQuery(UTF16("PortIsValid"), name.data(), 9, nullptr, 0, needed), ERROR_INVALID_NAME);
    // The size claims 12 bytes, but the pointer is null and must not be read.
    EXPECT_EQ(answerXcvQuery(UTF16("PortIsValid"), nullptr, 12, nullptr, 0, needed), ERROR_INVALID_NAME);
    // Here the port name is good and the query is missing, which gives a different error from a
    // bad name.
    EXPECT_EQ(answerXcvQuery(nullptr, name.data(), 12, nullptr, 0, needed), ERROR_INVALID_PARAMETER);
}

TEST(PortMonitor, ShortXcvOutputIsRefusedWithTheSizeItNeeds) {
    const std::vector<BYTE> name = input(UTF16("KORVI"));
    BYTE out[3] = {7, 7, 7};
    DWORD needed = 0;
    // The answer is a DWORD of 4 bytes and the buffer has 3. The 12 is the size of "KORVI" with
    // its terminator.
    EXPECT_EQ(answerXcvQuery(UTF16("PortExists"), name.data(), 12, out, sizeof out, needed),
              ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, 4u);
    // Still the start value: a refused call does not write part of the answer.
    EXPECT_EQ(out[0], 7);
    // A null output counts as too small, even though the size passed with it would do.
    EXPECT_EQ(answerXcvQuery(UTF16("PortExists"), name.data(), 12, nullptr, 4, needed), ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace
