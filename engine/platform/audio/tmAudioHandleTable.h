#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/platform/audio/CPlatformAudio.h"

// Objects behind audio handles. A handle is (generation << 16) | (slot + 1):
// never 0, and stale as soon as its slot's generation moves on, which
// happens when the object is removed or reissued (a reused voice).
template <class T>
class tmAudioHandleTable
{
public:
    // 0 when the table is full (65535 live objects).
    tAudioHandle Add(std::unique_ptr<T> object)
    {
        size_t slot = m_slots.size();
        if (!m_free.empty()) {
            slot = m_free.back();
            m_free.pop_back();
        } else if (slot >= 0xffff) {
            return 0;
        } else {
            m_slots.emplace_back();
        }
        m_slots[slot].object = std::move(object);
        return MakeHandle(slot);
    }

    T* Find(tAudioHandle handle) const
    {
        const size_t slot = (handle & 0xffff);
        if (slot == 0 || slot > m_slots.size()) {
            return nullptr;
        }
        const tSlot& entry = m_slots[slot - 1];
        if (!entry.object || entry.generation != (handle >> 16)) {
            return nullptr;
        }
        return entry.object.get();
    }

    // The object out of the table; its handle goes stale.
    std::unique_ptr<T> Remove(tAudioHandle handle)
    {
        if (!Find(handle)) {
            return nullptr;
        }
        const size_t slot = (handle & 0xffff) - 1;
        tSlot& entry = m_slots[slot];
        ++entry.generation;
        m_free.push_back(slot);
        return std::move(entry.object);
    }

    // The same object under a new handle; the old one goes stale.
    tAudioHandle Reissue(tAudioHandle handle)
    {
        if (!Find(handle)) {
            return 0;
        }
        const size_t slot = (handle & 0xffff) - 1;
        ++m_slots[slot].generation;
        return MakeHandle(slot);
    }

    template <class F>
    void ForEach(F&& function)
    {
        for (size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].object) {
                function(MakeHandle(i), *m_slots[i].object);
            }
        }
    }

    void Clear()
    {
        for (size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].object) {
                ++m_slots[i].generation;
                m_slots[i].object.reset();
                m_free.push_back(i);
            }
        }
    }

private:
    struct tSlot
    {
        std::unique_ptr<T> object;
        uint16_t           generation = 1;
    };

    tAudioHandle MakeHandle(size_t slot) const
    {
        return (static_cast<tAudioHandle>(m_slots[slot].generation) << 16) | static_cast<tAudioHandle>(slot + 1);
    }

    std::vector<tSlot>  m_slots;
    std::vector<size_t> m_free;   // empty slots, reused last-freed first
};
