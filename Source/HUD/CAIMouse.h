#pragma once
#include <functional>

#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"

struct tInputState;

// The cursor moved by relative input: each tick the frame's mouse and
// joystick movement, scaled by the options' sensitivities, moves the owner
// entity on the 1024 x 768 screen. It publishes the position and visibility
// in the broker branch "Mouse" and shows the child named by "Mouse\sCursor"
// ("Arrow" when nobody asked this tick).
class CAIMouse : public C_AI
{
public:
    explicit CAIMouse(CEntity& owner);
    explicit CAIMouse(const enXml& element);
    // "Mouse\bVisible" := false when the branch exists.
    ~CAIMouse() override;

    void Tick() override;

    // Where the cursor finds the application's per-frame input record; the
    // program sets it at start-up, tests set their own. Without a source the
    // cursor does not move.
    using tInputStateSource = std::function<const tInputState*()>;
    static void SetInputStateSource(tInputStateSource source);

private:
    CVector3           m_p3Position;
    const tInputState* m_pInputState = nullptr;
    bool               m_bFirstTick = true;
};
