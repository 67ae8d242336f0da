// The save flow for the velmopdf command: the escapes go to a host device
// context, questions go to the terminal (when standard input is one), the
// user is told on standard error, the merge is the merge library's, and the
// finished file is opened with the desktop's opener (xdg-open).
#pragma once

#include "hostgdi/front/printer_dc.h"
#include "platform/files.h"
#include "uidriver/events/save_system.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace korvipdu {

// What the command line says about the document's properties and opening.
struct HostSaveOptions {
    std::optional<WString> title, subject, author, keywords, creator;
    bool openAsked = false;  // --open: say so when there is no opener
};

// The file a new or overwritten output is written to, beside it, and its
// putting in the output's place once the whole job succeeded.
struct Staging {
    // The file to write for `destination`; empty, after saying why, when there is none.
    std::function<WString(const WString& destination)> begin;
    // False, with why, when the written file cannot take the output's place.
    std::function<bool(std::string& why)> place;
};

class HostSaveSystem : public SaveSystem {
public:
    // `staging` writes new and overwritten outputs; `input`/`output` are the
    // terminal's (tests hand in their own).
    HostSaveSystem(HostSaveOptions options, Staging staging, std::FILE* input = stdin, std::FILE* output = stderr);

    void attach(hostgdi::PrinterDC* dc) { dc_ = dc; }
    // One line saying why nothing could be asked (no terminal); empty when
    // the flow did not stop for that.
    const std::string& refusal() const { return refusal_; }
    // Whether the user has been told something went wrong.
    bool told() const { return told_; }
    // Whether the new pages did not reach the file asked for (a merge that
    // failed, a file that could not take the output's place).
    bool unfinished() const { return unfinished_; }

    int escape(std::uint32_t code, const void* in, std::uint32_t inSize, void* out, std::uint32_t outSize) override;
    WString userName() override;
    WString applicationName() override;
    WString producerText() override { return {}; }
    void presetProperties(DocInfoBlock& info) override;
    WString fileToWrite(const WString& destination) override;
    bool putInPlace(const WString& written, const WString& destination) override;
    Answer chooseFile(WString& path, DocInfoBlock& info) override;
    bool canChooseFile() override { return interactive(); }
    Answer chooseExistingFileAction(const WString& path, velmocommon::ExistingFileAction& action) override;
    void tell(Notice notice, const WString& path, const WString& other) override;
    void tellLeftOut(const WString& destination, const std::vector<LeftOutAttachment>& attachments) override;
    bool exists(const WString& path) override;
    bool isFolder(const WString& path) override;
    bool openExclusively(const WString& path) override;
    WString temporaryFolder() override;
    WCHAR separator() override { return u'/'; }
    bool isFullPath(const WString& path) override { return platform::isAbsolutePath(path); }
    bool removeFile(const WString& path) override;
    bool moveToNewName(const WString& from, const WString& to) override;
    MergeResult merge(const WString& newPath, const WString& existingPath, bool insertAtBeginning) override;
    void openFile(const WString& path) override;
    void notifyStart(const WString&) override {}
    void notifyEnd() override {}

private:
    bool interactive() const;
    // A line typed on the terminal; nullopt at its end.
    std::optional<std::string> readLine();

    HostSaveOptions options_;
    Staging staging_;
    std::FILE* input_;
    std::FILE* output_;
    hostgdi::PrinterDC* dc_ = nullptr;
    std::string refusal_;
    bool told_ = false;
    bool unfinished_ = false;
    std::string mergeError_;  // the merge library's reason, for the message
    std::string placeError_;  // why a written file could not take the output's place
    std::string openError_;   // why the existing file could not be opened
};

}  // namespace korvipdu
