#include "engine/pdf/security_handler.h"

#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_stream.h"
#include "engine/pdf/pdf_strings.h"
#include "platform/crypto.h"

#include <cstddef>
#include <cstring>

namespace korvi {

static_assert(sizeof(SecurityRecord) == 88, "the security record is 88 bytes of the settings");
static_assert(offsetof(SecurityRecord, useOwnerPassword) == 40 && offsetof(SecurityRecord, ownerPassword) == 44 &&
                  offsetof(SecurityRecord, printPermission) == 77 && offsetof(SecurityRecord, allowCopy) == 80 &&
                  offsetof(SecurityRecord, allowAccessibility) == 84,
              "security record layout");

bool SecurityHandler::wanted(const SecurityRecord* record) {
    return record && (record->useUserPassword != 0 || record->useOwnerPassword != 0);
}

SecurityHandler::SecurityHandler(const SecurityRecord& record) : record_(std::make_unique<SecurityRecord>(record)) {
    // Both fields end in a NUL within their bounds, whatever the caller gave.
    record_->userPassword[sizeof record_->userPassword - 1] = '\0';
    record_->ownerPassword[sizeof record_->ownerPassword - 1] = '\0';
    if (record_->useUserPassword == 0) record_->userPassword[0] = '\0';
    paddedUser_ = padPassword(record_->userPassword);
    if (record_->useOwnerPassword == 0) {
        std::memset(record_->ownerPassword, 0, sizeof record_->ownerPassword);
        platform::crypto::randomBytes(paddedOwner_.data(), paddedOwner_.size());
    } else {
        paddedOwner_ = padPassword(record_->ownerPassword);
    }
}

SecurityHandler::~SecurityHandler() = default;

FileKey SecurityHandler::computeKeys(const FileIdentifier& id) {
    ownerKey_ = computeOwnerKey(paddedOwner_, paddedUser_);
    permissions_ = computePermissions(*record_);
    return computeFileKey(paddedUser_, ownerKey_, permissions_, id.data());
}

void SecurityHandler::writeEncryptionDictionary(DocumentWriter& writer, std::int32_t number) const {
    OutputStream& stream = writer.stream();
    writer.beginObject(number, false);
    stream.printf("<<\r\n/Filter /Standard\r\n");
    stream.printf("/R 3\r\n");
    const Key32 userKey = computeUserKey(stream.fileKey(), writer.identifier().data());
    stream.write("/O (" + escapeLiteralBytes(ownerKey_.data(), ownerKey_.size()) + ")\r\n");
    stream.write("/U (" + escapeLiteralBytes(userKey.data(), userKey.size()) + ")\r\n");
    stream.printf("/P %d\r\n", permissions_);
    stream.printf("/V 2\r\n/Length 128\r\n");
    stream.printf(">>\r\n");
    writer.endObject();
}

}  // namespace korvi
