// Test helpers: scratch folders and the external PDF tools that check our output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ToolResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

// Runs a shell command and collects what it prints (exit code -1 when it
// cannot run at all).
ToolResult run(const std::string& command);
// True when the named program is on the PATH.
bool haveTool(const std::string& name);
// Paths in the tests are UTF-8 text; on Windows a plain std::string would be
// read in the ANSI code page.
std::filesystem::path utf8Path(const std::string& path);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// Single-quoted for the shell; under Wine a Windows path becomes its Linux name.
std::string quote(const std::string& text);
// Single-quoted for the shell, as it is.
std::string shellQuote(const std::string& text);
// A file of the Linux system (a Debian package's), by the name this program
// opens it with: under Wine through drive Z:.
std::string systemFile(const std::string& linuxPath);
// UTF-16 text in the unit of the public C headers (korvicore.h, korvipdc.h),
// for tests that cannot include the platform's headers beside them.
#ifdef _WIN32
using Utf16String = std::wstring;
#else
using Utf16String = std::u16string;
#endif
Utf16String utf16(const std::string& utf8);
// Bytes as upper-case hexadecimal digits, and back.
std::string hex(const std::uint8_t* bytes, std::size_t n);
template <typename Bytes>
std::string hex(const Bytes& bytes) {
    return hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}
std::string fromHex(const std::string& digits);
// `windows` on Windows, `posix` elsewhere: a full path of this platform, as
// stored output folders and files must be.
template <typename Text>
constexpr Text fullPath(Text windows, Text posix) {
#ifdef _WIN32
    (void)posix;
    return windows;
#else
    (void)windows;
    return posix;
#endif
}

// Sets the environment variable, or removes it when `value` is null.
void setEnv(const char* name, const char* value);

// The temporary folder (TMPDIR on the host, TMP and TEMP on Windows) set to
// `path` while it lives, then set back.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& path) {
        for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            setEnv(name, path.c_str());
        }
    }
    ~TemporaryFolder() {
        for (const auto& [name, value] : saved_) setEnv(name, value ? value->c_str() : nullptr);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// A fresh folder that is removed with everything in it at the end of the test.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The folder of the build tree (for programs the tests run).
std::string buildDir();

}  // namespace testsupport
