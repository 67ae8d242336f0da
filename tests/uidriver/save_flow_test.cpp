// The start and end of a document through a fake system: every decision of
// the save flow, and what the user and the file system see of it.
#include "tests/uidriver/fake_save_system.h"
#include "uidriver/events/document_name.h"
#include "uidriver/events/save_flow.h"
#include "uidriver/events/saved_documents.h"
#include "uidriver/events/started_jobs.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using velmocommon::DriverSettings;
using velmocommon::ESC_GET_SETTINGS;
using velmocommon::ESC_SET_APPEND_MODE;
using velmocommon::ESC_SET_DOCINFO;
using velmocommon::ESC_SET_OUTPUT_PATH;
using velmocommon::PoolEntry;
using velmocommon::setPoolString;

namespace korvipdu::testing {
namespace {

using Log = std::vector<std::string>;

TEST(DocumentName, IsCleanedAndCutAtItsLastFullStop) {
    const struct {
        const char* name;
        const char* cleaned;
    } cases[] = {
        {"Report: Q1/Q2.final.doc", "Report_ Q1_Q2.final"},
        {"a\"b*c<d>e?f\\g|h\ti.txt", "a_b_c_d_e_f_g_h_i"},
        {"no extension", "no extension"},
        {".doc", "Document"},  // nothing left: a name a user can find
        {"", "Document"},
    };
    // The original name is the failure message, so a broken row can be told from the others.
    // EXPECT lets the remaining rows run.
    for (const auto& c : cases) EXPECT_EQ(narrow(cleanDocumentName(wide(c.name))), c.cleaned) << c.name;
}

TEST(DocumentName, PdfExtensionIsFoundInAnyCase) {
    EXPECT_TRUE(hasPdfExtension(UTF16("OUT.PDF")));
    EXPECT_TRUE(hasPdfExtension(UTF16("x.Pdf")));
    EXPECT_FALSE(hasPdfExtension(UTF16("out")));
    // The full stop belongs to the extension: a file called just "pdf" has none. The match is also
    // tied to the end of the name, so "out.pdfx" fails although it contains ".pdf".
    EXPECT_FALSE(hasPdfExtension(UTF16("pdf")));
    EXPECT_FALSE(hasPdfExtension(UTF16("out.pdfx")));
}

TEST(SavedDocuments, EachDeviceContextKeepsItsOwnName) {
    SavedDocuments saved;
    // The addresses of two local ints stand in for device contexts. They serve as keys that are
    // sure to differ.
    int first = 0, second = 0;
    saved.save(&first, WString(UTF16("Letter")));
    // Saving no name is allowed, and reading it back gives nullopt. A forgotten context gives the
    // same answer below, so a caller of name() cannot tell an unnamed document from one that is no
    // longer kept.
    saved.save(&second, std::nullopt);
    EXPECT_EQ(saved.name(&first), WString(UTF16("Letter")));
    EXPECT_EQ(saved.name(&second), std::nullopt);
    saved.forget(&first);
    EXPECT_EQ(saved.name(&first), std::nullopt);
}

// One row of the start table: setUp prepares a new fake, startDocument runs on it once, and both
// the outcome and the whole log must match. Because the log is compared as a whole, an extra
// message, a missing one or a changed order fails the row.
struct StartCase {
    const char* what;
    std::function<void(FakeSaveSystem&)> setUp;
    // nullopt means that no name was given. It is handed on as nullopt and not as an empty string,
    // so the row tests that path of startDocument itself.
    std::optional<std::string> documentName;
    StartResult result;
    Log log;
};

// Mode 1 takes the folder and builds the file name from the document, mode 2 takes the fixed file.
// Rows that never call this keep the fake's own settings, under which the flow goes straight to
// Save-As. Both strings are written on each call, so setMode(f, 1) stores an empty folder, and
// that row expects "tell no-folder " with nothing after the blank.
void setMode(FakeSaveSystem& f, std::uint8_t mode, const std::string& folder = {}, const std::string& file = {}) {
    f.device.settings.destinationMode = mode;
    setPoolString(f.device.settings, PoolEntry::OutputFolder, wide(folder));
    setPoolString(f.device.settings, PoolEntry::OutputFile, wide(file));
}

// Cleaned, this becomes "Report_ Q1_Q2.final", and the flow adds ".pdf" after it. The inner full
// stop shows that the name is cut once and not a second time when the extension is added.
const std::string kDoc = "Report: Q1/Q2.final.doc";

// A started job logs in a fixed order: questions and messages to the user, then destination,
// action, the file to write, and the start notice. The rows with a refused escape show that a
// failure ends the sequence at once: without the output path nothing is logged, without the append
// mode just the destination, without the document information the destination and the action. No
// start notice follows in these cases.
TEST(SaveFlowStart, DecidesTheDestinationTheActionAndTheFileToWrite) {
    const StartCase cases[] = {
        {"folder", [](FakeSaveSystem& f) { setMode(f, 1, "C:\\Out"); f.folders = {"C:\\Out"}; }, kDoc,
         StartResult::Started,
         {"destination C:\\Out\\Report_ Q1_Q2.final.pdf", "action 0", "write C:\\Out\\Report_ Q1_Q2.final.pdf",
          "notify-start C:\\Out\\Report_ Q1_Q2.final.pdf"}},
        {"folder with its backslash", [](FakeSaveSystem& f) { setMode(f, 1, "C:\\Out\\"); f.folders = {"C:\\Out\\"}; },
         kDoc, StartResult::Started,
         {"destination C:\\Out\\Report_ Q1_Q2.final.pdf", "action 0", "write C:\\Out\\Report_ Q1_Q2.final.pdf",
          "notify-start C:\\Out\\Report_ Q1_Q2.final.pdf"}},
        {"no document name", [](FakeSaveSystem& f) { setMode(f, 1, "C:\\Out"); f.folders = {"C:\\Out"}; },
         std::nullopt, StartResult::Started,
         {"destination C:\\Out\\Document.pdf", "action 0", "write C:\\Out\\Document.pdf",
          "notify-start C:\\Out\\Document.pdf"}},
        {"empty folder falls back to Save-As", [](FakeSaveSystem& f) { setMode(f, 1); f.saveAs = {{Answer::Chosen, "C:\\a.pdf"}}; },
         "x", StartResult::Started,
         {"tell no-folder ", "save-as x.pdf", "destination C:\\a.pdf", "action 0", "write C:\\a.pdf", "notify-start C:\\a.pdf"}},
        {"missing folder falls back to Save-As",
         [](FakeSaveSystem& f) { setMode(f, 1, "C:\\Gone"); f.saveAs = {{Answer::Chosen, "C:\\a.pdf"}}; }, "x",
         StartResult::Started,
         {"tell folder-missing C:\\Gone", "save-as x.pdf", "destination C:\\a.pdf", "action 0", "write C:\\a.pdf",
          "notify-start C:\\a.pdf"}},
        {"missing folder without anyone to ask", [](FakeSaveSystem& f) { setMode(f, 1, "/gone"); f.interactive = false; },
         "x", StartResult::Failed, {"tell folder-missing /gone"}},
        // Where every program's working folder would send it: the user is asked instead.
        {"relative folder stored before they were refused",
         [](FakeSaveSystem& f) { setMode(f, 1, "..\\..\\x"); f.saveAs = {{Answer::Chosen, "C:\\a.pdf"}}; }, "x",
         StartResult::Started,
         {"tell relative ..\\..\\x", "save-as x.pdf", "destination C:\\a.pdf", "action 0", "write C:\\a.pdf",
          "notify-start C:\\a.pdf"}},
        {"relative file without anyone to ask",
         [](FakeSaveSystem& f) { setMode(f, 2, {}, "out.pdf"); f.interactive = false; }, "x", StartResult::Failed,
         {"tell relative out.pdf"}},
        {"fixed file", [](FakeSaveSystem& f) { setMode(f, 2, {}, "C:\\fixed.pdf"); }, kDoc, StartResult::Started,
         {"destination C:\\fixed.pdf", "action 0", "write C:\\fixed.pdf", "notify-start C:\\fixed.pdf"}},
        {"no fixed file", [](FakeSaveSystem& f) { setMode(f, 2); f.saveAs = {{Answer::Chosen, "C:\\a.pdf"}}; }, "x",
         StartResult::Started,
         {"tell no-file ", "save-as x.pdf", "destination C:\\a.pdf", "action 0", "write C:\\a.pdf", "notify-start C:\\a.pdf"}},
        {"Save-As cancelled", [](FakeSaveSystem& f) { f.saveAs = {{Answer::Cancelled, ""}}; }, kDoc,
         StartResult::Cancelled, {"save-as Report_ Q1_Q2.final.pdf"}},
        {"Save-As adds .pdf", [](FakeSaveSystem& f) { f.saveAs = {{Answer::Chosen, "out"}}; }, kDoc,
         StartResult::Started, {"save-as Report_ Q1_Q2.final.pdf", "destination out.pdf", "action 0", "write out.pdf",
                                "notify-start out.pdf"}},
        {"Save-As keeps OUT.PDF", [](FakeSaveSystem& f) { f.saveAs = {{Answer::Chosen, "OUT.PDF"}}; }, "x",
         StartResult::Started, {"save-as x.pdf", "destination OUT.PDF", "action 0", "write OUT.PDF", "notify-start OUT.PDF"}},
        {"Save-As past 259 characters with .pdf asks again", [](FakeSaveSystem& f) {
             // The limit is checked after the extension is added: 256 characters alone would fit
             // in 259, but with ".pdf" they make 260. The answer is refused with a message and the
             // dialog comes back with the same suggestion, so a second answer has to be queued.
             f.saveAs = {{Answer::Chosen, std::string(256, 'p')}, {Answer::Chosen, "b.pdf"}}; }, "x",
         StartResult::Started,
         {"save-as x.pdf", "tell too-long " + std::string(256, 'p') + ".pdf", "save-as x.pdf", "destination b.pdf",
          "action 0", "write b.pdf", "notify-start b.pdf"}},
        {"Save-As suggestion is shortened to a file's longest name", [](FakeSaveSystem& f) { f.saveAs = {{Answer::Cancelled, ""}}; },
         std::string(300, 'q'), StartResult::Cancelled, {"save-as " + std::string(251, 'q') + ".pdf"}},
        {"locked file: message, then Save-As", [](FakeSaveSystem& f) {
             // The file exists and is locked, and the action is left at 0, which would normally
             // bring up the Confirmation. The log has no "confirm", so the lock is found before
             // the user is asked what to do with the file. Asking first would waste an answer on a
             // file that cannot be written.
             setMode(f, 2, {}, "C:\\busy.pdf"); f.files = {"C:\\busy.pdf"}; f.locked = f.files;
             f.saveAs = {{Answer::Chosen, "C:\\free.pdf"}}; }, "x", StartResult::Started,
         {"tell open-failed C:\\busy.pdf", "save-as x.pdf", "destination C:\\free.pdf", "action 0",
          "write C:\\free.pdf", "notify-start C:\\free.pdf"}},
        {"locked again after Save-As", [](FakeSaveSystem& f) {
             // The file chosen in the dialog goes through the same lock check as a configured one,
             // so the flow loops: message, then Save-As again. The loop ends with a usable file
             // or, as here, when the user cancels. The driver has been told nothing by then.
             f.files = {"C:\\busy.pdf"}; f.locked = f.files;
             f.saveAs = {{Answer::Chosen, "C:\\busy.pdf"}, {Answer::Cancelled, ""}}; }, "x", StartResult::Cancelled,
         {"save-as x.pdf", "tell open-failed C:\\busy.pdf", "save-as x.pdf"}},
        {"existing file, action 1: overwritten without a question", [](FakeSaveSystem& f) {
             // Action 1 writes straight to the destination, so "destination" and "write" name the
             // same path. Compare actions 2 and 3 below, where they differ.
             setMode(f, 2, {}, "C:\\old.pdf"); f.files = {"C:\\old.pdf"}; f.device.settings.existingFileAction = 1; },
         "x", StartResult::Started, {"destination C:\\old.pdf", "action 1", "write C:\\old.pdf", "notify-start C:\\old.pdf"}},
        // The driver hears of the destination once everything is decided.
        {"existing file, action 0: the Confirmation decides", [](FakeSaveSystem& f) {
             // The action stored in the settings is 0, yet the driver is sent "action 1": what
             // counts is the user's choice, which replaces the stored value for this job.
             setMode(f, 2, {}, "C:\\old.pdf"); f.files = {"C:\\old.pdf"}; f.confirmChoice = 1; },
         "x", StartResult::Started,
         {"confirm C:\\old.pdf", "destination C:\\old.pdf", "action 1", "write C:\\old.pdf", "notify-start C:\\old.pdf"}},
        {"Confirmation cancelled", [](FakeSaveSystem& f) {
             // Cancelling leaves a log with nothing but the question. No destination has been
             // sent, so there is nothing to take back in the driver.
             setMode(f, 2, {}, "C:\\old.pdf"); f.files = {"C:\\old.pdf"}; f.confirmAnswer = Answer::Cancelled; },
         "x", StartResult::Cancelled, {"confirm C:\\old.pdf"}},
        {"append writes the temporary merge file", [](FakeSaveSystem& f) {
             // For an append the old file must survive until the merge, so the new pages go to a
             // temporary file. The destination and the start notice still name the user's file, as
             // that is where the result will be.
             setMode(f, 2, {}, "C:\\old.pdf"); f.files = {"C:\\old.pdf"}; f.confirmChoice = 2; },
         "x", StartResult::Started,
         {"confirm C:\\old.pdf", "destination C:\\old.pdf", "action 2", "write C:\\Temp\\KorviPDCoreAppendReplace7.pdf",
          "notify-start C:\\old.pdf"}},
        {"insert from the settings", [](FakeSaveSystem& f) {
             // Action 3 in the settings is followed without a question, like action 1. It writes
             // to a temporary file for the same reason as an append; the two differ in the merge
             // at the end.
             setMode(f, 2, {}, "C:\\old.pdf"); f.files = {"C:\\old.pdf"}; f.device.settings.existingFileAction = 3; },
         "x", StartResult::Started,
         {"destination C:\\old.pdf", "action 3", "write C:\\Temp\\KorviPDCoreAppendReplace7.pdf", "notify-start C:\\old.pdf"}},
        {"an unknown action is asked about", [](FakeSaveSystem& f) {
             // A stored value outside the known actions, here 9, is treated like 0. The number
             // sent to the driver is the user's choice of 2, so the unknown value is not passed
             // on.
             setMode(f, 2, {}, "C:\\old.pdf"); f.files = {"C:\\old.pdf"}; f.device.settings.existingFileAction = 9;
             f.confirmChoice = 2; }, "x", StartResult::Started,
         {"confirm C:\\old.pdf", "destination C:\\old.pdf", "action 2", "write C:\\Temp\\KorviPDCoreAppendReplace7.pdf",
          "notify-start C:\\old.pdf"}},
        {"ask without anyone to ask", [](FakeSaveSystem& f) {
             // No answer can be had, which is reported as Failed and not as Cancelled: nobody
             // decided against the job. The path begins with a slash and is not taken for a
             // relative one, so the row gets as far as the question.
             setMode(f, 2, {}, "/old.pdf"); f.files = {"/old.pdf"}; f.confirmAnswer = Answer::Unavailable; },
         "x", StartResult::Failed, {"confirm /old.pdf"}},
        {"refused output path", [](FakeSaveSystem& f) { setMode(f, 2, {}, "C:\\a.pdf"); f.refusedEscape = ESC_SET_OUTPUT_PATH; },
         "x", StartResult::Failed, {}},
        {"refused append mode", [](FakeSaveSystem& f) { setMode(f, 2, {}, "C:\\a.pdf"); f.refusedEscape = ESC_SET_APPEND_MODE; },
         "x", StartResult::Failed, {"destination C:\\a.pdf"}},
        {"refused document information", [](FakeSaveSystem& f) { setMode(f, 2, {}, "C:\\a.pdf"); f.refusedEscape = ESC_SET_DOCINFO; },
         "x", StartResult::Failed, {"destination C:\\a.pdf", "action 0"}},
        {"settings not readable", [](FakeSaveSystem& f) { f.refusedEscape = ESC_GET_SETTINGS; }, "x",
         StartResult::Failed, {}},
    };
    for (const StartCase& c : cases) {
        // Each row needs its own fake, since the log, the queued Save-As answers and the file sets
        // would otherwise carry over from the row before.
        FakeSaveSystem fake;
        c.setUp(fake);
        // The conversion keeps "no name" apart from a name. Calling wide() on an absent string
        // would be undefined behaviour, hence the test before the dereference.
        const std::optional<WString> name = c.documentName ? std::optional<WString>(wide(*c.documentName)) : std::nullopt;
        EXPECT_EQ(startDocument(fake, 7, name).outcome, c.result) << c.what;
        EXPECT_EQ(fake.log, c.log) << c.what;
    }
}

// A document name that does not fit the folder's path field (259
// characters) or a file's name (255) is shortened, never refused: as much of
// it as fits, "~" and the digest of the whole name, ".pdf". Names that begin
// alike stay apart; one name is always the same file.
TEST(SaveFlowStart, LongDocumentNamesAreShortenedToFitAndStayApart) {
    // With its backslash the folder takes 27 characters. The tail "~", eight digits and ".pdf"
    // takes 13, so 259 - 27 - 13 = 219 characters of the name remain. For "C:\Out\" the same sum
    // is 259 - 7 - 13 = 239. With 251 characters in "C:\" the name comes to exactly 255 and the
    // path to 258, so nothing is shortened.
    const std::string documents = "C:\\Users\\ann\\Documents\\PDF";  // 26 characters
    const struct {
        const char* what;
        std::string folder, name;
        std::string file;  // empty: none fits, the user is asked
    } cases[] = {
        {"240 characters into a long folder", documents, std::string(240, 'm'),
         documents + "\\" + std::string(259 - 27 - 13, 'm') + "~e56e8575.pdf"},
        {"300 characters", "C:\\Out", std::string(300, 'p'), "C:\\Out\\" + std::string(239, 'p') + "~f6289af5.pdf"},
        {"300 characters that differ in the last", "C:\\Out", std::string(299, 'p') + "q",
         "C:\\Out\\" + std::string(239, 'p') + "~f5289962.pdf"},
        {"251 characters: a file's longest name with .pdf", "C:\\", std::string(251, 'a'),
         "C:\\" + std::string(251, 'a') + ".pdf"},
        {"a folder no name fits", "C:\\" + std::string(252, 'f'), "x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The second round uses a new fake and must give the same file, which shows that the
        // digest depends on the name and not on state left by an earlier job.
        for (int time = 0; time < 2; ++time) {
            FakeSaveSystem fake;
            setMode(fake, 1, c.folder);
            fake.folders = {c.folder};
            // This answer is used up just by the row where no name fits. There the folder has 255
            // characters, the backslash makes 256, and "x.pdf" would bring the path to 261.
            // Cancelling ends the Save-As dialog that follows the message.
            fake.saveAs = {{Answer::Cancelled, ""}};
            const StartResult result = startDocument(fake, 7, wide(c.name)).outcome;
            if (c.file.empty()) {
                EXPECT_EQ(result, StartResult::Cancelled);
                // front() on an empty log would be undefined behaviour, so this check is an ASSERT
                // and leaves the test. The next line uses rfind with position 0 as a "starts with"
                // test, because the path in the message is not of interest here.
                ASSERT_FALSE(fake.log.empty());
                EXPECT_EQ(fake.log.front().rfind("tell too-long ", 0), 0u) << fake.log.front();
                continue;
            }
            EXPECT_EQ(result, StartResult::Started);
            // The extra parentheses around the log are needed: the preprocessor would otherwise
            // split the macro's arguments at the commas inside the braces.
            EXPECT_EQ(fake.log, (Log{"destination " + c.file, "action 0", "write " + c.file, "notify-start " + c.file}));
            EXPECT_LE(c.file.size(), kMaxPathLength);
            // The length of the name alone is what follows the last backslash. For the
            // 251-character row that is 258 - 2 - 1 = 255, right at the limit, while the path
            // limit above is not reached.
            EXPECT_LE(c.file.size() - c.file.rfind('\\') - 1, 255u);
        }
    }
}

// With a fixed file the document name has no part in the path, so the 200 characters are seen in
// the title alone. They are cut to 127 there, and the start still succeeds: a long title is no
// reason to refuse a job.
TEST(SaveFlowStart, FillsTheDocumentInformation) {
    FakeSaveSystem fake;
    setMode(fake, 2, {}, "C:\\a.pdf");
    ASSERT_EQ(startDocument(fake, 1, wide(std::string(200, 't'))).outcome, StartResult::Started);
    EXPECT_EQ(velmo::readSlot<WString>(fake.docInfo.title), wide(std::string(127, 't')));
    EXPECT_EQ(narrow(velmo::readSlot<WString>(fake.docInfo.author)), "ann");
    EXPECT_EQ(narrow(velmo::readSlot<WString>(fake.docInfo.creator)), "Report Writer");

    // The Document Properties dialog of the Save-As dialog changes the record sent.
    FakeSaveSystem asked;
    // The title must be "Edited" and not "x", the name passed to startDocument. So the record has
    // to be filled before Save-As opens, for the user to edit it, and sent to the driver after the
    // dialog closes.
    asked.userTitle = "Edited";
    asked.saveAs = {{Answer::Chosen, "C:\\a.pdf"}};
    ASSERT_EQ(startDocument(asked, 1, WString(UTF16("x"))).outcome, StartResult::Started);
    EXPECT_EQ(narrow(velmo::readSlot<WString>(asked.docInfo.title)), "Edited");
}

// One row of the end table. The merge result is scripted through the fake, and the sets of files
// before and after show what really became of the temporary file, which the log alone would not
// prove.
struct EndCase {
    const char* what;
    WriteMode mode;
    bool openAfterCreate;
    MergeResult merge;
    std::set<std::string> files;
    Log log;
    std::set<std::string> filesAfter;
};

// The last figure of a "merge" entry is 0 for an append and 1 for an insert. The temporary file is
// removed after a successful merge; otherwise it is moved beside the destination, and the message
// names that place. The end notice is sent in both cases, but the file is opened just when the
// merge worked. If the temporary file does not exist, there is neither a merge nor an opening.
TEST(SaveFlowEnd, MergesKeepsTheNewPagesWhenItCannotAndOpens) {
    const std::string temp = "C:\\Temp\\KorviPDCoreAppendReplace7.pdf", dest = "C:\\Out\\report.pdf";
    const std::string kept = "C:\\Out\\report (new pages).pdf";
    const EndCase cases[] = {
        {"new file, opened", WriteMode::NewFile, true, MergeResult::Merged, {dest}, {"notify-end", "open " + dest}, {dest}},
        {"overwritten, openAfterCreate 0", WriteMode::Overwrite, false, MergeResult::Merged, {dest}, {"notify-end"}, {dest}},
        {"append", WriteMode::Append, true, MergeResult::Merged, {dest, temp},
         {"merge " + temp + " " + dest + " 0", "remove " + temp, "notify-end", "open " + dest}, {dest}},
        {"insert", WriteMode::Insert, false, MergeResult::Merged, {dest, temp},
         {"merge " + temp + " " + dest + " 1", "remove " + temp, "notify-end"}, {dest}},
        {"failed merge keeps the new pages and opens nothing", WriteMode::Append, true, MergeResult::Failed, {dest, temp},
         {"merge " + temp + " " + dest + " 0", "move " + temp + " -> " + kept, "tell merge-failed " + dest + " " + kept,
          "notify-end"},
         {dest, kept}},
        {"kept pages never replace a file", WriteMode::Append, true, MergeResult::Failed, {dest, temp, kept},
         {"merge " + temp + " " + dest + " 0", "move " + temp + " -> C:\\Out\\report (new pages 2).pdf",
          "tell merge-failed " + dest + " C:\\Out\\report (new pages 2).pdf", "notify-end"},
         {dest, kept, "C:\\Out\\report (new pages 2).pdf"}},
        {"no merge library: said, pages kept", WriteMode::Insert, true, MergeResult::Unavailable, {dest, temp},
         {"merge " + temp + " " + dest + " 1", "move " + temp + " -> " + kept,
          "tell merge-unavailable " + dest + " " + kept, "notify-end"},
         {dest, kept}},
        {"nothing printed: nothing merged", WriteMode::Append, true, MergeResult::Merged, {dest}, {"notify-end"}, {dest}},
    };
    for (const EndCase& c : cases) {
        FakeSaveSystem fake;
        const bool merging = c.mode == WriteMode::Append || c.mode == WriteMode::Insert;
        // The plan names the destination and then the file the driver wrote. They differ for an
        // append or insert, and are the same for a new or overwritten file in this table.
        const WritePlan job{StartResult::Started, wide(dest), wide(merging ? temp : dest), c.mode, c.openAfterCreate};
        fake.files = c.files;
        fake.mergeResult = c.merge;
        // The result is true even where the merge fails or has no library. It says that a started
        // job was ended, not that the pages reached the destination; the user learns that from the
        // message.
        EXPECT_TRUE(endDocument(fake, job)) << c.what;
        EXPECT_EQ(fake.log, c.log) << c.what;
        EXPECT_EQ(fake.files, c.filesAfter) << c.what;
    }
}

// A new or overwritten file the host writes beside its destination takes
// its place at the end; when it cannot, the new pages are kept beside it
// under a name that replaces nothing, and the user is told where.
TEST(SaveFlowEnd, AFileWrittenBesideItsDestinationTakesItsPlaceOrIsKept) {
    // The mode is Overwrite, yet the written path differs from the destination. That difference
    // makes the end put the file in place, and no merge is involved.
    const std::string dest = "C:\\Out\\report.pdf", staged = "C:\\Out\\report.pdf.~velmo1-a.tmp";
    const std::string kept = "C:\\Out\\report (new pages).pdf";
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "cannot take its place" : "takes its place");
        FakeSaveSystem fake;
        fake.files = {dest, staged};
        // The fake refuses the placing step, which must be tried first. Then come the move to the
        // kept name, the message and the end notice. The old report stays in the file set, and
        // openAfterCreate is ignored, since opening it would show the user the old pages.
        fake.placeFails = fails;
        EXPECT_TRUE(endDocument(fake, WritePlan{StartResult::Started, wide(dest), wide(staged), WriteMode::Overwrite, true}));
        const Log told = fails ? Log{"place " + staged + " -> " + dest, "move " + staged + " -> " + kept,
                                     "tell replace-failed " + dest + " " + kept, "notify-end", }
                               : Log{"place " + staged + " -> " + dest, "notify-end", "open " + dest};
        EXPECT_EQ(fake.log, told);
        EXPECT_EQ(fake.files, fails ? (std::set<std::string>{dest, kept}) : (std::set<std::string>{dest}));
    }
}

// Where the driver writes the destination itself (Windows), a complete file
// that could not take its place is kept by the driver: the user is told
// where, nothing is opened, and new pages for a merge are merged from there.
TEST(SaveFlowEnd, PagesTheDriverKeptAreToldOrMerged) {
    // The two kept names differ in their folder. Pages of a new or overwritten file are already
    // beside the destination, so they are reported where they are. Pages kept in the temporary
    // folder still have to be merged or, if that fails, moved beside the destination under a name
    // made from the destination's.
    const std::string dest = "C:\\Out\\report.pdf", temp = "C:\\Temp\\KorviPDCoreAppendReplace7.pdf";
    const std::string besideDest = "C:\\Out\\report (new pages).pdf";
    const std::string besideTemp = "C:\\Temp\\KorviPDCoreAppendReplace7 (new pages).pdf";
    const struct {
        const char* what;
        WriteMode mode;
        MergeResult merge;
        std::string kept;
        Log log;
        std::set<std::string> filesAfter;
    } cases[] = {
        {"new file", WriteMode::NewFile, MergeResult::Merged, besideDest,
         {"tell replace-failed " + dest + " " + besideDest, "notify-end"}, {besideDest}},
        {"overwrite", WriteMode::Overwrite, MergeResult::Merged, besideDest,
         {"tell replace-failed " + dest + " " + besideDest, "notify-end"}, {dest, besideDest}},
        {"kept in its own folder, as written", WriteMode::Overwrite, MergeResult::Merged, dest + ".~velmo9-1.tmp",
         {"tell replace-failed " + dest + " " + dest + ".~velmo9-1.tmp", "notify-end"}, {dest, dest + ".~velmo9-1.tmp"}},
        {"append, merged from where the driver kept them", WriteMode::Append, MergeResult::Merged, besideTemp,
         {"merge " + besideTemp + " " + dest + " 0", "remove " + besideTemp, "notify-end", "open " + dest}, {dest}},
        {"insert, merge failed: moved beside the destination", WriteMode::Insert, MergeResult::Failed, besideTemp,
         {"merge " + besideTemp + " " + dest + " 1", "move " + besideTemp + " -> " + besideDest,
          "tell merge-failed " + dest + " " + besideDest, "notify-end"},
         {dest, besideDest}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSaveSystem fake;
        const bool merging = c.mode == WriteMode::Append || c.mode == WriteMode::Insert;
        // The file set holds the kept pages and not the path in the plan. For an append, a flow
        // that looked for the planned temporary file would find nothing and lose the new pages.
        fake.files = {c.kept};
        if (c.mode != WriteMode::NewFile) fake.files.insert(dest);
        fake.keptPages = c.kept;
        fake.mergeResult = c.merge;
        // Each plan asks for the file to be opened. The successful append is the one row that does
        // so, because in the others the destination does not hold the new pages.
        EXPECT_TRUE(endDocument(fake, WritePlan{StartResult::Started, wide(dest), wide(merging ? temp : dest), c.mode, true}));
        EXPECT_EQ(fake.log, c.log);
        EXPECT_EQ(fake.files, c.filesAfter);
    }
}

// The attachments the driver left out are told, each with why, before the
// file is opened; an entry of a kind the flow does not know is passed over.
TEST(SaveFlowEnd, AttachmentsLeftOutAreToldWithWhy) {
    FakeSaveSystem fake;
    const std::string dest = "C:\\Out\\report.pdf";
    const WritePlan job{StartResult::Started, wide(dest), wide(dest), WriteMode::NewFile, true};
    fake.files = {dest};
    // The list is a run of entries, each a digit for the reason, the path, and a closing null. The
    // nulls are added as single characters because a literal with nulls inside would be cut at the
    // first one when the string is built from it. Entry 9 is dropped, while 1, 4 and 5 arrive in
    // order in a single message.
    fake.leftOut = std::u16string(u"1C:\\gone.txt") + u'\0' + u"9C:\\odd" + u'\0' + u"4C:\\huge.bin" + u'\0' +
                   u"5C:\\notes.txt" + u'\0';
    EXPECT_TRUE(endDocument(fake, job));
    EXPECT_EQ(fake.log, (Log{"left-out " + dest + " 1:C:\\gone.txt 4:C:\\huge.bin 5:C:\\notes.txt", "notify-end",
                             "open " + dest}));

    // An empty list must bring no message at all, not a message without entries.
    FakeSaveSystem none;
    EXPECT_TRUE(endDocument(none, job));
    EXPECT_EQ(none.log, (Log{"notify-end", "open " + dest}));
}

TEST(SaveFlowEnd, KeptPagesStayInTheTemporaryFolderWhenNoNameBesideFits) {
    FakeSaveSystem fake;
    // The destination has 3 + 250 + 4 = 257 characters. " (new pages)" adds 12, which makes 269
    // and passes the limit of 259; the name alone would have 266 against 255. So there is no
    // "move" entry, and the message gives the temporary path, where the pages still are.
    const std::string temp = "C:\\Temp\\KorviPDCoreAppendReplace7.pdf", dest = "C:\\" + std::string(250, 'd') + ".pdf";
    fake.files = {dest, temp};
    fake.mergeResult = MergeResult::Failed;
    EXPECT_TRUE(endDocument(fake, WritePlan{StartResult::Started, wide(dest), wide(temp), WriteMode::Append, true}));
    EXPECT_EQ(fake.log, (Log{"merge " + temp + " " + dest + " 0", "tell merge-failed " + dest + " " + temp, "notify-end"}));
    EXPECT_EQ(fake.files, (std::set<std::string>{dest, temp}));
}

// The end works from what the start decided, whatever the driver's copy of
// the settings says by then; a job that never started ends nothing.
TEST(SaveFlowEnd, TheEndFollowsThePlanOfTheStart) {
    FakeSaveSystem fake;
    setMode(fake, 2, {}, "C:\\old.pdf");
    fake.files = {"C:\\old.pdf"};
    // Choice 3 is an insert. It exists nowhere but in the user's answer, so the end can learn of
    // it just from the plan that startDocument returns.
    fake.confirmChoice = 3;
    fake.device.settings.openAfterCreate = 1;
    const WritePlan job = startDocument(fake, 7, WString(UTF16("x")));
    ASSERT_EQ(job.outcome, StartResult::Started);
    // Clearing the device settings and refusing to read them means that an end which went back to
    // the driver would lose the opening or fail. The expected "open" proves that openAfterCreate
    // was copied into the plan.
    fake.device = {};
    fake.refusedEscape = ESC_GET_SETTINGS;
    // The fake prints nothing, so the test adds the temporary file itself. Without it the end
    // would take the job for one with nothing printed and skip the merge.
    fake.files.insert("C:\\Temp\\KorviPDCoreAppendReplace7.pdf");
    fake.log.clear();
    EXPECT_TRUE(endDocument(fake, job));
    EXPECT_EQ(fake.log, (Log{"merge C:\\Temp\\KorviPDCoreAppendReplace7.pdf C:\\old.pdf 1",
                             "remove C:\\Temp\\KorviPDCoreAppendReplace7.pdf", "notify-end", "open C:\\old.pdf"}));

    FakeSaveSystem cancelled;
    cancelled.saveAs = {{Answer::Cancelled, ""}};
    const WritePlan none = startDocument(cancelled, 7, std::nullopt);
    EXPECT_EQ(none.outcome, StartResult::Cancelled);
    cancelled.log.clear();
    // The false result goes with an empty log: no end notice is sent for a job that never had a
    // start notice, which keeps the two in pairs.
    EXPECT_FALSE(endDocument(cancelled, none));
    EXPECT_TRUE(cancelled.log.empty());
}

TEST(StartedJobs, EachDeviceContextEndsItsOwnJob) {
    StartedJobs jobs;
    int first = 0, second = 0;
    jobs.keep(&first, WritePlan{StartResult::Started, UTF16("a.pdf"), UTF16("a.pdf"), WriteMode::NewFile, false});
    jobs.keep(&second, WritePlan{StartResult::Started, UTF16("b.pdf"), UTF16("t.pdf"), WriteMode::Append, true});
    // The second job is taken first, so the result cannot come from the order in which the jobs
    // were kept.
    const std::optional<WritePlan> taken = jobs.take(&second);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->destination, WString(UTF16("b.pdf")));
    EXPECT_EQ(taken->mode, WriteMode::Append);
    // Taking a job also removes it, so a repeated end event for the same context finds no plan and
    // cannot merge or open a second time.
    EXPECT_FALSE(jobs.take(&second));  // taken once
    // Forgetting drops a plan without handing it out, for a context that goes away before its job
    // is ended.
    jobs.forget(&first);
    EXPECT_FALSE(jobs.take(&first));
}

}  // namespace
}  // namespace korvipdu::testing

