// Tools run under Wine. The tools that check our files are Linux programs:
// Wine starts one given to CreateProcess, but hands it neither our pipes nor,
// when it ends, its exit code. So the command runs in /bin/sh, which writes
// its output and exit status to files that are read back here, and every
// Windows path in a command is given to the tool as its Linux name. Outside
// Wine no tool runs, and tests that need one report themselves skipped.
#include "tests/support/tool.h"

#include "platform/files.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace testsupport {

namespace {

using UnixNameFunction = char*(__cdecl*)(const WCHAR*);

// Wine's own kernel32 export: the Linux name of a Windows path.
UnixNameFunction unixNameFunction() {
    static const auto function = reinterpret_cast<UnixNameFunction>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(UTF16("kernel32.dll")), "wine_get_unix_file_name")));
    return function;
}

std::string unixName(const std::string& windowsPath) {
    char* name = unixNameFunction()(platform::fromUtf8(windowsPath).c_str());
    if (!name) return windowsPath;
    std::string result(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

bool isWindowsPath(const std::string& text) {
    return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
           (text[2] == '\\' || text[2] == '/');
}

}  // namespace

ToolResult run(const std::string& command) {
    ToolResult result;
    if (!unixNameFunction()) {
        result.output = "the checking tools run only under Wine";
        return result;
    }
    ScratchDir work;
    const std::string status = work.file("status");
    // Wine gives a Linux program the Windows search path.
    writeFile(work.file("run.sh"), "PATH=/usr/local/bin:/usr/bin:/bin\n( " + command + " ) >" + shellQuote(unixName(work.file("output"))) +
                                       " 2>&1\necho $? >" + shellQuote(unixName(status + ".part")) + "\nmv " +
                                       shellQuote(unixName(status + ".part")) + " " +
                                       shellQuote(unixName(status)) + "\n");
    WString commandLine = UTF16("/bin/sh \"") + platform::fromUtf8(unixName(work.file("run.sh"))) + UTF16("\"");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        result.output = "cannot start /bin/sh";
        return result;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // The process handle of a Linux program does not wait for it: its status file does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (!std::filesystem::exists(status)) {
        if (std::chrono::steady_clock::now() > deadline) {
            result.output = "the command did not end within 10 minutes: " + command;
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.exitCode = std::stoi(readFile(status));
    result.output = readFile(work.file("output"));
    return result;
}

bool haveTool(const std::string& name) {
    return unixNameFunction() && run("command -v " + shellQuote(name)).exitCode == 0;
}

std::string quote(const std::string& text) { return shellQuote(isWindowsPath(text) ? unixName(text) : text); }

// Wine's default drive Z: is the Linux root.
std::string systemFile(const std::string& linuxPath) { return "Z:" + linuxPath; }

void setEnv(const char* name, const char* value) { ::_putenv_s(name, value ? value : ""); }

}  // namespace testsupport
