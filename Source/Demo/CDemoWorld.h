#pragma once
#include <cstdint>
#include <string>

#include "engine/base/MathTypes.h"

class CEntity;
struct tInputState;

// The game-side glue of the demo's world scene ("World.xml"), standing in
// for what the level manager will do: the sun, mouse picking of world
// objects, the mirror's render target, the debug overlay and the way back to
// the frontend. Ticked once per game tick after the entity manager's update;
// it does nothing while no world scene is loaded (no entity "WorldGround").
//
// Picking: the hit manager tests the mouse (logical screen) against world
// boxes on the x-y plane, so world objects carry a child "PickMark": an
// entity with a round 2D hit mask that this class lays over the object's
// projected box every tick. A click on a mark picks its parent.
//
// Broker values (branch "Demo\World"): "sPicked" the picked object's name,
// "iPicks" the number of picks. Main thread only.
class CDemoWorld
{
public:
    static CDemoWorld& Instance();

    void Tick(const tInputState& input);

    bool        IsActive() const { return m_bActive; }
    int32_t     GetPickedID() const { return m_iPickedID; }
    // The logical-screen point the world point is drawn at (the world is
    // drawn mirrored in x); false behind the camera.
    static bool ProjectToScreen(const CVector3& world, CVector3& screen);

private:
    void Enter();
    void Leave();
    void PlacePickMarks() const;
    void HandleClick(const tInputState& input);
    void AnimatePicked();
    void UpdateMirror();
    void QueueOverlay() const;

    bool    m_bActive = false;
    int32_t m_iPickedID = -1;
    int32_t m_iPickTicks = 0;       // ticks since the pick, for its hop
    float   m_fPickedBaseZ = 0.0f;  // where the hop starts and ends
    int32_t m_iTicks = 0;
    int32_t m_iPicks = 0;
    bool    m_bMirrorTarget = false;
    const void* m_pMirrorTexture = nullptr;   // the target texture last put on the mirror
};
