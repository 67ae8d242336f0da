// Files as the engine and the merge library need them: 32-bit positions,
// exclusive creation of output files and shared reading of inputs.
#pragma once

#include "platform/clock.h"
#include "platform/wintypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Read and write access, not shared with other openers, an existing file
    // is truncated. Returns a closed File on failure.
    static File createAlways(WStringView path);
    // An existing regular file for reading; other readers may open it too.
    // Never waits: a pipe or a device is refused at once.
    static File openRead(WStringView path);

    bool isOpen() const { return handle_ != invalid; }
    // True only when all n bytes were written.
    bool write(const void* bytes, std::uint32_t n);
    // Bytes read (short at end of file), or -1 on error.
    std::int32_t read(void* bytes, std::uint32_t n);
    // Current position; -1 on error. Offsets are 32-bit by design.
    std::int32_t position() const;
    bool seek(std::int32_t offset);
    // File size, or -1 when it cannot be told or does not fit 32 bits.
    std::int64_t size() const;
    // Last modification, in local time.
    bool lastWriteTime(LocalTime& out) const;
    // Flushes and closes; false when the system reported an error.
    bool close();

private:
#ifdef _WIN32
    using Native = void*;
    // INVALID_HANDLE_VALUE; a pointer made from an integer cannot be constexpr.
    static inline const Native invalid = reinterpret_cast<Native>(static_cast<std::intptr_t>(-1));
#else
    using Native = int;
    static constexpr Native invalid = -1;
#endif
    explicit File(Native h) : handle_(h) {}
    Native handle_ = invalid;
};

// The system's temporary folder, ending with a path separator.
WString tempFolder();
// The folder part of a path, with its trailing separator ("" when there is none).
WString folderOf(WStringView path);
// The last component of a path (directory and drive removed).
WString fileNameOf(WStringView path);
// The path from the root: a relative one taken from the working folder (and
// on Windows the drive's), as a command line means it; the path itself when
// it is one already or the working folder cannot be had.
WString fullPathOf(WStringView path);
// The longest file name the file systems take: 255 bytes of UTF-8 on POSIX
// systems, 255 UTF-16 units on Windows; and a name's length as they count it.
constexpr std::size_t kLongestName = 255;
std::size_t nameLength(WStringView name);
// `name` followed by `end`, the name cut short (never inside a character, one
// unit at least) where the whole would pass kLongestName or, after
// `folderUnits` of folder, `longestPath` units (0: no such limit).
WString fittedName(WStringView name, WStringView end, std::size_t folderUnits = 0, std::size_t longestPath = 0);
// True when `path` ends in ".pdf" in any case (".pdf" itself included).
bool hasPdfExtension(WStringView path);
// Where new pages that could not take `destination`'s place are kept beside
// it, under a name that replaces nothing: `keep` is tried with
// "NAME (new pages).pdf", then "NAME (new pages 2).pdf" and on to 99 (NAME
// is the destination without ".pdf"), each at most `longestPath` units,
// until it says the pages are there. The name taken; empty when none was.
WString keepNewPages(WStringView destination, std::size_t longestPath,
                     const std::function<bool(const WString& kept)>& keep);
// Whether the path names its file wherever a program runs: from the root
// ("/..." on POSIX systems; "C:\\...", "C:/..." or a network path "\\\\server\\..." on
// Windows), not from the working folder.
bool isAbsolutePath(WStringView path);
// Never throws, since destructors remove their files with it: false also when
// no memory is left to convert the path (the file then stays).
bool deleteFile(WStringView path) noexcept;
bool fileExists(WStringView path);
// Gives a file a new name in its own volume, never replacing one: false
// when `to` exists or the move fails (the file then stays as it was).
bool moveToNewName(WStringView from, WStringView to);

enum class FileKind : std::uint8_t {
    Missing,
    Regular,
    Other,  // a folder, a device, a pipe: never read as a document nor replaced
};
// What is at the path, symbolic links followed.
FileKind fileKind(WStringView path);
// The path with symbolic links followed to the file they name (which need
// not exist); the path itself when it is no link. Nothing when a link on the
// way lies in a folder others may write and neither the user nor the
// folder's owner made it: whoever may write there could send the user's file
// anywhere the user may write (the kernel's rule for world-writable sticky
// folders, applied to any folder others may write).
std::optional<WString> resolveLinks(WStringView path);
// The error of the last failed call: errno, or GetLastError on win32.
int lastSystemError();
// The system's text for an error number (errno, or GetLastError on win32).
std::string systemErrorText(int error);

// UTF-8 <-> UTF-16 helpers for command lines and host paths. Bytes that are
// not UTF-8 survive the round trip (as lone surrogates U+DC80..U+DCFF).
WString fromUtf8(std::string_view text);
std::string toUtf8(WStringView text);
// True when the text holds such a byte, which is no character of any name.
bool hasEscapedBytes(WStringView text);

}  // namespace platform
