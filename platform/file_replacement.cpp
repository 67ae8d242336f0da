// The portable half of FileReplacement: the names of temporaries and locks,
// the order of the steps and the messages. The steps that touch the file
// system are per target.
#include "platform/file_replacement.h"

#include "platform/files.h"
#include "platform/unique_file.h"

namespace platform {

namespace {

const std::string_view kTemporaryMark = ".~velmo";
const std::string_view kTemporaryEnd = ".tmp";
const std::string_view kLockEnd = ".~velmo.lock";
void append(WString& out, std::string_view ascii) { out.append(ascii.begin(), ascii.end()); }

void appendNumber(WString& out, std::uint32_t value, int base) {
    WString digits;
    do {
        digits.insert(digits.begin(), static_cast<WCHAR>("0123456789abcdef"[value % base]));
        value /= base;
    } while (value != 0);
    out += digits;
}

bool endsWith(WStringView text, std::string_view end) {
    return text.size() >= end.size() && std::equal(end.begin(), end.end(), text.end() - end.size());
}

// The name and process id of a temporary's name: "<name>.~velmo<pid>-<hex>.tmp".
bool splitTemporaryName(WStringView fileName, WStringView& destination, std::uint32_t& pid) {
    if (!endsWith(fileName, kTemporaryEnd)) return false;
    const WStringView body = fileName.substr(0, fileName.size() - kTemporaryEnd.size());
    const WString mark(kTemporaryMark.begin(), kTemporaryMark.end());
    const std::size_t at = body.rfind(mark);
    if (at == WStringView::npos || at == 0) return false;
    const WStringView rest = body.substr(at + mark.size());
    const std::size_t dash = rest.find(WCHAR('-'));
    if (dash == 0 || dash == WStringView::npos || dash > 10 || dash + 1 == rest.size()) return false;
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < dash; ++k) {
        if (rest[k] < '0' || rest[k] > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(rest[k] - '0');
    }
    for (std::size_t k = dash + 1; k < rest.size(); ++k)
        if (!((rest[k] >= '0' && rest[k] <= '9') || (rest[k] >= 'a' && rest[k] <= 'f'))) return false;
    if (value == 0 || value > UINT32_MAX) return false;
    destination = body.substr(0, at);
    pid = static_cast<std::uint32_t>(value);
    return true;
}

}  // namespace

WString temporaryName(WStringView destinationName, std::uint32_t processId, std::uint32_t random) {
    WString name(destinationName);
    append(name, kTemporaryMark);
    appendNumber(name, processId, 10);
    name.push_back('-');
    appendNumber(name, random, 16);
    append(name, kTemporaryEnd);
    return name;
}

WString destinationOfTemporary(WStringView path) {
    const WString folder = folderOf(path);
    WString name = fileNameOf(path);
    // A print job's temporary may stand beside the command's own temporary.
    WStringView destination;
    std::uint32_t pid = 0;
    while (splitTemporaryName(name, destination, pid)) name = WString(destination);
    return folder + name;
}

std::uint32_t temporaryOwner(WStringView fileName, WStringView destinationName) {
    WStringView destination;
    std::uint32_t pid = 0;
    if (!splitTemporaryName(fileName, destination, pid)) return 0;
    // Also a print job's temporary beside a command's own temporary of the
    // destination (as earlier versions made them), and one whose name was cut.
    const WString stem = destinationOfTemporary(destination);
    return destinationName.substr(0, stem.size()) == stem ? pid : 0;
}

WString lockName(WStringView destinationName) {
    // Names that share the first 243 bytes share a lock: their writers only wait
    // for each other.
    WString end;
    append(end, kLockEnd);
    return fittedName(destinationName, end);
}

FileReplacement::~FileReplacement() { abandon(); }

bool FileReplacement::fail(ReplaceError error, int systemError) {
    if (error_ == ReplaceError::None) {
        error_ = error;
        systemError_ = systemError;
    }
    if (committing_)
        unlock();
    else
        abandon();
    return false;
}

WString FileReplacement::temporaryPath(std::uint32_t processId, std::uint32_t random) const {
    const WString folder = folderOf(target_);
    return folder + fittedName(fileNameOf(target_), temporaryName(WStringView(), processId, random), folder.size(),
                                options_.longestTemporaryPath);
}

bool FileReplacement::begin(WStringView destination, const ReplaceOptions& options) {
    abandon();
    options_ = options;
    error_ = ReplaceError::None;
    const std::optional<WString> resolved = resolveLinks(destination);
    if (!resolved) return fail(ReplaceError::UntrustedLink, 0);
    target_ = *resolved;
    if (fileKind(target_) == FileKind::Other) return fail(ReplaceError::NotRegular, 0);
    const WString name = fileNameOf(target_);
    WStringView ownDestination;
    std::uint32_t owner = 0;
    if (splitTemporaryName(name, ownDestination, owner) && owner == detail::currentProcessId() &&
        fileKind(target_) == FileKind::Regular) {
        inPlace_ = true;
        temporary_ = target_;
        return true;
    }
    if (!lock()) return false;
    removeAbandoned();
    if (!createTemporary()) return false;
    if (!options_.lockWhileWriting) unlock();
    return true;
}

bool FileReplacement::commit() {
    if (temporary_.empty()) return fail(ReplaceError::CannotReplace, 0);
    if (inPlace_) {
        temporary_.clear();
        return true;
    }
    // The temporary is complete: what fails from here leaves it for the caller.
    committing_ = true;
    const bool placed = (locked() || lock()) &&
                        // The destination may have become something else while the file was written.
                        (fileKind(target_) != FileKind::Other || fail(ReplaceError::NotRegular, 0)) &&
                        keepAttributesAndRename();
    committing_ = false;
    if (!placed) return false;
    temporary_.clear();
    unlock();
    return true;
}

void FileReplacement::abandon() {
    if (!temporary_.empty() && !inPlace_) deleteFile(temporary_);
    temporary_.clear();
    inPlace_ = false;
    unlock();
}

WString FileReplacement::release() {
    WString written = inPlace_ ? WString() : std::move(temporary_);
    temporary_.clear();
    abandon();
    return written;
}

std::string FileReplacement::message() const {
    const std::string why = systemError_ != 0 ? " (" + systemErrorText(systemError_) + ")" : std::string();
    switch (error_) {
        case ReplaceError::None: return {};
        case ReplaceError::NotRegular: return "it is not a regular file";
        case ReplaceError::Busy: return "another program is still writing it; try again later";
        case ReplaceError::CannotLock:
        case ReplaceError::CannotCreate: return "no file can be created in its folder" + why;
        case ReplaceError::CannotReplace: return "the complete file could not take its place" + why;
        case ReplaceError::UntrustedLink:
            return "it is a link that another user made in a folder others may write, and it is not followed";
    }
    return {};
}

}  // namespace platform
