// Password protection of one file with the standard security handler: the
// private copy of the passwords and permissions, the keys derived from them,
// and the encryption dictionary. Revision 6 (AES-256) unless the record asks
// for revision 3 (RC4 with a 128-bit key).
#pragma once

#include "engine/pdf/aes256_keys.h"
#include "engine/pdf/file_identifier.h"
#include "engine/pdf/object_cipher.h"
#include "engine/pdf/standard_security.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvi {

class DocumentWriter;

class SecurityHandler {
public:
    // True when the record asks for encryption (either password switched on).
    static bool wanted(const SecurityRecord* record);
    // The method the record asks for: RC4 only when it names it.
    static EncryptionMethod method(const SecurityRecord& record);
    // The PDF version a file of this method needs at least (1.7 for
    // AES-256, with Adobe's extension level 8 in the catalog).
    static int minimumVersionMinor(EncryptionMethod method) { return method == EncryptionMethod::Aes256 ? 7 : 0; }

    // Copies the record. A user password whose switch is off is made empty;
    // an owner password whose switch is off becomes random bytes that are
    // never stored or shown, so that no password lifts the permissions (an
    // empty one, or the user's, would). Revision 6 draws its file key and
    // salts here; its passwords are the record's text (the system's code
    // page) as UTF-8.
    explicit SecurityHandler(const SecurityRecord& record);
    ~SecurityHandler();

    EncryptionMethod method() const { return method_; }
    // The stream's key for this identifier: revision 3 derives /O, /P and
    // its file key from it; revision 6's key does not depend on it.
    EncryptionKey computeKeys(const FileIdentifier& id);

    // Object `number`: revision 3: /Filter /Standard, /R 3, /O, /U (from the
    // stream's current file key), /P, /V 2, /Length 128; revision 6: /V 5,
    // /R 6, the crypt filter /AESV3 for strings and streams, /O, /U, /OE,
    // /UE, /P and /Perms.
    void writeEncryptionDictionary(DocumentWriter& writer, std::int32_t number) const;

private:
    void writeRevision6(DocumentWriter& writer) const;

    std::unique_ptr<SecurityRecord> record_;
    EncryptionMethod method_;
    std::int32_t permissions_ = 0;
    // Revision 3.
    Key32 paddedUser_{};
    Key32 paddedOwner_{};
    Key32 ownerKey_{};
    // Revision 6.
    AesFileKey aesKey_{};
    Revision6Keys revision6_{};
};

}  // namespace korvi