#ifdef _WIN32
#include "uidriver/entry_points.h"

#include <winddiui.h>


namespace {

// The events that need no printer: what each answers and passes on.
TEST(DrvDocumentEvent, AnswersEveryEventOfTheTable) {
    // The answers are 1 for handled, 0 for an event the driver does not support and -1 for a
    // failure. For CREATEDCPRE the output receives a pointer to a device mode, here the very one
    // from the input. One byte too few of input, or 2 bytes of room for a pointer, is a failure,
    // and the output must stay untouched.
    DEVMODEW devmode{};
    DEVMODEW* passed = nullptr;
    DOCEVENT_CREATEDCPRE create{nullptr, nullptr, &devmode, FALSE};
    const struct {
        INT event;
        ULONG inSize;
        void* in;
        ULONG outSize;
        INT result;
        bool passes;  // *out becomes &devmode
    } cases[] = {
        {DOCUMENTEVENT_CREATEDCPRE, sizeof create, &create, sizeof passed, 1, true},
        {DOCUMENTEVENT_CREATEDCPRE, 0, nullptr, sizeof passed, -1, false},        // no input
        {DOCUMENTEVENT_CREATEDCPRE, sizeof create - 1, &create, sizeof passed, -1, false},
        {DOCUMENTEVENT_CREATEDCPRE, sizeof create, &create, 2, -1, false},         // output too small
        {DOCUMENTEVENT_ESCAPE, 0, nullptr, 0, 0, false},
        {DOCUMENTEVENT_CREATEDCPOST, 0, nullptr, 0, 1, false},
        {DOCUMENTEVENT_RESETDCPOST, 0, nullptr, 0, 1, false},
        {DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, 1, false},
        {DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, 1, false},
        {DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, 1, false},
        {DOCUMENTEVENT_ABORTDOC, 0, nullptr, 0, 1, false},
        {DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, 1, false},
        {0, 0, nullptr, 0, 0, false},
        {14, 0, nullptr, 0, 0, false},
        {99, 0, nullptr, 0, 0, false},
        // Without a device context of the driver the settings cannot be read.
        {DOCUMENTEVENT_STARTDOCPOST, 0, nullptr, 0, -1, false},
        {DOCUMENTEVENT_ENDDOCPOST, 0, nullptr, 0, -1, false},
    };
    for (const auto& c : cases) {
        // The pointer is reset for each row. A value left by the first row would otherwise hide a
        // later event that writes to the output when it should not.
        passed = nullptr;
        EXPECT_EQ(DrvDocumentEvent(nullptr, nullptr, c.event, c.inSize, c.in, c.outSize, &passed), c.result) << c.event;
        EXPECT_EQ(passed, c.passes ? &devmode : nullptr) << c.event;
    }
    // RESETDCPRE hands the new device mode on and says it did nothing else.
    DEVMODEW* in = &devmode;
    // The input here is the address of a pointer to the device mode, so its size is that of a
    // pointer. The answer is 0 although the output has been written.
    EXPECT_EQ(DrvDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_RESETDCPRE, sizeof in, &in, sizeof passed, &passed), 0);
    EXPECT_EQ(passed, &devmode);
    EXPECT_EQ(DrvDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_RESETDCPRE, 0, nullptr, sizeof passed, &passed), -1);
}

