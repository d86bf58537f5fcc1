#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Tokens of the .x text and binary forms, for the reader only. Separators
// (',' and ';') are skipped wherever they stand: writers disagree on where
// they go, and the counts in the data say how many values follow.

enum eXToken
{
    XTOK_END,       // no bytes left
    XTOK_NAME,
    XTOK_STRING,
    XTOK_NUMBER,
    XTOK_GUID,
    XTOK_OBRACE,
    XTOK_CBRACE,
    XTOK_TEMPLATE,
    XTOK_OTHER,     // '[', ']', '(', ')', '.', '<' in templates, type keywords
    XTOK_BAD,       // bytes that form no token
};

class CXLexer
{
public:
    virtual ~CXLexer() = default;

    // The kind of the next token, without consuming it.
    virtual eXToken Peek() = 0;
    // Each consumes one token of its kind and fails (consuming nothing)
    // on any other. Numbers must be finite. The text form does not tell
    // integers from floats; the binary form reads floats from float lists only.
    virtual bool ReadName(std::string& name) = 0;
    virtual bool ReadString(std::string& text) = 0;
    virtual bool ReadUInt(uint32_t& value) = 0;
    virtual bool ReadFloat(float& value) = 0;
    // Consumes the next token whatever it is; false at the end or on bad bytes.
    virtual bool Skip() = 0;
    // An upper bound on the numbers still in the data, to check counts
    // before anything is allocated for them.
    virtual size_t MaxValuesLeft() const = 0;
    // Bytes consumed so far, for log lines.
    virtual size_t Offset() const = 0;
};

class CXTextLexer : public CXLexer
{
public:
    CXTextLexer(const char* begin, const char* end) : m_begin(begin), m_p(begin), m_end(end) {}

    eXToken Peek() override;
    bool    ReadName(std::string& name) override;
    bool    ReadString(std::string& text) override;
    bool    ReadUInt(uint32_t& value) override;
    bool    ReadFloat(float& value) override;
    bool    Skip() override;
    size_t  MaxValuesLeft() const override { return static_cast<size_t>(m_end - m_p + 1) / 2; }
    size_t  Offset() const override { return static_cast<size_t>(m_p - m_begin); }

private:
    void        SkipSpace();
    const char* WordEnd(const char* p) const;

    const char* m_begin;
    const char* m_p;
    const char* m_end;
};

class CXBinaryLexer : public CXLexer
{
public:
    CXBinaryLexer(const uint8_t* begin, const uint8_t* end, bool doubles)
        : m_begin(begin), m_p(begin), m_end(end), m_bDoubles(doubles) {}

    eXToken Peek() override;
    bool    ReadName(std::string& name) override;
    bool    ReadString(std::string& text) override;
    bool    ReadUInt(uint32_t& value) override;
    bool    ReadFloat(float& value) override;
    bool    Skip() override;
    size_t  MaxValuesLeft() const override { return m_iListLeft + static_cast<size_t>(m_end - m_p) / 4; }
    size_t  Offset() const override { return static_cast<size_t>(m_p - m_begin); }

private:
    enum eList { LIST_NONE, LIST_INT, LIST_FLOAT };

    bool ReadWord(uint16_t& value);
    bool ReadDword(uint32_t& value);
    bool PeekWord(uint16_t& value) const;
    // A name or string token: its kind, a 32-bit count and that many bytes.
    bool ReadCounted(eXToken kind, std::string& text);

    const uint8_t* m_begin;
    const uint8_t* m_p;
    const uint8_t* m_end;
    bool           m_bDoubles;
    eList          m_eList     = LIST_NONE;
    uint32_t       m_iListLeft = 0;
};

// Inflates the body of a "tzip" or "bzip" file: everything after the
// 16-byte header, that is a 32-bit total size followed by chunks of
// {16-bit size out, 16-bit size in, "CK", raw deflate data}, each chunk
// seeing the output before it as its dictionary. False on any damage.
bool InflateXFileBody(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string& reason);
