// Test helpers: scratch folders and the external PDF tools that check our output.
#pragma once

#include <string>

namespace testsupport {

struct ToolResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

// Runs a shell command and collects what it prints.
ToolResult run(const std::string& command);
// True when the named program is on the PATH.
bool haveTool(const std::string& name);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// Single-quoted for the shell.
std::string quote(const std::string& text);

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