TEST(DrvDocumentEvent, StartDocKeepsACopyOfTheNamePerDeviceContext) {
    wchar_t name[] = L"Letter.doc";
    DOCINFOW info{sizeof info, name, nullptr, nullptr, 0};
    // STARTDOC also gets the address of a pointer, not the structure itself, so the size passed is
    // that of the pointer.
    DOCINFOW* pointer = &info;
    // Made-up handle values are enough, as the name is stored under the handle. The two must
    // differ to show that the contexts do not share a name.
    HDC first = reinterpret_cast<HDC>(0x10), second = reinterpret_cast<HDC>(0x20);
    EXPECT_EQ(DrvDocumentEvent(nullptr, first, DOCUMENTEVENT_STARTDOC, sizeof pointer, &pointer, 0, nullptr), 1);
    DOCINFOW unnamed{sizeof unnamed, nullptr, nullptr, nullptr, 0};
    DOCINFOW* other = &unnamed;
    EXPECT_EQ(DrvDocumentEvent(nullptr, second, DOCUMENTEVENT_STARTDOC, sizeof other, &other, 0, nullptr), 1);
    name[0] = L'X';  // the application's string is its own
    // The name is read from the store that the event filled, after the caller's buffer was changed
    // to "Xetter.doc". Had the driver kept the pointer, the X would show here.
    EXPECT_EQ(korvipdu::savedDocuments().name(first), WString(L"Letter.doc"));
    EXPECT_EQ(korvipdu::savedDocuments().name(second), std::nullopt);
    // Deleting the context has to drop its name, since Windows can give the same handle value to a
    // later context, which would then inherit the old name.
    EXPECT_EQ(DrvDocumentEvent(nullptr, first, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr), 1);
    EXPECT_EQ(korvipdu::savedDocuments().name(first), std::nullopt);
    // No input: saved as a document without a name.
    EXPECT_EQ(DrvDocumentEvent(nullptr, first, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr), 1);
}

}  // namespace
#endif
