/*
 * Converts a text .x file into its binary and compressed forms for tests. XTextToBinary scans the
 * text after the 16-byte header one character at a time and feeds brackets, keywords, names,
 * strings, GUIDs and numbers to a CBinaryWriter. The writer turns each into a 16-bit token
 * followed by its payload and batches runs of numbers into counted lists. XCompress copies the
 * header, records the total size and deflates the body in chunks. Multi-byte lengths and tokens go
 * through PutWord and PutDword, low byte first.
 */
#include "tests/engine/platform/xfile/XFileTestWriter.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include <zlib.h>

namespace {

// Writes the low 16 bits of v, low byte first; higher bits are dropped.
void PutWord(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Low word first, so 0x00012345 becomes the bytes 45 23 01 00.
void PutDword(std::string& out, uint32_t v)
{
    PutWord(out, v & 0xFFFF);
    PutWord(out, v >> 16);
}

class CBinaryWriter
{
public:
    explicit CBinaryWriter(bool doubles) : m_bDoubles(doubles) {}

    // Any pending number list is written first, so a list ends at the next non-number token.
    void Token(uint16_t token)
    {
        Flush();
        PutWord(m_out, token);
    }
    void Name(const std::string& name)
    {
        Token(1);
        PutDword(m_out, static_cast<uint32_t>(name.size()));
        m_out += name;
    }
    void String(const std::string& text)
    {
        Token(2);
        PutDword(m_out, static_cast<uint32_t>(text.size()));
        m_out += text;
        PutWord(m_out, 20);
    }
    void Guid()
    {
        Token(5);
        m_out.append(16, '\0');
    }
    // Consecutive numbers of one kind share a list, and a word holding '.', 'e' or 'E' counts as a
    // float. For "1 2 3.0" the writer emits an integer list of two, then a float list of one.
    void Number(const std::string& word)
    {
        const bool isFloat = word.find_first_of(".eE") != std::string::npos;
        if (!m_numbers.empty() && isFloat != m_bFloat) {
            Flush();
        }
        m_bFloat = isFloat;
        m_numbers.push_back(word);
    }
    std::string Finish()
    {
        Flush();
        return m_out;
    }

private:
    // Writes nothing when no numbers are pending; otherwise the list token (7 for floats, 6 for
    // integers), the count, then each value as a 32-bit integer, 64-bit double or 32-bit float in
    // the machine's byte order.
    void Flush()
    {
        if (m_numbers.empty()) {
            return;
        }
        PutWord(m_out, m_bFloat ? 7 : 6);
        PutDword(m_out, static_cast<uint32_t>(m_numbers.size()));
        for (const std::string& n : m_numbers) {
            if (!m_bFloat) {
                PutDword(m_out, static_cast<uint32_t>(std::strtoul(n.c_str(), nullptr, 10)));
            } else if (m_bDoubles) {
                const double d = std::strtod(n.c_str(), nullptr);
                char bytes[8];
                std::memcpy(bytes, &d, 8);
                m_out.append(bytes, 8);
            } else {
                const float f = std::strtof(n.c_str(), nullptr);
                char bytes[4];
                std::memcpy(bytes, &f, 4);
                m_out.append(bytes, 4);
            }
        }
        m_numbers.clear();
    }

    bool                     m_bDoubles;
    bool                     m_bFloat = false;
    std::vector<std::string> m_numbers;
    std::string              m_out;
};

// Words end at whitespace, separators, brackets, quotes and '#', so names like Box01-mesh.001 stay
// whole.
bool IsWordChar(char c)
{
    return c != '\0' && std::strchr(" \t\r\n,;{}<>[]()\"#", c) == nullptr;
}

} // namespace

std::string XTextToBinary(const std::string& text, bool doubles)
{
    static const std::map<std::string, uint16_t> keywords = {
        {"template", 31}, {"WORD", 40}, {"DWORD", 41}, {"FLOAT", 42}, {"DOUBLE", 43},
        {"CHAR", 44}, {"UCHAR", 45}, {"SWORD", 46}, {"SDWORD", 47}, {"STRING", 49},
        {"CSTRING", 51}, {"array", 52},
    };
    // Needs the full 16-byte header: bytes 8 to 11 become "bin " and bytes 12 to 15 the float
    // size.
    std::string header = text.substr(0, 16);
    header.replace(8, 4, "bin ");
    header.replace(12, 4, doubles ? "0064" : "0032");

    CBinaryWriter writer(doubles);
    size_t i = 16;
    while (i < text.size()) {
        const char c = text[i];
        // Commas and semicolons are dropped here, which is why the binary form has no separators;
        // NUL padding is skipped the same way.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';' || c == '\0') {
            ++i;
        } else if (c == '#' || (c == '/' && i + 1 < text.size() && text[i + 1] == '/')) {
            i = text.find('\n', i);
            i = i == std::string::npos ? text.size() : i;
        } else if (c == '{') {
            writer.Token(10);
            ++i;
        } else if (c == '}') {
            writer.Token(11);
            ++i;
        } else if (c == '[') {
            writer.Token(14);
            ++i;
        } else if (c == ']') {
            writer.Token(15);
            ++i;
        } else if (c == '<') {
            // The GUID between angle brackets is written as 16 zero bytes, not parsed.
            writer.Guid();
            i = text.find('>', i) + 1;
        } else if (c == '"') {
            const size_t close = text.find('"', i + 1);
            writer.String(text.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            size_t end = i;
            while (end < text.size() && IsWordChar(text[end])) {
                ++end;
            }
            const std::string word = text.substr(i, end - i);
            // A word is a number only when strtod consumes all of it: "-1.0" is a number, while
            // "7up" stops after the 7 and becomes a name.
            char* numberEnd = nullptr;
            std::strtod(word.c_str(), &numberEnd);
            const bool number = numberEnd == word.c_str() + word.size();
            const auto keyword = keywords.find(word);
            if (number) {
                writer.Number(word);
            } else if (word == "...") {
                writer.Token(18);
                writer.Token(18);
                writer.Token(18);
            } else if (keyword != keywords.end()) {
                writer.Token(keyword->second);
            } else {
                writer.Name(word);
            }
            i = end;
        }
    }
    return header + writer.Finish();
}

std::string XCompress(const std::string& file, size_t chunkSize)
{
    // Bytes 8 to 11 become "tzip" for a text file and "bzip" for anything else; the dword after
    // the header is the size of the whole uncompressed file, header included.
    std::string out = file.substr(0, 16);
    out.replace(8, 4, file.compare(8, 4, "txt ") == 0 ? "tzip" : "bzip");
    PutDword(out, static_cast<uint32_t>(file.size()));

    z_stream zs = {};
    // Window bits of -15 give raw deflate streams with no zlib header or checksum.
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    const auto* body = reinterpret_cast<const Bytef*>(file.data() + 16);
    const size_t size = file.size() - 16;
    std::vector<Bytef> buffer;
    // For a 450-byte body and chunkSize 200 the pieces are 200, 200 and 50. Each piece length is
    // stored in one 16-bit word, so chunkSize must be between 1 and 65535.
    for (size_t pos = 0; pos < size; pos += chunkSize) {
        const size_t piece = size - pos < chunkSize ? size - pos : chunkSize;
        // Each chunk is a separate stream, tied to earlier data only through a dictionary of up to
        // 32768 preceding uncompressed bytes; in the 450-byte example the last piece gets all 400
        // bytes before it.
        deflateReset(&zs);
        if (pos > 0) {
            const size_t window = pos < 32768 ? pos : 32768;
            deflateSetDictionary(&zs, body + pos - window, static_cast<uInt>(window));
        }
        // deflateBound plus slack leaves room for one Z_FINISH call to finish the chunk.
        buffer.resize(deflateBound(&zs, piece) + 16);
        zs.next_in   = const_cast<Bytef*>(body + pos);
        zs.avail_in  = static_cast<uInt>(piece);
        zs.next_out  = buffer.data();
        zs.avail_out = static_cast<uInt>(buffer.size());
        deflate(&zs, Z_FINISH);
        const size_t packed = buffer.size() - zs.avail_out;
        PutWord(out, static_cast<uint32_t>(piece));
        // The stored length counts the two "CK" signature bytes that precede the deflated data.
        PutWord(out, static_cast<uint32_t>(packed + 2));
        out += "CK";
        out.append(reinterpret_cast<const char*>(buffer.data()), packed);
    }
    deflateEnd(&zs);
    return out;
}
