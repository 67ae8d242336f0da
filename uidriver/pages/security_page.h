// The Document Security page without its window.
#pragma once

#include "common/driver_devmode.h"
#include "uidriver/pages/page_result.h"

#include <optional>
#include <string>

namespace korvipdu::pages {

constexpr int kPrintPermissionCount = 3;
constexpr int kChangePermissionCount = 5;
constexpr int kEncryptionMethodCount = 2;  // AES-256, RC4 128-bit
constexpr std::size_t kMaxPassword = 32;  // bytes of 8-bit text, the terminator apart

struct SecurityControls {
    bool useUserPassword = false, useOwnerPassword = false;
    WString userPassword, ownerPassword;
    int printPermission = 0;  // list indexes; -1 when nothing is selected
    int changePermission = 0;
    int encryptionMethod = 0;
    bool allowCopy = false, allowAccessibility = false;
};

SecurityControls securityInit(const velmocommon::DriverSettings& s);

struct SecurityEnabling {
    bool userPassword;
    bool encryption;     // the method and its label, while either password is on
    bool permissions;    // owner password, both lists and labels, "copying"
    bool accessibility;  // needs the owner password, and copying not allowed
};
SecurityEnabling securityEnabling(const SecurityControls& c);

// A password as the 8-bit text of the system's code page; nothing when a
// character has no exact mapping or the text needs more than 32 bytes.
std::optional<std::string> passwordBytes(WStringView text);

// Writes the controls into `s`; refused when a password cannot be stored as
// typed. The passwords are kept even while their box is unchecked.
PageResult securityApply(const SecurityControls& c, velmocommon::DriverSettings& s);

}  // namespace korvipdu::pages
