#pragma once
#include <cstddef>
#include <cstdint>

// Every element's memory starts with the arena it lives in, or null for the
// heap; the size keeps the element aligned.
constexpr size_t kXmlElementHeader = sizeof(void*);

// The memory of the elements of one document read from bytes: one block list
// instead of a heap block per element and attribute list. Every element made
// in it holds a reference, so an element detached from the document and
// moved into another tree keeps the arena alive; the arena frees its blocks
// when the last of its elements and its maker have let go. One thread.
class CXmlArena
{
public:
    // A new arena holding one reference for its maker.
    static CXmlArena* Create(size_t firstBlockBytes);
    CXmlArena(const CXmlArena&) = delete;
    CXmlArena& operator=(const CXmlArena&) = delete;

    // Memory aligned for pointers; lives until the arena dies. Never null
    // (allocation failure ends the program, as with operator new).
    void* Allocate(size_t bytes)
    {
        bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
        if (static_cast<size_t>(m_end - m_at) < bytes) {
            Grow(bytes);
        }
        void* memory = m_at;
        m_at += bytes;
        return memory;
    }

    void AddReference() { ++m_references; }
    void AddReferences(size_t count) { m_references += count; }
    // Frees the arena with its last reference.
    void Release(size_t count = 1);

    // The arena an element's memory lives in, or null for the heap.
    static CXmlArena* OfElement(const void* element)
    {
        return *reinterpret_cast<CXmlArena* const*>(static_cast<const char*>(element) - kXmlElementHeader);
    }

    size_t GetReferenceCount() const { return m_references; }

private:
    static constexpr size_t kAlign = alignof(void*);
    struct tBlock
    {
        tBlock* pNext;
    };

    char*   m_at         = nullptr;
    char*   m_end        = nullptr;
    tBlock* m_blocks     = nullptr;
    size_t  m_references = 1;
    size_t  m_nextBlockBytes;

    explicit CXmlArena(size_t firstBlockBytes);
    ~CXmlArena();
    void Grow(size_t bytes);
};
