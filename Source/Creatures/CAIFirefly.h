#pragma once
#include <cstdint>
#include <vector>

#include "Source/Creatures/CAIAnimal.h"
#include "engine/entity/C_AI.h"

// The mark of a place fireflies gather at (a mushroom). Every live spot is
// in a process-wide registry, in the order of creation.
class CAIFireflySpot : public C_AI
{
public:
    explicit CAIFireflySpot(const enXml& element);
    explicit CAIFireflySpot(CEntity& owner);
    ~CAIFireflySpot() override;

    void Tick() override {}
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    // A spot whose entity lies within `radius` of `point`, one of them at
    // random (one draw, only when there is a choice to make); null for none.
    static CAIFireflySpot* FindSpot(const CVector2& point, float radius);
    static const std::vector<CAIFireflySpot*>& GetSpots();
};

// A firefly: hovers about a point near its zone's centre, or about a
// firefly spot within reach while that spot's entity lasts, travelling
// between the two. No animation, no path finding. Pool "Firefly".
class CAIFirefly : public CAIAnimal
{
public:
    enum eFireflyState : int32_t { FIREFLY_HOVER = 0, FIREFLY_TRAVEL = 1 };

    explicit CAIFirefly(const enXml& element);
    explicit CAIFirefly(CEntity& owner);

    void Tick() override;
    void Reset() override;
    // The four parameters and the bases; the state and the points are not
    // kept (a loaded firefly hovers without a spot).
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    // Whether the firefly stands at `target`: each coordinate within 1 per
    // cent of it, or within 0.01 of a zero coordinate.
    static bool IsAt(const CVector2& position, const CVector2& target);
    // Two draws (a for y, then b for x, each -50..50), scaled to `length`
    // unless both are 0.
    static CVector2 RandomOffset(float length);

    int32_t  eState = FIREFLY_HOVER;
    float    fZoneDeviation = 200.0f;
    float    fMushroomDeviation = 50.0f;
    float    fMushroomDetectionDistance = 200.0f;
    int32_t  fChangePositionTimeMax = 200;   // ticks
    int32_t  iStay = 0;                      // ticks
    CVector2 p2Target;
    int32_t  iSpotID = -1;                   // the spot's entity, -1 for none
    CVector2 p2Centre;

private:
    void     ReadKeys(const enXml& element, bool saved);
    void     Hover();
    void     Travel();
    void     MoveStep();
    CVector2 ZoneCentre() const;
};
