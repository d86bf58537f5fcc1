/*
 * Holds two HUD components: the location switch notifier and the health bar. The notifier's Tick
 * polls the hero's location on a shared count. When the location changes, it tells the tasks
 * manager that the place was reached and spawns one child entity carrying the location's
 * translated name. Health bars live in a file-wide list of {target id, bar entity} pairs.
 * ShowHealthBar restarts the listed bar for a target or creates a "Health Bar" entity and adds it.
 * Each bar's Tick places and scales it over its target and kills its own entity when it times out
 * or the target is gone. The destructor prunes the list.
 */
#include "Source/HUD/CAILocationSwitchNotifier.h"

#include "Source/TasksManager/CTasksManager.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>
#include <vector>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/Informers/MovieMode.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enEntityHitPoints.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace {

// One count for every notifier, advanced by each tick of any of them
// outside movie mode; unsigned, so it wraps instead of overflowing.
uint32_t s_notifierTicks = 0;

// The shown bars: {target iID, bar entity}, in creation order.
std::vector<std::pair<int32_t, CEntity*>>& ShownBars()
{
    // A function-local static is built on first use, so the list exists whenever a bar is shown or
    // destroyed, whatever the order of static initialisation.
    static std::vector<std::pair<int32_t, CEntity*>> s_bars;
    return s_bars;
}

void Show(CEntity& entity, bool visible)
{
    // Sets the flag and refreshes the global visibility right away, the pairing used throughout
    // these files.
    entity.SetVisible(visible);
    entity.UpdateGlobalVisibility();
}

}  // namespace

// ---- location switch notifier ----

void CAILocationSwitchNotifier::Tick()
{
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    if (IsMovieModeOn()) {
        // Reads the first child again after each removal until none is left. The shared count does
        // not advance in movie mode.
        while (CEntity* child = owner->GetFirstChild()) {
            RemoveEntityNow(child);
        }
        return;
    }
    // Post-increment means count 0 does the work, then counts 10, 20, and so on, across all
    // notifiers together.
    if (s_notifierTicks++ % 10 != 0) {
        return;
    }
    const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    // While a notifier is still showing, or there is no hero, nothing is recorded, so a change is
    // announced once the child has gone.
    if (owner->GetFirstChild() || !hero) {
        return;
    }
    // While the game logic loads, the level's locations grid is not there
    // yet: every cell reads location 0, which the hero has not entered.
    if (CAIGameLogic::IsLoading()) {
        return;
    }
    const uint8_t location = hero->GetCurrentLocation();
    // 255 is the starting value, so any other location is announced at the first check.
    if (location == m_iLastLocation) {
        return;
    }
    // The location is recorded before the spawn, so a failed spawn or a missing record does not
    // retry the same location.
    m_iLastLocation                      = location;
    const CGameAssets::tLocation* record = CGameAssets::Instance().GetLocation(location);
    if (record) {
        // An errand to a place ends as the hero arrives there.
        CTasksManager::Instance().OnLocationReached(record->sID);
    }
    CEntity* notifier = owner->SpawnChildEntity(hashstring_entityname("Location Switch Notifier"), IdentityMatrix);
    if (!notifier) {
        return;
    }
    // Without a record the notifier is still spawned, but its text is left unset.
    if (record) {
        notifier->SetText(CLocalisation::Instance().TranslateString(record->sDisplayName.str()));
    }
}

// ---- health bar ----

CAIHealthBarPhysics::CAIHealthBarPhysics(const enXml& element) : C_AI(nullptr)
{
    element.GetIntSubParameter(hashstring("iTimeToShow"), m_iTimeToShow);
}

// First removes this bar's own pair by target id, but only when it had a target. Then it prunes
// every pair whose id is no longer a valid hitable entity, or all pairs when no entity manager is
// alive.
CAIHealthBarPhysics::~CAIHealthBarPhysics()
{
    auto& bars = ShownBars();
    if (m_pTarget) {
        const int32_t id = m_iTargetID;
        bars.erase(std::remove_if(bars.begin(), bars.end(), [id](const auto& bar) { return bar.first == id; }),
                   bars.end());
    }
    const enEntityManager* entities = enEntityManager::GetLiveInstance();
    bars.erase(std::remove_if(bars.begin(), bars.end(),
                              [entities](const auto& bar) {
                                  return !entities || !entities->IsValidHitableEntityID(bar.first);
                              }),
               bars.end());
}

size_t CAIHealthBarPhysics::GetShownCount()
{
    return ShownBars().size();
}

