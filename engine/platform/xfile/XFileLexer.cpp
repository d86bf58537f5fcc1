/*
 * Tokenizers for the text and binary forms of .x files, plus the inflater for their compressed
 * bodies. Both lexers offer the same calls. Peek classifies the next token without consuming it,
 * apart from separators and, in binary, the header of a number list. The Read methods consume one
 * token of the expected kind and return false on a mismatch, and Skip consumes any one token. The
 * binary lexer keeps list state (m_eList, m_iListLeft) so that a number list is handed out one
 * element at a time. InflateXFileBody rebuilds a chunked deflate body into plain bytes.
 */
#include "engine/platform/xfile/XFileLexer.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include <zlib.h>

namespace {

// Some tools pad text files with zero bytes; they separate like spaces.
bool IsSpace(char c)
{
    // Commas and semicolons count as space, so text readers never see separators as tokens.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';' || c == '\0';
}

// A lone '/' is no delimiter; WordEnd checks for "//" itself.
bool IsDelimiter(char c)
{
    switch (c) {
    case ' ': case '\t': case '\r': case '\n': case ',': case ';': case '\0':
    case '{': case '}': case '<': case '>': case '[': case ']':
    case '(': case ')': case '"': case '#':
        return true;
    default:
        return false;
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Binary token numbers of the format.
enum : uint16_t
{
    TOKEN_NAME = 1, TOKEN_STRING = 2, TOKEN_INTEGER = 3, TOKEN_GUID = 5,
    TOKEN_INTEGER_LIST = 6, TOKEN_FLOAT_LIST = 7,
    TOKEN_OBRACE = 10, TOKEN_CBRACE = 11, TOKEN_OPAREN = 12, TOKEN_DOT = 18,
    TOKEN_COMMA = 19, TOKEN_SEMICOLON = 20, TOKEN_TEMPLATE = 31,
    TOKEN_WORD = 40, TOKEN_ARRAY = 52,
};

} // namespace

// ---- text ----------------------------------------------------------------

void CXTextLexer::SkipSpace()
{
    while (m_p < m_end) {
        const char c = *m_p;
        if (IsSpace(c)) {
            ++m_p;
        } else if (c == '#' || (c == '/' && m_p + 1 < m_end && m_p[1] == '/')) {
            while (m_p < m_end && *m_p != '\n') {
                ++m_p;
            }
        } else {
            break;
        }
    }
}

const char* CXTextLexer::WordEnd(const char* p) const
{
    // Example: in "1.5,2" the word ends at the comma, giving "1.5".
    while (p < m_end && !IsDelimiter(*p) && !(*p == '/' && p + 1 < m_end && p[1] == '/')) {
        ++p;
    }
    return p;
}

eXToken CXTextLexer::Peek()
{
    SkipSpace();
    if (m_p >= m_end) {
        return XTOK_END;
    }
    const char c = *m_p;
    switch (c) {
    case '{': return XTOK_OBRACE;
    case '}': return XTOK_CBRACE;
    case '<': return XTOK_GUID;
    case '"': return XTOK_STRING;
    case '>': case '[': case ']': case '(': case ')': return XTOK_OTHER;
    default: break;
    }
    // A sign or dot counts as a number only before a digit or a dot: "-1", ".5" and "-.5" are
    // numbers, "-x" is a name.
    if (IsDigit(c) ||
        ((c == '-' || c == '+' || c == '.') && m_p + 1 < m_end && (IsDigit(m_p[1]) || m_p[1] == '.'))) {
        return XTOK_NUMBER;
    }
    const char* end = WordEnd(m_p);
    // Only the exact word matches: "templates" is a name.
    if (end - m_p == 8 && std::memcmp(m_p, "template", 8) == 0) {
        return XTOK_TEMPLATE;
    }
    return end > m_p ? XTOK_NAME : XTOK_BAD;
}

bool CXTextLexer::ReadName(std::string& name)
{
    // Names that look like numbers are taken too: the caller knows a name
    // stands here.
    const eXToken t = Peek();
    if (t != XTOK_NAME && t != XTOK_NUMBER) {
        return false;
    }
    const char* end = WordEnd(m_p);
    name.assign(m_p, end);
    m_p = end;
    return true;
}

bool CXTextLexer::ReadString(std::string& text)
{
    if (Peek() != XTOK_STRING) {
        return false;
    }
    // Strings have no escapes: the text ends at the next quote. Without a closing quote the call
    // fails.
    const void* close = std::memchr(m_p + 1, '"', static_cast<size_t>(m_end - m_p - 1));
    if (close == nullptr) {
        return false;
    }
    const char* q = static_cast<const char*>(close);
    text.assign(m_p + 1, q);
    m_p = q + 1;
    return true;
}

bool CXTextLexer::ReadUInt(uint32_t& value)
{
    SkipSpace();
    const char* end = WordEnd(m_p);
    if (end == m_p) {
        return false;
    }
    // from_chars for an unsigned type takes no sign and refuses overflow. The whole word must be
    // used, so "12abc" and "-1" fail.
    const auto result = std::from_chars(m_p, end, value);
    if (result.ec != std::errc() || result.ptr != end) {
        return false;
    }
    m_p = end;
    return true;
}

bool CXTextLexer::ReadFloat(float& value)
{
    SkipSpace();
    const char* end = WordEnd(m_p);
    // from_chars takes no leading '+', so it is stepped over; a lone "+" leaves nothing and fails.
    // "inf" and "nan" parse but are refused by isfinite.
    const char* start = (m_p < end && *m_p == '+') ? m_p + 1 : m_p;
    if (end == start) {
        return false;
    }
    const auto result = std::from_chars(start, end, value);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
        return false;
    }
    m_p = end;
    return true;
}

bool CXTextLexer::Skip()
{
    const eXToken t = Peek();
    switch (t) {
    case XTOK_END:
    case XTOK_BAD:
        return false;
    case XTOK_OBRACE:
    case XTOK_CBRACE:
    case XTOK_OTHER:
        ++m_p;
        return true;
    case XTOK_GUID:
    case XTOK_STRING: {
        // A GUID or string is skipped up to its closing '>' or quote; a missing close fails.
        const char close = t == XTOK_GUID ? '>' : '"';
        const void* q = std::memchr(m_p + 1, close, static_cast<size_t>(m_end - m_p - 1));
        if (q == nullptr) {
            return false;
        }
        m_p = static_cast<const char*>(q) + 1;
        return true;
    }
    default:
        // Names, numbers and the template word are skipped as one word.
        m_p = WordEnd(m_p);
        return true;
    }
}

// ---- binary --------------------------------------------------------------

bool CXBinaryLexer::PeekWord(uint16_t& value) const
{
    if (m_end - m_p < 2) {
        return false;
    }
    // Token numbers are 16-bit little-endian.
    value = static_cast<uint16_t>(m_p[0] | (m_p[1] << 8));
    return true;
}

bool CXBinaryLexer::ReadWord(uint16_t& value)
{
    if (!PeekWord(value)) {
        return false;
    }
    m_p += 2;
    return true;
}

bool CXBinaryLexer::ReadDword(uint32_t& value)
{
    if (m_end - m_p < 4) {
        return false;
    }
    value = static_cast<uint32_t>(m_p[0]) | (static_cast<uint32_t>(m_p[1]) << 8) |
            (static_cast<uint32_t>(m_p[2]) << 16) | (static_cast<uint32_t>(m_p[3]) << 24);
    m_p += 4;
    return true;
}

eXToken CXBinaryLexer::Peek()
{
    for (;;) {
        // While a list has elements left, every Peek reports a number; a used-up list is closed
        // here and ordinary tokens resume.
        if (m_eList != LIST_NONE) {
            if (m_iListLeft > 0) {
                return XTOK_NUMBER;
            }
            m_eList = LIST_NONE;
        }
        uint16_t token = 0;
        if (m_p == m_end) {
            return XTOK_END;
        }
        if (!PeekWord(token)) {
            return XTOK_BAD;
        }
        switch (token) {
        case TOKEN_COMMA:
        case TOKEN_SEMICOLON:
            m_p += 2;
            continue;
        case TOKEN_INTEGER_LIST:
        case TOKEN_FLOAT_LIST: {
            // Entering the list here lets every reader below see one number
            // at a time; the whole list must fit in the bytes left.
            const uint8_t* mark = m_p;
            m_p += 2;
            uint32_t count = 0;
            // Float lists hold 8-byte doubles when m_bDoubles is set; integer lists always hold
            // 4-byte words.
            const size_t element = (token == TOKEN_FLOAT_LIST && m_bDoubles) ? 8 : 4;
            // Dividing the bytes left avoids overflowing count * element. Example: count 10 with
            // 36 bytes left and 4-byte elements gives 36 / 4 = 9 < 10, so the list is refused and
            // the position goes back to its token.
            if (!ReadDword(count) || count > static_cast<size_t>(m_end - m_p) / element) {
                m_p = mark;
                return XTOK_BAD;
            }
            m_eList     = token == TOKEN_INTEGER_LIST ? LIST_INT : LIST_FLOAT;
            m_iListLeft = count;
            continue;
        }
        case TOKEN_NAME:     return XTOK_NAME;
        case TOKEN_STRING:   return XTOK_STRING;
        case TOKEN_INTEGER:  return XTOK_NUMBER;
        case TOKEN_GUID:     return XTOK_GUID;
        case TOKEN_OBRACE:   return XTOK_OBRACE;
        case TOKEN_CBRACE:   return XTOK_CBRACE;
        case TOKEN_TEMPLATE: return XTOK_TEMPLATE;
        default:
            // The remaining known token numbers (12 to 18 and 40 to 52) are reported as OTHER;
            // Skip steps over them as bare two-byte tokens.
            if ((token >= TOKEN_OPAREN && token <= TOKEN_DOT) || (token >= TOKEN_WORD && token <= TOKEN_ARRAY)) {
                return XTOK_OTHER;
            }
            return XTOK_BAD;
        }
    }
}

bool CXBinaryLexer::ReadCounted(eXToken kind, std::string& text)
{
    if (Peek() != kind) {
        return false;
    }
    const uint8_t* mark = m_p;
    m_p += 2;
    uint32_t count = 0;
    // A count beyond the bytes left fails and puts the position back on the token.
    if (!ReadDword(count) || count > static_cast<size_t>(m_end - m_p)) {
        m_p = mark;
        return false;
    }
    text.assign(reinterpret_cast<const char*>(m_p), count);
    m_p += count;
    return true;
}

bool CXBinaryLexer::ReadName(std::string& name)
{
    return ReadCounted(XTOK_NAME, name);
}

bool CXBinaryLexer::ReadString(std::string& text)
{
    if (!ReadCounted(XTOK_STRING, text)) {
        return false;
    }
    // The terminator is a separator token; some writers store it as a
    // 32-bit word, whose upper half (token 0) is no token of its own.
    uint16_t terminator = 0;
    if (PeekWord(terminator) && (terminator == TOKEN_COMMA || terminator == TOKEN_SEMICOLON)) {
        m_p += 2;
        if (PeekWord(terminator) && terminator == 0) {
            m_p += 2;
        }
    }
    // Writers store C strings: the text ends at the first zero byte.
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) {
        text.resize(zero);
    }
    return true;
}

