#pragma once
#include <cstdint>
#include <string>

#include "engine/entity/C_AI.h"
#include "engine/xml/hashstring.h"

class CAIBoot;

// Stand-in for the clickable world object, reduced to what the registries
// and their callers ask of it: its identifier, its state, its cursor,
// registering itself while it lives, and the hero's walk to it with the
// interaction on arrival (trips through portals use it). The world-objects
// work replaces this file.
class CAIInteractiveObject : public C_AI
{
public:
    // Keys: "sID", "eObjState", "sMouseCursor".
    explicit CAIInteractiveObject(const enXml& element);
    explicit CAIInteractiveObject(CEntity& owner);
    ~CAIInteractiveObject() override;

    void Tick() override {}
    // "sID", "eObjState" and "sMouseCursor"; both true.
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    // Sends the hero to the owner entity, through the global navigation
    // with `global`; on arrival Interact runs. False when no walk started.
    bool WalkHeroToObject(bool global);
    // The hero has arrived. The stand-in has no default interaction; derived
    // objects (the portal) bring their own.
    virtual void Interact() {}
    virtual void OnWalkFailed() {}
    // The walk's callbacks; the context is the object. Null does nothing.
    static void OnTargetReached(void* context);
    static void OnTargetFailed(void* context);
    const std::string& GetMouseCursor() const { return m_sMouseCursor; }

    static constexpr int32_t kStateDisabled = 2;

    hashstring sID;            // may be empty; names a kind as well as one object
    int32_t    eObjState = 0;  // 2: disabled

private:
    // The keys as the entity file and the saved state give them.
    void ReadKeys(const enXml& element);

    std::string m_sMouseCursor;
};

// Stand-in for the pick-up: an interactive object that also sits in the
// pick-up registry while it lives.
class CAIPickUpObject : public CAIInteractiveObject
{
public:
    explicit CAIPickUpObject(const enXml& element);
    explicit CAIPickUpObject(CEntity& owner);
    ~CAIPickUpObject() override;
};

// Registers the two classes above with the component factory.
void RegisterInteractiveObjectClasses(CAIBoot& boot);
