#include "platform/codepage.h"
#include "platform/files.h"

#include <gtest/gtest.h>

namespace {

WString w(const char16_t* s) { return WString(s); }

TEST(Paths, FolderAndFileName) {
    struct Case {
        const char16_t* path;
        const char16_t* folder;
        const char16_t* name;
    } cases[] = {
        {u"C:\\data\\report.txt", u"C:\\data\\", u"report.txt"},
        {u"/tmp/a/b.pdf", u"/tmp/a/", u"b.pdf"},
        {u"C:report.txt", u"", u"report.txt"},
        {u"plain", u"", u"plain"},
        {u"dir/", u"dir/", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::folderOf(c.path), w(c.folder));
        EXPECT_EQ(platform::fileNameOf(c.path), w(c.name));
    }
}

TEST(Paths, Utf8RoundTrip) {
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80";
    WString wide = platform::fromUtf8(text);
    EXPECT_EQ(wide, w(u"Grüße € \U0001F600"));
    EXPECT_EQ(platform::toUtf8(wide), text);
}

TEST(CodePage, AnsiUsesQuestionMarkForUnmappable) {
    struct Case {
        const char16_t* text;
        const char* ansi;
    } cases[] = {
        {u"report.txt", "report.txt"},
        {u"Grüße", "Gr\xFC\xDF" "e"},
        {u"€ and —", "\x80 and \x97"},
        {u"日本", "??"},
        {u"\U0001F600x", "?x"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::toAnsi(c.text), std::string(c.ansi)) << platform::toUtf8(c.text);
}

}  // namespace
