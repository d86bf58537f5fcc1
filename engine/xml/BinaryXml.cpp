#include "engine/xml/BinaryXml.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/log/CDebugLog.h"
#include "engine/xml/CXmlArena.h"
#include "engine/xml/enXml.h"

namespace {

// Thirteen frequent names cost one byte each. "Entity" is there twice; the
// writer uses the first, the reader accepts both.
constexpr int kDictionarySize = 13;
constexpr std::string_view kDictionary[kDictionarySize] = {
    "Entity", "Name", "FileName", "Model", "AI", "AIList", "PrefixAIList",
    "SuffixAIList", "AILifeTime", "AIPhysics", "Entity", "SubEntityList", "SubEntity",
};
constexpr uint8_t kDictionaryCode = 0x80;
constexpr uint8_t kLongCounts     = 0xFF;
constexpr uint8_t kKindElement    = 0;
constexpr uint8_t kKindValue      = 1;
constexpr size_t  kChecksumSize   = 8;


const hashstring& KeyValue()
{
    static const hashstring s_key("Value");
    return s_key;
}

// The dictionary names interned once, so reading a coded name costs nothing.
const hashstring& DictionaryHandle(int index)
{
    static const hashstring s_handles[kDictionarySize] = {
        hashstring(kDictionary[0]), hashstring(kDictionary[1]), hashstring(kDictionary[2]),
        hashstring(kDictionary[3]), hashstring(kDictionary[4]), hashstring(kDictionary[5]),
        hashstring(kDictionary[6]), hashstring(kDictionary[7]), hashstring(kDictionary[8]),
        hashstring(kDictionary[9]), hashstring(kDictionary[10]), hashstring(kDictionary[11]),
        hashstring(kDictionary[12]),
    };
    return s_handles[index];
}

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// ---- writer ----

class CWriter
{
public:
    explicit CWriter(std::vector<uint8_t>& bytes) : m_bytes(bytes) {}

    bool Node(const enXml& element, int depth);

    const char*  GetError() const { return m_sError; }
    const enXml* GetWhere() const { return m_where; }

private:
    std::vector<uint8_t>& m_bytes;
    const char*           m_sError = nullptr;
    const enXml*          m_where  = nullptr;

