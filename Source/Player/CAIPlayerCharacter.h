#pragma once
#include "engine/base/MathTypes.h"
#include "engine/entity/C_AI.h"

// Stand-in for the hero component, reduced to what the sound classes ask of
// it: whether a hero lives and where it stands on the ground. The player
// work replaces this file.
class CAIPlayerCharacter : public C_AI
{
public:
    explicit CAIPlayerCharacter(CEntity* owner = nullptr);
    ~CAIPlayerCharacter() override;

    void Tick() override {}

    // The single live hero, or null.
    static CAIPlayerCharacter* GetLiveInstance();

    // Ground position (x, y) in level units.
    const CVector2& GetGroundPosition() const { return m_p2Ground; }
    void            SetGroundPosition(const CVector2& position) { m_p2Ground = position; }

    // The footstep handler of the animation events "WalkFootStep" and
    // "RunFootStep": plays the walk or run event of the surface underfoot.
    // False when no surface lies there or the event is not one of the two.
    bool OnAnimationEvent(const char* eventName) const;

private:
    CVector2 m_p2Ground;
};
