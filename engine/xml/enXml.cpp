/*
 * Implements the element tree's values. Each attribute is text, and typed getters and setters
 * convert int, dword, float, bool, vector, box and matrix values to and from that text. Attributes
 * sit in enXmlAttributeList, which either owns heap storage or borrows a block from the element's
 * CXmlArena. An element holding a packed value keeps its raw bytes until the first attribute
 * lookup expands them through ResolveCompactValueSlow. A sub-parameter is a direct child found by
 * tag whose "Value" attribute holds the text. Load copies a tree out of CXmlCache, and Save writes
 * the binary form to the .lbm beside the name, then drops the cache's entry so the next Load
 * rereads the file.
 */
#include "engine/xml/enXml.h"

#include <charconv>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/base/StringUtil.h"
#include "engine/files/FileIO.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/CXmlArena.h"
#include "engine/xml/CXmlCache.h"

namespace {

// Static keys live in functions: other modules' static objects may use the
// tree before this file's statics would be built.
const hashstring& KeyValue()
{
    static const hashstring s_key("Value");
    return s_key;
}

const hashstring& KeyName()
{
    static const hashstring s_key("Name");
    return s_key;
}

// Text forms of the value types. Reading never fails for a present text.

int32_t ReadInt(const std::string& text)
{
    // Saturates where a plain decimal conversion would overflow.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // strtol returns long. Where long is 64 bits, "3000000000" arrives whole and is clamped here
    // to 2147483647; where long is 32 bits, strtol itself saturates to LONG_MAX. Text with no
    // digits reads as 0.
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

// Hexadecimal as "%x" scans it: spaces, a sign, an optional 0x, digits; a
// minus negates modulo 2^32. `value` keeps its old contents when the text
// holds no hexadecimal number.
void ReadDword(const std::string& text, uint32_t& value)
{
    const char* at = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*at))) {
        ++at;
    }
    const bool negative = *at == '-';
    if (*at == '-' || *at == '+') {
        ++at;
    }
    // Without a digit after the optional sign, strtoul would return 0; returning here lets a text
    // of only spaces or "-" keep the old value.
    if (!std::isxdigit(static_cast<unsigned char>(*at))) {
        return;
    }
    // Cleared so that an ERANGE seen below can only come from this strtoul.
    errno                    = 0;
    const unsigned long read = std::strtoul(at, nullptr, 16);
    // Overflow clamps to 0xFFFFFFFF in two cases: when strtoul reports ERANGE, and when a 64-bit
    // unsigned long holds more than 32 bits.
    const uint32_t magnitude = (errno == ERANGE || read > UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(read);
    // Unsigned subtraction wraps, so "-1" becomes 0xFFFFFFFF and "-10" becomes 0xFFFFFFF0.
    value                    = negative ? 0u - magnitude : magnitude;
}

float ReadFloat(const std::string& text)
{
    // No end pointer is checked: "1.5abc" reads as 1.5, and a text without a number reads as 0.0f.
    return std::strtof(text.c_str(), nullptr);
}

// Comma-separated floats; fields past the first one that does not scan keep
// their old values.
void ReadFloats(const std::string& text, float* fields, int count)
{
    const char* at = text.c_str();
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            // A comma must follow a field directly. "1,2 ,3" stops after the second field and
            // leaves the third as it was, though spaces after a comma are skipped by strtof.
            if (*at != ',') {
                return;
            }
            ++at;
        }
        char*       end   = nullptr;
        const float value = std::strtof(at, &end);
        // Nothing was scanned here. For "1,,3" the second and third fields keep their old values.
        if (end == at) {
            return;
        }
        fields[i] = value;
        at        = end;
    }
}

bool ReadBool(const std::string& text)
{
    // Any text other than "false", compared by EqualsNoCaseAscii, is true, so "0", "no" and the
    // empty text all read as true.
    return !EqualsNoCaseAscii(text, "false");
}

