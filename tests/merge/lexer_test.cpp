/*
 * Checks the merge's reading layer from the bottom up: single tokens, the lexer's conditional
 * reads, text searches, then whole values and object headers. Token cases are rows of a table run
 * by one parameterised test, while value tests go through a small helper that parses a string and
 * reports success. Besides the result, many checks look at the lexer's position, because callers
 * that try one reading and then another depend on where a failed or finished read leaves it.
 * Broken input is tested as closely as good input, including what is accepted with a repair.
 */
#include "merge/lexer.h"
#include "merge/object_text.h"
#include "merge/pdf_value.h"

#include <gtest/gtest.h>

#include <string>

using namespace korvipdc;

namespace {

// The cast only changes the character type. Lexer tests keep the string in a named variable while
// the lexer is in use, so the bytes stay valid even if Bytes merely points at them.
Bytes bytesOf(const std::string& s) { return Bytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

struct TokenCase {
    const char* input;
    TokenKind kind;
    const char* text;  // Name, Real, Keyword: token text; strings: decoded bytes
    // Compared only for Integer tokens; other rows put 0 here.
    std::int64_t integer;
    // Counts leading white space and comments as well as the token: "  123 " stops at 5, before
    // the last space.
    std::size_t end;  // where the lexer stops
};

class TokenTest : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenTest, ReadsOneToken) {
    const TokenCase& c = GetParam();
    const std::string input = c.input;
    Lexer lx(bytesOf(input));
    Token t = lx.next();
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(lx.position(), c.end);
    if (t.kind == TokenKind::Integer) {
        EXPECT_EQ(t.integer, c.integer);
    }
    if (t.kind == TokenKind::LiteralString || t.kind == TokenKind::HexString) {
        // The token's text is still in its source form, so it is decoded before the comparison.
        // String rows therefore need a non-null text.
        EXPECT_EQ(decodeString(t), std::string(c.text));
    } else if (c.text) {
        // A null text means the text is not compared, as in the Integer, Error and End rows. An
        // empty text is compared, which is how "/ x" is held to an empty name.
        EXPECT_EQ(t.text, c.text);
    }
}

// Backslashes are doubled for C++. An octal escape takes at most three digits, so \0612 gives the
// character 061, which is "1", and then a plain "2". Strings left open are errors that use up all
// the input: "<4142" stops at 5.
INSTANTIATE_TEST_SUITE_P(
    Lexer, TokenTest,
    testing::Values(
        TokenCase{"  123 ", TokenKind::Integer, nullptr, 123, 5},
        TokenCase{"-17]", TokenKind::Integer, nullptr, -17, 3},
        TokenCase{"+4", TokenKind::Integer, nullptr, 4, 2},
        TokenCase{"12abc", TokenKind::Integer, nullptr, 12, 2},  // a number ends at the first non-digit
        TokenCase{"-.5 ", TokenKind::Real, "-.5", 0, 3},
        TokenCase{"3.250/", TokenKind::Real, "3.250", 0, 5},
        // Too long for an integer: kept as text so that a copy loses nothing.
        TokenCase{"12345678901234567890", TokenKind::Real, "12345678901234567890", 0, 20},
        TokenCase{"- 1", TokenKind::Error, nullptr, 0, 1},
        TokenCase{"/Type/Page", TokenKind::Name, "Type", 0, 5},
        TokenCase{"/A#20B ", TokenKind::Name, "A#20B", 0, 6},  // escapes are kept, not decoded
        TokenCase{"/ x", TokenKind::Name, "", 0, 1},
        TokenCase{"(a(b)c)d", TokenKind::LiteralString, "a(b)c", 0, 7},
        TokenCase{"(\\n\\r\\t\\b\\f\\(\\)\\\\)", TokenKind::LiteralString, "\n\r\t\b\f()\\", 0, 18},
        TokenCase{"(\\101\\7\\0612)", TokenKind::LiteralString, "A\a12", 0, 13},
        TokenCase{"(a\\\nb\\q)", TokenKind::LiteralString, "abq", 0, 8},
        TokenCase{"(a\r\nb\rc)", TokenKind::LiteralString, "a\nb\nc", 0, 8},
        TokenCase{"(a\\)", TokenKind::Error, nullptr, 0, 4},
        TokenCase{"<48 65\n6C6c6F>", TokenKind::HexString, "Hello", 0, 14},
        TokenCase{"<414>", TokenKind::HexString, "A@", 0, 5},  // a lone last digit is followed by 0
        TokenCase{"<4142", TokenKind::Error, nullptr, 0, 5},
        TokenCase{"<< /A 1 >>", TokenKind::DictOpen, "<<", 0, 2},
        TokenCase{">>", TokenKind::DictClose, ">>", 0, 2},
        TokenCase{"> ", TokenKind::Error, nullptr, 0, 1},
        TokenCase{"[1]", TokenKind::ArrayOpen, "[", 0, 1},
        TokenCase{")", TokenKind::Error, nullptr, 0, 1},
        TokenCase{"endobj\n", TokenKind::Keyword, "endobj", 0, 6},
        TokenCase{"% comment\r\n\f true", TokenKind::Keyword, "true", 0, 17},
        TokenCase{" \t\r\n", TokenKind::End, nullptr, 0, 4}));

TEST(Lexer, KeywordAndIntegerKeepThePositionOnAMismatch) {
    const std::string s = " endstream 99999999999 7";
    Lexer lx(bytesOf(s));
    EXPECT_FALSE(lx.keyword("endstreamx"));
    // A word must match whole; being the start of "endstream" is not enough.
    EXPECT_FALSE(lx.keyword("end"));
    EXPECT_EQ(lx.position(), 0u);
    EXPECT_TRUE(lx.keyword("endstream"));
    std::int32_t v = 0;
    EXPECT_FALSE(lx.integer(v));  // beyond 32 bits
    // One space and the nine letters of "endstream" make 10. The refused number leaves even the
    // space before it unread.
    EXPECT_EQ(lx.position(), 10u);
    // Steps over the number that integer() refused, so that the 7 comes next.
    lx.next();
    EXPECT_TRUE(lx.integer(v));
    EXPECT_EQ(v, 7);
}

TEST(Lexer, StreamLineEnds) {
    for (const char* s : {"\r\nX", "\nX", "\rX"}) {
        const std::string text = s;
        Lexer lx(bytesOf(text));
        EXPECT_TRUE(lx.streamLineEnd()) << s;
        // For "\r\nX" this shows that both bytes were taken as one line end, not just the first.
        EXPECT_EQ(lx.bytes()[lx.position()], 'X');
    }
    const std::string none = " X";
    Lexer lx(bytesOf(none));
    // Unlike the reads of words and numbers, this one does not skip a space first.
    EXPECT_FALSE(lx.streamLineEnd());
}

TEST(Lexer, FindsTextForwardAndBackward) {
    const std::string s = "xref startxref 12 startxref 34";
    EXPECT_EQ(findText(bytesOf(s), "startxref", 0, s.size()), 5u);
    EXPECT_EQ(findText(bytesOf(s), "startxref", 6, s.size()), 18u);
    // The match at 18 would end at 27, beyond the limit of 20.
    EXPECT_EQ(findText(bytesOf(s), "startxref", 6, 20), Bytes::npos);  // must end before `to`
    EXPECT_EQ(findTextBackwards(bytesOf(s), "startxref", s.size()), 18u);
    // The limit of 17 shuts out the match at 18, so the earlier one, which ends at 14, is found.
    EXPECT_EQ(findTextBackwards(bytesOf(s), "startxref", 17), 5u);
    EXPECT_EQ(findTextBackwards(bytesOf(s), "trailer", s.size()), Bytes::npos);
    // The text is longer than the data; an unsigned "end minus length" would wrap round here.
    EXPECT_EQ(findTextBackwards(bytesOf("ab"), "abc", 2), Bytes::npos);
}

// Reads the first value of the text and does not check what follows it. When ok comes back false,
// the returned value means nothing to these tests.
Value parse(const std::string& text, bool& ok) {
    Lexer lx(bytesOf(text));
    Value v;
    ok = parseValue(lx, v);
    return v;
}

TEST(ParseValue, ReferencesNeedGenerationAndR) {
    bool ok = false;
    // A number can only be told from a reference by the two tokens after it. "2 0 3" has no R, so
    // 2 stays an integer and reading resumes at 0; "4 0 R" becomes one item. That makes six items
    // in all.
    Value v = parse("[1 0 R 2 0 3 4 0 R 5]", ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(v.items.size(), 6u);
    EXPECT_EQ(v.items[0].kind, Value::Kind::Reference);
    EXPECT_EQ(v.items[0].number, 1);
    for (int i : {1, 2, 3}) EXPECT_EQ(v.items[static_cast<std::size_t>(i)].kind, Value::Kind::Integer);
    EXPECT_EQ(v.items[4].kind, Value::Kind::Reference);
    EXPECT_EQ(v.items[4].number, 4);
    EXPECT_EQ(v.items[5].integer, 5);
    // "-1 R" is no reference: a negative number, then a stray word.
    v = parse("[3 -1 R]", ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(v.items.size(), 3u);
    EXPECT_EQ(v.items[1].integer, -1);
    EXPECT_EQ(v.items[2].kind, Value::Kind::String);
}

TEST(ParseValue, DictionariesKeepOrderAndNesting) {
    bool ok = false;
    Value v = parse("<</Type/Page/Parent 3 0 R/Box[0 0 612.5 792]/Res<</F<</F1 9 0 R>>>>/On true/No null>>", ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(v.isDictionary());
    ASSERT_EQ(v.entries.size(), 6u);
    EXPECT_EQ(v.entries[0].key, "Type");
    EXPECT_TRUE(v.find("Type")->isName("Page"));
    // A real keeps its source text, so writing it again cannot change its digits.
    EXPECT_EQ(v.find("Box")->items[2].text, "612.5");
    EXPECT_EQ(v.find("Res")->find("F")->find("F1")->number, 9);
    EXPECT_TRUE(v.find("On")->boolean);
    EXPECT_EQ(v.find("No")->kind, Value::Kind::Null);
    // A missing key gives a null pointer, while a key whose value is null gives a Value of kind
    // Null.
    EXPECT_EQ(v.find("Missing"), nullptr);
}

// Slips other readers forgive read as they do; what leaves no value fails.
TEST(ParseValue, ForgivesSlipsAndRejectsWhatIsBroken) {
    struct Case {
        const char* text;
        const char* reads;  // the value written again, or null when it must fail
    };
    const Case cases[] = {
        {"<< /A 1 2 /B 3 >>", "<<\r\n/A 1/B 3\r\n>>"},         // a value where a key belongs is dropped
        {"<< /X 1 0 R 0 R /Y 2 >>", "<<\r\n/X null/Y 2\r\n>>"},  // a stray "0 R" after a reference
        {"<< /A >>", "<<\r\n/A null\r\n>>"},                   // a key without a value
        {"<< /A /B /C 1 >>", "<<\r\n/A /B/C 1\r\n>>"},
        {"[1 2", "[1 2 ]"},                                   // left open at the end of the data
        {"<< /A [1", "<<\r\n/A [1 ]\r\n>>"},
        {"[true fals]", "[true (fals) ]"},                    // an unknown word reads as text
        {"]", nullptr},
        {"(open", nullptr},
        {"<< /A 1 >", nullptr},
        {"[1 endobj", nullptr},                               // a word that frames objects
        {"<< /A stream", nullptr},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const Value v = parse(c.text, ok);
        // Parsing must succeed exactly when the row has an expected text.
        EXPECT_EQ(ok, c.reads != nullptr) << c.text;
        if (!ok || !c.reads) continue;
        std::string out;
        appendValue(out, v, {});
        // Comparing the written form checks keys, values and order at once. In "<< /A /B /C 1 >>"
        // the name /B is taken as the value of /A, so /C is the next key.
        EXPECT_EQ(out, c.reads) << c.text;
    }
    // Deep nesting fails instead of exhausting the stack.
    bool ok = true;
    // Arrays left open at the end of the data are otherwise accepted, as "[1 2" is, so this
    // failure comes from the depth and not from the missing brackets.
    parse(std::string(100000, '['), ok);
    EXPECT_FALSE(ok);
    // The depth limit must still let 200 levels through.
    parse(std::string(200, '[') + std::string(200, ']'), ok);
    EXPECT_TRUE(ok);
}

TEST(ParseValue, ObjectHeaderNeedsAPositiveNumber) {
    std::int32_t n = 0, g = 0;
    for (const char* s : {"0 0 obj", "-3 0 obj", "5 0 ob", "5 obj"}) {
        const std::string text = s;
        Lexer lx(bytesOf(text));
        EXPECT_FALSE(parseObjectHeader(lx, n, g)) << s;
        // A failed header gives back everything it read, even when only the last word is wrong, so
        // the caller can try another reading from the same place.
        EXPECT_EQ(lx.position(), 0u);
    }
    const std::string text = "12 3 obj<<";
    Lexer lx(bytesOf(text));
    ASSERT_TRUE(parseObjectHeader(lx, n, g));
    EXPECT_EQ(n, 12);
    EXPECT_EQ(g, 3);
    // "12 3 obj" is 8 bytes: the word ends at "<<" without a space, and the dictionary is left for
    // the next read.
    EXPECT_EQ(lx.position(), 8u);
}

}  // namespace
