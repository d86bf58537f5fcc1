#pragma once
#include <cstdint>
#include <string>

#include "engine/entity/C_AI.h"
#include "engine/xml/hashstring.h"

class CAIBoot;

// Stand-in for the clickable world object, reduced to what the registries
// and their callers ask of it: its identifier, its state, its cursor, and
// registering itself while it lives. The world-objects work replaces this
// file.
class CAIInteractiveObject : public C_AI
{
public:
    // Keys: "sID", "eObjState", "sMouseCursor".
    explicit CAIInteractiveObject(const enXml& element);
    explicit CAIInteractiveObject(CEntity& owner);
    ~CAIInteractiveObject() override;

    void Tick() override {}

    // Sends the hero to the object. The stand-in hero cannot walk, so no
    // walk starts.
    bool WalkHeroToObject(bool global);
    const std::string& GetMouseCursor() const { return m_sMouseCursor; }

    static constexpr int32_t kStateDisabled = 2;

    hashstring sID;            // may be empty; names a kind as well as one object
    int32_t    eObjState = 0;  // 2: disabled

private:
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