    bool Fail(const char* error, const enXml& where)
    {
        m_sError = error;
        m_where  = &where;
        return false;
    }
    void Byte(uint8_t value) { m_bytes.push_back(value); }
    void U32(uint32_t value)
    {
        const uint8_t le[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        m_bytes.insert(m_bytes.end(), le, le + 4);
    }
    void Floats(const float* values, int count)
    {
        for (int i = 0; i < count; ++i) {
            U32(FloatBits(values[i]));
        }
    }
    // The name encoding; the caller has checked the length.
    void Text(std::string_view text)
    {
        const int index = BinaryXmlFindDictionaryName(text);
        if (index >= 0) {
            Byte(uint8_t(kDictionaryCode + index));
            return;
        }
        Byte(uint8_t(text.size() >> 8));
        Byte(uint8_t(text.size()));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    }
    bool Value(const enXml& element, eBinaryXmlType type);
};

bool CWriter::Value(const enXml& element, eBinaryXmlType type)
{
    const hashstring& key = KeyValue();
    Byte(type);
    switch (type) {
    case BINXML_STRING: {
        std::string text;
        element.GetStringAttribute(key, text);
        if (text.size() > kBinaryXmlMaxTextLength) {
            return Fail("a value longer than 32767 bytes", element);
        }
        Text(text);
        return true;
    }
    case BINXML_INT: {
        int32_t value = 0;
        element.GetIntAttribute(key, value);
        U32(static_cast<uint32_t>(value));
        return true;
    }
    case BINXML_DWORD: {
        uint32_t value = 0;
        element.GetDwordAttribute(key, value);
        U32(value);
        return true;
    }
    case BINXML_FLOAT: {
        float value = 0.0f;
        element.GetFloatAttribute(key, value);
        Floats(&value, 1);
        return true;
    }
    case BINXML_VECTOR3: {
        CVector3 value;
        element.GetVector3Attribute(key, value);
        const float fields[3] = {value.x, value.y, value.z};
        Floats(fields, 3);
        return true;
    }
    case BINXML_BOX: {
        // Fields the text leaves out keep these starting values.
        const float epsilon = BitsFloat(0xB4000000u);
        CBox        value;
        value.vMax = CVector3(epsilon, epsilon, epsilon);
        element.GetBoxAttribute(key, value);
        const float fields[6] = {value.vMin.x, value.vMin.y, value.vMin.z, value.vMax.x, value.vMax.y, value.vMax.z};
        Floats(fields, 6);
        return true;
    }
    case BINXML_BOOL: {
        bool value = false;
        element.GetBoolAttribute(key, value);
        Byte(value ? 1 : 0);
        return true;
    }
    case BINXML_NONE:
        break;
    }
    return Fail("an unknown value type", element);
}

bool CWriter::Node(const enXml& element, int depth)
{
    if (depth > kBinaryXmlMaxDepth) {
        return Fail("nesting deeper than 256 elements", element);
    }
    const std::string& name = element.GetTag().str();
    if (name.empty()) {
        return Fail("an element without a name", element);
    }
    if (name.size() > kBinaryXmlMaxTextLength) {
        return Fail("an element name longer than 32767 bytes", element);
    }
    Text(name);

    const enXmlAttributeList& attributes = element.GetAttributes();
    const size_t attributeCount = attributes.size();
    const size_t childCount     = static_cast<size_t>(element.GetChildCount());
    const eBinaryXmlType type   = BinaryXmlTypeOfName(name);
    if (type != BINXML_NONE && attributeCount == 1 && childCount == 0 && attributes[0].key == KeyValue()) {
        Byte(kKindValue);
        return Value(element, type);
    }

    Byte(kKindElement);
    if (attributeCount > UINT32_MAX || childCount > UINT32_MAX) {
        return Fail("more attributes or children than the form counts", element);
    }
    const uint8_t first = uint8_t(attributeCount | ((childCount >> 2) & 0xC0));
    if (childCount > 1023 || attributeCount > 63 || first == kLongCounts) {
        Byte(kLongCounts);
        U32(static_cast<uint32_t>(attributeCount));
        U32(static_cast<uint32_t>(childCount));
    } else {
        Byte(first);
        Byte(uint8_t(childCount & 0xFF));
    }
    for (const enXmlAttribute& attribute : attributes) {
        if (attribute.key.empty()) {
            return Fail("an attribute without a name", element);
        }
        if (attribute.key.str().size() > kBinaryXmlMaxTextLength || attribute.sValue.size() > kBinaryXmlMaxTextLength) {
            return Fail("an attribute name or value longer than 32767 bytes", element);
        }
        Text(attribute.key.str());
        Text(attribute.sValue);
    }
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        if (!Node(*child, depth + 1)) {
            return false;
        }
    }
    return true;
}

void AppendChecksum(std::vector<uint8_t>& bytes)
{
    const uint64_t sum = BinaryXmlChecksum(bytes.data(), bytes.size());
    for (size_t i = 0; i < kChecksumSize; ++i) {
        bytes.push_back(uint8_t(sum >> (8 * i)));
    }
}

// ---- reader ----

bool Fail(tBinaryXmlCursor& cursor, const char* error)
{
    if (!cursor.sError) {
        cursor.sError = error;
    }
    return false;
}

size_t Left(const tBinaryXmlCursor& cursor)
{
    return static_cast<size_t>(cursor.end - cursor.at);
}

bool ReadByte(tBinaryXmlCursor& cursor, uint8_t& value)
{
    if (cursor.at >= cursor.end) {
        return Fail(cursor, "a read past the end");
    }
    value = *cursor.at++;
    return true;
}


inline bool ReadName(tBinaryXmlCursor& cursor, std::string_view& text)
{
    uint8_t first = 0;
    if (!ReadByte(cursor, first)) {
        return false;
    }
    if (first >= kDictionaryCode) {
        const int index = first - kDictionaryCode;
        // Codes past the dictionary read as the empty text.
        text = index < kDictionarySize ? kDictionary[index] : std::string_view();
        return true;
    }
    uint8_t second = 0;
    if (!ReadByte(cursor, second)) {
        return false;
    }
    const size_t length = (size_t(first) << 8) | second;
    if (length > Left(cursor)) {
        return Fail(cursor, "a read past the end");
    }
    text = std::string_view(reinterpret_cast<const char*>(cursor.at), length);
    cursor.at += length;
    return true;
}

}  // namespace

