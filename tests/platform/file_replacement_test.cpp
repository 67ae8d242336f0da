// FileReplacement on real files: the steps around the rename that keep a
// user's file whole, private while written, and found where the user meant.
#include "platform/file_replacement.h"
#include "platform/files.h"
#include "tests/support/tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::writeFile;

WString wide(const std::string& s) { return platform::fromUtf8(s); }
unsigned modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
}

// Writes `text` through a replacement of `destination`.
bool replaceWith(const std::string& destination, const std::string& text, platform::ReplaceOptions options = {}) {
    platform::FileReplacement r;
    if (!r.begin(wide(destination), options)) return false;
    writeFile(platform::toUtf8(r.temporary()), text);
    return r.commit();
}

TEST(TemporaryNames, AreRecognisedWithTheirProcessAndDestination) {
    const WString name = platform::temporaryName(u"report.pdf", 4242, 0xbeef);
    EXPECT_EQ(name, u"report.pdf.~velmo4242-beef.tmp");
    EXPECT_EQ(platform::temporaryOwner(name, u"report.pdf"), 4242u);
    EXPECT_EQ(platform::destinationOfTemporary(u"/docs/" + name), u"/docs/report.pdf");
    EXPECT_EQ(platform::destinationOfTemporary(u"/docs/" + platform::temporaryName(name, 17, 0xa)), u"/docs/report.pdf");
    EXPECT_EQ(platform::temporaryOwner(platform::temporaryName(name, 17, 0xa), u"report.pdf"), 17u);
    const struct {
        const char16_t* fileName;
    } notOurs[] = {
        {u"report.pdf"}, {u"report.pdf.~velmo-beef.tmp"}, {u"report.pdf.~velmo12-.tmp"}, {u"report.pdf.~velmo12-xyz.tmp"},
        {u"report.pdf.~velmo12-ab.part"}, {u".~velmo12-ab.tmp"},
    };
    for (const auto& c : notOurs) {
        EXPECT_EQ(platform::temporaryOwner(c.fileName, u"report.pdf"), 0u) << platform::toUtf8(c.fileName);
        EXPECT_EQ(platform::destinationOfTemporary(c.fileName), WString(c.fileName));
    }
    // Another file's temporary is not this one's; one whose name was cut short is.
    EXPECT_EQ(platform::temporaryOwner(u"other.pdf.~velmo12-ab.tmp", u"report.pdf"), 0u);
    EXPECT_EQ(platform::temporaryOwner(u"repo.~velmo12-ab.tmp", u"report.pdf"), 12u);
}

