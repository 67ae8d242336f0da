// velmodf.dll's own table, called as the spooler calls it, without the
// spooler: the port's names, its records, a job's writes and the Xcv
// queries. (A job the spooler holds, and the monitor added to Wine's
// spooler, are tests/monitor/wine64_monitor.sh.)
#include <windows.h>
#include <winspool.h>
#include <winsplp.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// SetUp loads the DLL and asks it for a monitor, and the tests then reach that monitor through the
// pointers in table_. TearDown shuts the monitor down before it frees the module, because the
// shutdown function's code is in that module.
class MonitorDll : public testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(L"velmodf.dll");
    ASSERT_NE(module_, nullptr) << "velmodf.dll beside the test: error " << GetLastError();
    // The cast goes through void* because GCC can warn about a direct cast between unlike function
    // pointer types.
    init_ = reinterpret_cast<decltype(&InitializePrintMonitor2)>(
        reinterpret_cast<void*>(GetProcAddress(module_, "InitializePrintMonitor2")));
    ASSERT_NE(init_, nullptr);
    MONITORINIT init{};
    init.cbSize = sizeof init;
    init.bLocal = TRUE;
    table_ = init_(&init, &monitor_);
    ASSERT_NE(table_, nullptr);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when an ASSERT in SetUp failed, so either pointer may still be
    // null here.
    if (table_ != nullptr) table_->pfnShutdown(monitor_);
    if (module_ != nullptr) FreeLibrary(module_);
  }

  // The name is copied because pfnOpenPort takes a writable string. A refused open gives nullptr
  // whatever the call left in the handle; on success the caller must close the handle with
  // pfnClosePort.
  HANDLE openPort(const wchar_t* name) {
    std::wstring copy(name);
    HANDLE port = reinterpret_cast<HANDLE>(1);
    return table_->pfnOpenPort(monitor_, copy.data(), &port) ? port : nullptr;
  }

  HMODULE module_ = nullptr;
  decltype(&InitializePrintMonitor2) init_ = nullptr;
  HANDLE monitor_ = nullptr;
  MONITOR2* table_ = nullptr;
};

