// Password protection of one file with the standard security handler
// (revision 3, RC4 with a 128-bit key): the private copy of the passwords and
// permissions, the keys derived from them, and the encryption dictionary.
#pragma once

#include "engine/pdf/file_identifier.h"
#include "engine/pdf/standard_security.h"

#include <array>
#include <cstdint>
#include <memory>

namespace korvi {

class DocumentWriter;
class OutputStream;

class SecurityHandler {
public:
    // True when the record asks for encryption (either password switched on).
    static bool wanted(const SecurityRecord* record);

    // Copies the record. A user password whose switch is off is made empty;
    // an owner password whose switch is off becomes random bytes that are
    // never stored or shown, so that no password lifts the permissions (an
    // empty one, or the user's, would).
    explicit SecurityHandler(const SecurityRecord& record);
    ~SecurityHandler();

    // /O, /P and then the file key for this identifier.
    FileKey computeKeys(const FileIdentifier& id);
    const Key32& ownerKey() const { return ownerKey_; }
    std::int32_t permissions() const { return permissions_; }

    // Object `number`: /Filter /Standard, /R 3, /O, /U (from the stream's
    // current file key), /P, /V 2, /Length 128.
    void writeEncryptionDictionary(DocumentWriter& writer, std::int32_t number) const;

private:
    std::unique_ptr<SecurityRecord> record_;
    Key32 paddedUser_{};
    Key32 paddedOwner_{};
    Key32 ownerKey_{};
    std::int32_t permissions_ = 0;
};

}  // namespace korvi
