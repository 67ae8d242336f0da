#include "platform/host/store_folder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace platform {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string storeFolder() {
    std::string home = environment("VELMOPDF_HOME");
    if (!home.empty()) return home;
    std::string data = environment("XDG_DATA_HOME");
    // Relative values are to be ignored.
    if (!data.empty() && data[0] == '/') return data + "/velmopdf";
    return environment("HOME") + "/.local/share/velmopdf";
}

bool makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        // The stored records may hold document passwords: only the user may look in.
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
