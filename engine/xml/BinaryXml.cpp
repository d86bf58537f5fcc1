#include "engine/xml/BinaryXml.h"

#include <cstring>

#include "engine/log/CDebugLog.h"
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

// Value sizes in bytes by type code; strings are variable.
constexpr size_t kValueSize[BINXML_NONE] = {0, 4, 4, 4, 12, 24, 1};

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

    const std::vector<enXmlAttribute>& attributes = element.GetAttributes();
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

uint32_t TakeU32(tBinaryXmlCursor& cursor)
{
    const uint8_t* p = cursor.at;
    cursor.at += 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A name as a handle: dictionary codes map to pre-interned handles.
bool ReadNameHandle(tBinaryXmlCursor& cursor, hashstring& handle)
{
    if (cursor.at < cursor.end && *cursor.at >= kDictionaryCode) {
        const int index = *cursor.at++ - kDictionaryCode;
        handle = index < kDictionarySize ? DictionaryHandle(index) : hashstring();
        return true;
    }
    std::string_view text;
    if (!BinaryXmlReadName(cursor, text)) {
        return false;
    }
    handle = hashstring(text);
    return true;
}

// Restores the depth on every way out of a node.
struct tDepthGuard
{
    tBinaryXmlCursor& cursor;
    explicit tDepthGuard(tBinaryXmlCursor& c) : cursor(c) { ++cursor.depth; }
    ~tDepthGuard() { --cursor.depth; }
};

bool ReadValue(tBinaryXmlCursor& cursor, enXml& element)
{
    uint8_t type = 0;
    if (!ReadByte(cursor, type)) {
        return false;
    }
    if (type >= BINXML_NONE) {
        return Fail(cursor, "a value type above 6");
    }
    const hashstring& key = KeyValue();
    element.ReserveAttributes(1);
    if (type == BINXML_STRING) {
        std::string_view text;
        if (!BinaryXmlReadName(cursor, text)) {
            return false;
        }
        element.SetStringAttribute(key, std::string(text));
        return true;
    }
    if (Left(cursor) < kValueSize[type]) {
        return Fail(cursor, "a read past the end");
    }
    float fields[6];
    switch (type) {
    case BINXML_INT:
        element.SetIntAttribute(key, static_cast<int32_t>(TakeU32(cursor)));
        break;
    case BINXML_DWORD:
        element.SetDwordAttribute(key, TakeU32(cursor));
        break;
    case BINXML_FLOAT:
        element.SetFloatAttribute(key, BitsFloat(TakeU32(cursor)));
        break;
    case BINXML_VECTOR3:
        for (int i = 0; i < 3; ++i) {
            fields[i] = BitsFloat(TakeU32(cursor));
        }
        element.SetVector3Attribute(key, CVector3(fields[0], fields[1], fields[2]));
        break;
    case BINXML_BOX:
        for (int i = 0; i < 6; ++i) {
            fields[i] = BitsFloat(TakeU32(cursor));
        }
        element.SetBoxAttribute(key, CBox{CVector3(fields[0], fields[1], fields[2]),
                                          CVector3(fields[3], fields[4], fields[5])});
        break;
    case BINXML_BOOL:
        element.SetBoolAttribute(key, *cursor.at++ != 0);
        break;
    default:
        break;
    }
    return true;
}

std::unique_ptr<enXml> ReadNode(tBinaryXmlCursor& cursor, bool longCounts)
{
    const tDepthGuard guard(cursor);
    if (cursor.depth > kBinaryXmlMaxDepth) {
        Fail(cursor, "nesting deeper than 256 elements");
        return nullptr;
    }
    hashstring name;
    if (!ReadNameHandle(cursor, name)) {
        return nullptr;
    }
    if (name.empty()) {
        Fail(cursor, "an element without a name");
        return nullptr;
    }
    auto    element = std::make_unique<enXml>(name);
    uint8_t kind    = 0;
    if (!ReadByte(cursor, kind)) {
        return nullptr;
    }
    if (kind == kKindValue) {
        return ReadValue(cursor, *element) ? std::move(element) : nullptr;
    }
    if (kind != kKindElement) {
        // An unknown kind: the element keeps its name only.
        return element;
    }

    uint8_t first = 0;
    if (!ReadByte(cursor, first)) {
        return nullptr;
    }
    uint64_t attributeCount = 0;
    uint64_t childCount     = 0;
    if (longCounts && first == kLongCounts) {
        if (Left(cursor) < 8) {
            Fail(cursor, "a read past the end");
            return nullptr;
        }
        attributeCount = TakeU32(cursor);
        childCount     = TakeU32(cursor);
    } else {
        uint8_t second = 0;
        if (!ReadByte(cursor, second)) {
            return nullptr;
        }
        attributeCount = first & 0x3F;
        childCount     = second + ((first & 0xC0u) << 2);
    }
    // An attribute takes at least two bytes (a coded name, a coded value), a
    // child at least two (a coded name, a kind), so counts beyond that are
    // damage, found before anything is allocated for them.
    if (2 * (attributeCount + childCount) > Left(cursor)) {
        Fail(cursor, "counts larger than the bytes left");
        return nullptr;
    }

    element->ReserveAttributes(static_cast<size_t>(attributeCount));
    for (uint64_t i = 0; i < attributeCount; ++i) {
        hashstring       key;
        std::string_view value;
        if (!ReadNameHandle(cursor, key) || !BinaryXmlReadName(cursor, value)) {
            return nullptr;
        }
        if (key.empty()) {
            Fail(cursor, "an attribute without a name");
            return nullptr;
        }
        element->AppendAttribute(key, std::string(value));
    }
    for (uint64_t i = 0; i < childCount; ++i) {
        std::unique_ptr<enXml> child = ReadNode(cursor, longCounts);
        if (!child) {
            return nullptr;
        }
        element->AddChild(child.release());
    }
    return element;
}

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
    std::unique_ptr<enXml> root = ReadNode(cursor, version2);
    if (!root) {
        *error = cursor.sError ? cursor.sError : "an unreadable node";
    }
    return root;
}

}  // namespace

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
    for (size_t i = 0; i < size; ++i) {
        const uint32_t b = bytes[i];
        sum += b;
        squares += (b * b) & 0xFF;
    }
    return (squares << 32) + sum;
}

bool BinaryXmlReadName(tBinaryXmlCursor& cursor, std::string_view& text)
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

std::unique_ptr<enXml> BinaryXmlReadNodeV1(tBinaryXmlCursor& cursor)
{
    return ReadNode(cursor, false);
}

std::unique_ptr<enXml> BinaryXmlReadNodeV2(tBinaryXmlCursor& cursor)
{
    return ReadNode(cursor, true);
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
