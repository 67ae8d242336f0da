// Where 'velmopdf print' and 'printjob' put the PDF: the save flow with the
// stored settings and the options over them, append and insert through the
// merge library, and nothing lost when a merge cannot be done.
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::quote;
using testsupport::readFile;

namespace {

// Runs the built velmopdf command through the shell and judges it by its exit code, its output
// lines and the files it leaves. The commands of one test share a printer store in the scratch
// folder, so a "settings set" reaches the prints that come after it, and their order matters. A
// test makes its starting files, prints a picture or a bare job over or beside them, then reads
// the result back with qpdf, pdftotext or pdfinfo. Where a print must fail, the files already
// there are compared with what they held before.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// gtest runs SetUp on a new fixture object before each test body, so the openAfterCreate=0 stored
// there holds until a test passes --open or stores something else.
class SaveFlow : public ::testing::Test {
protected:
    testsupport::ScratchDir scratch;

    // The assignment in front sets VELMOPDF_HOME for this one command only. `sub` goes in unquoted
    // so that the shell splits it into words, which is why callers quote the paths inside it. The
    // text ends in a space, so options can be added directly, and it has no redirection: a caller
    // that does not go through velmopdf() adds "</dev/null" itself.
    std::string command(const std::string& sub) const {
        return "VELMOPDF_HOME=" + quote(scratch.file("store")) + " " +
               quote(testsupport::buildDir() + "/cli/velmopdf") + " " + sub + " ";
    }
    // Without a terminal: standard input is not one.
    testsupport::ToolResult velmopdf(const std::string& args) { return testsupport::run(command(args) + " </dev/null"); }
    // VELMO_EMF_FILES is a macro that the build must define as the folder of the sample pictures.
    // The path comes back unquoted.
    static std::string picture(const std::string& name) { return std::string(VELMO_EMF_FILES) + "/" + name; }
    void SetUp() override {
        // No desktop opener is started by the tests.
        ASSERT_EQ(velmopdf("settings set openAfterCreate=0").exitCode, 0);
    }
    // A file qpdf cannot read gives -1, which no expected count equals, so a missing or broken PDF
    // fails the comparison instead of throwing from stoi.
    int pages(const std::string& pdf) {
        const auto r = testsupport::run("qpdf --show-npages " + quote(pdf));
        return r.exitCode == 0 ? std::stoi(r.output) : -1;
    }
    // Pages count from 1 and `last` is included, so (1, 1) is the first page alone. The closing
    // "-" sends the text to standard output, where run() picks it up.
    std::string text(const std::string& pdf, int first, int last) {
        return testsupport::run("pdftotext -f " + std::to_string(first) + " -l " + std::to_string(last) + " " +
                                quote(pdf) + " -").output;
    }
};

// Each picture is first printed alone, and the text of that single page later tells which page of
// the merged file came from which picture.
TEST_F(SaveFlow, AppendAndInsertPutTheNewPagesAfterOrBeforeTheExistingOnes) {
    if (!testsupport::haveTool("qpdf") || !testsupport::haveTool("pdftotext")) GTEST_SKIP() << "qpdf and pdftotext needed";
    const std::string old = picture("libreoffice_writer_text.emf"), fresh = picture("gdi_text.emf");
    const std::string oldAlone = scratch.file("old.pdf"), freshAlone = scratch.file("fresh.pdf");
    ASSERT_EQ(velmopdf("print " + quote(old) + " -o " + quote(oldAlone)).exitCode, 0);
    ASSERT_EQ(velmopdf("print " + quote(fresh) + " -o " + quote(freshAlone)).exitCode, 0);
    const std::string oldText = text(oldAlone, 1, 1), freshText = text(freshAlone, 1, 1);
    // With equal texts the order checks below would pass for append and insert alike.
    ASSERT_NE(oldText, freshText);

    for (const std::string how : {"append", "insert"}) {
        const std::string target = scratch.file(how + ".pdf"), link = scratch.file(how + "-link.pdf");
        // Mode 640 is set explicitly so that a merged file created anew with default permissions
        // would show. The print is given the link, not the file, to cover both the link and what
        // it points to.
        ASSERT_EQ(testsupport::run("cp " + quote(oldAlone) + " " + quote(target) + " && chmod 640 " + quote(target) +
                                   " && ln -s " + quote(target) + " " + quote(link)).exitCode, 0);
        const auto r = velmopdf("print " + quote(fresh) + " -o " + quote(link) + " --if-exists " + how);
        ASSERT_EQ(r.exitCode, 0) << how << ": " << r.output;
        EXPECT_EQ(pages(target), 2) << how;
        // Append gives old then fresh, insert gives fresh then old; the two lines together also
        // rule out the same page appearing twice.
        EXPECT_EQ(text(target, 1, 1), how == "append" ? oldText : freshText) << how;
        EXPECT_EQ(text(target, 2, 2), how == "append" ? freshText : oldText) << how;
        struct stat info {};
        // lstat looks at the link itself. The stat below follows a link, so it is given the
        // target's own path.
        ASSERT_EQ(::lstat(link.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << how << ": the link stays a link";
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        // The mask drops the file type bits and leaves the permissions.
        EXPECT_EQ(info.st_mode & 0777, 0640u) << how << ": the file keeps its mode";
    }
    // Nothing is left in the temporary folder of this process's job.
    EXPECT_EQ(testsupport::run("ls " + quote(scratch.path())).output,
              "append-link.pdf\nappend.pdf\nfresh.pdf\ninsert-link.pdf\ninsert.pdf\nold.pdf\nstore\n");
}

// Plain text under a .pdf name makes the merge fail after the new page has been printed, so there
// are pages to keep. The existing file must hold the same text after both tries.
TEST_F(SaveFlow, ARefusedMergeKeepsTheExistingFileAndTheNewPagesBesideIt) {
    if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf needed";
    const std::string target = scratch.file("notes.pdf");
    testsupport::writeFile(target, "not a PDF at all");
    const auto first = velmopdf("print " + quote(picture("gdi_text.emf")) + " -o " + quote(target) + " --if-exists append");
    EXPECT_EQ(first.exitCode, 1) << first.output;
    EXPECT_TRUE(has(first.output, "velmopdf: cannot add the new pages to " + target)) << first.output;
    EXPECT_TRUE(has(first.output, "the new pages are kept in " + scratch.file("notes (new pages).pdf"))) << first.output;
    EXPECT_EQ(readFile(target), "not a PDF at all");
    EXPECT_EQ(pages(scratch.file("notes (new pages).pdf")), 1);
    // A second try keeps its pages under a new name, replacing nothing.
    const auto second = velmopdf("print " + quote(picture("gdi_text.emf")) + " -o " + quote(target) + " --if-exists insert");
    EXPECT_EQ(second.exitCode, 1) << second.output;
    EXPECT_TRUE(has(second.output, "kept in " + scratch.file("notes (new pages 2).pdf"))) << second.output;
    // Still one page: the second try neither replaced the first kept file nor added to it.
    EXPECT_EQ(pages(scratch.file("notes (new pages).pdf")), 1);
    EXPECT_EQ(pages(scratch.file("notes (new pages 2).pdf")), 1);
    EXPECT_EQ(readFile(target), "not a PDF at all");
}

// A protected file that needs a password cannot take the pages: it stays as
// it was, the new pages are kept beside it, and the line says why.
TEST_F(SaveFlow, AFileThatNeedsAPasswordKeepsTheNewPagesBesideIt) {
    if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf needed";
    const std::string plain = scratch.file("plain.pdf"), target = scratch.file("locked.pdf");
    ASSERT_EQ(velmopdf("print " + quote(picture("gdi_text.emf")) + " -o " + quote(plain)).exitCode, 0);
    // qpdf takes the user password, the owner password and the key length in that order. The
    // non-empty user password is what makes the file impossible to open without one.
    ASSERT_EQ(testsupport::run("qpdf --encrypt user owner 256 -- " + quote(plain) + " " + quote(target)).exitCode, 0);
    const std::string before = readFile(target);
    const auto r = velmopdf("print " + quote(picture("gdi_text.emf")) + " -o " + quote(target) + " --if-exists append");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(has(r.output, "the existing document: it needs a password to be opened")) << r.output;
    EXPECT_TRUE(has(r.output, "the new pages are kept in " + scratch.file("locked (new pages).pdf"))) << r.output;
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole PDFs.
    EXPECT_TRUE(readFile(target) == before);
    EXPECT_EQ(pages(scratch.file("locked (new pages).pdf")), 1);
}

// The page count shows a lost update: the file starts with 1 page, one job adds 1 and the other 2,
// so 4 means both went in. Had one job overwritten the other's work, 2 or 3 would be left.
TEST_F(SaveFlow, TwoPrintsAppendingToOneFileAtOnceLoseNothing) {
    if (!testsupport::haveTool("qpdf")) GTEST_SKIP() << "qpdf needed";
    const std::string target = scratch.file("log.pdf");
    ASSERT_EQ(velmopdf("printjob -o " + quote(target)).exitCode, 0);
    // The redirection at the end does not close the command: the shell accepts further words after
    // it, so the second job below gets both --page A5 and --page Letter and prints two pages.
    const std::string append = command("printjob") + "-o " + quote(target) + " --if-exists append --page A5 </dev/null";
    // The first job runs in the background while the second runs in front, and wait holds the
    // shell until both are done. A plain wait returns 0 whatever the job returned, so the empty
    // output and the page count are checked instead of the exit code.
    const auto both = testsupport::run("(" + append + " & " + append + " --page Letter & wait) 2>&1");
    EXPECT_EQ(both.output, "");
    EXPECT_EQ(pages(target), 4);
}

TEST_F(SaveFlow, AskingWithoutATerminalFailsInOneLine) {
    const std::string target = scratch.file("there.pdf");
    ASSERT_EQ(velmopdf("printjob -o " + quote(target)).exitCode, 0);
    const std::string before = readFile(target);
    // The empty case relies on the store's own action, which no command of this test has set; it
    // must end in the same line as an explicit ask.
    for (const std::string extra : {"", " --if-exists ask"}) {
        const auto r = velmopdf("printjob -o " + quote(target) + extra);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_EQ(r.output, "velmopdf: " + target + " exists and there is no terminal to ask what to do with it: pass "
                                                   "--if-exists overwrite, append or insert\n");
    }
    EXPECT_EQ(readFile(target), before);
    // No file name from the settings or -o: nothing to ask with either.
    const auto none = velmopdf("printjob");
    EXPECT_EQ(none.exitCode, 2) << none.output;
    EXPECT_TRUE(has(none.output, "velmopdf: no output file: give one with -o FILE.pdf")) << none.output;
    // The first line break is also the last character, so the output is exactly one line.
    EXPECT_EQ(none.output.find('\n'), none.output.size() - 1) << none.output;
}

TEST_F(SaveFlow, TheStoredDestinationApplies) {
    if (!testsupport::haveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo needed";
    const std::string folder = scratch.file("out");
    ASSERT_EQ(testsupport::run("mkdir " + quote(folder)).exitCode, 0);
    // These settings stay in the store, and the later "settings set" commands of this test change
    // only the values they name.
    ASSERT_EQ(velmopdf("settings set destinationMode=1 outputFolder=" + quote(folder)).exitCode, 0);
    // The document's name, cleaned, in the output folder.
    const auto r = velmopdf("print " + quote(picture("gdi_text.emf")) + " --title 'Quarterly: report' --subject Q1 "
                            "--author Ann --keywords 'one two' --creator Writer");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The file is named after the picture, gdi_text, although --title gives another name; the
    // title only reaches the document information.
    const auto info = testsupport::run("pdfinfo " + quote(folder + "/gdi_text.pdf"));
    ASSERT_EQ(info.exitCode, 0) << info.output;
    // The runs of spaces are pdfinfo's column padding and must match exactly.
    for (const char* line : {"Title:           Quarterly: report", "Subject:         Q1", "Author:          Ann",
                             "Keywords:        one two", "Creator:         Writer"})
        EXPECT_TRUE(has(info.output, line)) << info.output;

    // A folder that is gone is one clear error.
    ASSERT_EQ(velmopdf("settings set outputFolder=" + quote(scratch.file("gone"))).exitCode, 0);
    const auto gone = velmopdf("print " + quote(picture("gdi_text.emf")));
    EXPECT_EQ(gone.exitCode, 1) << gone.output;
    EXPECT_EQ(gone.output, "velmopdf: the output folder " + scratch.file("gone") + " does not exist\n");

    // The stored action applies unless --if-exists says otherwise.
    ASSERT_EQ(velmopdf("settings set outputFolder=" + quote(folder) + " existingFileAction=2").exitCode, 0);
    // The folder still holds the one-page gdi_text.pdf from the first print, so adding one page
    // gives 2. The overwrite that follows brings it back to 1 while the stored action is
    // unchanged.
    ASSERT_EQ(velmopdf("print " + quote(picture("gdi_text.emf"))).exitCode, 0);
    EXPECT_TRUE(has(testsupport::run("pdfinfo " + quote(folder + "/gdi_text.pdf")).output, "Pages:           2"));
    ASSERT_EQ(velmopdf("print " + quote(picture("gdi_text.emf")) + " --if-exists overwrite").exitCode, 0);
    EXPECT_TRUE(has(testsupport::run("pdfinfo " + quote(folder + "/gdi_text.pdf")).output, "Pages:           1"));
}

// The document's name is the picture's file name; in the output folder it
// is cleaned, shortened to fit, and never refused. A relative folder is
// refused when stored.
TEST_F(SaveFlow, DocumentNamesFindTheirFileInTheOutputFolder) {
    const std::string folder = scratch.file("out");
    ASSERT_EQ(testsupport::run("mkdir " + quote(folder) + " " + quote(scratch.file("in"))).exitCode, 0);
    // Refused as a usage error when it is stored, so no print is needed to find out.
    const auto relative = velmopdf("settings set destinationMode=1 outputFolder=../../x");
    EXPECT_EQ(relative.exitCode, 2);
    EXPECT_TRUE(has(relative.output, "outputFolder must be a full path")) << relative.output;
    // A command line's relative -o is taken from the folder the command runs in.
    const auto here = testsupport::run("cd " + quote(scratch.file("in")) + " && " + command("print") +
                                       quote(picture("gdi_fills.emf")) + " -o here.pdf </dev/null");
    EXPECT_EQ(here.exitCode, 0) << here.output;
    EXPECT_EQ(pages(scratch.file("in/here.pdf")), 1);
    ASSERT_EQ(testsupport::run("rm " + quote(scratch.file("in/here.pdf"))).exitCode, 0);
    ASSERT_EQ(velmopdf("settings set destinationMode=1 outputFolder=" + quote(folder)).exitCode, 0);
    // 236 characters and ".emf" make a name of 240, which a file system with the usual limit of
    // 255 accepts for the input.
    const std::string longName(236, 'm');
    const struct {
        const char* what;
        std::string input;   // the picture's name
        std::string begins;  // what the PDF's name begins and ends with
        std::string ends;
    } cases[] = {
        // A backslash is part of a name here, not a separator.
        {"a backslash in the name", "a\\b.emf", "a_b.pdf", "a_b.pdf"},
        {"240 characters", longName + ".emf", std::string(200, 'm'), ".pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string input = scratch.file("in/" + c.input);
        ASSERT_EQ(testsupport::run("cp " + quote(picture("gdi_fills.emf")) + " " + quote(input)).exitCode, 0);
        const auto r = velmopdf("print " + quote(input));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // How far a long name is cut depends on the length of the scratch path, so the name is
        // read from the folder. That works because each round removes its file and leaves the
        // folder empty for the next.
        const std::string made = testsupport::run("ls " + quote(folder)).output;
        ASSERT_FALSE(made.empty());
        const std::string name = made.substr(0, made.size() - 1);
        // rfind from position 0 is a test for a prefix; the compare below is the same for the
        // ending.
        EXPECT_EQ(name.rfind(c.begins, 0), 0u) << name;
        EXPECT_EQ(name.compare(name.size() - c.ends.size(), c.ends.size(), c.ends), 0) << name;
        // The 1 is the slash between folder and name. With at least 200 letters and ".pdf" also
        // expected, the folder's path may take up to 54 characters: 54 + 1 + 204 = 259.
        EXPECT_LE(folder.size() + 1 + name.size(), 259u) << name;
        EXPECT_EQ(pages(folder + "/" + name), 1);
        ASSERT_EQ(testsupport::run("rm " + quote(folder + "/" + name)).exitCode, 0);
    }
}

// An output folder others may write: a link another user (uid 4242) put
// there under the document's name is not followed, and nothing is written
// where it points; the printing user's own link is followed, as in any folder.
TEST_F(SaveFlow, LinksOthersPutInASharedOutputFolderAreNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "placing a link as a second user needs root";
    const std::string shared = scratch.file("shared"), victim = scratch.file("victim.pdf");
    // 1777 lets everyone create files in the folder, with the sticky bit set as on /tmp.
    ASSERT_EQ(testsupport::run("mkdir " + quote(shared) + " && chmod 1777 " + quote(shared)).exitCode, 0);
    ASSERT_EQ(velmopdf("settings set destinationMode=1 existingFileAction=1 outputFolder=" + quote(shared)).exitCode, 0);
    const std::string link = shared + "/gdi_fills.pdf";
    const struct {
        const char* what;
        bool victimExists;
        // An empty owner leaves the link with the user running the test.
        const char* linkOwner;
        bool followed;
    } cases[] = {
        {"another user's link to an existing file", true, "4242", false},
        {"another user's dangling link", false, "4242", false},
        {"the user's own link", true, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the round before left; -f keeps rm quiet about files that are not there.
        testsupport::run("rm -f " + quote(victim) + " " + quote(link));
        if (c.victimExists) testsupport::writeFile(victim, "the victim's");
        std::string place = "ln -s " + quote(victim) + " " + quote(link);
        // With -h chown changes the link itself. Without it the target would change owner, and for
        // the dangling link there is no target to change.
        if (*c.linkOwner) place += " && chown -h " + std::string(c.linkOwner) + " " + quote(link);
        ASSERT_EQ(testsupport::run(place).exitCode, 0);
        const auto r = velmopdf("print " + quote(picture("gdi_fills.emf")));
        if (c.followed) {
            EXPECT_EQ(r.exitCode, 0) << r.output;
            // The victim held plain text, so a count of 1 proves that the PDF was written through
            // the link.
            EXPECT_EQ(pages(victim), 1);
        } else {
            EXPECT_EQ(r.exitCode, 1) << r.output;
            EXPECT_TRUE(has(r.output, "cannot write " + link + ": it is a link that another user made in a folder "
                                      "others may write, and it is not followed"))
                << r.output;
            if (c.victimExists) {
                EXPECT_EQ(readFile(victim), "the victim's");
            } else {
                EXPECT_EQ(::access(victim.c_str(), F_OK), -1) << "nothing is made where it points";
            }
        }
    }
}

// Attachments that cannot be attached are said, one line each; the
// document is written with the others.
TEST_F(SaveFlow, AttachmentsThatCannotBeAttachedAreToldAndTheDocumentPrints) {
    const std::string kept = scratch.file("kept.txt"), missing = scratch.file("missing.txt"), folder = scratch.file("in");
    testsupport::writeFile(kept, "kept");
    ASSERT_EQ(testsupport::run("mkdir " + quote(folder)).exitCode, 0);
    // One comma-separated value holds a regular file, a missing one and a folder. It is quoted as
    // a whole so that the shell passes it as a single argument.
    ASSERT_EQ(velmopdf("settings set attachments=" + quote(kept + "," + missing + "," + folder)).exitCode, 0);
    const std::string out = scratch.file("out.pdf");
    const auto r = velmopdf("print " + quote(picture("gdi_fills.emf")) + " -o " + quote(out));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The whole output is compared, so the two lines must come in the order of the setting, with
    // nothing said about the file that was attached.
    EXPECT_EQ(r.output, "velmopdf: " + missing + " is not attached to " + out + ": there is no such file\n" +
                            "velmopdf: " + folder + " is not attached to " + out + ": it is not a regular file\n");
    EXPECT_EQ(pages(out), 1);
    if (testsupport::haveTool("qpdf")) {
        // grep -c counts matching lines, so this expects exactly one entry in the list of
        // attachments.
        EXPECT_EQ(testsupport::run("qpdf --list-attachments " + quote(out) + " | grep -c Untitled").output, "1\n");
    }
}

TEST_F(SaveFlow, TheFinishedFileIsOpenedWithTheDesktopOpener) {
    const std::string bin = scratch.file("bin"), opened = scratch.file("opened");
    ASSERT_EQ(testsupport::run("mkdir " + quote(bin)).exitCode, 0);
    // Stands in for the desktop opener. It appends rather than overwrites, so a second opening
    // would show as a second line.
    testsupport::writeFile(bin + "/xdg-open", "#!/bin/sh\necho \"$1\" >> " + quote(opened) + "\n");
    ASSERT_EQ(::chmod((bin + "/xdg-open").c_str(), 0755), 0);
    // Putting the folder first makes its xdg-open win over an installed one. "$PATH" stays outside
    // quote() so that the shell still expands it and the other tools are found.
    const std::string path = "PATH=" + quote(bin) + ":\"$PATH\" ";
    const std::string target = scratch.file("shown.pdf");
    ASSERT_EQ(testsupport::run(path + command("printjob") + "-o " + quote(target) + " </dev/null").exitCode, 0);
    // The target exists from the first job, so without an explicit action this one would stop with
    // the error about asking without a terminal.
    ASSERT_EQ(testsupport::run(path + command("printjob") + "-o " + quote(target) +
                               " --if-exists overwrite --open </dev/null").exitCode, 0);
    // The opener may still be running when the command returns, so its file is polled for up to
    // 100 × 50 ms, about 5 seconds, and the loop ends as soon as something is in it.
    for (int wait = 0; wait < 100 && readFile(opened).empty(); ++wait) ::usleep(50000);
    EXPECT_EQ(readFile(opened), target + "\n");  // once: openAfterCreate 0 opened nothing the first time
}

// Both commands must list the same options, each looked for as plain text anywhere in the help.
TEST_F(SaveFlow, HelpNamesTheOptions) {
    for (const char* sub : {"print --help", "printjob --help"}) {
        const auto r = velmopdf(sub);
        EXPECT_EQ(r.exitCode, 0);
        for (const char* option : {"--if-exists", "ask", "append", "insert", "--open", "--title", "--subject",
                                   "--author", "--keywords", "--creator", "-o FILE"})
            EXPECT_TRUE(has(r.output, option)) << sub << ": " << option;
    }
}

}  // namespace
