/*
 * Decides whether text is a Lua identifier or a Lua literal without running it. IsLuaLiteral
 * builds a recursive-descent reader that reads one value and accepts only when nothing but spaces
 * follows. Values lead to the quoted, long-bracket, table, name or number readers; tables recurse
 * through fields back into values under a depth cap. Bare-name table keys are checked with
 * IsLuaIdentifier.
 */
#include "engine/script/ScriptLiterals.h"

#include <cctype>
#include <cstring>

namespace {

// The reserved words, goto included; a name in this list is refused as an identifier and as a bare
// table key.
const char* const kKeywords[] = {
    "and",  "break", "do",   "else", "elseif", "end",   "false", "for",   "function", "goto", "if",
    "in",   "local", "nil",  "not",  "or",     "repeat", "return", "then", "true",    "until", "while",
};

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// A recursive-descent reader over the text; each Read* advances past what it
// accepts and gives false on anything else.
class CLiteralReader
{
public:
    explicit CLiteralReader(const std::string& text) : m_text(text) {}

    bool ReadWhole()
    {
        SkipSpace();
        if (!ReadValue(0)) {
            return false;
        }
        SkipSpace();
        return m_pos == m_text.size();
    }

private:
    // Deep nesting is no configuration; it only costs stack.
    static constexpr int kMaxDepth = 32;

    // Gives '\0' past the end, which no reader accepts as a name character, digit or delimiter, so
    // lookahead needs no bounds checks.
    char Peek(size_t ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0'; }

    void SkipSpace()
    {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) {
            ++m_pos;
        }
    }

    bool ReadName(std::string& name)
    {
        if (!IsNameStart(Peek())) {
            return false;
        }
        const size_t start = m_pos;
        while (IsNameChar(Peek())) {
            ++m_pos;
        }
        name = m_text.substr(start, m_pos - start);
        return true;
    }

    bool ReadNumber()
    {
        // A '-' may be followed by spaces before the digits, as in "- 5"; a second '-' would start
        // a comment, so it is refused.
        if (Peek() == '-') {
            ++m_pos;
            SkipSpace();
            if (Peek() == '-') {
                return false;  // "--" starts a comment
            }
        }
        const size_t start = m_pos;
        if (Peek() == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
            m_pos += 2;
            size_t digits = 0;
            while (IsHexDigit(Peek())) {
                ++m_pos;
                ++digits;
            }
            // Needs at least one hex digit and refuses a following name character or '.': "0x1F"
            // passes, while "0x" and "0x1G" fail.
            return digits > 0 && !IsNameChar(Peek()) && Peek() != '.';
        }
        size_t digits = 0;
        while (IsDigit(Peek())) {
            ++m_pos;
            ++digits;
        }
        if (Peek() == '.') {
            ++m_pos;
            while (IsDigit(Peek())) {
                ++m_pos;
                ++digits;
            }
        }
        // Digits on either side of the point count, so "5." and ".5" pass and a lone "." fails;
        // after this, trailing text such as "12abc" or "1.2.3" is refused.
        if (digits == 0) {
            m_pos = start;
            return false;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++m_pos;
            if (Peek() == '+' || Peek() == '-') {
                ++m_pos;
            }
            size_t exponent = 0;
            while (IsDigit(Peek())) {
                ++m_pos;
                ++exponent;
            }
            if (exponent == 0) {
                return false;
            }
        }
        return !IsNameChar(Peek()) && Peek() != '.';
    }

    bool ReadQuoted()
    {
        const char quote = Peek();
        ++m_pos;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == quote) {
                return true;
            }
            if (c == '\n' || c == '\r') {
                return false;
            }
            // A line break inside the quotes fails, and a backslash skips the character after it,
            // so an escaped quote does not close the string.
            if (c == '\\') {
                if (m_pos >= m_text.size()) {
                    return false;
                }
                ++m_pos;
            }
        }
        return false;
    }

    // [[...]] or [==[...]==]
    bool ReadLongString()
    {
        size_t level = 0;
        size_t pos = m_pos + 1;
        while (pos < m_text.size() && m_text[pos] == '=') {
            ++level;
            ++pos;
        }
        if (pos >= m_text.size() || m_text[pos] != '[') {
            return false;
        }
        const std::string close = "]" + std::string(level, '=') + "]";
        // The close must match the level exactly: for "[==[" the text is searched for "]==]" from
        // just after the opening bracket.
        const size_t end = m_text.find(close, pos + 1);
        if (end == std::string::npos) {
            return false;
        }
        m_pos = end + close.size();
        return true;
    }

    bool ReadTable(int depth)
    {
        ++m_pos;  // '{'
        SkipSpace();
        while (Peek() != '}') {
            if (!ReadField(depth)) {
                return false;
            }
            SkipSpace();
            if (Peek() == ',' || Peek() == ';') {
                ++m_pos;
                SkipSpace();
            } else if (Peek() != '}') {
                return false;
            }
        }
        ++m_pos;  // '}'
        return true;
    }

    bool ReadField(int depth)
    {
        // '[' starts a bracketed key only when not followed by '[' or '=', which would open a long
        // string used as a positional value.
        if (Peek() == '[' && Peek(1) != '[' && Peek(1) != '=') {
            ++m_pos;
            SkipSpace();
            if (!ReadValue(depth + 1)) {
                return false;
            }
            SkipSpace();
            if (Peek() != ']') {
                return false;
            }
            ++m_pos;
            return ReadAssignedValue(depth);
        }
        if (IsNameStart(Peek())) {
            const size_t start = m_pos;
            std::string name;
            ReadName(name);
            SkipSpace();
            if (Peek() == '=' && Peek(1) != '=') {
                // The check against a second '=' rules out "==", and a keyword key such as {true =
                // 1} is refused.
                return IsLuaIdentifier(name) && ReadAssignedValue(depth);
            }
            // Rewinds so the name is read again as a value, where only true, false and nil pass;
            // {a == b} fails there.
            m_pos = start;  // true, false or nil as a positional value
        }
        return ReadValue(depth + 1);
    }

    bool ReadAssignedValue(int depth)
    {
        SkipSpace();
        if (Peek() != '=') {
            return false;
        }
        ++m_pos;
        SkipSpace();
        return ReadValue(depth + 1);
    }

    bool ReadValue(int depth)
    {
        // Each nested table adds one to the depth, so 33 nested tables pass and a 34th is refused,
        // which bounds recursion on text like "{{{{".
        if (depth > kMaxDepth) {
            return false;
        }
        const char c = Peek();
        if (c == '"' || c == '\'') {
            return ReadQuoted();
        }
        if (c == '[') {
            return ReadLongString();
        }
        if (c == '{') {
            return ReadTable(depth);
        }
        if (IsNameStart(c)) {
            std::string name;
            ReadName(name);
            return name == "true" || name == "false" || name == "nil";
        }
        // Anything else, a '-', a digit, a '.' or a character no reader knows, goes to the number
        // reader, which refuses what is not a number.
        return ReadNumber();
    }

    const std::string& m_text;
    size_t             m_pos = 0;
};

}  // namespace

bool IsLuaIdentifier(const std::string& text)
{
    if (text.empty() || !IsNameStart(text[0])) {
        return false;
    }
    for (const char c : text) {
        if (!IsNameChar(c)) {
            return false;
        }
    }
    for (const char* keyword : kKeywords) {
        if (text == keyword) {
            return false;
        }
    }
    return true;
}

bool IsLuaLiteral(const std::string& text)
{
    CLiteralReader reader(text);
    return reader.ReadWhole();
}
