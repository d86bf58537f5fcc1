#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The 32-bit hash of interned names: for each byte, rotate left by 8 and add
// the byte as a signed value. Weak (abcde and ebcda collide) but fixed: it is
// the key of the document cache, so it must not change.
uint32_t HashString(const char* text);
uint32_t HashString(std::string_view text);

// One distinct text of a pool. Never changes and never dies before the pool.
struct HashStringRecord
{
    std::string sText;
    uint32_t    iHash = 0;
    uint32_t    iPosition = 0;   // the pool's bookkeeping: this record's place in its order
};

// The interned texts of one tag. Records keep their order of first use, and a
// hit moves a record one place towards the front, so often used names drift
// forward. A text index beside that order makes a lookup one hash-table probe
// instead of a walk; the order is kept because it is observable (and cheap).
// Pools only grow; one thread, no locks.
class HashStringPool
{
public:
    HashStringPool();
    HashStringPool(const HashStringPool&) = delete;
    HashStringPool& operator=(const HashStringPool&) = delete;

    // The record of the text, made and appended when missing. Only the bytes
    // before a zero byte count, as with a C string. Never null.
    const HashStringRecord* Intern(std::string_view text);
    const HashStringRecord* Intern(const char* text) { return Intern(std::string_view(text ? text : "")); }

    // The record of the empty text: always the one made with the pool.
    const HashStringRecord* GetEmpty() const { return m_empty; }

    size_t                  GetCount() const { return m_order.size(); }
    const HashStringRecord* GetAt(size_t position) const { return m_order[position].get(); }
    // -1 when the record is not of this pool.
    int GetPosition(const HashStringRecord* record) const;

private:
    std::vector<std::unique_ptr<HashStringRecord>> m_order;
    // Keyed by views of the records' own texts, which never move.
    std::unordered_map<std::string_view, HashStringRecord*> m_index;
    const HashStringRecord*                      m_empty = nullptr;
};

// Tags select a pool; each is an empty type. The same text under two tags is
// two unrelated records.
struct _hashstring_HashStringTag_ {};              // tag and attribute names, broker parts, identifiers
struct _hashstring_texturepath_HashStringTag_ {};  // normalised texture paths
struct _hashstring_soundsample_HashStringTag_ {};  // sound sample names
struct _hashstring_filename_HashStringTag_ {};     // file names of loaded documents
struct _hashstring_entityname_HashStringTag_ {};   // entity names of the entity index
struct _hashstring_aiclass_HashStringTag_ {};      // component class names
struct _hashstring_rendertarget_HashStringTag_ {}; // render-target names
struct _hashstring_grpname_HashStringTag_ {};      // group-file directory entry names

// The pool of a tag, made on first use. Static keys of every module intern
// while they are built, which makes the pool first, so it is also destroyed
// after them.
template <class Tag>
HashStringPool& GetHashStringPool()
{
    static HashStringPool s_pool;
    return s_pool;
}

// An interned string: one pointer to a record of the tag's pool, never null.
// Equality is record identity; ordering is by record address, fixed for a
// run but neither alphabetical nor the same from one run to the next.
template <class Tag>
class hashstring_base
{
public:
    hashstring_base() : m_record(GetHashStringPool<Tag>().GetEmpty()) {}
    hashstring_base(const char* text) : m_record(GetHashStringPool<Tag>().Intern(text)) {}
    hashstring_base(const std::string& text) : m_record(GetHashStringPool<Tag>().Intern(text.c_str())) {}
    explicit hashstring_base(std::string_view text) : m_record(GetHashStringPool<Tag>().Intern(text)) {}

    const char*        c_str() const { return m_record->sText.c_str(); }
    const std::string& str() const { return m_record->sText; }
    uint32_t           GetHash() const { return m_record->iHash; }
    bool               empty() const { return m_record->sText.empty(); }
    const HashStringRecord* GetRecord() const { return m_record; }

    bool operator==(const hashstring_base& o) const { return m_record == o.m_record; }
    bool operator!=(const hashstring_base& o) const { return m_record != o.m_record; }
    bool operator<(const hashstring_base& o) const
    {
        return std::less<const HashStringRecord*>()(m_record, o.m_record);
    }

    // Compares with a text without interning it. 0 when equal; callers use
    // only equal / not equal. Length and hash first, bytes last.
    int compare(const char* text) const;

private:
    const HashStringRecord* m_record;
};

template <class Tag>
int hashstring_base<Tag>::compare(const char* text) const
{
    const std::string_view given(text ? text : "");
    if (given.size() != m_record->sText.size() || HashString(given) != m_record->iHash) {
        return 1;
    }
    const int order = m_record->sText.compare(given);   // bytes compared as unsigned
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

using hashstring              = hashstring_base<_hashstring_HashStringTag_>;
using hashstring_texturepath  = hashstring_base<_hashstring_texturepath_HashStringTag_>;
using hashstring_soundsample  = hashstring_base<_hashstring_soundsample_HashStringTag_>;
using hashstring_filename     = hashstring_base<_hashstring_filename_HashStringTag_>;
using hashstring_entityname   = hashstring_base<_hashstring_entityname_HashStringTag_>;
using hashstring_aiclass      = hashstring_base<_hashstring_aiclass_HashStringTag_>;
using hashstring_rendertarget = hashstring_base<_hashstring_rendertarget_HashStringTag_>;
using hashstring_grpname      = hashstring_base<_hashstring_grpname_HashStringTag_>;

// Reads one whitespace-delimited word as string extraction does and interns
// it in the default pool; a failed extraction gives the empty handle.
std::istream& operator>>(std::istream& stream, hashstring& handle);
