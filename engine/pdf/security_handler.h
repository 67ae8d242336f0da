// Password protection of one file with the standard security handler
// (revision 3, RC4 with a 128-bit key): the private copy of the passwords and
// permissions, the keys derived from them, and the encryption dictionary.
#pragma once

#include "engine/pdf/file_identifier.h"

#include <array>
#include <cstdint>
#include <memory>

struct SecurityRecord;

namespace korvi {

class DocumentWriter;
class OutputStream;

class SecurityHandler {
public:
    // True when the record asks for encryption (either password switched on).
    static bool wanted(const SecurityRecord* record);

    // Copies the record; a password whose switch is off is made empty.
    explicit SecurityHandler(const SecurityRecord& record);
    ~SecurityHandler();

    // /O, /P and then the file key for this identifier.
    std::array<std::uint8_t, 16> computeKeys(const FileIdentifier& id);
    const std::array<std::uint8_t, 32>& ownerKey() const { return ownerKey_; }
    std::int32_t permissions() const { return permissions_; }

    // Object `number`: /Filter /Standard, /R 3, /O, /U (from the stream's
    // current file key), /P, /V 2, /Length 128.
    void writeEncryptionDictionary(DocumentWriter& writer, std::int32_t number) const;

private:
    std::unique_ptr<SecurityRecord> record_;
    std::array<std::uint8_t, 32> ownerKey_{};
    std::int32_t permissions_ = 0;
};

}  // namespace korvi
