#include "uidriver/host/host_save_system.h"

#include "merge/merge_files.h"
#include "platform/files.h"
#include "platform/user.h"
#include "uidriver/events/save_flow.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; posix_spawn needs it to hand the environment on to
// the opener.
extern char** environ;

namespace korvipdu {
namespace {

std::string utf8(const WString& text) { return platform::toUtf8(text); }

// Copies `from` into the new file `to` (created here, never replacing one)
// and removes `from`: a move that also works across file systems.
bool copyToNewFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    // O_CREAT with O_EXCL makes the check and the creation one step, so a file that appears just
    // before is not overwritten.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        // A short write counts as a failure: if 65536 bytes were read and 4096 written, the copy
        // is abandoned.
        if (n < 0 || ::write(out, buffer, static_cast<std::size_t>(n)) != n) {
            ok = false;
            break;
        }
    }
    // The calls stand left of && so that they run even after an error, while ok keeps an earlier
    // failure. Both can report a late write error, which must be known before the source is
    // removed.
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    // On failure the partial copy goes and the source stays, so the pages survive in one place.
    if (!ok) {
        ::unlink(to.c_str());
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

// The program `name` on the search path, or empty.
std::string onPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    std::size_t start = 0;
    // With <= an empty last entry is tried too: for "/bin:" the first round ends at 4, start
    // becomes 5, equal to the size, and the second round looks in ".". An unset PATH takes the
    // same way.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = (end > start ? folders.substr(start, end - start) : ".") + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace

HostSaveSystem::HostSaveSystem(HostSaveOptions options, Staging staging, std::FILE* input, std::FILE* output)
    : options_(std::move(options)), staging_(std::move(staging)), input_(input), output_(output) {}

int HostSaveSystem::escape(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                           std::uint32_t outSize) {
    // SavedJob attaches a context only around startDocument and endDocument. Outside them the 0
    // reads as a refusal by the driver.
    if (!dc_) return 0;
    // extEscape takes each size before its buffer, the reverse of this method's order.
    return dc_->extEscape(static_cast<int>(code), static_cast<int>(inSize), in, static_cast<int>(outSize), out);
}

WString HostSaveSystem::userName() { return options_.author ? *options_.author : platform::currentUserName(); }

WString HostSaveSystem::applicationName() { return options_.creator ? *options_.creator : WString(u"velmopdf"); }

// Author and creator are not handled here, as they come through userName and applicationName.
void HostSaveSystem::presetProperties(DocInfoBlock& info) {
    const struct {
        const std::optional<WString>& text;
        KORVI_WCHAR* slot;
        std::size_t units;
    } fields[] = {{options_.title, info.title, std::size(info.title)},
                  {options_.subject, info.subject, std::size(info.subject)},
                  {options_.keywords, info.keywords, std::size(info.keywords)}};
    for (const auto& f : fields) {
        // An absent option leaves the slot alone, so the title taken from the document name stays.
        if (!f.text) continue;
        // One unit is kept for the terminator: a slot of 8 units takes at most 7 of a longer text.
        const std::size_t n = std::min(f.text->size(), f.units - 1);
        // The whole slot is cleared first, or a short text would leave the tail of a longer
        // earlier one.
        std::fill(f.slot, f.slot + f.units, KORVI_WCHAR{});
        std::copy(f.text->begin(), f.text->begin() + static_cast<std::ptrdiff_t>(n), f.slot);
    }
}

WString HostSaveSystem::fileToWrite(const WString& destination) {
    WString path = staging_.begin(destination);
    if (path.empty()) told_ = true;  // the staging says why
    return path;
}

bool HostSaveSystem::putInPlace(const WString&, const WString&) { return staging_.place(placeError_); }

// The input stream alone decides; the output may be redirected and questions are still asked.
bool HostSaveSystem::interactive() const { return ::isatty(::fileno(input_)) != 0; }

std::optional<std::string> HostSaveSystem::readLine() {
    std::string line;
    // c is an int so that EOF stays distinct from the byte 0xFF.
    for (int c = std::fgetc(input_); c != '\n'; c = std::fgetc(input_)) {
        if (c == EOF) {
            // Input that ends at once gives nullopt, but a last line without a newline is still
            // returned.
            if (line.empty()) return std::nullopt;
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    return line;
}

Answer HostSaveSystem::chooseFile(WString& path, DocInfoBlock&) {
    if (!interactive()) {
        refusal_ = "no output file: give one with -o FILE.pdf (or choose a destination with 'velmopdf settings')";
        return Answer::Unavailable;
    }
    std::fprintf(output_, "Save the PDF as [%s]: ", utf8(path).c_str());
    std::fflush(output_);
    const std::optional<std::string> line = readLine();
    // The end of input cancels, while an empty line accepts the suggestion by leaving path
    // unchanged.
    if (!line) return Answer::Cancelled;
    if (!line->empty()) path = platform::fromUtf8(*line);
    return Answer::Chosen;
}

Answer HostSaveSystem::chooseExistingFileAction(const WString& path, ExistingFileAction& action) {
    if (!interactive()) {
        refusal_ = utf8(path) + " exists and there is no terminal to ask what to do with it: pass "
                                "--if-exists overwrite, append or insert";
        return Answer::Unavailable;
    }
    for (;;) {
        std::fprintf(output_, "%s exists: [o]verwrite it, [a]ppend to it, [i]nsert at its beginning, or [c]ancel? [o] ",
                     utf8(path).c_str());
        std::fflush(output_);
        const std::optional<std::string> line = readLine();
        if (!line) return Answer::Cancelled;
        const char c = line->empty() ? 'o' : (*line)[0];
        switch (c) {
        case 'o': case 'O': action = ExistingFileAction::Overwrite; return Answer::Chosen;
        case 'a': case 'A': action = ExistingFileAction::Append; return Answer::Chosen;
        case 'i': case 'I': action = ExistingFileAction::Insert; return Answer::Chosen;
        case 'c': case 'C': return Answer::Cancelled;
        default: break;
        }
    }
}

void HostSaveSystem::tell(Notice notice, const WString& path, const WString& other) {
    const std::string p = utf8(path), o = utf8(other);
    std::string line;
    switch (notice) {
    case Notice::OpenFailed: line = "cannot write " + p + ": it cannot be opened for writing (" + openError_ + ")"; break;
    case Notice::NoOutputFolder: line = "destination mode 1 needs an output folder: set outputFolder with 'velmopdf settings set', or give -o FILE.pdf"; break;
    case Notice::FolderMissing: line = "the output folder " + p + " does not exist"; break;
    case Notice::NoOutputFile: line = "destination mode 2 needs an output file: set outputFile with 'velmopdf settings set', or give -o FILE.pdf"; break;
    case Notice::PathTooLong: line = "the path " + p + " is longer than " + std::to_string(kMaxPathLength) + " characters"; break;
    case Notice::MergeFailed:
        line = "cannot add the new pages to " + p + (mergeError_.empty() ? "" : ": " + mergeError_) +
               "; it is unchanged, and the new pages are kept in " + o;
        break;
    case Notice::ReplaceFailed:
        line = "cannot write " + p + (placeError_.empty() ? "" : ": " + placeError_) +
               "; it is as it was, and the new pages are kept in " + o;
        break;
    case Notice::RelativePath:
        line = "the stored output folder or file " + p + " is not a full path, so it would depend on the folder "
               "velmopdf runs in: set a full one with 'velmopdf settings set', or give -o FILE.pdf";
        break;
    case Notice::MergeUnavailable:
        line = "the merge library is missing, so the new pages are not added to " + p + ", which is unchanged; they are kept in " + o;
        break;
    }
    std::fprintf(output_, "velmopdf: %s\n", line.c_str());
    told_ = true;
    unfinished_ = unfinished_ || notice == Notice::MergeFailed || notice == Notice::MergeUnavailable ||
                  notice == Notice::ReplaceFailed;
}

void HostSaveSystem::tellLeftOut(const WString& destination, const std::vector<LeftOutAttachment>& attachments) {
    for (const LeftOutAttachment& a : attachments) {
        const char* why = "it cannot be read";
        switch (a.problem) {
        case velmocommon::AttachmentProblem::Missing: why = "there is no such file"; break;
        case velmocommon::AttachmentProblem::NotAFile: why = "it is not a regular file"; break;
        case velmocommon::AttachmentProblem::Unreadable: break;
        case velmocommon::AttachmentProblem::TooLarge: why = "it is 2 GiB or larger"; break;
        // The job's PDF/A notes say so already, for all of them at once.
        case velmocommon::AttachmentProblem::ArchiveLevel: continue;
        }
        std::fprintf(output_, "velmopdf: %s is not attached to %s: %s\n", utf8(a.path).c_str(), utf8(destination).c_str(),
                     why);
    }
}

bool HostSaveSystem::exists(const WString& path) {
    // stat follows symbolic links, so a link whose target is gone counts as not existing.
    struct stat info {};
    return ::stat(utf8(path).c_str(), &info) == 0;
}

bool HostSaveSystem::isFolder(const WString& path) {
    struct stat info {};
    return ::stat(utf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool HostSaveSystem::openExclusively(const WString& path) {
    // Never waits on a pipe or a device; what is not a regular file is
    // refused when the job's file is planned beside it.
    const int fd = ::open(utf8(path).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved right away, since a later call may change errno.
        openError_ = std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

WString HostSaveSystem::temporaryFolder() { return platform::tempFolder(); }

bool HostSaveSystem::removeFile(const WString& path) { return platform::deleteFile(path); }

bool HostSaveSystem::moveToNewName(const WString& from, const WString& to) {
    if (platform::moveToNewName(from, to)) return true;
    // Across file systems, a copy.
    return errno != EEXIST && copyToNewFile(utf8(from), utf8(to));
}

MergeResult HostSaveSystem::merge(const WString& newPath, const WString& existingPath, bool insertAtBeginning) {
    const korvipdc::MergeOutcome outcome = korvipdc::mergeFiles(newPath, existingPath, insertAtBeginning);
    mergeError_ = outcome.error;
    for (const std::string& note : outcome.notes)
        std::fprintf(output_, "velmopdf: %s: %s\n", utf8(existingPath).c_str(), note.c_str());
    return outcome.ok ? MergeResult::Merged : MergeResult::Failed;
}

void HostSaveSystem::openFile(const WString& path) {
    const std::string opener = onPath("xdg-open");
    if (opener.empty()) {
        // A missing opener is mentioned only when opening was asked for on the command line;
        // otherwise it is passed over in silence.
        if (options_.openAsked)
            std::fprintf(output_, "velmopdf: %s is not opened: there is no desktop opener (xdg-open)\n",
                         utf8(path).c_str());
        return;
    }
    const std::string file = utf8(path);
    // argv points into the two local strings, which have to outlive the spawn call.
    char* argv[] = {const_cast<char*>(opener.c_str()), const_cast<char*>(file.c_str()), nullptr};
    pid_t child = 0;
    // posix_spawn returns the error number itself. The child is not waited for, and a failure here
    // does not change the job's outcome.
    if (::posix_spawn(&child, opener.c_str(), nullptr, nullptr, argv, environ) != 0)
        std::fprintf(output_, "velmopdf: cannot start %s to open %s\n", opener.c_str(), file.c_str());
}

}  // namespace korvipdu