void CAIHealthBarPhysics::ShowHealthBar(CEntity* entity)
{
    if (!entity) {
        return;
    }
    CEntity* target = entity;
    // Climbs while the parent shares the hit-group mask, so a hit on a sub-part shows one bar for
    // the whole. For example, a child and parent with mask 4 under a root with mask 2 give the
    // parent.
    while (target->GetParent() && target->GetParent()->GetHitGroupMask() == target->GetHitGroupMask()) {
        target = target->GetParent();
    }
    // A listed bar for the target has its timer reset instead of a second bar being made. A listed
    // entity whose physics AI is not a health bar is passed over.
    for (const auto& bar : ShownBars()) {
        if (bar.first == target->GetID()) {
            if (auto* shown = dynamic_cast<CAIHealthBarPhysics*>(bar.second->GetPhysicsAI())) {
                shown->m_iTimer = 0;
                return;
            }
        }
    }
    CEntity* created = gaEntityManager::Instance().CreateEntityByName(hashstring_entityname("Health Bar"));
    auto*    bar     = created ? dynamic_cast<CAIHealthBarPhysics*>(created->GetPhysicsAI()) : nullptr;
    if (!bar) {
        // The entity manager has said why nothing was made; a made entity
        // without the component is the data's fault, and is said here.
        if (created) {
            CDebugLog::Instance().LogLevel(1, "Warning: CAIHealthBarPhysics: \"Health Bar\" has no "
                                              "CAIHealthBarPhysics physics component; no bar is shown.");
        }
        return;
    }
    // A bar without a "Bar" child is still shown; its Tick then only places it.
    if (!created->GetChildByName("Bar")) {
        CDebugLog::Instance().LogLevel(1, "Warning: CAIHealthBarPhysics: \"Health Bar\" has no child \"Bar\"; "
                                          "the bar shows no level.");
    }
    // The entity joins the list only once its component is known to be a health bar.
    bar->m_pTarget   = target;
    bar->m_iTargetID = target->GetID();
    ShownBars().emplace_back(target->GetID(), created);
}

void CAIHealthBarPhysics::Tick()
{
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    // The bar is hidden first and shown again only after every check passes, so any early return
    // leaves it invisible.
    Show(*owner, false);
    // With iTimeToShow 300 the timer runs 1..300, and the entity is killed on the 301st tick after
    // the last restart.
    if (m_iTimer >= m_iTimeToShow) {
        owner->Kill();
        return;
    }
    ++m_iTimer;
    // A bar without a target only counts down, unseen.
    if (!m_pTarget) {
        return;
    }
    // The identifier first: a deleted target's pointer is never read.
    if (!gaEntityManager::Instance().IsValidHitableEntityID(m_iTargetID) || m_pTarget->IsKilled()) {
        owner->Kill();
        return;
    }
    // A target that is not an enEntityHitPoints reads 0 points and so ends the bar.
    int32_t current = 0, maximum = 0;
    if (const auto* points = dynamic_cast<const enEntityHitPoints*>(m_pTarget)) {
        points->GetHitPoints(current, maximum, false);
    }
    if (current <= 0) {
        owner->Kill();
        return;
    }
    Show(*owner, true);
    const CBox box = m_pTarget->CalcSubtreeBoundingBox(false);
    CMatrix&   m   = owner->Matrix();
    m              = owner->GetTrajectoryMatrix();
    // x is the box's centre and y its minimum, each rounded and then offset by 0.5. For example, x
    // from 10 to 21 has centre 15.5, which rounds to 16 and gives 16.5.
    m.m[3][0]      = std::round((box.vMin.x + box.vMax.x) * 0.5f) + 0.5f;
    m.m[3][1]      = std::round(box.vMin.y) + 0.5f;
    m.m[3][2]      = box.vMax.z;
    CEntity* bar   = owner->GetChildByName("Bar");
    // With a maximum of 0 there is no ratio to take, and the bar keeps its last scale.
    if (!bar || maximum == 0) {
        return;
    }
    // The ratio scales x and shifts left by half the lost width, which keeps the left edge of a
    // bar centred on its origin. For example, width 40 and 30 of 120 points give ratio 0.25 and
    // shift round(-15) + 0.5 = -14.5.
    const float ratio = std::clamp(float(current) / float(maximum), 0.0f, 1.0f);
    const float width = std::fabs(bar->GetLocalBB().vMax.x - bar->GetLocalBB().vMin.x);
    CMatrix&    local = bar->Matrix();
    local             = IdentityMatrix;
    local.m[0][0]     = ratio;
    local.m[3][0]     = std::round(-0.5f * width * (1.0f - ratio)) + 0.5f;
    bar->UpdateGlobalMatrix(true);
}
