#pragma once
#include "engine/entity/C_AI.h"

class CAIBoot;

// Marks the root entity of a game scene as the static grid's scene root: on
// its first tick it hands its owner to the grid, and when it is destroyed
// (the scene goes) it takes it back. It has no keys and saves nothing.
class CAIObjTransformRoot : public C_AI
{
public:
    explicit CAIObjTransformRoot(CEntity& owner) : C_AI(&owner) {}
    // The element's keys are ignored; the factory sets the owner afterwards.
    explicit CAIObjTransformRoot(const enXml& element);
    // Detaches the grid only while it holds this component's owner, so a
    // stale scene going away cannot empty the grid of a newer one.
    ~CAIObjTransformRoot() override;

    void Tick() override;

    bool IsAttachPending() const { return m_bAttachPending; }

private:
    bool m_bAttachPending = true;
};

// Registers the level's component classes with the factory.
void RegisterLevelComponentClasses(CAIBoot& boot);