bool CXBinaryLexer::ReadUInt(uint32_t& value)
{
    // A float-list element cannot be read as an integer. A lone integer token is 2 bytes of token
    // followed by a 4-byte value.
    if (Peek() != XTOK_NUMBER || m_eList == LIST_FLOAT) {
        return false;
    }
    if (m_eList == LIST_INT) {
        // The list size was checked against the bytes left when the list was entered, so each
        // element's bytes are there.
        --m_iListLeft;
        return ReadDword(value);
    }
    m_p += 2;
    return ReadDword(value);
}

bool CXBinaryLexer::ReadFloat(float& value)
{
    if (Peek() != XTOK_NUMBER) {
        return false;
    }
    if (m_eList == LIST_FLOAT) {
        --m_iListLeft;
        if (m_bDoubles) {
            double d = 0.0;
            std::memcpy(&d, m_p, 8);
            m_p += 8;
            // A double outside float range is refused rather than turned into infinity. The
            // element stays consumed either way.
            if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) {
                return false;
            }
            value = static_cast<float>(d);
        } else {
            std::memcpy(&value, m_p, 4);
            m_p += 4;
        }
        return std::isfinite(value);
    }
    // Binary writers put every float member into a float list; taking an
    // integer here would let a count that lies run on into the next list.
    return false;
}

