/*
 * Builds the trophy request as XML from a header (login, password digest, game ID) and per-level
 * records, then swaps each byte through a fixed table. It posts the result over HTTP and turns the
 * answer's CODE= line into a result code. SetHeader turns the password into a digest at once, so
 * only the digest is ever held. SendTrophys runs GenerateXML, CryptXML, the post and ParseAnswer
 * in that order, then wipes the request and the digest. Because of that wipe, SetHeader must be
 * called again before another send.
 */
#include "Source/Trophys/TrophySender.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/log/CDebugLog.h"
#include "engine/platform/http/CPlatformHttp.h"

// The service undoes the same table; docs/trophy-publishing.md lists it. A
// permutation of 32..127, so every substituted byte can be undone.
const unsigned char TrophySender::kSubstitution[96] = {
    42,  119, 35,  50,  80,  111, 124, 58,  104, 40,  37,  41,  70,  110, 49,  118,
    51,  95,  102, 98,  105, 121, 56,  48,  115, 55,  116, 88,  79,  106, 32,  82,
    101, 90,  66,  63,  109, 126, 103, 73,  61,  99,  100, 75,  87,  120, 84,  39,
    89,  45,  44,  85,  76,  83,  38,  112, 86,  94,  123, 97,  113, 78,  36,  34,
    43,  33,  108, 64,  114, 68,  69,  122, 65,  62,  107, 54,  52,  74,  93,  53,
    81,  117, 46,  77,  96,  125, 71,  67,  57,  91,  92,  59,  60,  47,  127, 72,
};

namespace
{
// The digest's constants (docs/trophy-publishing.md).
constexpr uint32_t kDigestModulus    = 4294967291u;   // the largest prime below 2^32
// The state words a, b, c and d start from these values. Masks and shifts are chosen by round % 4,
// so round 5 uses kDigestMasks[1] and a 12-bit rotation.
constexpr uint32_t kDigestInitial[4] = {0x243F6A88u, 0x85A308D3u, 0x13198A2Eu, 0x03707344u};
constexpr uint32_t kDigestMasks[4]   = {0x5A5A5A5Au, 0x3C3C3C3Cu, 0x0F0F0F0Fu, 0x66666666u};
constexpr int      kDigestShifts[4]  = {7, 12, 17, 22};
constexpr size_t   kDigestBlock      = 64;

// Kept in ePublishResult order, so a code is its own index: 2 gives "pub_res_wrongpassword".
const char* const kResultKeys[] = {
    "pub_res_success",          "pub_res_needauthentication", "pub_res_wrongpassword",
    "pub_res_noconnection",     "pub_res_notaccepted",        "pub_res_invaliddata",
    "pub_res_socketnotcreated", "pub_res_systemerror",        "pub_res_timeout",
};

uint32_t RotateLeft(uint32_t value, int bits)
{
    // Only ever called with 7, 12, 17 or 22 bits, so neither shift is by 0 or 32.
    return (value << bits) | (value >> (32 - bits));
}

uint32_t DigestTableWord(uint32_t round)
{
    // The product wraps modulo 2^32 before the xor-shift. The 64-bit multiply that follows cannot
    // overflow, and the remainder keeps the word below kDigestModulus.
    uint32_t word = (round + 1) * 0x9E3779B1u;
    word ^= word >> 15;
    return uint32_t((uint64_t(word) * 0x2C1B3C6Du) % kDigestModulus);
}

// Secrets are overwritten before their memory is given back.
void Wipe(std::string& text)
{
    explicit_bzero(text.data(), text.size());
    text.clear();
}

void AppendEscaped(std::string& out, const std::string& value)
{
    for (const char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // As character references, so the substituted text never holds the
        // two-character forms of a line feed or tab, which the service could
        // not tell from a substituted backslash followed by 'n' or 't'.
        case '\n': out += "&#10;"; break;
        case '\t': out += "&#9;"; break;
        default: out += c; break;
        }
    }
}

// The room a value may need once escaped, so the text holding the digest
// is never reallocated (leaving a copy behind) while it is built.
size_t EscapedBound(const std::string& value)
{
    // Six is the longest replacement ("&quot;" or "&apos;"), so six times the length covers a
    // value made wholly of such characters.
    return value.size() * 6;
}
}   // namespace

