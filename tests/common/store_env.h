// Points the host's printer store at a scratch folder for one test and puts
// the environment back afterwards.
#pragma once

#include "tests/support/tool.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pooltest {

class ScopedEnv {
public:
    void set(const char* name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        apply(name, value);
    }
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first.c_str(), it->second);
    }

private:
    static void apply(const char* name, const std::optional<std::string>& value) {
        testsupport::setEnv(name, value ? value->c_str() : nullptr);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A store of its own in a scratch folder.
struct ScratchStore {
    testsupport::ScratchDir dir;
    ScopedEnv env;
    ScratchStore() { env.set("VELMOPDF_HOME", dir.path()); }
    std::string printerFolder() const { return dir.path() + "/printers/VelmoPDF Pro"; }
    std::string devmodeFile() const { return printerFolder() + "/devmode"; }
};

}  // namespace pooltest
