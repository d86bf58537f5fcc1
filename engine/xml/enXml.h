#pragma once
#include <cstdint>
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

    const hashstring&                  GetTag() const { return m_tag; }
    void                               SetTag(const hashstring& tag) { m_tag = tag; }
    const std::vector<enXmlAttribute>& GetAttributes() const { return m_attributes; }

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
    void ReserveAttributes(size_t count) { m_attributes.reserve(count); }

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
    std::vector<enXmlAttribute> m_attributes;
    hashstring                  m_tag;
    hashstring_filename         m_fileName;   // meaningful on a document root only

    const std::string* FindSubParameterText(const hashstring& key) const;
    const std::string* FindAttributeText(const hashstring& key) const;
    void               SetSubParameterText(const hashstring& key, std::string text);
    void               SetAttributeText(const hashstring& key, std::string text);
    const enXml&       GetRoot() const;
};
