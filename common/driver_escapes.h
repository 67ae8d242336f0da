// The private escapes by which the user-interface driver reads the graphics
// driver's settings and hands it the per-job values, with their input sizes,
// and by which a failed job's caller asks the graphics driver why it failed.
#pragma once

#include <cstdint>

namespace velmocommon {

constexpr std::uint32_t ESC_GET_SETTINGS = 0x10001;     // out: the whole DriverDevmode
constexpr std::uint32_t ESC_SET_DOCINFO = 0x10002;      // in: a DocInfoBlock
constexpr std::uint32_t ESC_SET_OUTPUT_PATH = 0x10003;  // in: a UTF-16 path of 260 units
constexpr std::uint32_t ESC_SET_APPEND_MODE = 0x10004;  // in: the existing-file action byte
// out: why the device's last job failed, UTF-8 text cut to the buffer and
// always terminated; empty while no job has failed
constexpr std::uint32_t ESC_GET_FAILURE_REASON = 0x10005;

constexpr std::uint32_t kDocInfoBlockSize = 1936;
constexpr std::uint32_t kOutputPathUnits = 260;
constexpr std::uint32_t kOutputPathSize = 2 * kOutputPathUnits;
constexpr std::uint32_t kAppendModeSize = 1;

}  // namespace velmocommon
