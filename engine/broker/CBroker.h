#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/base/tmSingleton.h"
#include "engine/xml/enXml.h"

struct lua_State;

// A broker path split once, for code that reads the same value every frame:
// walking it compares handles only. "Game\Magic\iActiveMagic" has the
// branches "Game" and "Magic" and the leaf "iActiveMagic". "/" and "\" are
// the same separator. Empty parts stay in the branches (the walk skips them);
// a path ending in a separator has the empty leaf.
class CBrokerPath
{
public:
    CBrokerPath() = default;
    explicit CBrokerPath(std::string_view path) { Parse(path, *this); }

    // Refills `path` from the text. False for the empty text, which leaves no
    // branches and the empty leaf.
    static bool Parse(std::string_view text, CBrokerPath& path);

    const std::vector<hashstring>& GetBranches() const { return m_branches; }
    const hashstring&              GetLeaf() const { return m_leaf; }

private:
    std::vector<hashstring> m_branches;
    hashstring              m_leaf;
};

// The process-wide blackboard of named values: one element tree with the root
// "Broker". A path names branch elements from the root down and, last, a
// value kept in the SubParameter form (a child named after the value holding
// the text in "Value"); the accessor chooses the type. Any path is valid.
//
// Every failure is a result only (false, null or the default), never a log
// line: a malformed path (empty, or whose last separator is its first or
// last character), or a missing branch or value on a read. Reads never
// create anything; sets create the branches and the value they need.
// One thread; the broker is not locked.
class CBroker : public enXml, public tmSingleton<CBroker>
{
public:
    // A root with the tag "Broker" and nothing below it. The game has one
    // (Instance()); tests may make their own.
    CBroker();
    ~CBroker() override = default;

    // Splits a full path into the branch path (the text before the last
    // separator, empty for a name alone) and the value name after it.
    static bool SplitPath(std::string_view path, std::string& branchPath, std::string& leaf);

    // The element of a branch path ("" is the root). With `create`, missing
    // elements are appended on the way; without, a missing one gives null.
    enXml*       FindNode(std::string_view branchPath, bool create);
    const enXml* FindNodeNoCreate(std::string_view branchPath) const;
    enXml*       FindPathNode(const CBrokerPath& path, bool create);
    const enXml* FindPathNode(const CBrokerPath& path) const;

    // Typed values by path text. Gets leave `out` untouched when they fail.
    bool GetStringSubParameter(std::string_view path, std::string& out) const;
    bool GetFloatSubParameter(std::string_view path, float& out) const;
    bool GetIntSubParameter(std::string_view path, int32_t& out) const;
    bool GetBoolSubParameter(std::string_view path, bool& out) const;
    bool GetDwordSubParameter(std::string_view path, uint32_t& out) const;
    bool GetVector3SubParameter(std::string_view path, CVector3& out) const;

    // The stored text, or `defaultValue` itself. The reference stays valid
    // while the value is not set again; a temporary default would dangle.
    const std::string& GetStringSubParameterRet(std::string_view path, const std::string& defaultValue) const;
    const std::string& GetStringSubParameterRet(std::string_view path, std::string&& defaultValue) const = delete;
    float   GetFloatSubParameterRet(std::string_view path, float defaultValue) const;
    int32_t GetIntSubParameterRet(std::string_view path, int32_t defaultValue) const;
    bool    GetBoolSubParameterRet(std::string_view path, bool defaultValue) const;

    bool SetStringSubParameter(std::string_view path, const std::string& value);
    bool SetFloatSubParameter(std::string_view path, float value);
    bool SetIntSubParameter(std::string_view path, int32_t value);
    bool SetBoolSubParameter(std::string_view path, bool value);
    bool SetDwordSubParameter(std::string_view path, uint32_t value);
    bool SetVector3SubParameter(std::string_view path, const CVector3& value);

    // Adds `delta` to an integer value, which counts as `startValue` while it
    // has no "Value". The sum saturates at the 32-bit limits.
    bool AddIntSubParameter(std::string_view path, int32_t delta, int32_t startValue);

    // Typed values by split path.
    bool GetStringSubParameter(const CBrokerPath& path, std::string& out) const;
    bool SetStringSubParameter(const CBrokerPath& path, const std::string& value);
    bool GetFloatSubParameter(const CBrokerPath& path, float& out) const;
    bool SetFloatSubParameter(const CBrokerPath& path, float value);
    bool GetIntSubParameter(const CBrokerPath& path, int32_t& out) const;
    bool GetBoolSubParameter(const CBrokerPath& path, bool& out) const;
    bool SetBoolSubParameter(const CBrokerPath& path, bool value);
    bool GetDwordSubParameter(const CBrokerPath& path, uint32_t& out) const;

    // GetBroker and the script class "CBroker" (BrokerScript.cpp). The
    // application installs it as ScriptApiHooks().Broker: every state has it.
    static void RegisterScriptFunctions(lua_State* state);

private:
    // The branch element of a text path and the value's name; null when the
    // path is malformed or, without `create`, the branch is missing.
    enXml*       ResolveForWrite(std::string_view path, hashstring& leaf);
    const enXml* ResolveForRead(std::string_view path, hashstring& leaf) const;

    template <class T>
    using tGetter = bool (enXml::*)(const hashstring&, T&) const;
    template <class TIn>
    using tSetter = void (enXml::*)(const hashstring&, TIn);

    template <class T>
    bool GetValue(std::string_view path, T& out, tGetter<T> get) const;
    template <class T>
    bool GetValue(const CBrokerPath& path, T& out, tGetter<T> get) const;
    template <class TIn>
    bool SetValue(std::string_view path, TIn value, tSetter<TIn> set);
    template <class TIn>
    bool SetValue(const CBrokerPath& path, TIn value, tSetter<TIn> set);
};