void MakePublishDigest(const std::string& text, std::string& digest)
{
    // Zero-filled first, so a text shorter than 64 bytes digests as if padded with zeros. Bytes
    // past the 64th never take part.
    unsigned char block[kDigestBlock] = {};
    std::memcpy(block, text.data(), std::min(text.size(), kDigestBlock));

    uint32_t a = kDigestInitial[0];
    uint32_t b = kDigestInitial[1];
    uint32_t c = kDigestInitial[2];
    uint32_t d = kDigestInitial[3];
    for (uint32_t round = 0; round < kDigestBlock; ++round) {
        // A bitwise select: each bit comes from c where b has a 1, and from d where b has a 0.
        const uint32_t choice = (b & c) | (~b & d);
        // Multiplying the byte by 0x01010101 repeats it in all four byte lanes. The sum of four
        // values below 2^32 fits in 64 bits before the remainder is taken.
        uint64_t       mixed  = uint64_t(a) + choice + DigestTableWord(round) + uint64_t(block[round]) * 0x01010101u;
        mixed %= kDigestModulus;
        const uint32_t turned = RotateLeft(uint32_t(mixed) ^ kDigestMasks[round % 4], kDigestShifts[round % 4]);
        // The words move down (a takes d, d takes c, c takes b) while b adds the rotated value.
        // Each round's result therefore reaches all four words within four rounds.
        a = d;
        d = c;
        c = b;
        b += turned;
    }
    explicit_bzero(block, sizeof(block));

    // Room for four words of up to eight hex digits each, plus the terminator.
    char buffer[4 * 8 + 1];
    std::snprintf(buffer, sizeof(buffer), "%x%x%x%x", a, b, c, d);
    digest = buffer;
    explicit_bzero(buffer, sizeof(buffer));
}

TrophySender::~TrophySender()
{
    Clear();
}

void TrophySender::Clear()
{
    m_sLogin.clear();
    // Only the digest is wiped; the login and game fields are simply cleared.
    Wipe(m_sPasswordDigest);
    m_sGameID.clear();
    m_sGameVersion.clear();
    m_records.clear();
}

void TrophySender::SetHeader(const std::string& login, const std::string& password, const std::string& gameID,
                             const std::string& gameVersion)
{
    m_sLogin = login;
    // The earlier digest is zeroed first, so its bytes are not left behind when the new digest is
    // assigned.
    Wipe(m_sPasswordDigest);
    MakePublishDigest(password, m_sPasswordDigest);
    m_sGameID      = gameID;
    m_sGameVersion = gameVersion;
}

void TrophySender::AddTrophyRecord(const std::string& trophyID, const std::string& time)
{
    // Each record is the two-element vector {ID with suffix, time}, which GenerateXML writes as
    // param0 and param1.
    m_records.push_back({trophyID, time});
}

void TrophySender::GenerateXML(std::string& text) const
{
    // The 128 covers the fixed tags. Each record adds 16 for "<TROPHY" and "/>", plus 32 per value
    // for the " paramN=" text and its quotes.
    size_t bound = 128 + EscapedBound(m_sGameID) + EscapedBound(m_sLogin) + EscapedBound(m_sPasswordDigest);
    for (const tRecord& record : m_records) {
        bound += 16;
        for (const std::string& value : record) {
            bound += 32 + EscapedBound(value);
        }
    }
    // Any earlier contents are zeroed before reserving, since reserve may move them into a new
    // buffer.
    Wipe(text);
    text.reserve(bound);

    text += "<DATA><GAME id=\"";
    AppendEscaped(text, m_sGameID);
    text += "\"/><USER login=\"";
    AppendEscaped(text, m_sLogin);
    text += "\" pass=\"";
    AppendEscaped(text, m_sPasswordDigest);
    text += "\" />";
    for (const tRecord& record : m_records) {
        text += "<TROPHY";
        for (size_t i = 0; i < record.size(); ++i) {
            text += " param" + std::to_string(i) + "=\"";
            AppendEscaped(text, record[i]);
            text += '"';
        }
        text += "/>";
    }
    text += "</DATA>";
}

bool TrophySender::CryptXML(std::string& text, std::string& errorText)
{
    // Line feeds and tabs become two characters each: count them first so
    // the substituted text is written into one buffer of its final size.
    size_t length = text.size();
    for (const char c : text) {
        // Example: "a\nb" has length 3 plus 1, giving 4, which is the size of the substituted a,
        // backslash, n and b.
        length += c == '\n' || c == '\t' ? 1 : 0;
    }
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < text.size(); ++i) {
        // Read as unsigned, so bytes of 128 and above compare above 127 and fail, rather than
        // indexing below the table.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c >= 32 && c <= 127) {
            // Example: 'A' (65) takes kSubstitution[33].
            out += static_cast<char>(kSubstitution[c - 32]);
        } else {
            // Control bytes other than line feed and tab stop here, as does any byte above 127
            // such as UTF-8 text. SendTrophys then returns PUBLISH_INVALID_DATA without posting.
            errorText = "symbol (" + std::string(1, text[i]) + ") invalid. index is: " + std::to_string(i);
            Wipe(out);
            return false;
        }
    }
    // The original is zeroed before the swap hands its buffer to `out`, which is destroyed on
    // return.
    Wipe(text);
    text.swap(out);
    return true;
}

