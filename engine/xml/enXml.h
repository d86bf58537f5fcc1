#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/xml/hashstring.h"
#include "engine/xml/tmTree.h"

// An axis-aligned box as documents store it: the first corner (minimum),
// then the second (maximum).
struct CBox
{
    CVector3 vMin;
    CVector3 vMax;
};

struct enXmlAttribute
{
    hashstring  key;
    std::string sValue;
};

// The attributes of an element in insertion order: a vector's interface
// over storage that is either the heap or, for elements read from a
// document, a block of the document's arena, which the list uses but never
// frees (the arena does).
class enXmlAttributeList
{
public:
    using value_type     = enXmlAttribute;
    using iterator       = enXmlAttribute*;
    using const_iterator = const enXmlAttribute*;

    enXmlAttributeList() = default;
    enXmlAttributeList(std::initializer_list<enXmlAttribute> attributes);
    enXmlAttributeList(const enXmlAttributeList& other);
    enXmlAttributeList(enXmlAttributeList&& other) noexcept;
    enXmlAttributeList& operator=(const enXmlAttributeList& other);
    enXmlAttributeList& operator=(enXmlAttributeList&& other) noexcept;
    ~enXmlAttributeList();

    size_t size() const { return m_size; }
    bool   empty() const { return m_size == 0; }
    size_t capacity() const { return m_capacity & ~kBorrowed; }

    iterator       begin() { return m_data; }
    iterator       end() { return m_data + m_size; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }

    enXmlAttribute&       operator[](size_t i) { return m_data[i]; }
    const enXmlAttribute& operator[](size_t i) const { return m_data[i]; }
    enXmlAttribute&       front() { return m_data[0]; }
    const enXmlAttribute& front() const { return m_data[0]; }
    enXmlAttribute&       back() { return m_data[m_size - 1]; }
    const enXmlAttribute& back() const { return m_data[m_size - 1]; }

    void reserve(size_t count);
    void push_back(enXmlAttribute attribute) { emplace_back(attribute.key, std::move(attribute.sValue)); }
    enXmlAttribute& emplace_back(const hashstring& key, std::string value);
    void clear();

    // Storage for `count` attributes owned by someone else; the list must
    // hold no attributes and no storage of its own. For the document reader.
    void UseBorrowedStorage(void* memory, size_t count)
    {
        m_data     = static_cast<enXmlAttribute*>(memory);
        m_size     = 0;
        m_capacity = static_cast<uint32_t>(count) | kBorrowed;
    }
    // The borrowed storage's bytes, for attributes kept in compact form
    // while the list is empty.
    void* GetStorage() const { return m_data; }

private:
    static constexpr uint32_t kBorrowed = 0x80000000u;

    enXmlAttribute* m_data     = nullptr;
    uint32_t        m_size     = 0;
    uint32_t        m_capacity = 0;   // kBorrowed marks storage the list does not free

    void Release();
};

// An XML element: a tag, attributes in insertion order (one per key) and
// child elements. Values are text; the typed accessors convert them.
//
// SubParameter form: a child named by the key holds the value in its
// attribute "Value". Attribute form: the value is this element's attribute.
// Gets return false and leave `out` untouched when the value is missing; a
// present value that does not parse is not a failure (Int and Float read the
// leading number or 0; Dword, Vector3, Box and Matrix keep every field the
// scan does not reach; Bool is false only for "false" in any letter case).
class enXml : public tmTree<enXml>
{
public:
    enXml() = default;
    explicit enXml(const hashstring& tag) : m_tag(tag) {}
    enXml(const hashstring& tag, const enXmlAttribute& attribute) : m_attributes{attribute}, m_tag(tag) {}
    ~enXml() override = default;

    // Elements made with new live on the heap; elements of a document read
    // from bytes live in the document's arena. Either kind is destroyed with
    // delete (a parent deleting its children), so the memory says which it
    // is. Neither kind may be freed any other way.
    static void* operator new(size_t bytes);
    static void  operator delete(void* memory);

    const hashstring&         GetTag() const { return m_tag; }
    void                      SetTag(const hashstring& tag) { m_tag = tag; }
    const enXmlAttributeList& GetAttributes() const
    {
        ResolveCompactValue();
        return m_attributes;
    }

    // Appends a new element with the tag as the last child and returns it.
    enXml* AddChild(const hashstring& tag);
    using tmTree<enXml>::AddChild;

    // The first child with the tag, in list order; null when none.
    enXml*       FindChild(const hashstring& tag);
    const enXml* FindChild(const hashstring& tag) const;
    enXmlAttribute*       FindAttribute(const hashstring& key);
    const enXmlAttribute* FindAttribute(const hashstring& key) const;
    // Appends without looking for the key first: for readers that build an
    // element from a document, where a search per attribute would cost
    // quadratic time on a hostile file. The first of equal keys wins.
    void AppendAttribute(const hashstring& key, std::string value);
    void ReserveAttributes(size_t count)
    {
        ResolveCompactValue();
        m_attributes.reserve(count);
    }

    bool GetIntSubParameter(const hashstring& key, int32_t& out) const;
    bool GetDwordSubParameter(const hashstring& key, uint32_t& out) const;
    bool GetBoolSubParameter(const hashstring& key, bool& out) const;
    bool GetFloatSubParameter(const hashstring& key, float& out) const;
    bool GetStringSubParameter(const hashstring& key, std::string& out) const;
    bool GetHashStringSubParameter(const hashstring& key, hashstring& out) const;
    bool GetVector3SubParameter(const hashstring& key, CVector3& out) const;
    bool GetBoxSubParameter(const hashstring& key, CBox& out) const;
    bool GetMatrixSubParameter(const hashstring& key, CMatrix& out) const;

