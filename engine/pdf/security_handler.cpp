/*
 * Turns the password record into encryption keys and writes the matching encryption dictionary.
 * The constructor does whatever needs no file identifier: it normalises its copy of the record,
 * computes the permissions, then either pads the passwords for RC4 or derives the whole AES key
 * set. computeKeys() then returns the key, and for RC4 it also fills ownerKey_. The RC4 dictionary
 * must therefore come after computeKeys(), once the stream holds that file key, and with the same
 * identifier; the AES dictionary only writes out values made at construction.
 */
#include "engine/pdf/security_handler.h"

#include "engine/pdf/document_writer.h"
#include "engine/pdf/output_stream.h"
#include "engine/pdf/pdf_strings.h"
#include "platform/codepage.h"
#include "platform/crypto.h"
#include "platform/files.h"

#include <cstddef>
#include <cstring>

namespace korvi {

static_assert(sizeof(SecurityRecord) == 88, "the security record is 88 bytes of the settings");
// The size alone would not notice two fields changing places, so the offsets are pinned as well.
// For example, ownerPassword starts at 44 and takes 33 bytes, which puts printPermission at 77.
static_assert(offsetof(SecurityRecord, useOwnerPassword) == 40 && offsetof(SecurityRecord, ownerPassword) == 44 &&
                  offsetof(SecurityRecord, printPermission) == 77 &&
                  offsetof(SecurityRecord, encryptionMethod) == 79 && offsetof(SecurityRecord, allowCopy) == 80 &&
                  offsetof(SecurityRecord, allowAccessibility) == 84,
              "security record layout");

namespace {

// The record's passwords hold at most 32 bytes, and revision 3 takes no
// more: revision 6 takes the same text. A random owner password is as long.
constexpr std::size_t kPasswordBytes = 32;

// A password of the record (8-bit text of the system's code page) as
// revision 6 takes it: its characters in UTF-8.
std::string revision6Text(const char* field) {
    return revision6Password(platform::toUtf8(platform::fromAnsi({field, strnlen(field, kPasswordBytes)})));
}

template <std::size_t N>
void writeBytes(OutputStream& stream, const char* key, const std::array<std::uint8_t, N>& bytes) {
    // The values are binary and may contain zero bytes, which would end a %s argument early, so
    // the line is built as a string of known length and not through printf.
    stream.write(std::string(key) + " (" + escapeLiteralBytes(bytes.data(), bytes.size()) + ")\r\n");
}

}  // namespace

bool SecurityHandler::wanted(const SecurityRecord* record) {
    return record && (record->useUserPassword != 0 || record->useOwnerPassword != 0);
}

EncryptionMethod SecurityHandler::method(const SecurityRecord& record) {
    return record.encryptionMethod == static_cast<std::uint8_t>(EncryptionMethod::Rc4) ? EncryptionMethod::Rc4
                                                                                      : EncryptionMethod::Aes256;
}

SecurityHandler::SecurityHandler(const SecurityRecord& record)
    : record_(std::make_unique<SecurityRecord>(record)), method_(method(record)) {
    // Both fields end in a NUL within their bounds, whatever the caller gave.
    record_->userPassword[sizeof record_->userPassword - 1] = '\0';
    record_->ownerPassword[sizeof record_->ownerPassword - 1] = '\0';
    // A NUL in the first byte is enough here, because both padPassword() and revision6Text() stop
    // reading at it.
    if (record_->useUserPassword == 0) record_->userPassword[0] = '\0';
    if (record_->useOwnerPassword == 0) std::memset(record_->ownerPassword, 0, sizeof record_->ownerPassword);
    permissions_ = computePermissions(*record_);

    // Stays empty when the record supplies the owner password; the branches below use that
    // emptiness to tell the two cases apart.
    std::string randomOwner;
    if (record_->useOwnerPassword == 0) {
        randomOwner.resize(kPasswordBytes);
        platform::crypto::randomBytes(randomOwner.data(), randomOwner.size());
    }
    if (method_ == EncryptionMethod::Rc4) {
        paddedUser_ = padPassword(record_->userPassword);
        if (randomOwner.empty()) {
            paddedOwner_ = padPassword(record_->ownerPassword);
        } else {
            std::memcpy(paddedOwner_.data(), randomOwner.data(), paddedOwner_.size());
        }
        // RC4 can go no further yet: its file key also hashes the identifier, which computeKeys()
        // receives.
        return;
    }
    platform::crypto::randomBytes(aesKey_.data(), aesKey_.size());
    // Random bytes go in as they are. Passing them through revision6Text() would treat them as
    // code page text and stop at the first zero byte.
    const std::string owner = randomOwner.empty() ? revision6Text(record_->ownerPassword) : randomOwner;
    revision6_ = computeRevision6Keys(revision6Text(record_->userPassword), owner, aesKey_, permissions_);
}

SecurityHandler::~SecurityHandler() = default;

EncryptionKey SecurityHandler::computeKeys(const FileIdentifier& id) {
    EncryptionKey key;
    key.method = method_;
    if (method_ == EncryptionMethod::Aes256) {
        key.bytes = aesKey_;
        return key;
    }
    // Must come before the file key, which hashes this value, and is kept because the dictionary
    // later writes the same bytes as /O.
    ownerKey_ = computeOwnerKey(paddedOwner_, paddedUser_);
    const FileKey fileKey = computeFileKey(paddedUser_, ownerKey_, permissions_, id.data());
    std::copy(fileKey.begin(), fileKey.end(), key.bytes.begin());
    return key;
}

void SecurityHandler::writeEncryptionDictionary(DocumentWriter& writer, std::int32_t number) const {
    OutputStream& stream = writer.stream();
    writer.beginObject(number, false);
    stream.printf("<<\r\n/Filter /Standard\r\n");
    if (method_ == EncryptionMethod::Aes256) {
        writeRevision6(writer);
    } else {
        stream.printf("/R 3\r\n");
        writeBytes(stream, "/O", ownerKey_);
        // The file key comes from the stream and not from this object, so a reader can confirm a
        // password only if the stream already carries the key that computeKeys() returned.
        writeBytes(stream, "/U", computeUserKey(stream.fileKey(), writer.identifier().data()));
        stream.printf("/P %d\r\n", permissions_);
        stream.printf("/V 2\r\n/Length 128\r\n");
    }
    stream.printf(">>\r\n");
    writer.endObject();
}

void SecurityHandler::writeRevision6(DocumentWriter& writer) const {
    OutputStream& stream = writer.stream();
    stream.printf("/V 5\r\n/R 6\r\n/Length 256\r\n");
    stream.printf("/CF << /StdCF << /AuthEvent /DocOpen /CFM /AESV3 /Length 32 >> >>\r\n");
    stream.printf("/StmF /StdCF\r\n/StrF /StdCF\r\n");
    writeBytes(stream, "/O", revision6_.owner);
    writeBytes(stream, "/U", revision6_.user);
    writeBytes(stream, "/OE", revision6_.ownerKey);
    writeBytes(stream, "/UE", revision6_.userKey);
    stream.printf("/P %d\r\n", permissions_);
    writeBytes(stream, "/Perms", revision6_.perms);
}

}  // namespace korvi
