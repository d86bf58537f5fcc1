#pragma once
#include <cstdint>

#include "engine/base/Status.h"

// An array of fixed-size entries that grows by doubling (16 at first). The
// by-reference kind stores pointers and never owns what they point to.
class CGrowableArray
{
public:
    enum eKind : uint32_t
    {
        KIND_BYVALUE     = 0,
        KIND_BYREFERENCE = 1,
    };

    CGrowableArray(uint32_t kind, uint32_t bytesPerEntry);
    ~CGrowableArray();
    CGrowableArray(const CGrowableArray&) = delete;
    CGrowableArray& operator=(const CGrowableArray&) = delete;

    // STATUS_FAIL when entries have no size, STATUS_OUTOFMEMORY when the buffer
    // cannot grow; the array is unchanged on failure.
    tStatus Add(const void* entry);
    // By reference: the stored pointer. By value: the entry's address. The
    // index must be below GetCount().
    void* GetPtr(uint32_t index) const;
    bool  Contains(const void* entry) const;

    uint32_t GetCount() const         { return m_iCount; }
    uint32_t GetCapacity() const      { return m_iCapacity; }
    uint32_t GetBytesPerEntry() const { return m_iBytesPerEntry; }

private:
    uint32_t m_eKind;
    uint8_t* m_data = nullptr;   // null until the first Add
    uint32_t m_iBytesPerEntry;
    uint32_t m_iCount    = 0;
    uint32_t m_iCapacity = 0;
};
