/*
 * Resolves broker paths onto the enXml tree and forwards typed reads and writes to the enXml
 * SubParameter accessors. A text path is split by SplitPath into a branch path and a leaf name.
 * ResolveForRead or ResolveForWrite then walks the branch path through FindNode, and the typed
 * getter or setter runs on that branch element with the leaf. CBrokerPath callers skip the split
 * and walk pre-hashed parts through FindPathNode. Reads pass `create` as false and never add
 * elements; writes create every missing branch. The Ret forms reuse the Get forms and rely on a
 * failed get leaving its output untouched.
 */
#include "engine/broker/CBroker.h"

#include <limits>

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Calls `visit` with every part of a path: the texts between separators and
// the ends, empty ones included ("a\" gives "a" and ""). The empty text has
// no parts at all.
template <class TVisit>
void ForEachPart(std::string_view text, TVisit&& visit)
{
    // Because the empty text has no parts, FindNode("") and an empty CBrokerPath both stay at the
    // root.
    if (text.empty()) {
        return;
    }
    size_t start = 0;
    // The pass with i equal to the size closes the last part. For example, "a\b" visits "a" and
    // "b", and "\a" visits "" and "a".
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || IsSeparator(text[i])) {
            visit(text.substr(start, i - start));
            start = i + 1;
        }
    }
}

// The walk below a branch element: empty parts are skipped; with `create`
// a missing element is appended, else it ends the walk with null.
enXml* Step(enXml* node, const hashstring& part, bool create)
{
    // An empty part stays on the current element, so "a\\b" or a leading separator walks the same
    // elements as "a\b".
    if (part.empty()) {
        return node;
    }
    // An existing child is reused, so walking the same path twice adds nothing.
    if (enXml* child = node->FindChild(part)) {
        return child;
    }
    return create ? node->AddChild(part) : nullptr;
}

int32_t SaturatingAdd(int32_t a, int32_t b)
{
    // The sum is taken in 64 bits so that it cannot overflow before clamping. For example,
    // INT32_MAX + 1 gives INT32_MAX.
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (sum < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(sum);
}

const hashstring& ValueKey()
{
    // The key is built once, on first use, rather than hashed on every AddIntSubParameter call.
    static const hashstring s_value("Value");
    return s_value;
}

}  // namespace

bool CBrokerPath::Parse(std::string_view text, CBrokerPath& path)
{
    // The path is cleared first, so reusing a parsed object never keeps old parts.
    path.m_branches.clear();
    path.m_leaf = hashstring();
    // Every part, the last one included, first goes into the branches. For example, "a\b\c" gives
    // a, b, c, and the leaf c is then moved out. "a\" leaves the branch a and the empty leaf.
    ForEachPart(text, [&path](std::string_view part) { path.m_branches.emplace_back(part); });
    // Only the empty text yields no parts.
    if (path.m_branches.empty()) {
        return false;
    }
    path.m_leaf = path.m_branches.back();
    path.m_branches.pop_back();
    return true;
}

CBroker::CBroker() : enXml(hashstring("Broker")) {}

bool CBroker::SplitPath(std::string_view path, std::string& branchPath, std::string& leaf)
{
    if (path.empty()) {
        return false;
    }
    // Either separator counts; only the last one splits.
    const size_t last = path.find_last_of("\\/");
    // A name alone is a value directly under the root.
    if (last == std::string_view::npos) {
        branchPath.clear();
        leaf.assign(path);
        return true;
    }
    // Rejects "\x" and "a\", although CBrokerPath accepts a trailing separator with the empty
    // leaf. A separator earlier in the path is allowed ("a\\b" splits into "a\" and "b").
    if (last == 0 || last + 1 == path.size()) {
        return false;
    }
    branchPath.assign(path.substr(0, last));
    leaf.assign(path.substr(last + 1));
    return true;
}