// What one reading of a document shares: the arena its elements live in and
// the names already interned. Documents repeat a few dozen names thousands of
// times; a small table keyed by the bytes finds the handle without going
// through the pool (its index and its move-to-front rule) for every node.
struct tBinaryXmlBuilder
{
    static constexpr size_t kNameSlots = 512;
    struct tNameSlot
    {
        // A name of up to 16 bytes is all in its length and these two words.
        uint64_t       iFirst  = 0;
        uint64_t       iLast   = 0;
        size_t         iLength = SIZE_MAX;   // no name
        const uint8_t* pText   = nullptr;
        hashstring     handle;
    };

    CXmlArena*             pArena;
    bool                   bLongCounts;
    // References to the arena taken ahead for the elements to come, and how
    // many elements took theirs: one count for the whole document instead of
    // one per element. The reserve never runs out while a failed read
    // deletes what it made, so the arena cannot die under the reader.
    size_t                 iReserved;
    size_t                 iMade = 0;
    hashstring             dictionary[kDictionarySize];
    std::vector<tNameSlot> names = std::vector<tNameSlot>(kNameSlots);

    tBinaryXmlBuilder(size_t documentBytes, bool longCounts)
        // A tree takes a few times the bytes it was read from.
        : pArena(CXmlArena::Create(documentBytes * 4)), bLongCounts(longCounts),
          // Every element takes at least two bytes of the document.
          iReserved(documentBytes / 2 + 1)
    {
        pArena->AddReferences(iReserved);
        for (int i = 0; i < kDictionarySize; ++i) {
            dictionary[i] = DictionaryHandle(i);
        }
    }
    // Gives back the unused reserve and the maker's own reference.
    ~tBinaryXmlBuilder() { pArena->Release(iReserved - iMade + 1); }
    tBinaryXmlBuilder(const tBinaryXmlBuilder&) = delete;
    tBinaryXmlBuilder& operator=(const tBinaryXmlBuilder&) = delete;

