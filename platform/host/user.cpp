/*
 * Names the user the process runs as, from the password database or else $USER, and decodes system
 * text as UTF-8.
 */
#include "platform/user.h"

#include "platform/files.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

WString currentUserName() {
    std::string name;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        name = found->pw_name;
    else if (const char* user = std::getenv("USER"))
        name = user;
    WString wide = fromUtf8(name);
    // At most 64 units are kept; without either source the name is empty.
    if (wide.size() > 64) wide.resize(64);
    return wide;
}

WString pathFromSystemText(std::string_view text) { return fromUtf8(text); }

}  // namespace platform