enXml* CBroker::FindNode(std::string_view branchPath, bool create)
{
    // Reading first keeps a failed walk from leaving half a branch behind,
    // and costs nothing extra when everything exists.
    enXml* node = this;
    // Once a part is missing, `node` becomes null and the remaining parts are ignored.
    bool   missing = false;
    ForEachPart(branchPath, [&](std::string_view part) {
        if (node) {
            node = Step(node, hashstring(part), false);
            missing = node == nullptr;
        }
    });
    // Gives the element found, or null when a part is missing and nothing may be created.
    if (!missing || !create) {
        return node;
    }
    // The second walk starts again at the root. Step reuses every existing element, so only the
    // missing ones are appended.
    node = this;
    ForEachPart(branchPath, [&](std::string_view part) { node = Step(node, hashstring(part), true); });
    return node;
}

const enXml* CBroker::FindNodeNoCreate(std::string_view branchPath) const
{
    // Without `create` FindNode adds nothing, so the const form can reuse it.
    return const_cast<CBroker*>(this)->FindNode(branchPath, false);
}

enXml* CBroker::FindPathNode(const CBrokerPath& path, bool create)
{
    enXml* node = this;
    // Without `create`, the walk stops at the first missing branch.
    for (const hashstring& part : path.GetBranches()) {
        node = Step(node, part, create);
        if (!node) {
            return nullptr;
        }
    }
    return node;
}

const enXml* CBroker::FindPathNode(const CBrokerPath& path) const
{
    return const_cast<CBroker*>(this)->FindPathNode(path, false);
}

enXml* CBroker::ResolveForWrite(std::string_view path, hashstring& leaf)
{
    std::string branchPath;
    std::string name;
    if (!SplitPath(path, branchPath, name)) {
        return nullptr;
    }
    // The leaf is hashed only after a successful split; on failure `leaf` is left as it was.
    leaf = hashstring(name);
    return FindNode(branchPath, true);
}

const enXml* CBroker::ResolveForRead(std::string_view path, hashstring& leaf) const
{
    std::string branchPath;
    std::string name;
    if (!SplitPath(path, branchPath, name)) {
        return nullptr;
    }
    leaf = hashstring(name);
    return FindNodeNoCreate(branchPath);
}

template <class T>
bool CBroker::GetValue(std::string_view path, T& out, tGetter<T> get) const
{
    hashstring   leaf;
    const enXml* node = ResolveForRead(path, leaf);
    // A missing branch short-circuits, so `out` is left untouched and false is returned. Otherwise
    // the enXml getter decides the result.
    return node && (node->*get)(leaf, out);
}

template <class TIn>
bool CBroker::SetValue(std::string_view path, TIn value, tSetter<TIn> set)
{
    hashstring leaf;
    enXml*     node = ResolveForWrite(path, leaf);
    if (!node) {
        return false;
    }
    (node->*set)(leaf, value);
    return true;
}

template <class T>
bool CBroker::GetValue(const CBrokerPath& path, T& out, tGetter<T> get) const
{
    // The leaf is already hashed, so this form does no string work.
    const enXml* node = FindPathNode(path);
    return node && (node->*get)(path.GetLeaf(), out);
}

template <class TIn>
bool CBroker::SetValue(const CBrokerPath& path, TIn value, tSetter<TIn> set)
{
    enXml* node = FindPathNode(path, true);
    if (!node) {
        return false;
    }
    (node->*set)(path.GetLeaf(), value);
    return true;
}

bool CBroker::GetStringSubParameter(std::string_view path, std::string& out) const
{
    return GetValue(path, out, &enXml::GetStringSubParameter);
}

bool CBroker::GetFloatSubParameter(std::string_view path, float& out) const
{
    return GetValue(path, out, &enXml::GetFloatSubParameter);
}

bool CBroker::GetIntSubParameter(std::string_view path, int32_t& out) const
{
    return GetValue(path, out, &enXml::GetIntSubParameter);
}

bool CBroker::GetBoolSubParameter(std::string_view path, bool& out) const
{
    return GetValue(path, out, &enXml::GetBoolSubParameter);
}

bool CBroker::GetDwordSubParameter(std::string_view path, uint32_t& out) const
{
    return GetValue(path, out, &enXml::GetDwordSubParameter);
}

bool CBroker::GetVector3SubParameter(std::string_view path, CVector3& out) const
{
    return GetValue(path, out, &enXml::GetVector3SubParameter);
}

float CBroker::GetFloatSubParameterRet(std::string_view path, float defaultValue) const
{
    // The default serves as the output, which a failed get leaves unchanged, so it comes back as
    // the result.
    GetFloatSubParameter(path, defaultValue);
    return defaultValue;
}