    // The reading works on a position held in a register, not on a cursor in
    // memory: every step of a node depends on the one before, and a store
    // and load of the position per step would be much of a node's time.
    // Each step returns where it stopped, or null on failure with sError set.
    const uint8_t*    pEnd   = nullptr;
    const char*       sError = nullptr;
    const uint8_t*    Refuse(const char* error)
    {
        if (!sError) {
            sError = error;
        }
        return nullptr;
    }
    const hashstring& Intern(const uint8_t* text, size_t length);
    const hashstring& InternMissed(tNameSlot& slot, const uint8_t* text, size_t length, uint64_t first, uint64_t last);
    const uint8_t*    ReadTag(const uint8_t* at, const hashstring*& handle);
    const uint8_t*    ReadText(const uint8_t* at, std::string_view& text);
    const uint8_t*    ReadValue(const uint8_t* at, const hashstring& tag, enXml*& out);
    template <size_t kSize>
    const uint8_t*    ReadWords(const uint8_t* at, const hashstring& tag, uint8_t type, enXml*& out);
    const uint8_t*    ReadAttributes(const uint8_t* at, const hashstring& tag, size_t count, enXml*& out);
    // A new element with `extraBytes` of arena memory right after it, for
    // the binary form of its attributes.
    enXml* NewElement(const hashstring& tag, size_t extraBytes)
    {
        char* memory = static_cast<char*>(pArena->Allocate(kXmlElementHeader + sizeof(enXml) + extraBytes));
        *reinterpret_cast<CXmlArena**>(memory) = pArena;
        enXml* element = ::new (memory + kXmlElementHeader) enXml(tag);
        if (iMade == iReserved) {
            pArena->AddReferences(1);
            ++iReserved;
        }
        ++iMade;
        return element;
    }
    static char* ExtraBytes(enXml* element) { return reinterpret_cast<char*>(element) + sizeof(enXml); }
    // The element keeps `bytes` (its extra bytes) as the binary form of its
    // attributes, of the kind `type`, until they are looked at.
    static void KeepCompact(enXml& element, char* bytes, uint8_t type)
    {
        element.m_attributes.UseBorrowedStorage(bytes, 0);
        element.m_compactType = type;
    }
    // The node and its subtree into `out`, owned by the caller.
    const uint8_t* ReadNode(const uint8_t* at, int depth, enXml*& out);
    // The node at the cursor, which moves past it; null on failure.
    std::unique_ptr<enXml> ReadRoot(tBinaryXmlCursor& cursor);
};

namespace {

// One reading of the tree from `offset`; null when it fails.
std::unique_ptr<enXml> ReadAt(const uint8_t* body, size_t size, size_t offset, bool version2, const char** error)
{
    if (offset >= size) {
        *error = "a read past the end";
        return nullptr;
    }
    tBinaryXmlCursor cursor;
    cursor.at  = body + offset;
    cursor.end = body + size;
    tBinaryXmlBuilder      builder(size - offset, version2);
    std::unique_ptr<enXml> root = builder.ReadRoot(cursor);
    if (!root) {
        *error = cursor.sError ? cursor.sError : "an unreadable node";
    }
    return root;
}

}  // namespace

namespace {

// The bytes of the first n of sixteen, as two little-endian words.
struct tNameMasks
{
    uint64_t word[17][2] = {};
    constexpr tNameMasks()
    {
        for (int n = 0; n <= 16; ++n) {
            for (int w = 0; w < 2; ++w) {
                const int bytes = n - 8 * w < 0 ? 0 : (n - 8 * w > 8 ? 8 : n - 8 * w);
                word[n][w]      = bytes == 8 ? ~0ull : (1ull << (8 * bytes)) - 1;
            }
        }
    }
    constexpr const uint64_t* operator[](size_t n) const { return word[n]; }
};
constexpr tNameMasks kNameMasks;

}  // namespace

inline const hashstring& tBinaryXmlBuilder::Intern(const uint8_t* text, size_t length)
{
    // A name is keyed by its length and its first sixteen bytes, which hold
    // all of most names; longer ones are compared in full on a hit. Loading
    // sixteen bytes whatever the length keeps this free of branches on it,
    // so where fewer are left the bytes are gathered one by one.
    uint64_t     first     = 0;
    uint64_t     last      = 0;
    const size_t keyLength = length < 16 ? length : 16;
    if (pEnd - text >= 16) {
        std::memcpy(&first, text, 8);
        std::memcpy(&last, text + 8, 8);
        first &= kNameMasks[keyLength][0];
        last &= kNameMasks[keyLength][1];
    } else {
        uint64_t words[2] = {0, 0};
        std::memcpy(words, text, keyLength);
        first = words[0];
        last  = words[1];
    }
    // One multiply: the slot load waits on this, and a few dozen names need
    // no stronger mix (a collision only costs a lookup in the pool).
    const uint64_t hash = (first ^ (last << 29 | last >> 35) ^ length) * 0x9E3779B97F4A7C15ull;
    static_assert(kNameSlots == 512, "the slot is the top nine bits of the hash");
    tNameSlot& slot = names[hash >> 55];
    // One branch for the usual hit.
    if (((slot.iLength ^ length) | (slot.iFirst ^ first) | (slot.iLast ^ last)) == 0 &&
        (length <= 16 || std::memcmp(slot.pText, text, length) == 0)) {
        return slot.handle;
    }
    return InternMissed(slot, text, length, first, last);
}

