#pragma once
#include <cstdint>

#include "engine/entity/C_AI.h"

// Announces the location the hero has walked into: every 10th tick, when no
// notifier is showing and the hero's location differs from the last one
// announced, a "Location Switch Notifier" is spawned below the owner with
// the location's localised name. Movie mode removes a showing notifier at
// once. Every child of the owner counts as a notifier.
class CAILocationSwitchNotifier : public C_AI
{
public:
    explicit CAILocationSwitchNotifier(CEntity& owner) : C_AI(&owner) {}
    explicit CAILocationSwitchNotifier(const enXml& /*element*/) : C_AI(nullptr) {}

    void Tick() override;

    uint8_t GetLastLocation() const { return m_iLastLocation; }

private:
    uint8_t m_iLastLocation = 255;   // 255: nothing announced yet
};

// The bar above something the hero damages: follows its target, shows the
// fraction of hit points left by scaling the child "Bar", and goes after
// "iTimeToShow" ticks (300 when absent) since its last restart, or when the
// target dies or has no points left. One bar per target.
class CAIHealthBarPhysics : public C_AI
{
public:
    explicit CAIHealthBarPhysics(CEntity& owner) : C_AI(&owner) {}
    explicit CAIHealthBarPhysics(const enXml& element);
    ~CAIHealthBarPhysics() override;

    void Tick() override;

    // Shows the bar of the topmost ancestor of `entity` that shares its
    // hit-group mask, or restarts the one shown. Called right after damage.
    static void ShowHealthBar(CEntity* entity);
    // The live bars' count, for tests and the debug overlay.
    static size_t GetShownCount();

    CEntity* GetTarget() const { return m_pTarget; }
    int32_t  GetTimer() const { return m_iTimer; }

private:
    CEntity* m_pTarget = nullptr;
    int32_t  m_iTargetID = -1;
    int32_t  m_iTimeToShow = 300;   // ticks
    int32_t  m_iTimer = 0;
};
