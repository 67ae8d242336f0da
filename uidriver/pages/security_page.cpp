/*
 * Converts the security settings between the record's fixed 8-bit fields and the page's controls.
 * securityInit decodes the stored passwords to UTF-16, and securityApply encodes them again
 * through passwordBytes, which rejects text that would not survive the round trip. Both passwords
 * are converted before the first field is written, so a refusal changes nothing in the record.
 */
#include "uidriver/pages/security_page.h"

#include "platform/codepage.h"
#include "uidriver/res/resource_ids.h"

#include <cstring>

using velmocommon::DriverSettings;

namespace korvipdu::pages {

namespace {

// The length is bounded by size, so a password filling all the bytes is read without needing a
// terminator.
std::string_view storedText(const char* field, std::size_t size) { return {field, strnlen(field, size)}; }

// Clearing the whole field first removes the tail of a longer earlier password. There is no length
// check here: bytes must fit in size, which passwordBytes ensures with its limit of 32.
void storePassword(const std::string& bytes, char* field, std::size_t size) {
    std::memset(field, 0, size);
    std::memcpy(field, bytes.data(), bytes.size());
}

}  // namespace

SecurityControls securityInit(const DriverSettings& s) {
    SecurityControls c;
    c.useUserPassword = s.useUserPassword != 0;
    c.useOwnerPassword = s.useOwnerPassword != 0;
    c.userPassword = platform::fromAnsi(storedText(s.userPassword, kMaxPassword));
    c.ownerPassword = platform::fromAnsi(storedText(s.ownerPassword, kMaxPassword));
    c.printPermission = s.printPermission;
    c.changePermission = s.changePermission;
    c.encryptionMethod = s.encryptionMethod;
    c.allowCopy = s.allowCopy != 0;
    c.allowAccessibility = s.allowAccessibility != 0;
    return c;
}

SecurityEnabling securityEnabling(const SecurityControls& c) {
    return {c.useUserPassword, c.useUserPassword || c.useOwnerPassword, c.useOwnerPassword,
            c.useOwnerPassword && !c.allowCopy};
}

std::optional<std::string> passwordBytes(WStringView text) {
    std::string out;
    for (WCHAR ch : text) {
        // An exact mapping only: the code page's best fit ("L" for "Ł") would
        // store another password than the one typed.
        const std::string bytes = platform::toCodePage(0, static_cast<char16_t>(ch), 0);
        // A zero byte would end the text early when storedText reads it back.
        if (bytes.empty() || bytes[0] == 0) return std::nullopt;
        unsigned code = static_cast<unsigned char>(bytes[0]);
        // A two-byte character is joined lead byte first: 0x82 and 0xA0 give 0x82A0.
        if (bytes.size() == 2) code = code << 8 | static_cast<unsigned char>(bytes[1]);
        if (platform::fromCodePage(0, code) != static_cast<char16_t>(ch)) return std::nullopt;
        out += bytes;
    }
    // The limit counts bytes, not characters: 16 two-byte characters fit, 17 need 34 bytes and are
    // refused.
    if (out.size() > kMaxPassword) return std::nullopt;
    return out;
}

PageResult securityApply(const SecurityControls& c, DriverSettings& s) {
    const auto user = passwordBytes(c.userPassword), owner = passwordBytes(c.ownerPassword);
    if (!user || !owner) return PageResult::refused(IDS_REFUSE_PASSWORD);
    s.useUserPassword = c.useUserPassword ? 1 : 0;
    s.useOwnerPassword = c.useOwnerPassword ? 1 : 0;
    storePassword(*user, s.userPassword, sizeof s.userPassword);
    storePassword(*owner, s.ownerPassword, sizeof s.ownerPassword);
    // An index outside the list, including -1 for no selection, keeps the stored value; the next
    // two lists follow the same rule.
    if (c.printPermission >= 0 && c.printPermission < kPrintPermissionCount)
        s.printPermission = static_cast<std::uint8_t>(c.printPermission);
    if (c.changePermission >= 0 && c.changePermission < kChangePermissionCount)
        s.changePermission = static_cast<std::uint8_t>(c.changePermission);
    if (c.encryptionMethod >= 0 && c.encryptionMethod < kEncryptionMethodCount)
        s.encryptionMethod = static_cast<std::uint8_t>(c.encryptionMethod);
    s.allowCopy = c.allowCopy ? 1 : 0;
    s.allowAccessibility = c.allowAccessibility ? 1 : 0;
    return PageResult::applied();
}

}  // namespace korvipdu::pages
