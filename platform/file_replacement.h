// Replacing a file only by a complete new one. Everything that writes a file
// the user owns (a merge, a print job, the test page, the stored settings)
// writes a temporary file beside it and renames it into place, so that the
// destination is at every moment the old file or the complete new one.
//
// Around that rename:
// - a symbolic link is followed: the file it points to is replaced, the link stays;
// - what is not a regular file (a folder, a device, a pipe) is refused at once;
// - an exclusive lock beside the destination serialises the writers of one
//   file, across processes (held from begin() to commit() when asked, so that
//   a read-modify-replace sees the previous writer's result);
// - the temporary file is readable by the owner alone while it is written, and
//   the result gets the old file's mode (and owner and group where allowed);
// - temporaries carry the creating process's id, and those of this destination
//   whose process has ended (killed mid-write) are removed by the next writer;
// - a temporary's name is the destination's, cut short where the whole would
//   pass the file system's limit on a name or the caller's on the path, so
//   that any name the system takes can be replaced;
// - a destination that is itself a temporary of this process (a command's
//   job file, handed to the printer driver it runs) is written in place: the
//   replacement that made it puts it in place whole, or removes it.
#pragma once

#include "platform/wintypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

enum class ReplaceError : std::uint8_t {
    None,
    NotRegular,     // the destination is a folder, a device or a pipe
    Busy,           // another writer held the destination's lock for the whole wait
    CannotLock,     // the lock beside the destination could not be created
    CannotCreate,   // no temporary file could be created beside the destination
    CannotReplace,  // the complete file could not be put in the destination's place
    UntrustedLink,  // a link on the way that another user made in a folder others may write
};

struct ReplaceOptions {
    // Hold the lock from begin() to commit(); otherwise it is taken while the
    // temporary is made and again for the rename.
    bool lockWhileWriting = true;
    // A destination that does not exist yet becomes the user's alone.
    bool privateFile = false;
    std::uint32_t waitMilliseconds = 60000;
    // The longest path of the temporary, in UTF-16 units, where the caller
    // holds it in a field of that size (0: the file system's limit alone).
    std::size_t longestTemporaryPath = 0;
};

class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Follows links, checks the destination, takes the lock, removes abandoned
    // temporaries of this destination and creates an empty temporary file.
    // False with error() set.
    bool begin(WStringView destination, const ReplaceOptions& options = {});
    // The file that is replaced (links followed) and the file to write.
    const WString& target() const { return target_; }
    const WString& temporary() const { return temporary_; }
    // Puts the written temporary in the target's place. False with error() set;
    // the target is then as it was and the complete temporary stays, for the
    // caller to keep under another name (or abandon()).
    bool commit();
    // Removes the temporary and releases the lock (the destructor does it too).
    void abandon();
    // Releases the lock and gives up the temporary without removing it (the
    // complete file a failed commit left, for the caller to keep). Its path;
    // empty when there is none of this replacement's own.
    WString release();

    ReplaceError error() const { return error_; }
    // The cause, for the user, to follow the path it concerns: "cannot write
    // '<path>': <message>".
    std::string message() const;

private:
    bool fail(ReplaceError error, int systemError);
    bool locked() const;
    bool lock();
    void unlock();
    bool createTemporary();
    void removeAbandoned() const;
    bool keepAttributesAndRename();
    // The path of a new temporary of the target.
    WString temporaryPath(std::uint32_t processId, std::uint32_t random) const;

    ReplaceOptions options_;
    WString target_;
    WString temporary_;
    ReplaceError error_ = ReplaceError::None;
    int systemError_ = 0;
    bool inPlace_ = false;    // the target is another replacement's temporary
    bool committing_ = false;  // a failure keeps the written temporary
#ifdef _WIN32
    void* lock_ = nullptr;  // the lock file, opened without sharing
#else
    int lock_ = -1;
#endif
    WString lockPath_;
};

// The names of temporaries and locks, for the parts that must recognise them.
// "<name>.~velmo<pid>-<digits>.tmp" beside "<name>" (whose name may be cut
// short in a replacement's temporaries).
WString temporaryName(WStringView destinationName, std::uint32_t processId, std::uint32_t random);
// The destination a temporary path stands for, or the path itself when it
// is not one of ours: a file's identity is its destination's, not the
// temporary name it was written under.
WString destinationOfTemporary(WStringView path);
// The process id in a temporary's name beside `destinationName`; 0 when the
// name is not a temporary of that destination (one whose name begins as the
// temporary's cut name does counts as its destination).
std::uint32_t temporaryOwner(WStringView fileName, WStringView destinationName);
// The lock file's name beside "<name>".
WString lockName(WStringView destinationName);

}  // namespace platform