// A collision replaces the older name; either way the pool has the truth.
const hashstring& tBinaryXmlBuilder::InternMissed(tNameSlot& slot, const uint8_t* text, size_t length, uint64_t first,
                                                  uint64_t last)
{
    slot.iFirst  = first;
    slot.iLast   = last;
    slot.iLength = length;
    slot.pText   = text;
    slot.handle  = hashstring(std::string_view(reinterpret_cast<const char*>(text), length));
    return slot.handle;
}

// An element's name as a handle: dictionary codes map to pre-interned
// handles. An empty name (a code past the dictionary, no bytes, or a first
// byte of zero, where the pool ends a name) is refused from the bytes, so
// nothing waits on the handle.
inline const uint8_t* tBinaryXmlBuilder::ReadTag(const uint8_t* at, const hashstring*& handle)
{
    if (at >= pEnd) {
        return Refuse("a read past the end");
    }
    const uint8_t first = *at;
    if (first >= kDictionaryCode) {
        const int index = first - kDictionaryCode;
        if (index >= kDictionarySize) {
            return Refuse("an element without a name");
        }
        handle = &dictionary[index];
        return at + 1;
    }
    if (pEnd - at < 2) {
        return Refuse("a read past the end");
    }
    const size_t length = (size_t(first) << 8) | at[1];
    at += 2;
    if (length > static_cast<size_t>(pEnd - at)) {
        return Refuse("a read past the end");
    }
    if (length == 0 || *at == 0) {
        return Refuse("an element without a name");
    }
    handle = &Intern(at, length);
    return at + length;
}

// One name encoding as text (codes past the dictionary read as "").
inline const uint8_t* tBinaryXmlBuilder::ReadText(const uint8_t* at, std::string_view& text)
{
    if (at >= pEnd) {
        return Refuse("a read past the end");
    }
    const uint8_t first = *at;
    if (first >= kDictionaryCode) {
        const int index = first - kDictionaryCode;
        text = index < kDictionarySize ? kDictionary[index] : std::string_view();
        return at + 1;
    }
    if (pEnd - at < 2) {
        return Refuse("a read past the end");
    }
    const size_t length = (size_t(first) << 8) | at[1];
    at += 2;
    if (length > static_cast<size_t>(pEnd - at)) {
        return Refuse("a read past the end");
    }
    text = std::string_view(reinterpret_cast<const char*>(at), length);
    return at + length;
}

inline const uint8_t* tBinaryXmlBuilder::ReadValue(const uint8_t* at, const hashstring& tag, enXml*& out)
{
    if (at >= pEnd) {
        return Refuse("a read past the end");
    }
    const uint8_t type = *at++;
    if (type >= BINXML_NONE) {
        return Refuse("a value type above 6");
    }
    // The value's binary form comes with the element: one allocation, and
    // no room for the attribute "Value" until it is made.
    if (type == BINXML_STRING) {
        std::string_view text;
        at = ReadText(at, text);
        if (!at) {
            return nullptr;
        }
        const enXml::tCompactText compact{static_cast<uint32_t>(text.size())};
        enXml* const element = NewElement(tag, sizeof(compact) + text.size());
        char* const  bytes   = ExtraBytes(element);
        std::memcpy(bytes, &compact, sizeof(compact));
        // A code past the dictionary reads as an empty text with no bytes
        // behind it, and memcpy may not be given a null source.
        if (!text.empty()) {
            std::memcpy(bytes + sizeof(compact), text.data(), text.size());
        }
        KeepCompact(*element, bytes, type);
        out = element;
        return at;
    }
    // A branch per type, each with a constant size: the next node's place is
    // then known without waiting on a table.
    switch (type) {
    case BINXML_INT:
    case BINXML_DWORD:
    case BINXML_FLOAT:
        return ReadWords<4>(at, tag, type, out);
    case BINXML_VECTOR3:
        return ReadWords<12>(at, tag, type, out);
    case BINXML_BOX:
        return ReadWords<24>(at, tag, type, out);
    default:
        return ReadWords<1>(at, tag, type, out);
    }
}

