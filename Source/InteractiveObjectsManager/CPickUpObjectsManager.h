#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Stand-in for the pick-up registry, reduced to the stack of pick-ups the
// player clicked for collection (entity identifiers, oldest first), which
// holds saving back while it has entries. The world-objects work replaces
// this file.
class CPickUpObjectsManager
{
public:
    static CPickUpObjectsManager& Instance();

    void   AddToStack(int32_t entityID) { m_stack.push_back(entityID); }
    size_t GetStackSize() const { return m_stack.size(); }
    void   ClearStack() { m_stack.clear(); }

private:
    std::vector<int32_t> m_stack;
};
