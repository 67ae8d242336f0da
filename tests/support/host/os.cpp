// Tools run through the shell; the environment through libc.
#include "tests/support/tool.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

namespace testsupport {

ToolResult run(const std::string& command) {
    ToolResult result;
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    // Without a pipe the result keeps its defaults: exit code -1 and no output.
    if (!pipe) return result;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) result.output.append(buf.data(), n);
    int status = ::pclose(pipe);
    // A shell ended by a signal has no exit status and also reports -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// `command -v` is built into the shell and succeeds only for a name it can resolve; quoting keeps
// the name one word.
bool haveTool(const std::string& name) { return run("command -v " + quote(name)).exitCode == 0; }

std::string quote(const std::string& text) { return shellQuote(text); }

std::string systemFile(const std::string& linuxPath) { return linuxPath; }

void setEnv(const char* name, const char* value) {
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
}

}  // namespace testsupport
