// Tokens of PDF object syntax over bytes the lexer borrows (a file image or a
// decoded object stream). Every read stays inside the borrowed range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvipdc {

using Bytes = std::basic_string_view<std::uint8_t>;

// Bytes [from, to) as text.
inline std::string_view slice(Bytes bytes, std::size_t from, std::size_t to) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()) + from, to - from);
}

enum class TokenKind : std::uint8_t {
    End,    // no bytes left
    Error,  // bytes that form no token (an unterminated string, a stray ")")
    Integer,
    Real,
    Name,
    LiteralString,
    HexString,
    DictOpen,
    DictClose,
    ArrayOpen,
    ArrayClose,
    Keyword,  // true, false, null, R, obj, endobj, stream, xref, trailer, ...
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::size_t start = 0;  // first byte of the token
    std::size_t end = 0;    // one past its last byte
    std::int64_t integer = 0;
    // Name: the bytes after "/" ("#" escapes kept); Real and Keyword: the
    // token itself; strings: the bytes between the delimiters.
    std::string_view text;
};

class Lexer {
public:
    explicit Lexer(Bytes bytes, std::size_t position = 0);

    Bytes bytes() const { return bytes_; }
    std::size_t position() const { return pos_; }
    // False (and the position unchanged) beyond the end.
    bool seek(std::size_t position);
    bool atEnd() const { return pos_ >= bytes_.size(); }

    // Whitespace is the six PDF whitespace bytes; a comment counts as whitespace.
    void skipWhitespace();
    Token next();
    Token peek();
    // The next token is exactly this keyword; otherwise the position is kept.
    bool keyword(std::string_view word);
    // The next token is an integer in 32-bit range; otherwise the position is kept.
    bool integer(std::int32_t& out);
    // The line end after "stream": CR LF, LF or a lone CR.
    bool streamLineEnd();

    static bool isWhitespace(std::uint8_t c);
    static bool isDelimiter(std::uint8_t c);

private:
    Token number();
    Token literalString();
    Token hexString();
    Token regular(TokenKind kind, std::size_t from);
    std::string_view view(std::size_t from, std::size_t to) const;

    Bytes bytes_;
    std::size_t pos_ = 0;
};

// The bytes a literal or hexadecimal string token stands for.
std::string decodeString(const Token& token);

// Searches for text in [from, to); npos when absent.
std::size_t findText(Bytes bytes, std::string_view text, std::size_t from, std::size_t to);
// Searches backwards for text ending at or before `before`; npos when absent.
std::size_t findTextBackwards(Bytes bytes, std::string_view text, std::size_t before);

}  // namespace korvipdc
