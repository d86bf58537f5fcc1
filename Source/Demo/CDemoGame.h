#pragma once
#include "engine/base/MathTypes.h"

// The game-side glue of the demo's game scene ("Game.xml") until the hero's
// own walking and camera arrive: the entity "Hero" stands where the stand-in
// hero's ground position says, the view is centred on it whenever play
// begins (a new topic or a restored game), and the arrow keys scroll the view,
// kept out of the camera-limit zones. Ticked once per game tick after the
// entity manager's update; idle while no game logic plays. Main thread only.
class CDemoGame
{
public:
    static constexpr float kScrollPerTick = 16.0f;   // level units

    static CDemoGame& Instance();

    void Tick();

    bool            IsPlaying() const { return m_bPlaying; }
    const CVector2& GetViewOrigin() const { return m_p2View; }
    // The view's top left, kept out of the camera-limit zones (a hero put
    // somewhere else is looked at again this way).
    void SetView(const CVector2& origin);

private:
    bool     m_bPlaying = false;
    CVector2 m_p2View;
};
