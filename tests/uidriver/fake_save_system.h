// A SaveSystem that plays the graphics driver's escapes on a record of its
// own, answers questions from a script, keeps files as a set of paths, and
// writes down every call that the user or the file system would notice.
#pragma once

#include "common/driver_escapes.h"
#include "common/string_pool.h"
#include "platform/fixed_string.h"
#include "uidriver/events/save_system.h"

#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace korvipdu::testing {

// Both helpers convert unit by unit without a code page, so they suit the ASCII paths and titles
// of tests and would garble other text.
inline std::string narrow(const WString& text) { return std::string(text.begin(), text.end()); }
inline WString wide(const std::string& text) { return WString(text.begin(), text.end()); }

class FakeSaveSystem : public SaveSystem {
public:
    struct SaveAs {
        Answer answer;
        std::string path;  // what the user types
    };

    velmocommon::DriverDevmode device;             // the graphics driver's copy of the job's record
    std::set<std::string> files;      // paths that exist
    std::set<std::string> folders;    // folders that exist
    std::set<std::string> locked;     // existing files another program holds
    std::deque<SaveAs> saveAs;        // the Save-As answers, in turn
    Answer confirmAnswer = Answer::Chosen;
    std::uint8_t confirmChoice = 1;
    bool interactive = true;
    MergeResult mergeResult = MergeResult::Merged;
    bool placeFails = false;          // a file written beside its destination cannot take its place
    // Compared with each incoming code before anything else, so one escape at a time can be made
    // to fail.
    std::uint32_t refusedEscape = 0;  // an escape the driver refuses
    std::string userTitle;            // what the Document Properties dialog sets as title, if anything
    std::vector<std::string> log;

    FakeSaveSystem() { velmocommon::BuildDefaultDevmode(device); }

    int escape(std::uint32_t code, const void* in, std::uint32_t inSize, void* out, std::uint32_t outSize) override {
        if (code == refusedEscape) return 0;
        velmocommon::DriverSettings& s = device.settings;
        switch (code) {
        case velmocommon::ESC_GET_SETTINGS:
            if (outSize < sizeof device) return 0;
            std::memcpy(out, &device, sizeof device);
            return 1;
        case velmocommon::ESC_SET_OUTPUT_PATH: {
            if (inSize != velmocommon::kOutputPathSize) return 0;
            WCHAR path[velmocommon::kOutputPathUnits];
            std::memcpy(path, in, sizeof path);
            velmocommon::setPoolString(s, velmocommon::PoolEntry::DestinationPath, velmo::readSlot<WString>(path));
            log.push_back("destination " + narrow(velmo::readSlot<WString>(path)));
            return 1;
        }
        case velmocommon::ESC_SET_APPEND_MODE:
            if (inSize != velmocommon::kAppendModeSize) return 0;
            s.existingFileAction = *static_cast<const std::uint8_t*>(in);
            log.push_back("action " + std::to_string(s.existingFileAction));
            return 1;
        case velmocommon::ESC_SET_DOCINFO: {
            if (inSize != sizeof(DocInfoBlock)) return 0;
            std::memcpy(&docInfo, in, sizeof docInfo);
            velmocommon::setPoolString(s, velmocommon::PoolEntry::Title, velmo::readSlot<WString>(docInfo.title));
            velmocommon::setPoolString(s, velmocommon::PoolEntry::WritePath, velmo::readSlot<WString>(docInfo.writePath));
            log.push_back("write " + narrow(velmo::readSlot<WString>(docInfo.writePath)));
            return 1;
        }
        case velmocommon::ESC_GET_LEFT_OUT_ATTACHMENTS: {
            const std::u16string list = leftOut + u'\0';
            if (outSize < list.size() * 2) return 0;
            std::memcpy(out, list.data(), list.size() * 2);
            return 1;
        }
        case velmocommon::ESC_GET_KEPT_PAGES: {
            if (outSize <= keptPages.size() * 2) return 0;
            const std::u16string path(keptPages.begin(), keptPages.end());
            std::memcpy(out, path.c_str(), (path.size() + 1) * 2);
            return 1;
        }
        default:
            return 0;
        }
    }
    DocInfoBlock docInfo{};  // the last ESC_SET_DOCINFO
    std::u16string leftOut;  // the driver's entries of attachments left out, each with its NUL
    std::string keptPages;   // where the driver kept a file that could not take its place