TEST_F(MonitorDll, HandsOverTheTableOfAPortMonitor) {
  EXPECT_EQ(table_->cbSize, sizeof(MONITOR2));
  EXPECT_NE(monitor_, nullptr);
  // The casts to void* let functions of different types share one list.
  for (const void* f : {(void*)table_->pfnEnumPorts, (void*)table_->pfnOpenPort, (void*)table_->pfnStartDocPort,
                        (void*)table_->pfnWritePort, (void*)table_->pfnReadPort, (void*)table_->pfnEndDocPort,
                        (void*)table_->pfnClosePort, (void*)table_->pfnXcvOpenPort, (void*)table_->pfnXcvDataPort,
                        (void*)table_->pfnXcvClosePort, (void*)table_->pfnShutdown})
    EXPECT_NE(f, nullptr);
  // The last error is cleared first, so that the code checked below can only come from this call.
  SetLastError(0);
  EXPECT_EQ(init_(nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(MonitorDll, ListsKorviThroughItsTable) {
  // Each level is asked twice: the call without a buffer fails but reports the bytes needed, and
  // the second call fills a buffer of that size. The name pointer sits in a different structure at
  // each level.
  for (DWORD level : {1u, 2u}) {
    DWORD needed = 0, returned = 0;
    SetLastError(0);
    EXPECT_FALSE(table_->pfnEnumPorts(monitor_, nullptr, level, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(table_->pfnEnumPorts(monitor_, nullptr, level, buffer.data(), needed, &needed, &returned));
    ASSERT_EQ(returned, 1u);
    const wchar_t* name = level == 1 ? reinterpret_cast<PORT_INFO_1W*>(buffer.data())->pName
                                     : reinterpret_cast<PORT_INFO_2W*>(buffer.data())->pPortName;
    EXPECT_STREQ(name, L"KORVI");
  }
  DWORD needed = 0, returned = 0;
  // A missing pointer for the size is refused, and so is level 3; the error code is checked for
  // the level alone.
  EXPECT_FALSE(table_->pfnEnumPorts(monitor_, nullptr, 1, nullptr, 0, nullptr, &returned));
  EXPECT_FALSE(table_->pfnEnumPorts(monitor_, nullptr, 3, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

TEST_F(MonitorDll, OpensOnlyItsOwnPort) {
  // The port's name matches without regard to case.
  for (const wchar_t* name : {L"KORVI", L"korvi"}) {
    HANDLE port = openPort(name);
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(table_->pfnClosePort(port));
  }
  // A longer name that merely begins with KORVI is as unknown as an empty one.
  for (const wchar_t* name : {L"LPT1:", L"KORVI2", L""}) {
    SetLastError(0);
    EXPECT_EQ(openPort(name), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PORT));
  }
  HANDLE port = nullptr;
  EXPECT_FALSE(table_->pfnOpenPort(monitor_, nullptr, &port));
  EXPECT_EQ(port, nullptr);
}

TEST_F(MonitorDll, TakesAJobsDataAndKeepsNone) {
  HANDLE port = openPort(L"KORVI");
  ASSERT_NE(port, nullptr);
  std::vector<BYTE> data(1 << 20, 0x25);
  // Three writes of 1,048,576 bytes go through one handle with no job started, and each must
  // report its full length.
  for (int i = 0; i < 3; ++i) {
    DWORD written = 0;
    ASSERT_TRUE(table_->pfnWritePort(port, data.data(), static_cast<DWORD>(data.size()), &written));
    EXPECT_EQ(written, data.size());
  }
  // Starting at 5 shows that the call itself sets the count to 0.
  DWORD read = 5;
  EXPECT_TRUE(table_->pfnReadPort(port, data.data(), 16, &read));
  EXPECT_EQ(read, 0u);
  // No job was started: there is nothing to end.
  EXPECT_TRUE(table_->pfnEndDocPort(port));
  // A job for a printer the spooler does not know cannot be ended with it: refused.
  wchar_t printer[] = L"No such printer, VelmoPDF monitor test";
  EXPECT_FALSE(table_->pfnStartDocPort(port, printer, 4, 1, nullptr));
  EXPECT_FALSE(table_->pfnStartDocPort(port, nullptr, 4, 1, nullptr));
  EXPECT_TRUE(table_->pfnClosePort(port));
}

TEST_F(MonitorDll, RefusesHandlesItDidNotGive) {
  HANDLE xcv = nullptr;
  ASSERT_TRUE(table_->pfnXcvOpenPort(monitor_, L"KORVI", SERVER_ACCESS_ADMINISTER, &xcv));
  DWORD written = 0;
  BYTE byte = 0;
  // The Xcv handle is a live one from the same monitor, so a null check is not enough: the port
  // functions must tell the two kinds of handle apart.
  for (HANDLE wrong : {HANDLE(nullptr), xcv}) {
    SetLastError(0);
    EXPECT_FALSE(table_->pfnWritePort(wrong, &byte, 1, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(table_->pfnEndDocPort(wrong));
    EXPECT_FALSE(table_->pfnClosePort(wrong));
  }
  HANDLE port = openPort(L"KORVI");
  DWORD needed = 0;
  // Now the reverse, a port handle given to the Xcv functions. pfnXcvDataPort returns its error
  // code directly instead of setting the last error.
  EXPECT_EQ(table_->pfnXcvDataPort(port, L"MonitorUI", nullptr, 0, nullptr, 0, &needed),
            static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(table_->pfnXcvClosePort(port));
  // Both handles still close, so the refused calls above did not release them.
  EXPECT_TRUE(table_->pfnClosePort(port));
  EXPECT_TRUE(table_->pfnXcvClosePort(xcv));
}

TEST_F(MonitorDll, AnswersXcvQueriesForTheMonitorAndItsPort) {
  // No object (or an empty one) is the monitor itself.
  for (const wchar_t* object : {static_cast<const wchar_t*>(nullptr), L"", L"KORVI", L"korvi"}) {
    HANDLE xcv = nullptr;
    ASSERT_TRUE(table_->pfnXcvOpenPort(monitor_, object, SERVER_ACCESS_ADMINISTER, &xcv));
    const wchar_t name[] = L"KORVI";
    DWORD exists = 0, needed = 0;
    // The input length counts bytes with the terminator: six characters of two bytes make 12. The
    // answer comes back as a DWORD.
    EXPECT_EQ(table_->pfnXcvDataPort(xcv, L"PortExists", reinterpret_cast<BYTE*>(const_cast<wchar_t*>(name)),
                                     sizeof name, reinterpret_cast<BYTE*>(&exists), sizeof exists, &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(exists, 1u);
    EXPECT_EQ(needed, sizeof exists);
    // The handle is valid here, so the refusal concerns the query itself.
    EXPECT_EQ(table_->pfnXcvDataPort(xcv, L"MonitorUI", nullptr, 0, nullptr, 0, &needed),
              static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_TRUE(table_->pfnXcvClosePort(xcv));
  }
  // The handle starts as 1 to show that a refused open sets it to null.
  HANDLE xcv = reinterpret_cast<HANDLE>(1);
  SetLastError(0);
  EXPECT_FALSE(table_->pfnXcvOpenPort(monitor_, L"LPT1:", SERVER_ACCESS_ADMINISTER, &xcv));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PORT));
  EXPECT_EQ(xcv, nullptr);
}

}  // namespace