bool CXBinaryLexer::Skip()
{
    const eXToken t = Peek();
    if (t == XTOK_END || t == XTOK_BAD) {
        return false;
    }
    if (m_eList != LIST_NONE) {
        // A list is skipped whole: only object skipping calls this mid-list.
        const size_t element = (m_eList == LIST_FLOAT && m_bDoubles) ? 8 : 4;
        // Example: three doubles left move the position by 24 bytes.
        m_p += element * m_iListLeft;
        m_iListLeft = 0;
        m_eList     = LIST_NONE;
        return true;
    }
    std::string scratch;
    switch (t) {
    case XTOK_NAME:   return ReadName(scratch);
    case XTOK_STRING: return ReadString(scratch);
    case XTOK_NUMBER: {
        uint32_t value = 0;
        return ReadUInt(value);
    }
    case XTOK_GUID:
        // A GUID is its 2-byte token plus 16 bytes of data.
        if (m_end - m_p < 18) {
            return false;
        }
        m_p += 18;
        return true;
    default:
        // Braces, the template word and OTHER tokens are bare two-byte tokens.
        m_p += 2;
        return true;
    }
}

// ---- compressed bodies ---------------------------------------------------

namespace {

// Ends the inflate stream on every path out.
class CInflater
{
public:
    // Window bits -15 select raw deflate without a zlib header; each chunk instead starts with its
    // own "CK" mark.
    CInflater() { m_bOk = inflateInit2(&m_stream, -15) == Z_OK; }
    ~CInflater()
    {
        if (m_bOk) {
            inflateEnd(&m_stream);
        }
    }
    CInflater(const CInflater&) = delete;
    CInflater& operator=(const CInflater&) = delete;

