/*
 * Keeps fixed-size entries, either as byte copies or as the caller's pointers, in one malloc'd
 * buffer. Add grows the buffer, GetPtr and Contains read the slots back, and the destructor frees
 * only the buffer.
 */
#include "engine/base/CGrowableArray.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

CGrowableArray::CGrowableArray(uint32_t kind, uint32_t bytesPerEntry)
    : m_eKind(kind)
    , m_iBytesPerEntry(kind == KIND_BYREFERENCE ? static_cast<uint32_t>(sizeof(void*)) : bytesPerEntry)
{
}

CGrowableArray::~CGrowableArray()
{
    std::free(m_data);
}

tStatus CGrowableArray::Add(const void* entry)
{
    if (m_iBytesPerEntry == 0) {
        return STATUS_FAIL;
    }
    if (m_data == nullptr || m_iCount + 1 > m_iCapacity) {
        // Capacity goes 16, 32, 64 and so on. It is computed in 64 bits so the overflow checks
        // below see the true values.
        const uint64_t newCapacity = m_iCapacity == 0 ? 16 : uint64_t(m_iCapacity) * 2;
        const uint64_t newBytes    = newCapacity * m_iBytesPerEntry;
        if (newCapacity > UINT32_MAX || newBytes > SIZE_MAX) {
            return STATUS_OUTOFMEMORY;
        }
        auto* grown = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(newBytes)));
        if (grown == nullptr) {
            return STATUS_OUTOFMEMORY;
        }
        if (m_data != nullptr) {
            // Only the m_iCount live entries are copied, and the old buffer is freed only after
            // the new one holds them.
            std::memcpy(grown, m_data, size_t(m_iCount) * m_iBytesPerEntry);
        }
        std::free(m_data);
        m_data      = grown;
        m_iCapacity = static_cast<uint32_t>(newCapacity);
    }
    uint8_t* slot = m_data + size_t(m_iCount) * m_iBytesPerEntry;
    if (m_eKind == KIND_BYREFERENCE) {
        // Stores the pointer value itself, not what it points to.
        std::memcpy(slot, &entry, sizeof(entry));
    } else {
        std::memcpy(slot, entry, m_iBytesPerEntry);
    }
    ++m_iCount;
    return STATUS_OK;
}

void* CGrowableArray::GetPtr(uint32_t index) const
{
    assert(index < m_iCount);
    uint8_t* slot = m_data + size_t(index) * m_iBytesPerEntry;
    if (m_eKind == KIND_BYREFERENCE) {
        void* stored = nullptr;
        std::memcpy(&stored, slot, sizeof(stored));
        return stored;
    }
    return slot;
}

bool CGrowableArray::Contains(const void* entry) const
{
    for (uint32_t i = 0; i < m_iCount; ++i) {
        const uint8_t* slot = m_data + size_t(i) * m_iBytesPerEntry;
        if (m_eKind == KIND_BYREFERENCE) {
            const void* stored = nullptr;
            std::memcpy(&stored, slot, sizeof(stored));
            if (stored == entry) {
                return true;
            }
        } else if (std::memcmp(slot, entry, m_iBytesPerEntry) == 0) {
            return true;
        }
    }
    return false;
}
