#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Source/Creatures/CAIAnimalPhysics.h"
#include "Source/InteractiveObjects/CAIInteractiveObject.h"
#include "engine/base/MathTypes.h"

class CAICharacterAnimationSystem;

// An animal component with both component bases (the physics part first,
// the interactive part second, one C_AI between them) and what the walking
// animals share: the facing, the dwell rule, a route over collision cells
// walked one step a tick, the stroll to a random cell of the zone and the
// shooting click. Every random draw goes through CRandom in a fixed order,
// so a run with the same input replays exactly.
//
// The walk context handed to the hero is the CAIInteractiveObject part:
// the interactive base cancels the hero's walk to `this` part when it goes,
// and with two bases the addresses of the parts differ.
class CAIAnimal : public CAIAnimalPhysics, public CAIInteractiveObject
{
public:
    explicit CAIAnimal(const enXml& element);
    explicit CAIAnimal(CEntity& owner);
    ~CAIAnimal() override;

    // Both bases have these; an animal must name one overrider.
    void Tick() override;
    void Reset() override;
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    // A stroll: how its start cell and its candidates are chosen.
    struct tStroll
    {
        bool        bFromBusyCell = false;   // else the cell of the position
        uint8_t     iAllowedBytes = 1;       // bit b: a whole collision byte b passes (b < 8)
        bool        bExcludeStart = true;
        const char* sAnimation = "Walk";
        bool        bRun = false;
    };
    enum eStrollResult
    {
        STROLL_WALKING = 0,   // a step was taken (or the route goes on)
        STROLL_ARRIVED,       // the route ended
        STROLL_NO_ZONE,       // the zone has no area
        STROLL_OFF_GRID,      // the start cell is off the grid
        STROLL_NO_CELL,       // ten tries found nothing
    };

    // Goal first; the next waypoint is the last element.
    std::vector<CVector2> ap2Route;
    CVector2              p2Destination;
    int32_t               eDirection = 4;   // Down
    int32_t               iTickCounter = 0;
    float                 fBow1AttackDistance = 100.0f;
    float                 fBow2AttackDistance = 100.0f;
    float                 fBow3AttackDistance = 100.0f;

    // The shooting click's arrival; the context is the CAIInteractiveObject
    // part of an animal.
    static void OnShootPositionReached(void* context);

    // Straight line: no waypoints and the goal's centre as destination.
    // A path of the start cell alone counts as arrived the same way.
    bool PlanRouteToCell(const CollisionCell& start, const CollisionCell& goal);
    // One step; false when the route is finished.
    bool MoveAlongRoute(bool run);

protected:
    // The physics and interactive ticks; false on the first tick (the
    // animal's own machine waits a tick) or without an animation system
    // when `needsAnimation`.
    bool TickBases(bool needsAnimation);
    // The owner's lifetime component, found once.
    CAICharacterAnimationSystem* Animation();
    void SwitchAnimation(const char* name);
    // Stores a new facing and hands it on when it changed.
    void Face(const CVector2& vector);
    // A random facing 0..7 (one draw).
    void FaceRandomly();
    // True when the animal leaves an idle state this tick.
    bool DwellEnds(int32_t time, int32_t deviation) const;
    eStrollResult WanderInZone(const tStroll& stroll);
    // The shooting click with the three bow distances; `arrival` runs with
    // the interactive part as context.
    void ShootingClick(void (*arrival)(void*));
    // Changes the state and restarts the counter.
    void SetState(int32_t& state, int32_t value);

    CVector2 Position() const;
    void     SetGroundPosition(const CVector2& point);   // z from y
    bool     AnimationPlaying();

    // The route as "x,y;x,y" (six significant digits) and back; a saved
    // point that is not two finite numbers ends the route.
    void WriteRoute(enXml& element) const;
    void ReadRoute(const enXml& element);
    static std::string FormatPoint(const CVector2& point);
    // "%f,%f"; false (point untouched) unless two finite numbers.
    static bool ParsePoint(const std::string& text, CVector2& point);

    // A duration: seconds in entity files (truncated to ticks) and in
    // saves (to the nearest tick); a missing key leaves `ticks`.
    static void ReadTicks(const enXml& element, const hashstring& key, bool saved, int32_t& ticks);

    // Saves the physics part then the interactive part.
    bool SaveBases(enXml& element) const;
    bool LoadBases(const enXml& element);

private:
    CAICharacterAnimationSystem* m_pAnimation = nullptr;   // not owned
    bool                         m_bWarnedNoAnimation = false;   // its absence is said once
};

// A state number from a saved game: outside 0..count-1 the animal starts
// again in state 0 (logged).
int32_t CheckedSavedState(int32_t state, int32_t count, const char* className);

// Squared distance on the ground.
float DistanceSquared(const CVector2& a, const CVector2& b);