    bool GetBoolSubParameterRet(const hashstring& key, bool defaultValue) const;
    // A reference to the stored text, or to `defaultValue` when missing; valid
    // while the element lives and the value is not set again. A temporary
    // default would dangle, so it is refused at compile time.
    const std::string& GetStringSubParameterRet(const hashstring& key, const std::string& defaultValue) const;
    const std::string& GetStringSubParameterRet(const hashstring& key, std::string&& defaultValue) const = delete;

    void SetIntSubParameter(const hashstring& key, int32_t value);
    void SetDwordSubParameter(const hashstring& key, uint32_t value);
    void SetBoolSubParameter(const hashstring& key, bool value);
    void SetFloatSubParameter(const hashstring& key, float value);
    void SetStringSubParameter(const hashstring& key, const std::string& value);
    void SetVector3SubParameter(const hashstring& key, const CVector3& value);
    void SetBoxSubParameter(const hashstring& key, const CBox& value);
    void SetMatrixSubParameter(const hashstring& key, const CMatrix& value);

    bool GetIntAttribute(const hashstring& key, int32_t& out) const;
    bool GetDwordAttribute(const hashstring& key, uint32_t& out) const;
    bool GetBoolAttribute(const hashstring& key, bool& out) const;
    bool GetFloatAttribute(const hashstring& key, float& out) const;
    bool GetStringAttribute(const hashstring& key, std::string& out) const;
    bool GetHashStringAttribute(const hashstring& key, hashstring& out) const;
    bool GetVector3Attribute(const hashstring& key, CVector3& out) const;
    bool GetBoxAttribute(const hashstring& key, CBox& out) const;

    const std::string& GetStringAttributeRet(const hashstring& key, const std::string& defaultValue) const;
    const std::string& GetStringAttributeRet(const hashstring& key, std::string&& defaultValue) const = delete;

    void SetIntAttribute(const hashstring& key, int32_t value);
    void SetDwordAttribute(const hashstring& key, uint32_t value);
    void SetBoolAttribute(const hashstring& key, bool value);
    void SetFloatAttribute(const hashstring& key, float value);
    void SetStringAttribute(const hashstring& key, const std::string& value);
    void SetVector3Attribute(const hashstring& key, const CVector3& value);
    void SetBoxAttribute(const hashstring& key, const CBox& value);
    void SetMatrixAttribute(const hashstring& key, const CMatrix& value);

    // This element's own value, its attribute "Value".
    bool               GetStringValue(std::string& out) const;
    const std::string& GetStringValueRet(const std::string& defaultValue) const;
    const std::string& GetStringValueRet(std::string&& defaultValue) const = delete;
    void               SetStringValue(const std::string& value);

    // A deep copy with no parent, owned by the caller.
    std::unique_ptr<enXml> Clone() const;
    // Becomes a deep copy of `source` (tag, file name, attributes, children)
    // and keeps its own place in its tree. `source` may lie inside this tree.
    void CopyFrom(const enXml& source);

    // Becomes a copy of the root of the document of `fileName` (an ".xml"
    // name; the file read is the ".lbm" beside it, loose first, then in the
    // group file), through the document cache (CXmlCache). False, unchanged
    // and a log line from the cache when it is missing or damaged.
    bool Load(const std::string& fileName);
    // Writes this element and its subtree as a binary document to the ".lbm"
    // file of `fileName`, atomically: on any failure (a name under three
    // characters, a tree the reader would refuse, a failed write) the old
    // file stays as it was and the result is false. After a write the cache
    // forgets the document, so the next Load reads the new file.
    bool Save(const std::string& fileName) const;

    // The "Name" attribute of this tree's root, or "".
    std::string GetRootName() const;
    // The file name lives on the root; these walk up from any element.
    void                       SetFileName(const hashstring_filename& fileName);
    const hashstring_filename& GetFileName() const;

    // The disk path of the file that holds the document `fileName`: its last
    // three characters become "lbm". Empty for a name under three characters.
    static std::string DocumentDiskPath(const std::string& fileName);

private:
    friend struct tBinaryXmlBuilder;

    enXmlAttributeList  m_attributes;
    hashstring          m_tag;
    hashstring_filename m_fileName;   // meaningful on a document root only

    // An element read from a document keeps its attributes in their binary
    // form, in bytes of the document's arena right after the element (the
    // attribute list borrows them with no room and no attributes), until
    // something looks at them; then they become what the reader's setters
    // would have made: for a value node the attribute "Value" with the text
    // the typed set writes, for an element its attributes in order, in
    // storage taken from the arena then. Reading a document then costs no
    // text formatting, interning or string copies for values nobody asks
    // for, and no room for attributes not yet made. Kinds: a value type code
    // (BINXML_STRING is a tCompactText and the text, the numbers their
    // words), kCompactAttributes (a tCompactAttributes and the encoded names
    // and values), or kNoCompactValue once resolved (or never compact).
    static constexpr uint8_t kCompactAttributes = 0x10;
    static constexpr uint8_t kNoCompactValue    = 0xFF;
    struct tCompactText
    {
        uint32_t iLength;
    };
    struct tCompactAttributes
    {
        uint32_t iCount;
        uint32_t iBytes;
    };
    mutable uint8_t m_compactType = kNoCompactValue;

    void          ResolveCompactValue() const
    {
        if (m_compactType != kNoCompactValue) {
            ResolveCompactValueSlow();
        }
    }
    void ResolveCompactValueSlow() const;

    const std::string* FindSubParameterText(const hashstring& key) const;
    const std::string* FindAttributeText(const hashstring& key) const;
    void               SetSubParameterText(const hashstring& key, std::string text);
    void               SetAttributeText(const hashstring& key, std::string text);
    const enXml&       GetRoot() const;
};
