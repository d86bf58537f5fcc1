#pragma once
#include <cstdint>

#include "Source/InteractiveObjects/CAIInteractiveObject.h"
#include "Source/Level/LevelTypes.h"
#include "engine/base/MathTypes.h"

// An item lying in the world: a click queues it on the pick-up stack (the
// hero collects the stack in click order when idle), the hero's pick-up
// takes `iAmount` of item sID into the bag between the two parts of his
// movement, and the entity is then killed, hidden or left as it is. Lives in
// the pick-up registry as well as the interactive one.
class CAIPickUpObject : public CAIInteractiveObject
{
public:
    // Keys: those of the interactive object, then iAmount,
    // bKillEntityOnPickedUp, bHideEntityOnPickedUp.
    explicit CAIPickUpObject(const enXml& element);
    explicit CAIPickUpObject(CEntity& owner);
    ~CAIPickUpObject() override;

    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    void OnClick() override;
    void Interact() override;
    // Into the bag, with the flyer, sound and notices; refused (the item
    // stays) when the bag has no room.
    virtual void PickUp();

    // The hero's pick-up completion; the context is the object as a
    // CAIInteractiveObject (null: nothing).
    static void OnPickedUp(void* context);

    int32_t iAmount = 1;
    bool    bKillEntityOnPickedUp = true;
    bool    bHideEntityOnPickedUp = false;
};

// A pick-up that jumps up from where it appeared and drops back; it cannot
// be clicked in the air.
class CAIFallingPickUpObject : public CAIPickUpObject
{
public:
    enum eState : int32_t { FALL_JUMPING = 0, FALL_LANDED = 1 };

    // Extra keys: fJmpHeight, fPhase, fPhaseSpeed (per tick, as written).
    explicit CAIFallingPickUpObject(const enXml& element);
    explicit CAIFallingPickUpObject(CEntity& owner);

    void Tick() override;
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    int32_t  eFallState = FALL_JUMPING;
    float    fJmpHeight = 100.0f;
    float    fPhase = 0.3f;
    float    fPhaseSpeed = 0.006f;
    CVector3 p3OriginalPosition;
    int32_t  iTickCounter = 0;

private:
    void JumpStep();
};

// A pick-up that slides from where it appeared to a random free collision
// cell nearby, reserving that cell (PickUpBit) on the way so no other
// sliding item takes it; it cannot be clicked while it slides, and it
// disappears when no free cell is found.
class CAISlidingPickUpObject : public CAIPickUpObject
{
public:
    enum eState : int32_t { SLIDE_SLIDING = 0, SLIDE_ARRIVED = 1 };
    static constexpr int kTargetTries = 100;

    // Extra keys: fMinSlideDistance, fMaxSlideDistance, fSlideSpeedFactor.
    explicit CAISlidingPickUpObject(const enXml& element);
    explicit CAISlidingPickUpObject(CEntity& owner);

    void Tick() override;
    bool SaveState(enXml& element) const override;
    // A reserved cell off the grid (a damaged save) is dropped, logged.
    bool LoadState(const enXml& element) override;

    int32_t       eSlideState = SLIDE_SLIDING;
    float         fMinSlideDistance = 10.0f;
    float         fMaxSlideDistance = 100.0f;
    float         fSlideSpeedFactor = 0.1f;
    CVector3      p3OriginalPosition;
    CVector3      p3TargetPosition;
    CollisionCell p2iReservedCell;   // (0, 0): none
    int32_t       iTickCounter = 0;

private:
    void SlideStep();
    // Up to 100 random candidates around the original position; the first
    // free cell (byte 0) is reserved and becomes the target.
    bool ChooseTarget();
    void ReleaseReservedCell();
};
