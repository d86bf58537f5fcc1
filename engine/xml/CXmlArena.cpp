#include "engine/xml/CXmlArena.h"

#include <algorithm>
#include <new>

#include "engine/xml/enXml.h"

namespace {
// Blocks stay below the size the C library maps fresh from the system for
// each request, so a freed document's blocks serve the next one without
// page faults; an arena of a small document starts smaller.
constexpr size_t kMinBlockBytes = 4096;
constexpr size_t kMaxBlockBytes = 64 * 1024 - 64;
}  // namespace

CXmlArena* CXmlArena::Create(size_t firstBlockBytes)
{
    return new CXmlArena(firstBlockBytes);
}

CXmlArena::CXmlArena(size_t firstBlockBytes)
    : m_nextBlockBytes(std::clamp(firstBlockBytes, kMinBlockBytes, kMaxBlockBytes))
{
}

CXmlArena::~CXmlArena()
{
    while (m_blocks) {
        tBlock* next = m_blocks->pNext;
        ::operator delete(m_blocks);
        m_blocks = next;
    }
}

void CXmlArena::Release(size_t count)
{
    m_references -= count;
    if (m_references == 0) {
        delete this;
    }
}

void CXmlArena::Grow(size_t bytes)
{
    const size_t header     = (sizeof(tBlock) + kAlign - 1) & ~(kAlign - 1);
    // A request too large for a block gets one of its own.
    const size_t blockBytes = std::max(m_nextBlockBytes, bytes + header);
    auto*        block      = static_cast<tBlock*>(::operator new(blockBytes));
    block->pNext            = m_blocks;
    m_blocks                = block;
    m_at                    = reinterpret_cast<char*>(block) + header;
    m_end                   = reinterpret_cast<char*>(block) + blockBytes;
    m_nextBlockBytes        = std::min(m_nextBlockBytes * 2, kMaxBlockBytes);
}

// The element's allocation functions live here, out of line from the code
// that makes and destroys elements, so a compiler that follows the pointer
// sees one pair of functions and not a heap block freed at an offset.

void* enXml::operator new(size_t bytes)
{
    char* memory = static_cast<char*>(::operator new(kXmlElementHeader + bytes));
    *reinterpret_cast<CXmlArena**>(memory) = nullptr;
    return memory + kXmlElementHeader;
}

void enXml::operator delete(void* memory)
{
    if (!memory) {
        return;
    }
    char*      header = static_cast<char*>(memory) - kXmlElementHeader;
    CXmlArena* arena  = *reinterpret_cast<CXmlArena**>(header);
    if (arena) {
        arena->Release();
    } else {
        ::operator delete(header);
    }
}