// "%g" as printf writes it (six significant digits); to_chars gives the same
// text without the cost of a format string, which readers of large documents
// pay once per value.
std::string FormatFloats(const float* fields, int count)
{
    // Room for the sixteen fields of a matrix at up to sixteen characters each, comma included; a
    // six-digit general float such as "-1.23457e+38" takes twelve.
    char  text[16 * 16];
    char* at = text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            *at++ = ',';
        }
        const float value = fields[i];
        // Whole numbers below a million print as integers under "%g"; data
        // is full of them (box corners, counts), and this path is far cheaper.
        if (value > -1e6f && value < 1e6f && value == static_cast<float>(static_cast<int32_t>(value)) &&
            !(value == 0.0f && std::signbit(value))) {
            // For example, 42.0f prints "42" and -3.0f prints "-3". The bounds keep the int cast
            // in range.
            at = std::to_chars(at, text + sizeof(text), static_cast<int32_t>(value)).ptr;
        } else {
            // Everything else takes six significant digits: 0.1f gives "0.1", 1e6f gives "1e+06",
            // and -0.0f keeps its "-0".
            at = std::to_chars(at, text + sizeof(text), value, std::chars_format::general, 6).ptr;
        }
    }
    return std::string(text, at);
}

std::string FormatInt(int32_t value)
{
    char text[16];
    // Decimal with a leading minus; sixteen characters hold the eleven of INT32_MIN.
    return std::string(text, std::to_chars(text, text + sizeof(text), value).ptr);
}

std::string FormatDword(uint32_t value)
{
    char text[16];
    // Lower-case hexadecimal without a 0x prefix, so 255 gives "ff"; ReadDword reads it back
    // because the prefix is optional there.
    return std::string(text, std::to_chars(text, text + sizeof(text), value, 16).ptr);
}
std::string FormatBool(bool value)       { return value ? "true" : "false"; }
std::string FormatFloat(float value)     { return FormatFloats(&value, 1); }

std::string FormatVector3(const CVector3& v)
{
    const float fields[3] = {v.x, v.y, v.z};
    return FormatFloats(fields, 3);
}

std::string FormatBox(const CBox& b)
{
    const float fields[6] = {b.vMin.x, b.vMin.y, b.vMin.z, b.vMax.x, b.vMax.y, b.vMax.z};
    return FormatFloats(fields, 6);
}

std::string FormatMatrix(const CMatrix& m)
{
    // The sixteen floats are written in the memory order of m.m, starting at m[0][0].
    return FormatFloats(&m.m[0][0], 16);
}

void ReadVector3(const std::string& text, CVector3& v)
{
    // Seeded with the current values, so fields the text lacks stay as they were; "5" changes only
    // x.
    float fields[3] = {v.x, v.y, v.z};
    ReadFloats(text, fields, 3);
    v = CVector3(fields[0], fields[1], fields[2]);
}

void ReadBox(const std::string& text, CBox& b)
{
    // As with vectors, a short text such as "0,0,0" changes only vMin.
    float fields[6] = {b.vMin.x, b.vMin.y, b.vMin.z, b.vMax.x, b.vMax.y, b.vMax.z};
    ReadFloats(text, fields, 6);
    b.vMin = CVector3(fields[0], fields[1], fields[2]);
    b.vMax = CVector3(fields[3], fields[4], fields[5]);
}

void ReadMatrix(const std::string& text, CMatrix& m)
{
    // Reads straight into the matrix storage; fields after the first bad one keep their values.
    ReadFloats(text, &m.m[0][0], 16);
}

float WordFloat(uint32_t bits)
{
    // memcpy copies the bit pattern without breaking aliasing rules; bits 0x3F800000 give 1.0f.
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

}  // namespace

// ---- attribute list ----

enXmlAttributeList::enXmlAttributeList(std::initializer_list<enXmlAttribute> attributes)
{
    // The attributes are copied into storage this list allocates itself.
    reserve(attributes.size());
    for (const enXmlAttribute& attribute : attributes) {
        emplace_back(attribute.key, attribute.sValue);
    }
}

enXmlAttributeList::enXmlAttributeList(const enXmlAttributeList& other)
{
    // A copy always owns its storage, even when `other` borrows arena memory.
    reserve(other.size());
    for (const enXmlAttribute& attribute : other) {
        emplace_back(attribute.key, attribute.sValue);
    }
}

enXmlAttributeList::enXmlAttributeList(enXmlAttributeList&& other) noexcept
    : m_data(other.m_data), m_size(other.m_size), m_capacity(other.m_capacity)
{
    // The storage is taken as it is, with the borrowed flag carried inside m_capacity; the emptied
    // source frees nothing.
    other.m_data     = nullptr;
    other.m_size     = 0;
    other.m_capacity = 0;
}

