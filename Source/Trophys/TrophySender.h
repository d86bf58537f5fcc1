#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The publishing service's result codes; the sender produces 3, 4, 5 and 8
// itself.
enum ePublishResult : int32_t
{
    PUBLISH_SUCCESS             = 0,
    PUBLISH_NEED_AUTHENTICATION = 1,
    PUBLISH_WRONG_PASSWORD      = 2,
    PUBLISH_NO_CONNECTION       = 3,
    PUBLISH_NOT_ACCEPTED        = 4,
    PUBLISH_INVALID_DATA        = 5,
    PUBLISH_SOCKET_NOT_CREATED  = 6,
    PUBLISH_SYSTEM_ERROR        = 7,
    PUBLISH_TIMEOUT             = 8
};

// The password digest the service checks: the first 64 bytes of `text`
// (zero-filled), written as four lowercase hexadecimal words without leading
// zeros (4 to 32 characters). docs/trophy-publishing.md gives the routine.
void MakePublishDigest(const std::string& text, std::string& digest);

// Turns got trophy levels into the service's request, posts it and reads the
// code of the answer. The password is kept only as its digest, and the
// digest only until the next send; neither it nor the request text is ever
// logged. One thread.
class TrophySender
{
public:
    // A record: the identifier with its level's suffix, then the time.
    using tRecord = std::vector<std::string>;

    TrophySender() = default;
    ~TrophySender();
    TrophySender(const TrophySender&) = delete;
    TrophySender& operator=(const TrophySender&) = delete;

    // Empties the header (the digest wiped) and the records.
    void Clear();
    void SetHeader(const std::string& login, const std::string& password, const std::string& gameID,
                   const std::string& gameVersion);
    void AddTrophyRecord(const std::string& trophyID, const std::string& time);

    // Builds, substitutes and posts the request to `server` (a host with an
    // optional ":port", or a whole "http://" or "https://" address) and
    // `path`; returns the answer's code or the sender's own (3, 4, 5, 8).
    // The digest is wiped afterwards, whatever the outcome.
    int32_t SendTrophys(const std::string& server, const std::string& path);

    // The request text, every value XML-escaped (line feeds and tabs too,
    // as "&#10;" and "&#9;").
    void GenerateXML(std::string& text) const;
    // Substitutes `text` in place; false with `errorText` set when a byte
    // has no substitute (then `text` is left as it was).
    static bool CryptXML(std::string& text, std::string& errorText);
    // The code after the answer's first line feed (or at its start when it
    // has none): "CODE=" and a 32-bit integer; PUBLISH_NOT_ACCEPTED otherwise.
    static int32_t ParseAnswer(const std::string& answer);
    // The text key of a result code; "UNKNOWN ERROR" (logged) for others.
    static std::string ConvertResultCodeToString(int32_t code);

    const std::string&          GetLogin() const { return m_sLogin; }
    bool                        HasPasswordDigest() const { return !m_sPasswordDigest.empty(); }
    const std::vector<tRecord>& GetRecords() const { return m_records; }

    // The substitution's table: the replacement of each code 32 to 127.
    static const unsigned char kSubstitution[96];

private:
    std::string          m_sLogin;
    std::string          m_sPasswordDigest;
    std::string          m_sGameID;
    std::string          m_sGameVersion;
    std::vector<tRecord> m_records;
};