    bool      Ok() const { return m_bOk; }
    z_stream& Stream()   { return m_stream; }

private:
    z_stream m_stream = {};
    bool     m_bOk    = false;
};

// Declared sizes above 256 MiB are refused.
constexpr size_t kMaxInflatedSize = 256u << 20;
constexpr size_t kMaxChunkOut     = 32768;

} // namespace

bool InflateXFileBody(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string& reason)
{
    out.clear();
    if (size < 4) {
        reason = "compressed body without its size";
        return false;
    }
    const size_t declared = static_cast<size_t>(data[0]) | (static_cast<size_t>(data[1]) << 8) |
                            (static_cast<size_t>(data[2]) << 16) | (static_cast<size_t>(data[3]) << 24);
    // Every chunk takes at least 7 bytes in and gives at most 32 KiB out.
    if (declared > kMaxInflatedSize || declared > (size / 7 + 1) * kMaxChunkOut) {
        reason = "compressed size out of range";
        return false;
    }
    CInflater inflater;
    if (!inflater.Ok()) {
        reason = "cannot start zlib";
        return false;
    }
    out.resize(declared);
    size_t inPos = 4, outPos = 0;
    // Each chunk starts with a 2-byte output size and a 2-byte input size, which counts the "CK"
    // mark and the deflate data after it.
    while (outPos < declared && size - inPos >= 4) {
        const size_t chunkOut = data[inPos] | (data[inPos + 1] << 8);
        const size_t chunkIn  = data[inPos + 2] | (data[inPos + 3] << 8);
        inPos += 4;
        if (chunkIn < 2 || chunkIn > size - inPos || chunkOut > kMaxChunkOut || chunkOut > declared - outPos ||
            data[inPos] != 'C' || data[inPos + 1] != 'K') {
            reason = "damaged compressed chunk";
            return false;
        }
        z_stream& zs = inflater.Stream();
        if (inflateReset(&zs) != Z_OK) {
            reason = "damaged compressed chunk";
            return false;
        }
        // A chunk may refer back into earlier output, so after each reset the last 32 KiB written
        // so far, or less, becomes the dictionary.
        if (outPos > 0) {
            const size_t window = outPos < kMaxChunkOut ? outPos : kMaxChunkOut;
            if (inflateSetDictionary(&zs, out.data() + outPos - window, static_cast<uInt>(window)) != Z_OK) {
                reason = "damaged compressed chunk";
                return false;
            }
        }
        zs.next_in   = const_cast<Bytef*>(data + inPos + 2);
        zs.avail_in  = static_cast<uInt>(chunkIn - 2);
        zs.next_out  = out.data() + outPos;
        zs.avail_out = static_cast<uInt>(chunkOut);
        const int result = inflate(&zs, Z_FINISH);
        // Each chunk must end its deflate stream and fill exactly its declared output size.
        if (result != Z_STREAM_END || zs.avail_out != 0) {
            reason = "damaged compressed data";
            return false;
        }
        outPos += chunkOut;
        inPos  += chunkIn;
    }
    // Writers count the 16-byte header in the total, or not.
    if (outPos != declared && !(declared >= 16 && outPos == declared - 16)) {
        reason = "compressed data shorter than its size";
        return false;
    }
    out.resize(outPos);
    return true;
}
