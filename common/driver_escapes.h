// The private escapes by which the user-interface driver reads the graphics
// driver's settings and hands it the per-job values, with their input sizes,
// by which a failed job's caller asks the graphics driver why it failed, and
// by which the end of a document learns which attachments were left out,
// what the PDF/A setting did to the job and where pages that could not take
// the destination's place were kept.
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
// out: the files the settings name to attach that the job left out, as
// NUL-terminated UTF-16 strings ended by an empty one, each an
// AttachmentProblem unit followed by the path (entries past the buffer left
// off whole); an empty list while none is left out
constexpr std::uint32_t ESC_GET_LEFT_OUT_ATTACHMENTS = 0x10006;
// out: what the PDF/A setting changed of the device's last job, or why its
// file claims no PDF/A level: UTF-8 lines, each ended by a line feed, cut to
// the buffer at a line's end and always terminated; empty when there is nothing to say
constexpr std::uint32_t ESC_GET_ARCHIVE_NOTES = 0x10007;
// out: where the device's last job kept its complete file when it could not
// take the destination's place, a UTF-16 path of up to kOutputPathUnits
// units with its terminator (0 when the buffer cannot hold it whole); empty
// while the file went where it was meant to
constexpr std::uint32_t ESC_GET_KEPT_PAGES = 0x10008;

// Why a file is not attached: the engine's codes ('1' to '4'), and the
// driver's for a PDF/A level that holds no attachments ('5').
enum class AttachmentProblem : char16_t {
    Missing = u'1',       // no such file
    NotAFile = u'2',      // a folder, a device, a pipe
    Unreadable = u'3',    // it cannot be opened
    TooLarge = u'4',      // 2 GiB or more
    ArchiveLevel = u'5',  // PDF/A-1b and PDF/A-2b hold none
};

constexpr std::uint32_t kDocInfoBlockSize = 1936;
constexpr std::uint32_t kOutputPathUnits = 260;
constexpr std::uint32_t kOutputPathSize = 2 * kOutputPathUnits;
constexpr std::uint32_t kAppendModeSize = 1;

}  // namespace velmocommon
