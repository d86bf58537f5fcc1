#pragma once
#include <string>

#include "Source/InteractiveObjects/CAIInteractiveObject.h"

class CAIBoot;

// Stand-in for the portal, reduced to what trips between locations need: on
// the hero's arrival it puts him at its destination, an object of the topic
// (`sDestination`), at once and without a fade. The fires-and-portal work
// replaces this file.
class CAIPortal : public CAIInteractiveObject
{
public:
    // Keys: those of the interactive object, then "sDestination".
    explicit CAIPortal(const enXml& element);
    explicit CAIPortal(CEntity& owner);

    // An unknown destination is logged and nothing moves; without a hero
    // nothing happens.
    void Interact() override;

    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    const std::string& GetDestination() const { return m_sDestination; }

private:
    std::string m_sDestination;
};

// Registers "CAIPortal" with the component factory.
void RegisterPortalClass(CAIBoot& boot);