    WString userName() override { return UTF16("ann"); }
    WString applicationName() override { return UTF16("Report Writer"); }
    WString producerText() override { return {}; }
    void presetProperties(DocInfoBlock&) override {}
    WString fileToWrite(const WString& destination) override { return destination; }
    bool putInPlace(const WString& written, const WString& destination) override {
        log.push_back("place " + narrow(written) + " -> " + narrow(destination));
        if (placeFails) return false;
        files.erase(narrow(written));
        files.insert(narrow(destination));
        return true;
    }

    Answer chooseFile(WString& path, DocInfoBlock& info) override {
        log.push_back("save-as " + narrow(path));
        if (!interactive || saveAs.empty()) return Answer::Unavailable;
        const SaveAs next = saveAs.front();
        saveAs.pop_front();
        if (!userTitle.empty()) velmo::writeSlot(info.title, wide(userTitle));
        if (next.answer == Answer::Chosen) path = wide(next.path);
        return next.answer;
    }
    bool canChooseFile() override { return interactive; }
    Answer chooseExistingFileAction(const WString& path, velmocommon::ExistingFileAction& action) override {
        log.push_back("confirm " + narrow(path));
        if (confirmAnswer == Answer::Chosen) action = static_cast<velmocommon::ExistingFileAction>(confirmChoice);
        return confirmAnswer;
    }
    void tell(Notice notice, const WString& path, const WString& other) override {
        static const char* const names[] = {"open-failed",       "no-folder", "folder-missing", "no-file",
                                            "too-long",          "merge-failed", "merge-unavailable", "relative",
                                            "replace-failed"};
        log.push_back(std::string("tell ") + names[static_cast<int>(notice)] + " " + narrow(path) +
                      (other.empty() ? "" : " " + narrow(other)));
    }
    void tellLeftOut(const WString& destination, const std::vector<LeftOutAttachment>& attachments) override {
        std::string line = "left-out " + narrow(destination);
        for (const LeftOutAttachment& a : attachments)
            line += " " + std::string(1, static_cast<char>(a.problem)) + ":" + narrow(a.path);
        log.push_back(line);
    }
    bool exists(const WString& path) override { return files.count(narrow(path)) || folders.count(narrow(path)); }
    bool isFolder(const WString& path) override { return folders.count(narrow(path)) != 0; }
    bool openExclusively(const WString& path) override {
        return files.count(narrow(path)) && !locked.count(narrow(path));
    }
    WString temporaryFolder() override { return UTF16("C:\\Temp\\"); }
    WCHAR separator() override { return UTF16('\\'); }
    // A drive's root or a POSIX root: the tests name both.
    bool isFullPath(const WString& path) override {
        return (path.size() >= 3 && path[1] == ':' && path[2] == '\\') || (!path.empty() && path[0] == '/');
    }
    bool removeFile(const WString& path) override {
        log.push_back("remove " + narrow(path));
        return files.erase(narrow(path)) != 0;
    }
    bool moveToNewName(const WString& from, const WString& to) override {
        if (files.count(narrow(to)) || !files.count(narrow(from))) return false;
        log.push_back("move " + narrow(from) + " -> " + narrow(to));
        files.erase(narrow(from));
        files.insert(narrow(to));
        return true;
    }
    MergeResult merge(const WString& newPath, const WString& existingPath, bool insertAtBeginning) override {
        log.push_back("merge " + narrow(newPath) + " " + narrow(existingPath) + " " + (insertAtBeginning ? "1" : "0"));
        return mergeResult;
    }
    void openFile(const WString& path) override { log.push_back("open " + narrow(path)); }
    void notifyStart(const WString& destination) override { log.push_back("notify-start " + narrow(destination)); }
    void notifyEnd() override { log.push_back("notify-end"); }
};

}  // namespace korvipdu::testing
