#include "platform/codepage.h"
#include "platform/files.h"

#include <gtest/gtest.h>

namespace {

WString w(const WCHAR* s) { return WString(s); }

// Path syntax is the platform's own.
#ifdef _WIN32
constexpr bool windows = true;
#else
constexpr bool windows = false;
#endif

// Windows separates with both slashes and knows drives; elsewhere a
// backslash or a colon is part of a file's name ("a\\b.emf" is one file).
TEST(Paths, FolderAndFileName) {
    struct Case {
        const WCHAR* path;
        const WCHAR* folder;  // on Windows, then elsewhere
        const WCHAR* name;
        const WCHAR* folderElsewhere;
        const WCHAR* nameElsewhere;
    } cases[] = {
        {UTF16("C:\\data\\report.txt"), UTF16("C:\\data\\"), UTF16("report.txt"), UTF16(""),
         UTF16("C:\\data\\report.txt")},
        {UTF16("/tmp/a/b.pdf"), UTF16("/tmp/a/"), UTF16("b.pdf"), UTF16("/tmp/a/"), UTF16("b.pdf")},
        {UTF16("/tmp/a\\b.emf"), UTF16("/tmp/a\\"), UTF16("b.emf"), UTF16("/tmp/"), UTF16("a\\b.emf")},
        {UTF16("C:report.txt"), UTF16(""), UTF16("report.txt"), UTF16(""), UTF16("C:report.txt")},
        {UTF16("plain"), UTF16(""), UTF16("plain"), UTF16(""), UTF16("plain")},
        {UTF16("dir/"), UTF16("dir/"), UTF16(""), UTF16("dir/"), UTF16("")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::folderOf(c.path), w(windows ? c.folder : c.folderElsewhere));
        EXPECT_EQ(platform::fileNameOf(c.path), w(windows ? c.name : c.nameElsewhere));
    }
}

// A path from the root names one file wherever a program runs; the others
// depend on the working folder (or, on Windows, a drive's).
TEST(Paths, AbsolutePaths) {
    const struct {
        const WCHAR* path;
        bool onWindows, elsewhere;
    } cases[] = {
        {UTF16("/home/ann/PDF"), false, true},  // on Windows: the current drive's root
        {UTF16("C:\\PDF"), true, false},          {UTF16("c:/PDF"), true, false},
        {UTF16("\\\\server\\share"), true, false}, {UTF16("C:PDF"), false, false},
        {UTF16("../../x"), false, false},        {UTF16("PDF"), false, false},
        {UTF16(""), false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::isAbsolutePath(c.path), windows ? c.onWindows : c.elsewhere) << platform::toUtf8(c.path);
}

TEST(Paths, Utf8RoundTrip) {
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80";
    WString wide = platform::fromUtf8(text);
    EXPECT_EQ(wide, w(UTF16("Grüße € \U0001F600")));
    EXPECT_EQ(platform::toUtf8(wide), text);
}

TEST(CodePage, AnsiUsesQuestionMarkForUnmappable) {
    struct Case {
        const WCHAR* text;
        const char* ansi;
    } cases[] = {
        {UTF16("report.txt"), "report.txt"},
        {UTF16("Grüße"), "Gr\xFC\xDF" "e"},
        {UTF16("€ and —"), "\x80 and \x97"},
        {UTF16("日本"), "??"},
        {UTF16("\U0001F600x"), "?x"},
        {UTF16("a\U0001F600\U0001F600b"), "a??b"},
        {UTF16("\u0100bc"), "?bc"},  // no look-alike "A"
    };
    for (const Case& c : cases) EXPECT_EQ(platform::toAnsi(c.text), std::string(c.ansi)) << platform::toUtf8(c.text);
}

// Back from the code page (1252 on the host and in Wine's default prefix):
// the bytes toAnsi gives become the text again.
TEST(CodePage, FromAnsiReadsTheCodePagesText) {
    EXPECT_EQ(platform::fromAnsi("Gr\xFC\xDF" "e \x80 \x97"), w(UTF16("Grüße € —")));
    EXPECT_EQ(platform::fromAnsi(""), WString());
}

}  // namespace
