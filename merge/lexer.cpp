/*
 * Splits PDF bytes into tokens and searches them for text. Lexer::next skips whitespace and
 * comments, then chooses a scanner by the first byte; peek, keyword and integer call it and put
 * the position back when they must not consume. Token text is a view into the input, so the input
 * must outlive the tokens. String tokens keep their raw form until decodeString resolves the
 * escapes or hex digits.
 */
#include "merge/lexer.h"

#include <algorithm>

namespace korvipdc {

namespace {

bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

int hexValue(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Integers longer than this are kept as reals (their text is copied unchanged).
constexpr std::size_t kMaxIntegerDigits = 18;

std::string decodeLiteral(std::string_view s) {
    std::string out;
    // Every step reads at least as many characters as it writes, so the result fits in this space.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\r') {
            // An unescaped line end of any form is one line feed.
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
            out.push_back('\n');
            continue;
        }
        // A backslash with nothing after it produces no output.
        if (c != '\\' || i + 1 >= s.size()) {
            if (c != '\\') out.push_back(c);
            continue;
        }
        char e = s[++i];
        switch (e) {
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case '\r':  // a backslash at the end of a line continues the string
                if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
                break;
            case '\n': break;
            default:
                if (e >= '0' && e <= '7') {
                    int v = e - '0';
                    // An octal escape takes at most three digits: \101 is 65, and \0053 is byte 5
                    // followed by the character 3. The mask below keeps the low 8 bits, so \777
                    // becomes 255.
                    for (int k = 0; k < 2 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7'; ++k)
                        v = v * 8 + (s[++i] - '0');
                    out.push_back(static_cast<char>(v & 0xFF));
                } else {
                    // For any other character only the backslash is dropped, which also covers
                    // escaped parentheses and the escaped backslash.
                    out.push_back(e);
                }
        }
    }
    return out;
}

std::string decodeHex(std::string_view s) {
    std::string out;
    out.reserve(s.size() / 2);
    int high = -1;
    for (char ch : s) {
        int v = hexValue(static_cast<std::uint8_t>(ch));
        // Whitespace and any other non-hex character is skipped, even between the two digits of a
        // pair: 4 8 6 decodes to the bytes 0x48 and 0x60.
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0) out.push_back(static_cast<char>(high * 16));  // a lone last digit is followed by 0
    return out;
}

}  // namespace

// A position past the end is moved back to the end, so the first token is End; seek refuses such a
// position instead.
Lexer::Lexer(Bytes bytes, std::size_t position) : bytes_(bytes), pos_(std::min(position, bytes.size())) {}

bool Lexer::seek(std::size_t position) {
    if (position > bytes_.size()) return false;
    pos_ = position;
    return true;
}

bool Lexer::isWhitespace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0;
}