template <size_t kSize>
inline const uint8_t* tBinaryXmlBuilder::ReadWords(const uint8_t* at, const hashstring& tag, uint8_t type, enXml*& out)
{
    static_assert(kSize == 1 || kSize % 4 == 0, "a byte or whole words");
    if (static_cast<size_t>(pEnd - at) < kSize) {
        return Refuse("a read past the end");
    }
    enXml* const element = NewElement(tag, kSize);
    char* const  bytes   = ExtraBytes(element);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The form's words are the machine's.
    std::memcpy(bytes, at, kSize);
#else
    if (kSize == 1) {
        *bytes = static_cast<char>(*at);
    } else {
        for (size_t i = 0; i < kSize; i += 4) {
            const uint32_t word = uint32_t(at[i]) | uint32_t(at[i + 1]) << 8 | uint32_t(at[i + 2]) << 16 |
                                  uint32_t(at[i + 3]) << 24;
            std::memcpy(bytes + i, &word, sizeof(word));
        }
    }
#endif
    KeepCompact(*element, bytes, type);
    out = element;
    return at + kSize;
}

// Checks the attributes' encoded names and values and makes the element with
// a copy of their bytes; it makes the attributes from them when they are
// first used.
inline const uint8_t* tBinaryXmlBuilder::ReadAttributes(const uint8_t* at, const hashstring& tag, size_t count, enXml*& out)
{
    const uint8_t* const start = at;
    for (size_t i = 0; i < count; ++i) {
        std::string_view key;
        std::string_view value;
        at = ReadText(at, key);
        if (!at) {
            return nullptr;
        }
        at = ReadText(at, value);
        if (!at) {
            return nullptr;
        }
        // The pool ends a name at a zero byte, so one that starts with it is
        // empty too.
        if (key.empty() || key[0] == '\0') {
            return Refuse("an attribute without a name");
        }
    }
    const size_t size = static_cast<size_t>(at - start);
    if (size > UINT32_MAX || count > UINT32_MAX) {
        return Refuse("attributes larger than the form counts");
    }
    const enXml::tCompactAttributes compact{static_cast<uint32_t>(count), static_cast<uint32_t>(size)};
    enXml* const element = NewElement(tag, sizeof(compact) + size);
    char* const  bytes   = ExtraBytes(element);
    std::memcpy(bytes, &compact, sizeof(compact));
    std::memcpy(bytes + sizeof(compact), start, size);
    KeepCompact(*element, bytes, enXml::kCompactAttributes);
    out = element;
    return at;
}