enXmlAttributeList& enXmlAttributeList::operator=(const enXmlAttributeList& other)
{
    if (this != &other) {
        // The copy is made first, so if copying throws, this list is left unchanged.
        enXmlAttributeList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

enXmlAttributeList& enXmlAttributeList::operator=(enXmlAttributeList&& other) noexcept
{
    if (this != &other) {
        // The old attributes are destroyed, and owned storage freed, before the other's storage is
        // taken.
        Release();
        m_data           = other.m_data;
        m_size           = other.m_size;
        m_capacity       = other.m_capacity;
        other.m_data     = nullptr;
        other.m_size     = 0;
        other.m_capacity = 0;
    }
    return *this;
}

enXmlAttributeList::~enXmlAttributeList()
{
    Release();
}

void enXmlAttributeList::clear()
{
    // Destroys the attributes but keeps the storage, so the capacity is unchanged.
    for (uint32_t i = 0; i < m_size; ++i) {
        m_data[i].~enXmlAttribute();
    }
    m_size = 0;
}

void enXmlAttributeList::Release()
{
    clear();
    // Borrowed storage belongs to the arena and goes with it, never here.
    if (!(m_capacity & kBorrowed)) {
        ::operator delete(m_data);
    }
    m_data     = nullptr;
    m_capacity = 0;
}

void enXmlAttributeList::reserve(size_t count)
{
    if (count <= capacity()) {
        return;
    }
    // kBorrowed is a flag bit inside m_capacity, so no real capacity may reach it.
    if (count >= kBorrowed) {
        throw std::bad_alloc();   // more than any memory could hold
    }
    // Growing always moves to owned heap storage, even from a borrowed block. Keys are copied
    // across and values moved.
    auto* data = static_cast<enXmlAttribute*>(::operator new(count * sizeof(enXmlAttribute)));
    for (uint32_t i = 0; i < m_size; ++i) {
        ::new (data + i) enXmlAttribute{m_data[i].key, std::move(m_data[i].sValue)};
    }
    const uint32_t size = m_size;
    // Release destroys the moved-from old attributes and zeroes m_size, hence the saved size.
    Release();
    m_data     = data;
    m_size     = size;
    m_capacity = static_cast<uint32_t>(count);
}

enXmlAttribute& enXmlAttributeList::emplace_back(const hashstring& key, std::string value)
{
    if (m_size == capacity()) {
        // Capacities double from a minimum of two: 2, 4, 8, 16.
        reserve(m_size < 2 ? 2 : size_t(m_size) * 2);
    }
    enXmlAttribute* attribute = ::new (m_data + m_size) enXmlAttribute{key, std::move(value)};
    ++m_size;
    return *attribute;
}

void enXml::ResolveCompactValueSlow() const
{
    // Logically const: the text is what the element held all along.
    auto&                self   = const_cast<enXml&>(*this);
    // Type and bytes are read before m_attributes is repointed, because the new storage replaces
    // the pointer to these bytes.
    const uint8_t        type   = m_compactType;
    const uint8_t* const bytes  = static_cast<const uint8_t*>(m_attributes.GetStorage());
    // The arena is used below without a null check, so only elements made in an arena may hold a
    // packed value.
    CXmlArena* const     arena  = CXmlArena::OfElement(this);
    // Cleared before the list is rebuilt, so later lookups see plain attributes and do not expand
    // again.
    self.m_compactType          = kNoCompactValue;
    if (type == kCompactAttributes) {
        tCompactAttributes compact;
        std::memcpy(&compact, bytes, sizeof(compact));
        // Exactly iCount slots, so the emplace_back calls below never reach reserve; a later
        // append moves the list to owned heap storage.
        self.m_attributes.UseBorrowedStorage(arena->Allocate(compact.iCount * sizeof(enXmlAttribute)), compact.iCount);
        // The reader checked these bytes.
        tBinaryXmlCursor cursor;
        // Each attribute is two name encodings in a row, key then value, inside the iBytes bytes
        // after the header.
        cursor.at  = bytes + sizeof(compact);
        cursor.end = cursor.at + compact.iBytes;
        for (uint32_t i = 0; i < compact.iCount; ++i) {
            std::string_view key;
            std::string_view value;
            BinaryXmlReadName(cursor, key);
            BinaryXmlReadName(cursor, value);
            self.m_attributes.emplace_back(hashstring(key), std::string(value));
        }
        return;
    }
    // Every other type becomes one "Value" attribute in a one-slot arena block.
    self.m_attributes.UseBorrowedStorage(arena->Allocate(sizeof(enXmlAttribute)), 1);
    if (type == BINXML_STRING) {
        tCompactText compact;
        std::memcpy(&compact, bytes, sizeof(compact));
        // The text's iLength bytes follow the header directly.
        const char* const text = reinterpret_cast<const char*>(bytes + sizeof(compact));
        self.m_attributes.emplace_back(KeyValue(), std::string(text, compact.iLength));
        return;
    }
    if (type == BINXML_BOOL) {
        // A single byte, where any nonzero value is true.
        self.m_attributes.emplace_back(KeyValue(), FormatBool(bytes[0] != 0));
        return;
    }
    // A box has six 32-bit words, a vector three, and an int, dword or float one.
    const int count = type == BINXML_BOX ? 6 : (type == BINXML_VECTOR3 ? 3 : 1);
    uint32_t  words[6];
    std::memcpy(words, bytes, count * sizeof(uint32_t));
    float fields[6];
    for (int i = 0; i < count; ++i) {
        fields[i] = WordFloat(words[i]);
    }
    std::string text;
    switch (type) {
    // Int and dword format the raw word, so 0xFFFFFFFF reads as "-1" for an int and "ffffffff" for
    // a dword, the same text their setters write.
    case BINXML_INT:   text = FormatInt(static_cast<int32_t>(words[0])); break;
    case BINXML_DWORD: text = FormatDword(words[0]); break;
    default:           text = FormatFloats(fields, count); break;   // float, vector, box
    }
    self.m_attributes.emplace_back(KeyValue(), std::move(text));
}

enXml* enXml::AddChild(const hashstring& tag)
{
    // Held by unique_ptr until the tree has linked the child; after that the tree holds it.
    auto child = std::make_unique<enXml>(tag);
    tmTree<enXml>::AddChild(child.get());
    return child.release();
}

enXml* enXml::FindChild(const hashstring& tag)
{
    return const_cast<enXml*>(static_cast<const enXml*>(this)->FindChild(tag));
}

const enXml* enXml::FindChild(const hashstring& tag) const
{
    // A linear scan of the direct children only, where the first match wins.
    for (const enXml* child = GetFirstChild(); child; child = child->GetNext()) {
        if (child->m_tag == tag) {
            return child;
        }
    }
    return nullptr;
}

enXmlAttribute* enXml::FindAttribute(const hashstring& key)
{
    return const_cast<enXmlAttribute*>(static_cast<const enXml*>(this)->FindAttribute(key));
}

const enXmlAttribute* enXml::FindAttribute(const hashstring& key) const
{
    // Expands a packed value before the scan, so an element fresh from the reader shows its
    // attributes.
    ResolveCompactValue();
    for (const enXmlAttribute& attribute : m_attributes) {
        if (attribute.key == key) {
            return &attribute;
        }
    }
    return nullptr;
}

// Only the first child with the key counts, also when it lacks "Value".
const std::string* enXml::FindSubParameterText(const hashstring& key) const
{
    const enXml* child = FindChild(key);
    // Looks up the child by tag, then that child's "Value" attribute: a child <Speed Value="3"/>
    // answers key Speed with "3".
    return child ? child->FindAttributeText(KeyValue()) : nullptr;
}

const std::string* enXml::FindAttributeText(const hashstring& key) const
{
    const enXmlAttribute* attribute = FindAttribute(key);
    return attribute ? &attribute->sValue : nullptr;
}

void enXml::SetSubParameterText(const hashstring& key, std::string text)
{
    enXml* child = FindChild(key);
    if (!child) {
        // A missing parameter gets a new child carrying that tag.
        child = AddChild(key);
    }
    child->SetAttributeText(KeyValue(), std::move(text));
}

void enXml::AppendAttribute(const hashstring& key, std::string value)
{
    ResolveCompactValue();
    // There is no duplicate check, so two attributes can share a key; FindAttribute returns the
    // first.
    m_attributes.push_back({key, std::move(value)});
}

void enXml::SetAttributeText(const hashstring& key, std::string text)
{
    // FindAttribute has already expanded any packed value, so the push_back below works on the
    // plain list.
    if (enXmlAttribute* attribute = FindAttribute(key)) {
        attribute->sValue = std::move(text);
        return;
    }
    m_attributes.push_back({key, std::move(text)});
}

// One get per type and form, all over the two text lookups above.
#define ENXML_GETTERS(Type, CType, Read)                                                 \
    bool enXml::Get##Type##SubParameter(const hashstring& key, CType& out) const         \
    {                                                                                    \
        const std::string* text = FindSubParameterText(key);                             \
        if (!text) {                                                                     \
            return false;                                                                \
        }                                                                                \
        Read;                                                                            \
        return true;                                                                     \
    }                                                                                    \
    bool enXml::Get##Type##Attribute(const hashstring& key, CType& out) const            \
    {                                                                                    \
        const std::string* text = FindAttributeText(key);                                \
        if (!text) {                                                                     \
            return false;                                                                \
        }                                                                                \
        Read;                                                                            \
        return true;                                                                     \
    }

// A missing text returns false and leaves `out` untouched. A present but malformed text still
// returns true: Int from "abc" gives 0, while Dword, Vector3 and Box keep the fields they cannot
// read.
ENXML_GETTERS(Int, int32_t, out = ReadInt(*text))
ENXML_GETTERS(Dword, uint32_t, ReadDword(*text, out))
ENXML_GETTERS(Bool, bool, out = ReadBool(*text))
ENXML_GETTERS(Float, float, out = ReadFloat(*text))
ENXML_GETTERS(String, std::string, out = *text)
ENXML_GETTERS(HashString, hashstring, out = hashstring(*text))
ENXML_GETTERS(Vector3, CVector3, ReadVector3(*text, out))
ENXML_GETTERS(Box, CBox, ReadBox(*text, out))
#undef ENXML_GETTERS

bool enXml::GetMatrixSubParameter(const hashstring& key, CMatrix& out) const
{
    const std::string* text = FindSubParameterText(key);
    if (!text) {
        return false;
    }
    ReadMatrix(*text, out);
    return true;
}

#define ENXML_SETTERS(Type, CType, Format)                                               \
    void enXml::Set##Type##SubParameter(const hashstring& key, CType value)              \
    {                                                                                    \
        SetSubParameterText(key, Format(value));                                         \
    }                                                                                    \
    void enXml::Set##Type##Attribute(const hashstring& key, CType value)                 \
    {                                                                                    \
        SetAttributeText(key, Format(value));                                            \
    }

// Each setter stores formatted text, replacing any earlier value for the key; the String setter
// stores a copy of its text.
ENXML_SETTERS(Int, int32_t, FormatInt)
ENXML_SETTERS(Dword, uint32_t, FormatDword)
ENXML_SETTERS(Bool, bool, FormatBool)
ENXML_SETTERS(Float, float, FormatFloat)
ENXML_SETTERS(String, const std::string&, std::string)
ENXML_SETTERS(Vector3, const CVector3&, FormatVector3)
ENXML_SETTERS(Box, const CBox&, FormatBox)
ENXML_SETTERS(Matrix, const CMatrix&, FormatMatrix)
#undef ENXML_SETTERS

bool enXml::GetBoolSubParameterRet(const hashstring& key, bool defaultValue) const
{
    // The default is returned when either the child or its "Value" attribute is missing.
    bool value = defaultValue;
    GetBoolSubParameter(key, value);
    return value;
}

const std::string& enXml::GetStringSubParameterRet(const hashstring& key, const std::string& defaultValue) const
{
    const std::string* text = FindSubParameterText(key);
    // The result refers to the tree's text or to `defaultValue`. It is valid only while that
    // object lives, and only until an append to the same list reallocates it.
    return text ? *text : defaultValue;
}

const std::string& enXml::GetStringAttributeRet(const hashstring& key, const std::string& defaultValue) const
{
    const std::string* text = FindAttributeText(key);
    return text ? *text : defaultValue;
}

bool enXml::GetStringValue(std::string& out) const
{
    return GetStringAttribute(KeyValue(), out);
}

const std::string& enXml::GetStringValueRet(const std::string& defaultValue) const
{
    return GetStringAttributeRet(KeyValue(), defaultValue);
}

void enXml::SetStringValue(const std::string& value)
{
    SetAttributeText(KeyValue(), value);
}

std::unique_ptr<enXml> enXml::Clone() const
{
    auto copy          = std::make_unique<enXml>(m_tag);
    // Copy assignment gives the clone an owned list, never arena storage. make_unique goes through
    // enXml::operator new, so the clone and every child clone are heap elements with a null arena
    // header.
    copy->m_attributes = GetAttributes();
    copy->m_fileName   = m_fileName;
    for (const enXml* child = GetFirstChild(); child; child = child->GetNext()) {
        // Recursion is as deep as the subtree; each cloned child is handed over to the copy.
        copy->tmTree<enXml>::AddChild(child->Clone().release());
    }
    return copy;
}

void enXml::CopyFrom(const enXml& source)
{
    if (&source == this) {
        return;
    }
    // Copy first: the source may be one of the children destroyed below.
    std::unique_ptr<enXml> copy = source.Clone();
    // From here on the source may already be destroyed, which is why the clone was taken first.
    DeleteChildren();
    // The attributes moved in are plain, so no packed value may stay flagged.
    m_compactType = kNoCompactValue;
    m_attributes  = std::move(copy->m_attributes);
    m_tag        = copy->m_tag;
    m_fileName   = copy->m_fileName;
    MoveChildrenFrom(*copy);
}

std::string enXml::DocumentDiskPath(const std::string& fileName)
{
    // A name under three characters has no extension to replace; the empty result makes Save fail.
    if (fileName.size() < 3) {
        return std::string();
    }
    // Names are data paths: relative ones are taken from the program folder.
    // The file on disk is the binary form, whatever the name's extension.
    const std::string absolute = MakeAbsolutePath(fileName);
    std::string       diskPath;
    // For example, "data/a.xml" becomes the absolute ".../data/a.lbm" before GetDiskPath maps it.
    if (!GetDiskPath(absolute.substr(0, absolute.size() - 3) + "lbm", diskPath)) {
        return std::string();
    }
    return diskPath;
}

bool enXml::Load(const std::string& fileName)
{
    // The cache reads the loose file, then the group file's member, and
    // reports a failure itself.
    const CXmlCache::tDocument document = CXmlCache::Instance().GetDocument(fileName);
    // Null for a name under three characters or when no readable copy exists; this element is then
    // unchanged.
    if (!document) {
        return false;
    }
    // The cached tree is shared and must stay unchanged, so this element takes its own copy, with
    // the file name the cache set.
    CopyFrom(*document);
    return true;
}

bool enXml::Save(const std::string& fileName) const
{
    const std::string path = DocumentDiskPath(fileName);
    if (path.empty()) {
        return false;
    }
    // The bytes belong to this call: a save from an object that dies while
    // the program exits (after every static buffer went) still has them.
    // Saves are rare and end in a disk write, so the allocation is nothing.
    std::vector<uint8_t> bytes;
    // The writer refuses empty names, over-long texts and over-deep nesting, and nothing is then
    // written to disk.
    if (!BinaryXmlWriteDocument(*this, bytes)) {
        CDebugLog::Instance().LogLevel(0, "Error: '%s' not saved: the document cannot be written", path.c_str());
        return false;
    }
    // WriteFileAtomic logs its own failure.
    if (!WriteFileAtomic(path, bytes.data(), bytes.size())) {
        return false;
    }
    // The next load reads the new file; trees handed out before keep the old
    // contents.
    CXmlCache::Instance().Remove(fileName);
    return true;
}

const enXml& enXml::GetRoot() const
{
    const enXml* root = this;
    // Walks parent links upward, so the cost grows with depth.
    while (root->GetParent()) {
        root = root->GetParent();
    }
    return *root;
}

std::string enXml::GetRootName() const
{
    std::string name;
    // The root's "Name" attribute, or an empty string when it has none.
    GetRoot().GetStringAttribute(KeyName(), name);
    return name;
}

void enXml::SetFileName(const hashstring_filename& fileName)
{
    // Only the root stores the file name; any element sets it there, and the cast is needed
    // because GetRoot returns const.
    const_cast<enXml&>(GetRoot()).m_fileName = fileName;
}

const hashstring_filename& enXml::GetFileName() const
{
    // A detached subtree answers with its own root's name, not that of the document it came from.
    return GetRoot().m_fileName;
}