bool Lexer::isDelimiter(std::uint8_t c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

// A comment is skipped up to its line end, which the next round then takes as whitespace.
void Lexer::skipWhitespace() {
    while (pos_ < bytes_.size()) {
        std::uint8_t c = bytes_[pos_];
        if (isWhitespace(c)) {
            ++pos_;
        } else if (c == '%') {
            while (pos_ < bytes_.size() && bytes_[pos_] != '\r' && bytes_[pos_] != '\n') ++pos_;
        } else {
            break;
        }
    }
}

std::string_view Lexer::view(std::size_t from, std::size_t to) const {
    return std::string_view(reinterpret_cast<const char*>(bytes_.data()) + from, to - from);
}

Token Lexer::regular(TokenKind kind, std::size_t from) {
    std::size_t p = from;
    while (p < bytes_.size() && !isWhitespace(bytes_[p]) && !isDelimiter(bytes_[p])) ++p;
    Token t;
    t.kind = kind;
    // For a name, from lies just after the slash. /Type at offset 10 gets start 10, end 15 and the
    // text Type, so start and end cover the slash while text does not.
    t.start = kind == TokenKind::Name ? from - 1 : from;
    t.end = p;
    t.text = view(from, p);
    pos_ = p;
    return t;
}

// Expects a digit, sign or point at the current position. It stops at the first byte that does not
// fit, so 12abc gives the integer 12 and then the keyword abc.
Token Lexer::number() {
    const std::size_t start = pos_;
    std::size_t p = pos_;
    bool negative = false;
    if (bytes_[p] == '+' || bytes_[p] == '-') negative = bytes_[p++] == '-';
    std::size_t digits = 0;
    std::int64_t value = 0;
    while (p < bytes_.size() && isDigit(bytes_[p])) {
        // Adding stops after 18 digits, which always fit in 64 bits, while counting goes on so
        // that a longer number is classed as Real.
        if (digits < kMaxIntegerDigits) value = value * 10 + (bytes_[p] - '0');
        ++digits;
        ++p;
    }
    bool real = false;
    if (p < bytes_.size() && bytes_[p] == '.') {
        real = true;
        ++p;
        while (p < bytes_.size() && isDigit(bytes_[p])) {
            ++digits;
            ++p;
        }
    }
    Token t;
    t.start = start;
    t.end = p;
    t.text = view(start, p);
    pos_ = p;
    // A sign or point without digits is an error, yet it is consumed, so the caller moves on.
    if (digits == 0) {
        t.kind = TokenKind::Error;
    } else if (real || digits > kMaxIntegerDigits) {
        t.kind = TokenKind::Real;
    } else {
        t.kind = TokenKind::Integer;
        t.integer = negative ? -value : value;
    }
    return t;
}

Token Lexer::literalString() {
    const std::size_t start = pos_;
    // The opening parenthesis raises the depth to 1, and the string ends when it returns to 0:
    // (a(b)c) is one token with the text a(b)c.
    int depth = 0;
    for (std::size_t p = pos_; p < bytes_.size(); ++p) {
        std::uint8_t c = bytes_[p];
        if (c == '\\') {
            // Skips the escaped byte, so an escaped parenthesis does not change the depth.
            ++p;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            pos_ = p + 1;
            return Token{TokenKind::LiteralString, start, pos_, 0, view(start + 1, p)};
        }
    }
    // An unclosed string uses up the rest of the input, and the following token is End.
    pos_ = bytes_.size();
    return Token{TokenKind::Error, start, pos_, 0, {}};
}

Token Lexer::hexString() {
    const std::size_t start = pos_;
    // The digits are not checked here; decodeHex ignores whatever is not one.
    for (std::size_t p = pos_ + 1; p < bytes_.size(); ++p) {
        if (bytes_[p] == '>') {
            pos_ = p + 1;
            return Token{TokenKind::HexString, start, pos_, 0, view(start + 1, p)};
        }
    }
    pos_ = bytes_.size();
    return Token{TokenKind::Error, start, pos_, 0, {}};
}

// Each call either returns End or moves forward by at least one byte, error tokens included, so a
// loop that reads until End finishes.
Token Lexer::next() {
    skipWhitespace();
    if (pos_ >= bytes_.size()) return Token{TokenKind::End, pos_, pos_, 0, {}};
    const std::size_t start = pos_;
    const std::uint8_t c = bytes_[pos_];
    // Tells << and >> from the single signs. A single < opens a hex string, while a single > is an
    // error here because hexString consumes its own closing sign.
    const bool twice = pos_ + 1 < bytes_.size() && bytes_[pos_ + 1] == c;
    auto single = [&](TokenKind kind, std::size_t n) {
        pos_ += n;
        return Token{kind, start, pos_, 0, view(start, pos_)};
    };
    switch (c) {
        case '/': ++pos_; return regular(TokenKind::Name, pos_);
        case '(': return literalString();
        case '<': return twice ? single(TokenKind::DictOpen, 2) : hexString();
        case '>': return twice ? single(TokenKind::DictClose, 2) : single(TokenKind::Error, 1);
        case '[': return single(TokenKind::ArrayOpen, 1);
        case ']': return single(TokenKind::ArrayClose, 1);
        case ')':
        case '{':
        case '}': return single(TokenKind::Error, 1);
        default: break;
    }
    if (isDigit(c) || c == '+' || c == '-' || c == '.') return number();
    return regular(TokenKind::Keyword, pos_);
}

Token Lexer::peek() {
    const std::size_t saved = pos_;
    Token t = next();
    pos_ = saved;
    return t;
}

// On a mismatch the position returns to where it was, before any skipped whitespace, so a caller
// can try one word after another.
bool Lexer::keyword(std::string_view word) {
    const std::size_t saved = pos_;
    Token t = next();
    if (t.kind == TokenKind::Keyword && t.text == word) return true;
    pos_ = saved;
    return false;
}

bool Lexer::integer(std::int32_t& out) {
    const std::size_t saved = pos_;
    Token t = next();
    // Reals and values outside 32 bits are refused, leaving out and the position unchanged.
    if (t.kind == TokenKind::Integer && t.integer >= INT32_MIN && t.integer <= INT32_MAX) {
        out = static_cast<std::int32_t>(t.integer);
        return true;
    }
    pos_ = saved;
    return false;
}

// Takes exactly one line end and skips no other whitespace, since the bytes after it may be stream
// data that happens to look like whitespace.
bool Lexer::streamLineEnd() {
    if (pos_ < bytes_.size() && bytes_[pos_] == '\r') {
        ++pos_;
        if (pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
        return true;
    }
    if (pos_ < bytes_.size() && bytes_[pos_] == '\n') {
        ++pos_;
        return true;
    }
    return false;
}

// Any kind other than HexString is decoded as a literal, so pass only string tokens.
std::string decodeString(const Token& token) {
    if (token.kind == TokenKind::HexString) return decodeHex(token.text);
    return decodeLiteral(token.text);
}

// A match must lie wholly between from and to, but the result counts from the start of bytes.
std::size_t findText(Bytes bytes, std::string_view text, std::size_t from, std::size_t to) {
    to = std::min(to, bytes.size());
    if (text.empty() || from >= to || to - from < text.size()) return Bytes::npos;
    const auto* first = bytes.data() + from;
    const auto* last = bytes.data() + to;
    const auto* hit = std::search(first, last, text.begin(), text.end(),
                                  [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    return hit == last ? Bytes::npos : static_cast<std::size_t>(hit - bytes.data());
}

std::size_t findTextBackwards(Bytes bytes, std::string_view text, std::size_t before) {
    if (text.empty() || bytes.size() < text.size()) return Bytes::npos;
    // The argument before limits where a match may start, not where it ends. In 100 bytes, a text
    // of 9 is tried from offset 91 at the latest.
    std::size_t p = std::min(before, bytes.size() - text.size());
    for (;;) {
        if (std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(p),
                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
            return p;
        // Tested before the decrement, because the unsigned position would wrap around below zero.
        if (p == 0) return Bytes::npos;
        --p;
    }
}

}  // namespace korvipdc