// The temporary is the owner's alone while written; the result has the old
// file's mode, or the umask's for a new file (the owner's alone when private).
TEST(FileReplacement, ModesOfTemporaryAndResult) {
    ScratchDir dir;
    const std::string path = dir.file("doc.pdf");
    for (unsigned mode : {0644u, 0600u, 0444u, 0660u}) {
        fs::remove(path);
        writeFile(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        platform::FileReplacement r;
        ASSERT_TRUE(r.begin(wide(path)));
        EXPECT_EQ(modeOf(platform::toUtf8(r.temporary())), 0600u);
        writeFile(platform::toUtf8(r.temporary()), "new");
        ASSERT_TRUE(r.commit()) << r.message();
        EXPECT_EQ(modeOf(path), mode) << std::oct << mode;
        EXPECT_EQ(readFile(path), "new");
    }
    const mode_t mask = ::umask(027);
    ASSERT_TRUE(replaceWith(dir.file("fresh.pdf"), "x"));
    EXPECT_EQ(modeOf(dir.file("fresh.pdf")), 0640u);
    ASSERT_TRUE(replaceWith(dir.file("secret"), "x", platform::ReplaceOptions{true, true, 0}));
    EXPECT_EQ(modeOf(dir.file("secret")), 0600u);
    ::umask(mask);
}

// Links are followed to the file they name, relative or absolute, existing
// or not yet; the link stays a link.
TEST(FileReplacement, FollowsLinks) {
    ScratchDir dir;
    fs::create_directory(dir.file("sub"));
    writeFile(dir.file("sub/real.pdf"), "old");
    fs::create_symlink("sub/real.pdf", dir.file("relative.pdf"));
    fs::create_symlink(dir.file("relative.pdf"), dir.file("chain.pdf"));
    fs::create_symlink("sub/new.pdf", dir.file("dangling.pdf"));
    for (const char* link : {"relative.pdf", "chain.pdf"}) {
        ASSERT_TRUE(replaceWith(dir.file(link), link));
        EXPECT_TRUE(fs::is_symlink(dir.file(link)));
        EXPECT_EQ(readFile(dir.file("sub/real.pdf")), link);
    }
    ASSERT_TRUE(replaceWith(dir.file("dangling.pdf"), "made"));
    EXPECT_TRUE(fs::is_symlink(dir.file("dangling.pdf")));
    EXPECT_EQ(readFile(dir.file("sub/new.pdf")), "made");
}

// In a folder others may write, a link is followed only when the user or
// the folder's owner made it: whoever else may write there could otherwise
// send the user's file anywhere the user may write. A second user (uid
// 4242) owns what the cases say another made; placing it needs root.
TEST(FileReplacement, LinksOthersMadeInFoldersOthersMayWriteAreNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "placing files as a second user needs root";
    constexpr uid_t kOther = 4242;
    const uid_t me = ::geteuid();
    const struct {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner, linkOwner;
        bool dangling;
        bool followed;
    } cases[] = {
        {"another's link in a shared sticky folder", 01777, me, kOther, false, false},
        {"another's dangling link there", 01777, me, kOther, true, false},
        {"another's link in a folder its group may write", 0775, me, kOther, false, false},
        {"the user's own link in a shared folder", 01777, me, me, false, true},
        {"the folder owner's link in a shared folder", 01777, kOther, kOther, false, true},
        {"a link in a folder only the user writes", 0755, me, kOther, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string shared = dir.file("shared"), victim = dir.file("victim.pdf");
        fs::create_directory(shared);
        if (!c.dangling) writeFile(victim, "the victim's");
        const std::string link = shared + "/report.pdf";
        fs::create_symlink(victim, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        platform::FileReplacement r;
        const bool begun = r.begin(wide(link));
        EXPECT_EQ(begun, c.followed) << r.message();
        if (begun) {
            writeFile(platform::toUtf8(r.temporary()), "printed");
            ASSERT_TRUE(r.commit()) << r.message();
            EXPECT_EQ(readFile(victim), "printed");
        } else {
            EXPECT_EQ(r.error(), platform::ReplaceError::UntrustedLink);
            EXPECT_EQ(r.message(), "it is a link that another user made in a folder others may write, and it is not followed");
            EXPECT_EQ(fs::exists(victim), !c.dangling) << "nothing made where it points";
            if (!c.dangling) {
                EXPECT_EQ(readFile(victim), "the victim's");
            }
        }
        EXPECT_TRUE(fs::is_symlink(link));
    }
    // A chain passing through such a link is not followed either.
    ScratchDir dir;
    fs::create_directory(dir.file("shared"));
    writeFile(dir.file("victim.pdf"), "the victim's");
    fs::create_symlink(dir.file("victim.pdf"), dir.file("shared/theirs.pdf"));
    ASSERT_EQ(::lchown(dir.file("shared/theirs.pdf").c_str(), kOther, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(dir.file("shared").c_str(), 01777), 0);
    fs::create_symlink(dir.file("shared/theirs.pdf"), dir.file("mine.pdf"));
    platform::FileReplacement r;
    EXPECT_FALSE(r.begin(wide(dir.file("mine.pdf"))));
    EXPECT_EQ(r.error(), platform::ReplaceError::UntrustedLink);
}

// A complete temporary that cannot take the destination's place (here the
// destination became a folder meanwhile) stays for the caller to keep; the
// destination is as it was, and abandon() removes the temporary.
TEST(FileReplacement, AFailedCommitKeepsTheCompleteTemporary) {
    ScratchDir dir;
    const std::string path = dir.file("doc.pdf");
    platform::FileReplacement r;
    ASSERT_TRUE(r.begin(wide(path)));
    const std::string temporary = platform::toUtf8(r.temporary());
    writeFile(temporary, "complete");
    fs::create_directory(path);
    EXPECT_FALSE(r.commit());
    EXPECT_EQ(r.error(), platform::ReplaceError::NotRegular);
    EXPECT_EQ(readFile(temporary), "complete");
    EXPECT_TRUE(fs::is_directory(path));
    r.abandon();
    EXPECT_FALSE(fs::exists(temporary));
}

// What is not a regular file is refused at once; nothing is left behind.
TEST(FileReplacement, RefusesWhatIsNotARegularFile) {
    ScratchDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    fs::create_directory(dir.file("folder"));
    fs::create_symlink("pipe", dir.file("link-to-pipe"));
    fs::create_symlink("loop-b", dir.file("loop-a"));
    fs::create_symlink("loop-a", dir.file("loop-b"));
    for (const std::string& path : {dir.file("pipe"), dir.file("folder"), dir.file("link-to-pipe"), dir.file("loop-a"),
                                    std::string("/dev/null")}) {
        platform::FileReplacement r;
        EXPECT_FALSE(r.begin(wide(path))) << path;
        EXPECT_EQ(r.error(), platform::ReplaceError::NotRegular) << path;
        EXPECT_EQ(r.message(), "it is not a regular file");
    }
    EXPECT_FALSE(platform::File::openRead(wide(dir.file("pipe"))).isOpen()) << "and reading it does not wait";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 5);
}

// One writer of a file at a time: a second waits for the lock and gives up
// with Busy after its wait; after the first, it goes on. A replacement that
// does not hold the lock while writing takes it again only to rename.
TEST(FileReplacement, OneWriterAtATime) {
    ScratchDir dir;
    const std::string path = dir.file("doc.pdf");
    writeFile(path, "old");
    platform::FileReplacement first, second;
    ASSERT_TRUE(first.begin(wide(path)));
    EXPECT_FALSE(second.begin(wide(path), platform::ReplaceOptions{true, false, 100}));
    EXPECT_EQ(second.error(), platform::ReplaceError::Busy);
    writeFile(platform::toUtf8(first.temporary()), "first");
    ASSERT_TRUE(first.commit());
    ASSERT_TRUE(second.begin(wide(path), platform::ReplaceOptions{false, false, 100}));
    platform::FileReplacement third;
    EXPECT_TRUE(third.begin(wide(path), platform::ReplaceOptions{true, false, 100})) << "the second holds no lock";
    third.abandon();
    writeFile(platform::toUtf8(second.temporary()), "second");
    ASSERT_TRUE(second.commit());
    EXPECT_EQ(readFile(path), "second");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "no lock file left";
}

// Temporaries of this destination whose process has ended are removed;
// those of running processes, of this process and of other files stay. An
// abandoned replacement removes its own.
TEST(FileReplacement, RemovesAbandonedTemporaries) {
    ScratchDir dir;
    const std::string path = dir.file("doc.pdf");
    writeFile(path, "old");
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    auto temporary = [&](const char* name, std::uint32_t pid) {
        const std::string p = dir.file(platform::toUtf8(platform::temporaryName(wide(name), pid, 0xab)));
        writeFile(p, "left");
        return p;
    };
    const std::string ended = temporary("doc.pdf", static_cast<std::uint32_t>(child));
    const std::string running = temporary("doc.pdf", 1);
    const std::string mine = temporary("doc.pdf", static_cast<std::uint32_t>(::getpid()));
    const std::string otherFile = temporary("other.pdf", static_cast<std::uint32_t>(child));
    {
        platform::FileReplacement r;
        ASSERT_TRUE(r.begin(wide(path)));
        EXPECT_FALSE(fs::exists(ended));
        EXPECT_TRUE(fs::exists(running) && fs::exists(mine) && fs::exists(otherFile));
        EXPECT_TRUE(fs::exists(platform::toUtf8(r.temporary())));
    }
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
}

// Any name the file system takes can be replaced, and a temporary's path
// fits the field its caller holds it in: the temporary's name is the
// destination's cut short, never inside a character.
TEST(FileReplacement, LongNamesAndPathsGetTemporariesThatFit) {
    ScratchDir dir;
    const struct {
        const char* what;
        std::string name;
        std::size_t longestPath;  // beyond the folder's length; 0: none
    } cases[] = {
        {"a name of 255 bytes", std::string(251, 'n') + ".pdf", 0},
        {"characters of two UTF-16 units", [] {
             std::string s;
             for (int k = 0; k < 62; ++k) s += "\xF0\x9F\x98\x80";
             return s + ".pdf";
         }(), 0},
        {"a path held in a field as long as the path", std::string(100, 'p') + ".pdf", 104},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file(c.name);
        platform::ReplaceOptions options;
        if (c.longestPath) options.longestTemporaryPath = wide(dir.file("")).size() + c.longestPath;
        platform::FileReplacement r;
        ASSERT_TRUE(r.begin(wide(path), options)) << r.message();
        const std::string temporary = platform::toUtf8(r.temporary());
        EXPECT_TRUE(fs::exists(temporary));
        EXPECT_LE(fs::path(temporary).filename().string().size(), 255u);
        if (c.longestPath) {
            EXPECT_LE(r.temporary().size(), options.longestTemporaryPath);
        }
        EXPECT_EQ(wide(temporary), r.temporary()) << "a character was cut";
        writeFile(temporary, c.what);
        ASSERT_TRUE(r.commit()) << r.message();
        EXPECT_EQ(readFile(path), c.what);
        fs::remove(path);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 0);
}

// A destination that is a temporary of this process (a command's job file,
// handed to the printer driver it runs) is written in place: neither a
// success nor a failure of the inner replacement moves or removes it.
TEST(FileReplacement, AnotherReplacementsTemporaryIsWrittenInPlace) {
    ScratchDir dir;
    const std::string path = dir.file("doc.pdf");
    writeFile(path, "old");
    platform::FileReplacement outer;
    ASSERT_TRUE(outer.begin(wide(path), platform::ReplaceOptions{false}));
    for (const bool complete : {false, true}) {
        platform::FileReplacement inner;
        ASSERT_TRUE(inner.begin(outer.temporary())) << inner.message();
        EXPECT_EQ(inner.temporary(), outer.temporary());
        writeFile(platform::toUtf8(inner.temporary()), complete ? "new" : "partial");
        if (complete) {
            EXPECT_TRUE(inner.commit());
        }
    }
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(readFile(platform::toUtf8(outer.temporary())), "new");
    ASSERT_TRUE(outer.commit());
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "nothing left beside it";
}

TEST(FileReplacement, MissingFolderIsNamedAsTheCause) {
    ScratchDir dir;
    platform::FileReplacement r;
    EXPECT_FALSE(r.begin(wide(dir.file("no/such/doc.pdf"))));
    EXPECT_EQ(r.error(), platform::ReplaceError::CannotLock);
    EXPECT_EQ(r.message(), "no file can be created in its folder (No such file or directory)");
}

// Names that are not UTF-8 keep their bytes on the way to the file system.
TEST(Paths, BytesThatAreNotUtf8SurviveTheRoundTrip) {
    for (const std::string& bytes : {std::string("caf\xE9.pdf"), std::string("\xFF\xFE"), std::string("a\xC3"),
                                    std::string("\xED\xA0\x80"), std::string("\xC0\xAF"), std::string("ok \xC3\xA9")}) {
        const WString w = platform::fromUtf8(bytes);
        EXPECT_EQ(platform::toUtf8(w), bytes);
        EXPECT_EQ(platform::hasEscapedBytes(w), bytes != "ok \xC3\xA9") << bytes;
    }
    ScratchDir dir;
    const std::string name = dir.file("caf\xE9.pdf");
    writeFile(name, "x");
    EXPECT_TRUE(platform::File::openRead(platform::fromUtf8(name)).isOpen());
}

}  // namespace