const uint8_t* tBinaryXmlBuilder::ReadNode(const uint8_t* at, const int depth, enXml*& out)
{
    if (depth > kBinaryXmlMaxDepth) {
        return Refuse("nesting deeper than 256 elements");
    }
    // Points into the dictionary or the name table, unchanged until the next
    // name is read, by which time the element has its copy.
    const hashstring* tag = nullptr;
    at = ReadTag(at, tag);
    if (!at) {
        return nullptr;
    }
    if (at >= pEnd) {
        return Refuse("a read past the end");
    }
    const uint8_t kind = *at++;
    if (kind == kKindValue) {
        return ReadValue(at, *tag, out);
    }
    if (kind != kKindElement) {
        // An unknown kind: the element keeps its name only.
        out = NewElement(*tag, 0);
        return at;
    }

    uint64_t attributeCount = 0;
    uint64_t childCount     = 0;
    if (pEnd - at < 2) {
        return Refuse("a read past the end");
    }
    const uint8_t first = *at;
    if (bLongCounts && first == kLongCounts) {
        if (pEnd - at < 9) {
            return Refuse("a read past the end");
        }
        attributeCount = uint32_t(at[1]) | uint32_t(at[2]) << 8 | uint32_t(at[3]) << 16 | uint32_t(at[4]) << 24;
        childCount     = uint32_t(at[5]) | uint32_t(at[6]) << 8 | uint32_t(at[7]) << 16 | uint32_t(at[8]) << 24;
        at += 9;
    } else {
        attributeCount = first & 0x3F;
        childCount     = at[1] + ((first & 0xC0u) << 2);
        at += 2;
    }
    // An attribute takes at least two bytes (a coded name, a coded value), a
    // child at least two (a coded name, a kind), so counts beyond that are
    // damage, found before anything is allocated for them.
    if (2 * (attributeCount + childCount) > static_cast<uint64_t>(pEnd - at)) {
        return Refuse("counts larger than the bytes left");
    }
    enXml* element = nullptr;
    if (attributeCount > 0) {
        at = ReadAttributes(at, *tag, static_cast<size_t>(attributeCount), element);
        if (!at) {
            return nullptr;
        }
    } else {
        element = NewElement(*tag, 0);
    }
    for (uint64_t i = 0; i < childCount; ++i) {
        enXml* child = nullptr;
        at = ReadNode(at, depth + 1, child);
        if (!at) {
            delete element;
            return nullptr;
        }
        // Made just now: no old parent to leave, no cycle to look for.
        element->AppendNewChild(child);
    }
    out = element;
    return at;
}


std::unique_ptr<enXml> tBinaryXmlBuilder::ReadRoot(tBinaryXmlCursor& cursor)
{
    pEnd              = cursor.end;
    enXml*         root = nullptr;
    const uint8_t* at   = ReadNode(cursor.at, cursor.depth + 1, root);
    if (!at) {
        Fail(cursor, sError ? sError : "an unreadable node");
        return nullptr;
    }
    cursor.at = at;
    return std::unique_ptr<enXml>(root);
}

int BinaryXmlFindDictionaryName(std::string_view text)
{
    for (int i = 0; i < kDictionarySize; ++i) {
        if (kDictionary[i] == text) {
            return i;
        }
    }
    return -1;
}

eBinaryXmlType BinaryXmlTypeOfName(std::string_view name)
{
    if (name.size() < 2 || name[0] < 'a' || name[0] > 'z') {
        return BINXML_NONE;
    }
    static constexpr std::string_view kPrefixes[BINXML_NONE] = {"s", "i", "dw", "f", "p3", "b3", "b"};
    for (int type = 0; type < BINXML_NONE; ++type) {
        const std::string_view prefix = kPrefixes[type];
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
            const char next = name[prefix.size()];
            if (next < 'a' || next > 'z') {
                return static_cast<eBinaryXmlType>(type);
            }
        }
    }
    return BINXML_NONE;
}

uint64_t BinaryXmlChecksum(const uint8_t* bytes, size_t size)
{
    uint64_t sum     = 0;
    uint64_t squares = 0;
    size_t   i       = 0;
#if defined(__SSE2__)
    // Sixteen bytes a step: the byte sum is a sum of absolute differences
    // against zero, and so is the sum of the squares' low bytes once the
    // 16-bit products are masked and packed back to bytes. The checksum pass
    // costs as much as the rest of a read without this.
    const __m128i zero     = _mm_setzero_si128();
    const __m128i lowBytes = _mm_set1_epi16(0xFF);
    __m128i       sums     = zero;
    __m128i       squared  = zero;
    for (; i + 16 <= size; i += 16) {
        const __m128i v  = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i lo = _mm_unpacklo_epi8(v, zero);
        const __m128i hi = _mm_unpackhi_epi8(v, zero);
        const __m128i sq = _mm_packus_epi16(_mm_and_si128(_mm_mullo_epi16(lo, lo), lowBytes),
                                            _mm_and_si128(_mm_mullo_epi16(hi, hi), lowBytes));
        sums    = _mm_add_epi64(sums, _mm_sad_epu8(v, zero));
        squared = _mm_add_epi64(squared, _mm_sad_epu8(sq, zero));
    }
    uint64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), sums);
    sum = lanes[0] + lanes[1];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), squared);
    squares = lanes[0] + lanes[1];