int32_t CBroker::GetIntSubParameterRet(std::string_view path, int32_t defaultValue) const
{
    GetIntSubParameter(path, defaultValue);
    return defaultValue;
}

bool CBroker::GetBoolSubParameterRet(std::string_view path, bool defaultValue) const
{
    GetBoolSubParameter(path, defaultValue);
    return defaultValue;
}

bool CBroker::SetStringSubParameter(std::string_view path, const std::string& value)
{
    // TIn is given explicitly so that it matches the setter's reference parameter. Deduced from
    // `value`, it would be std::string and conflict with the member pointer.
    return SetValue<const std::string&>(path, value, &enXml::SetStringSubParameter);
}

bool CBroker::SetFloatSubParameter(std::string_view path, float value)
{
    return SetValue<float>(path, value, &enXml::SetFloatSubParameter);
}

bool CBroker::SetIntSubParameter(std::string_view path, int32_t value)
{
    return SetValue<int32_t>(path, value, &enXml::SetIntSubParameter);
}

bool CBroker::SetBoolSubParameter(std::string_view path, bool value)
{
    return SetValue<bool>(path, value, &enXml::SetBoolSubParameter);
}

bool CBroker::SetDwordSubParameter(std::string_view path, uint32_t value)
{
    return SetValue<uint32_t>(path, value, &enXml::SetDwordSubParameter);
}

bool CBroker::SetVector3SubParameter(std::string_view path, const CVector3& value)
{
    return SetValue<const CVector3&>(path, value, &enXml::SetVector3SubParameter);
}

bool CBroker::GetStringSubParameter(const CBrokerPath& path, std::string& out) const
{
    return GetValue(path, out, &enXml::GetStringSubParameter);
}

bool CBroker::GetFloatSubParameter(const CBrokerPath& path, float& out) const
{
    return GetValue(path, out, &enXml::GetFloatSubParameter);
}

bool CBroker::GetIntSubParameter(const CBrokerPath& path, int32_t& out) const
{
    return GetValue(path, out, &enXml::GetIntSubParameter);
}

bool CBroker::GetBoolSubParameter(const CBrokerPath& path, bool& out) const
{
    return GetValue(path, out, &enXml::GetBoolSubParameter);
}

bool CBroker::GetDwordSubParameter(const CBrokerPath& path, uint32_t& out) const
{
    return GetValue(path, out, &enXml::GetDwordSubParameter);
}

bool CBroker::SetStringSubParameter(const CBrokerPath& path, const std::string& value)
{
    return SetValue<const std::string&>(path, value, &enXml::SetStringSubParameter);
}

bool CBroker::SetFloatSubParameter(const CBrokerPath& path, float value)
{
    return SetValue<float>(path, value, &enXml::SetFloatSubParameter);
}

bool CBroker::SetBoolSubParameter(const CBrokerPath& path, bool value)
{
    return SetValue<bool>(path, value, &enXml::SetBoolSubParameter);
}

const std::string& CBroker::GetStringSubParameterRet(std::string_view path, const std::string& defaultValue) const
{
    hashstring   leaf;
    const enXml* node = ResolveForRead(path, leaf);
    // Either a reference into the tree or `defaultValue` itself is returned, never a copy, so
    // callers can detect a miss by address.
    return node ? node->GetStringSubParameterRet(leaf, defaultValue) : defaultValue;
}

// Works on the value element directly rather than through a typed setter, so the current "Value"
// can be read and replaced in one resolution.
bool CBroker::AddIntSubParameter(std::string_view path, int32_t delta, int32_t startValue)
{
    hashstring leaf;
    enXml*     node = ResolveForWrite(path, leaf);
    if (!node) {
        return false;
    }
    enXml* value = node->FindChild(leaf);
    // Without an existing element, a new one is appended, and it has no "Value" yet.
    if (!value) {
        value = node->AddChild(leaf);
    }
    int32_t current = startValue;
    // The start value stands in while the element has no "Value". For example, start 10 with delta
    // 5 stores 15.
    value->GetIntAttribute(ValueKey(), current);
    value->SetIntAttribute(ValueKey(), SaturatingAdd(current, delta));
    return true;
}
