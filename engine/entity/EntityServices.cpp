/*
 * Keeps the entity services' settings in one function-local static state that the setters write
 * and the queries read. Until a setter runs, advancing the message board does nothing, ReadMouse
 * fails and both debug-bound queries answer false.
 */
#include "engine/entity/EntityServices.h"

namespace
{
struct tState
{
    EntityServices::tAdvance advance = nullptr;
    bool                     bHasMouse = false;
    EntityServices::tMouse   mouse;
    bool                     bBoxes = false;
    bool                     bSpheres = false;
};

tState& State()
{
    static tState s_state;
    return s_state;
}
}

namespace EntityServices
{
void AdvanceMessageBoard()
{
    if (State().advance) {
        State().advance();
    }
}

bool ReadMouse(tMouse& mouse)
{
    if (!State().bHasMouse) {
        return false;
    }
    mouse = State().mouse;
    return true;
}

bool RenderBoundingBoxes() { return State().bBoxes; }
bool RenderBoundingSpheres() { return State().bSpheres; }

void SetMessageBoardAdvance(tAdvance advance) { State().advance = advance; }

void SetMouse(const tMouse* mouse)
{
    // The flag follows the pointer, so null makes ReadMouse fail while the last copied mouse
    // values stay in place unused.
    State().bHasMouse = mouse != nullptr;
    if (mouse) {
        State().mouse = *mouse;
    }
}

void SetDebugBounds(bool boxes, bool spheres)
{
    State().bBoxes = boxes;
    State().bSpheres = spheres;
}
}