#endif
    for (; i < size; ++i) {
        const uint32_t b = bytes[i];
        sum += b;
        squares += (b * b) & 0xFF;
    }
    return (squares << 32) + sum;
}

bool BinaryXmlReadName(tBinaryXmlCursor& cursor, std::string_view& text)
{
    return ReadName(cursor, text);
}

std::unique_ptr<enXml> BinaryXmlReadNodeV1(tBinaryXmlCursor& cursor)
{
    tBinaryXmlBuilder builder(Left(cursor), false);
    return builder.ReadRoot(cursor);
}

std::unique_ptr<enXml> BinaryXmlReadNodeV2(tBinaryXmlCursor& cursor)
{
    tBinaryXmlBuilder builder(Left(cursor), true);
    return builder.ReadRoot(cursor);
}

bool BinaryXmlWriteDocument(const enXml& element, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    bytes.push_back(2);
    CWriter writer(bytes);
    if (!writer.Node(element, 1)) {
        CDebugLog::Instance().LogLevel(0, "Error: the binary XML writer refused %s in '%s' of '%s'",
                                       writer.GetError(), writer.GetWhere()->GetTag().c_str(),
                                       element.GetTag().c_str());
        bytes.clear();
        return false;
    }
    AppendChecksum(bytes);
    return true;
}

std::unique_ptr<enXml> BinaryXmlReadDocument(const uint8_t* bytes, size_t size, std::string* reason)
{
    auto refuse = [reason](const char* why) -> std::unique_ptr<enXml> {
        if (reason) {
            *reason = why;
        }
        return nullptr;
    };
    if (!bytes || size < kChecksumSize) {
        return refuse("shorter than its checksum");
    }
    const size_t body = size - kChecksumSize;
    uint64_t     stored = 0;
    for (size_t i = 0; i < kChecksumSize; ++i) {
        stored |= uint64_t(bytes[body + i]) << (8 * i);
    }
    if (stored != BinaryXmlChecksum(bytes, body)) {
        return refuse("wrong checksum");
    }
    if (body == 0) {
        return refuse("no root element");
    }

    // The first byte picks the reading: a version byte, or the root name of
    // an old version-1 file written without one.
    const char* error = "an unknown version byte";
    std::unique_ptr<enXml> root;
    bool triedV1AtFirst  = false;
    bool triedV1AtSecond = false;
    switch (bytes[0]) {
    case 0x00:
    case 0x80:
    case 0x83:
        root           = ReadAt(bytes, body, 0, false, &error);
        triedV1AtFirst = true;
        break;
    case 1:
        root            = ReadAt(bytes, body, 1, false, &error);
        triedV1AtSecond = true;
        break;
    case 2:
        root = ReadAt(bytes, body, 1, true, &error);
        break;
    default:
        break;
    }
    // Old files with other first bytes (a long or other coded root name, an
    // unusual header) read in one of these ways; the checksum matched, so
    // each try is bounded and only a whole tree is taken.
    const char* ignored = nullptr;
    if (!root && !triedV1AtFirst) {
        root = ReadAt(bytes, body, 0, false, &ignored);
    }
    if (!root && !triedV1AtSecond) {
        root = ReadAt(bytes, body, 1, false, &ignored);
    }
    if (!root) {
        root = ReadAt(bytes, body, 2, true, &ignored);
    }
    return root ? std::move(root) : refuse(error);
}
