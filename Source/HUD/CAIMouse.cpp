/*
 * Moves an on-screen cursor entity from per-frame relative input and mirrors its state in the
 * broker's "Mouse" branch. The input record pointer is taken from a settable source when the
 * cursor is constructed, so the source must be set first. Each tick places the entity at its
 * configured start once and writes bVisible. While visible, it adds the scaled mouse and joystick
 * movement, clamps to the virtual screen and writes the position. It then shows the child named by
 * sCursor and clears sCursor, so a cursor choice lasts one tick.
 */
#include "Source/HUD/CAIMouse.h"

#include <algorithm>
#include <cassert>

#include "Source/Options/gaGlobalOptions.h"
#include "engine/app/GameFrame.h"
#include "engine/base/StringUtil.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/input/tInputState.h"
#include "engine/xml/enXml.h"

namespace {

CAIMouse::tInputStateSource& InputStateSource()
{
    // A static local, empty until SetInputStateSource is called.
    static CAIMouse::tInputStateSource s_source;
    return s_source;
}

const tInputState* TakeInputState()
{
    // An empty std::function gives null here instead of throwing bad_function_call.
    return InputStateSource() ? InputStateSource()() : nullptr;
}

}  // namespace

void CAIMouse::SetInputStateSource(tInputStateSource source)
{
    InputStateSource() = std::move(source);
}

// The pointer is kept for the component's life and read on each tick.
CAIMouse::CAIMouse(CEntity& owner) : C_AI(&owner), m_pInputState(TakeInputState()) {}

CAIMouse::CAIMouse(const enXml& element) : m_pInputState(TakeInputState())
{
    element.GetVector3SubParameter(hashstring("p3Position"), m_p3Position);
}

// Hides the cursor in the broker only when the branch already exists, without creating it.
CAIMouse::~CAIMouse()
{
    CBroker& broker = CBroker::Instance();
    if (enXml* mouse = broker.FindNode("Mouse", false)) {
        mouse->SetBoolSubParameter(hashstring("bVisible"), false);
    }
}

void CAIMouse::Tick()
{
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    CMatrix& m = owner->Matrix();
    if (m_bFirstTick) {
        m.m[3][0]    = m_p3Position.x;
        m.m[3][1]    = m_p3Position.y;
        m.m[3][2]    = m_p3Position.z;
        m_bFirstTick = false;
    }
    enXml* mouse = CBroker::Instance().FindNode("Mouse", true);
    const bool visible = owner->IsVisibleGlobal();
    mouse->SetBoolSubParameter(hashstring("bVisible"), visible);
    if (!visible) {
        return;
    }

    float x = m.m[3][0];
    float y = m.m[3][1];
    if (m_pInputState) {
        const gaGlobalOptions& options = gaGlobalOptions::Instance();
        // Each input unit moves the cursor by sensitivity times 10. For example, sensitivity 0.5
        // and a mouse delta of 3 move it 15 units.
        x = x + options.fMouseSensivity * m_pInputState->fMouseDeltaX * 10.0f +
            options.fJoystickSensivity * m_pInputState->fJoystickX * 10.0f;
        y = y + options.fMouseSensivity * m_pInputState->fMouseDeltaY * 10.0f +
            options.fJoystickSensivity * m_pInputState->fJoystickY * 10.0f;
    }
    // A NaN from a damaged option would stick to the cursor for good: it
    // stays where it was instead.
    x = x == x ? std::clamp(x, 0.0f, float(kVirtualScreenWidth)) : m.m[3][0];
    y = y == y ? std::clamp(y, 0.0f, float(kVirtualScreenHeight)) : m.m[3][1];
    m.m[3][0] = x;
    m.m[3][1] = y;
    mouse->SetFloatSubParameter(hashstring("fXPosition"), x);
    mouse->SetFloatSubParameter(hashstring("fYPosition"), y);

    std::string image;
    mouse->GetStringSubParameter(hashstring("sCursor"), image);
    // An empty request means the arrow.
    if (image.empty()) {
        image = "Arrow";
    }
    for (CEntity* child = owner->GetFirstChild(); child; child = child->GetNext()) {
        // Names compare ignoring ASCII case, so "arrow" matches "Arrow". When no child matches,
        // every cursor image is hidden.
        child->SetVisible(EqualsNoCaseAscii(child->GetName(), image));
        child->UpdateGlobalVisibility();
    }
    // The request is cleared after use, so whoever wants another image must set it again on every
    // tick.
    mouse->SetStringSubParameter(hashstring("sCursor"), "");
}