int32_t TrophySender::ParseAnswer(const std::string& answer)
{
    const size_t lineFeed = answer.find('\n');
    // Only the first line feed matters, and "CODE=" must begin the next line exactly. Example:
    // "OK\nCODE= -2" parses to -2.
    const size_t start    = lineFeed == std::string::npos ? 0 : lineFeed + 1;
    static const char kCode[] = "CODE=";
    if (answer.compare(start, sizeof(kCode) - 1, kCode) != 0) {
        return PUBLISH_NOT_ACCEPTED;
    }
    size_t at = start + sizeof(kCode) - 1;
    // Spaces and tabs after "CODE=" are skipped, then one optional sign is taken.
    while (at < answer.size() && (answer[at] == ' ' || answer[at] == '\t')) {
        ++at;
    }
    bool negative = false;
    if (at < answer.size() && (answer[at] == '+' || answer[at] == '-')) {
        negative = answer[at] == '-';
        ++at;
    }
    // Accumulated as a magnitude that may reach 2^31 (the most negative code).
    const int64_t limit  = negative ? int64_t(std::numeric_limits<int32_t>::max()) + 1
                                    : int64_t(std::numeric_limits<int32_t>::max());
    int64_t       value  = 0;
    size_t        digits = 0;
    for (; at < answer.size() && answer[at] >= '0' && answer[at] <= '9'; ++at, ++digits) {
        // Checked after each digit, so the value never exceeds limit·10+9. Example:
        // "CODE=2147483648" passes the limit 2147483647 and gives PUBLISH_NOT_ACCEPTED, while
        // "CODE=-2147483648" stays within 2^31 and returns INT32_MIN. Any text after the digits is
        // ignored.
        value = value * 10 + (answer[at] - '0');
        if (value > limit) {
            return PUBLISH_NOT_ACCEPTED;
        }
    }
    if (digits == 0) {
        return PUBLISH_NOT_ACCEPTED;
    }
    return int32_t(negative ? -value : value);
}

std::string TrophySender::ConvertResultCodeToString(int32_t code)
{
    // Codes outside 0..8, such as a parsed -1 or 9, take the logged fallback.
    if (code >= 0 && code < int32_t(sizeof(kResultKeys) / sizeof(kResultKeys[0]))) {
        return kResultKeys[code];
    }
    CDebugLog::Instance().LogLevel(0, "TrophySender::ConvertResultCodeToString: Incorrect return code %i.", code);
    return "UNKNOWN ERROR";
}

int32_t TrophySender::SendTrophys(const std::string& server, const std::string& path)
{
    CDebugLog& log = CDebugLog::Instance();
    tHttpPost  post;
    GenerateXML(post.sBody);
    // The request holds the password's digest: only its size is logged.
    log.LogLevel(2, "----TrophySender::GenerateAndCryptXML DATA-BEGIN----------");
    log.LogLevel(2, "(%zu records, %zu bytes; not shown: it holds the password digest)", m_records.size(),
                 post.sBody.size());
    log.LogLevel(2, "----TrophySender::GenerateAndCryptXML DATA-END------------");

    int32_t     result = PUBLISH_SUCCESS;
    std::string errorText;
    // A failed substitution skips the post entirely.
    if (!CryptXML(post.sBody, errorText)) {
        log.LogLevel(0, "TrophySender::GenerateAndCryptXML: Error: %s", errorText.c_str());
        log.LogLevel(0, "TrophySender::SendTrophys: Error! Failed to generate or crypt data.");
        result = PUBLISH_INVALID_DATA;
    } else {
        post.sServer    = server;
        post.sPath      = path;
        post.sUserAgent = "TROPHYSENDER";
        const tHttpAnswer answer = CPlatformHttp::Post(post);
        switch (answer.result) {
        case eHttpPostResult::Answered:
            log.LogLevel(2, "TrophySender::SendTrophys: Server response: %s", answer.sBody.c_str());
            result = ParseAnswer(answer.sBody);
            break;
        case eHttpPostResult::NoConnection:
            log.LogLevel(0, "TrophySender::SendTrophys: Error! No connection: %s", answer.sError.c_str());
            result = PUBLISH_NO_CONNECTION;
            break;
        case eHttpPostResult::Failed:
            log.LogLevel(0, "TrophySender::SendTrophys: Error! Request failed: %s", answer.sError.c_str());
            // Any failed request is reported as a timeout.
            result = PUBLISH_TIMEOUT;
            break;
        }
    }
    // Reached on every path, so the request and the digest are zeroed whether the post succeeded,
    // failed or never ran.
    Wipe(post.sBody);
    Wipe(m_sPasswordDigest);
    return result;
}
