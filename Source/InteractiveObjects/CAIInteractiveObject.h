#pragma once
#include <cstdint>
#include <string>

#include "engine/entity/C_AI.h"
#include "engine/xml/hashstring.h"

class CAIBoot;

// Everything in the world the hero can point at and use: it tells whether
// the mouse is over its entity and whether the hero may use it now, shows
// its cursor, walks the hero to it on a click and, on arrival, runs its
// interaction (the data-driven default below, or a derived class's) and
// tells the scenario and the tasks about the contact.
//
// Conventions of every world-object component (this file's and its kin's):
// C_AI is a virtual base, so a class deriving from two component bases has
// one owner; a derived Tick runs its base's first; a derived class saves its
// own keys first, then its base's; durations are seconds in files and saves
// and ticks in memory; entry actions run on the first tick of a state
// (iTickCounter 0).
//
// Every object registers with CInteractiveObjectsManager while it lives.
// Main thread only.
class CAIInteractiveObject : public virtual C_AI
{
public:
    enum eState : int32_t { STATE_IDLE = 0, STATE_HOVER = 1, STATE_DISABLED = 2 };
    static constexpr int32_t  kStateDisabled = STATE_DISABLED;
    static constexpr uint32_t kMouseHitGroup   = 0x10000;
    static constexpr uint32_t kHitableHitGroup = 0x10000000;
    // Ticks between two requirement checks of the hit-group mask.
    static constexpr int32_t kRequirementsCheckPeriod = 10;

    // Keys: sID, sMouseCursor, sRequiresTool, sRequiresAbility and the five
    // sOnInteraction* actions; a missing key keeps its default.
    explicit CAIInteractiveObject(const enXml& element);
    // Restoring: defaults, then LoadState.
    explicit CAIInteractiveObject(CEntity& owner);
    ~CAIInteractiveObject() override;

    void Tick() override;
    void Reset() override {}
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    // ---- the operations a kind of object overrides ----
    // The left button went down while the object was hovered and usable.
    virtual void OnClick();
    // Every tick while hovered and usable.
    virtual void OnHover();
    // The hero has arrived.
    virtual void Interact();
    // The hero's walk here was cancelled.
    virtual void OnWalkFailed() {}

    // Sends the hero here (through the global navigation with the flag);
    // false when no walk started or there is no hero.
    bool WalkHeroToObject(bool globalNavigation);
    const std::string& GetMouseCursor() const { return sMouseCursor; }

    // Disabled: state 2, "Hitable" mask, deaf to the mouse. Each does
    // nothing when the object is already in that condition.
    void Enable();
    void Disable();
    bool IsDisabled() const { return eObjState == STATE_DISABLED; }

    // The walk's callbacks; the context is the object (null: nothing).
    static void OnTargetReached(void* context);
    static void OnTargetFailed(void* context);

    // Each set requirement (tool, then ability) is available now.
    bool AreRequirementsAvailable() const;

    hashstring  sID;   // item id, inhabitant name or object id; may be empty
    std::string sMouseCursor;
    std::string sRequiresTool;
    std::string sRequiresAbility;
    std::string sOnInteractionSpawnEntity;
    std::string sOnInteractionSpawnText;
    std::string sOnInteractionRunScript;
    std::string sOnInteractionSendMessage;
    std::string sOnInteractionPlaySound;
    int32_t     eObjState = STATE_IDLE;
    bool        bRequirementsMet = false;          // the last mouse-over test
    int32_t     iRequirementsCheckCountdown = 0;   // not saved

protected:
    // The tick of this class alone; derived classes with two component
    // bases call it by name.
    void TickInteractiveObject();
    // The sOnInteraction* actions in their order; the sound only with
    // `playSound`.
    void RunInteractionActions(bool playSound) const;
    // The owner's hit-group mask; nothing without an owner.
    void SetHitGroupMask(uint32_t mask) const;
    // The click of pick-ups and seedbeds: onto the pick-up stack (the hero
    // stopped first when the stack was empty); true when it is (now) there.
    bool QueueOnPickUpStack();

private:
    // The keys entity files and saved states share.
    void ReadKeys(const enXml& element);
    void MouseOverTest();
};

// Registers the seven world-object classes with the component factory.
void RegisterInteractiveObjectClasses(CAIBoot& boot);
