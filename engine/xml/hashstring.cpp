/*
 * Implements the name hash and the pool's interning: Intern finds a text through the index, then
 * moves that record one place forward in the order by swapping it with its neighbour and updating
 * both positions. A missing text gets a new record appended at the back.
 */
#include "engine/xml/hashstring.h"

#include <istream>
#include <utility>

uint32_t HashString(std::string_view text)
{
    uint32_t hash = 0;
    for (const char c : text) {
        if (c == '\0') {
            break;
        }
        // The byte counts as signed: 0xE9 adds -23.
        hash = ((hash << 8) | (hash >> 24)) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    }
    return hash;
}

uint32_t HashString(const char* text)
{
    return HashString(std::string_view(text ? text : ""));
}

HashStringPool::HashStringPool()
{
    m_empty = Intern(std::string_view());
}

const HashStringRecord* HashStringPool::Intern(std::string_view text)
{
    // Truncating here makes "ab\0c" and "ab" intern to the same record.
    const size_t zero = text.find('\0');
    if (zero != std::string_view::npos) {
        text = text.substr(0, zero);
    }
    const auto found = m_index.find(text);
    if (found != m_index.end()) {
        HashStringRecord* record = found->second;
        const uint32_t    position = record->iPosition;
        // Both iPosition fields must match their indices in m_order after the swap, or GetPosition
        // would report -1.
        if (position > 0) {
            HashStringRecord* before = m_order[position - 1].get();
            std::swap(m_order[position - 1], m_order[position]);
            before->iPosition = position;
            record->iPosition = position - 1;
        }
        return record;
    }
    auto record = std::make_unique<HashStringRecord>();
    record->sText     = std::string(text);
    record->iHash     = HashString(text);
    record->iPosition = static_cast<uint32_t>(m_order.size());
    HashStringRecord* result = record.get();
    m_order.push_back(std::move(record));
    // The key views the record's own heap text, which stays put when m_order reallocates.
    m_index.emplace(std::string_view(result->sText), result);
    return result;
}

int HashStringPool::GetPosition(const HashStringRecord* record) const
{
    // The identity check gives -1 for a record from another pool whose position happens to be in
    // range.
    if (!record || record->iPosition >= m_order.size() || m_order[record->iPosition].get() != record) {
        return -1;
    }
    return static_cast<int>(record->iPosition);
}

std::istream& operator>>(std::istream& stream, hashstring& handle)
{
    std::string word;
    stream >> word;
    handle = hashstring(word);
    return stream;
}
