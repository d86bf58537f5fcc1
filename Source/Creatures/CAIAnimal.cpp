/*
 * Shared behaviour of the walking animals, built on a physics part and an interactive part. Tick,
 * Reset, save and load forward to both parts in a fixed order. TickBases tells the derived state
 * machines whether they may act this tick. Routes are planned over collision cells into ap2Route,
 * goal first, and walked one capped step per tick toward p2Destination. WanderInZone plans once,
 * on the tick the counter reads 1, then only walks. The shooting click walks the hero to the
 * animal, and OnShootPositionReached turns the hero and starts the bow attack.
 */
#include "Source/Creatures/CAIAnimal.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "Source/InteractiveObjects/WorldObjectServices.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/GroundDepth.h"
#include "Source/Player/CAICharacterAnimationSystem.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/base/CRandom.h"
#include "engine/entity/CEntity.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace {

// Built once on first use and then shared by WriteRoute and ReadRoute.
const hashstring& RouteKey()
{
    static const hashstring s_key("ap2Route");
    return s_key;
}

const hashstring& DestinationKey()
{
    static const hashstring s_key("p2Destination");
    return s_key;
}

}  // namespace

CAIAnimal::CAIAnimal(const enXml& element) : CAIAnimalPhysics(element), CAIInteractiveObject(element) {}

// With one C_AI shared by both bases, only the most derived class's initialiser of it takes
// effect, so the owner is given to C_AI here as well as to the bases.
CAIAnimal::CAIAnimal(CEntity& owner) : C_AI(&owner), CAIAnimalPhysics(owner), CAIInteractiveObject(owner) {}

CAIAnimal::~CAIAnimal() = default;

void CAIAnimal::Tick()
{
    // The plain animal does not require an animation system, and the result is dropped.
    TickBases(false);
}

void CAIAnimal::Reset()
{
    // Only the physics part is reset here.
    ResetPhysics();
}

bool CAIAnimal::SaveState(enXml& element) const
{
    return SaveBases(element);
}

bool CAIAnimal::LoadState(const enXml& element)
{
    return LoadBases(element);
}

bool CAIAnimal::SaveBases(enXml& element) const
{
    // Both parts are saved before combining the results, so a failure in the first does not skip
    // the second (a plain && would).
    const bool physics = SavePhysics(element);
    const bool interactive = CAIInteractiveObject::SaveState(element);
    return physics && interactive;
}

bool CAIAnimal::LoadBases(const enXml& element)
{
    const bool physics = LoadPhysics(element);
    const bool interactive = CAIInteractiveObject::LoadState(element);
    return physics && interactive;
}

bool CAIAnimal::TickBases(bool needsAnimation)
{
    // Read before TickPhysics, because OnFirstTick clears bFirstTick and the first tick would
    // otherwise go unnoticed.
    const bool firstTick = bFirstTick;
    TickPhysics();
    TickInteractiveObject();
    // A death in the watch may have sent the animal back to its pool (reset,
    // first tick due again): it does nothing more in this scene.
    if (firstTick || bFirstTick) {
        return false;
    }
    // With needsAnimation false, every tick after the first returns true.
    if (!needsAnimation || Animation()) {
        return true;
    }
    // The warning is said once per component, and only when there is an owner to name.
    if (!m_bWarnedNoAnimation && GetOwner()) {
        m_bWarnedNoAnimation = true;
        CDebugLog::Instance().LogLevel(1, "Warning: CAIAnimal: entity \"%s\" has no CAICharacterAnimationSystem "
                                          "life-time component; the animal only stands.", GetOwner()->GetName().c_str());
    }
    return false;
}

CAICharacterAnimationSystem* CAIAnimal::Animation()
{
    // The result is cached once found; while the owner's lifetime component is missing or of
    // another type, the lookup is repeated on each call.
    if (!m_pAnimation && GetOwner()) {
        m_pAnimation = dynamic_cast<CAICharacterAnimationSystem*>(GetOwner()->GetLifeTimeAI());
    }
    return m_pAnimation;
}

void CAIAnimal::SwitchAnimation(const char* name)
{
    if (CAICharacterAnimationSystem* animation = Animation()) {
        animation->SwitchAnimation(hashstring(name));
    }
}

bool CAIAnimal::AnimationPlaying()
{
    CAICharacterAnimationSystem* animation = Animation();
    return animation && animation->IsAnimationPlaying();
}

void CAIAnimal::Face(const CVector2& vector)
{
    const int32_t direction = GetDirectionFromVector(vector);
    // An unchanged facing is not handed on again.
    if (direction == eDirection) {
        return;
    }
    eDirection = direction;
    if (CAICharacterAnimationSystem* animation = Animation()) {
        animation->SetDirection(direction);
    }
}

void CAIAnimal::FaceRandomly()
{
    // Scales one draw to 0..7; for example, a draw of 20000 gives 160000 / 32768 = 4 (Down).
    eDirection = CRandom::Next() * 8 / 32768;
    if (CAICharacterAnimationSystem* animation = Animation()) {
        animation->SetDirection(eDirection);
    }
}

// Before `time` the dwell never ends, and from time + deviation it always ends. In between, each
// tick ends it with chance r < 2: for example, time 100, deviation 20 and counter 110 give r =
// draw * 11 / 32768, so any draw up to 5957 ends it. A deviation of 0 ends the dwell as soon as
// `time` is reached. 64-bit sums keep large values from overflowing.
bool CAIAnimal::DwellEnds(int32_t time, int32_t deviation) const
{
    const int64_t n = iTickCounter;
    const int64_t end = int64_t(time) + int64_t(deviation);
    if (n < time) {
        return false;
    }
    if (n >= end) {
        return true;
    }
    const int64_t r = int64_t(CRandom::Next()) * (end - n + 1) / 32768;
    return r < 2;
}

void CAIAnimal::SetState(int32_t& state, int32_t value)
{
    // Restarting the counter also restarts DwellEnds timing and lets WanderInZone plan again when
    // the counter reads 1.
    state = value;
    iTickCounter = 0;
}

CVector2 CAIAnimal::Position() const
{
    // Without an owner the position is the origin.
    const CEntity* owner = GetOwner();
    if (!owner) {
        return CVector2();
    }
    const CVector3 p = GetEntityPosition(*owner);
    return CVector2(p.x, p.y);
}

void CAIAnimal::SetGroundPosition(const CVector2& point)
{
    if (CEntity* owner = GetOwner()) {
        // The depth is derived from the ground y, so z stays in step with every move.
        SetEntityPosition(*owner, CVector3(point.x, point.y, DepthFromGroundY(point.y)));
    }
}

// ---- routes ----

bool CAIAnimal::PlanRouteToCell(const CollisionCell& start, const CollisionCell& goal)
{
    CPathFinder& finder = CLevelManager::Instance().GetLevel().GetPathFinder();
    // A straight walk needs no waypoints.
    if (finder.IsLineWalkable(start, goal)) {
        ap2Route.clear();
        p2Destination = CLevel::CollisionCellToWorld(goal);
        return true;
    }
    std::vector<CollisionCell> path;
    if (!finder.FindPath(start, goal, path)) {
        return false;
    }
    if (!path.empty()) {
        // FindPath's list ends with the start cell, so after this pop the list runs from the goal
        // back to the first cell to walk to.
        path.pop_back();   // the start cell
    }
    if (path.empty()) {
        // Nothing left to walk: arrived where the goal is.
        ap2Route.clear();
        p2Destination = CLevel::CollisionCellToWorld(goal);
        return true;
    }
    ap2Route.clear();
    for (const CollisionCell& cell : path) {
        ap2Route.push_back(CLevel::CollisionCellToWorld(cell));
    }
    // For example, the path [G, C2, C1, start] becomes the route [G, C2] with C1 as the
    // destination.
    p2Destination = ap2Route.back();
    ap2Route.pop_back();
    return true;
}

bool CAIAnimal::MoveAlongRoute(bool run)
{
    const CVector2 position = Position();
    const CVector2 offset = p2Destination - position;
    const float    d = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    // Within 0.001 counts as reached. The next waypoint is taken from the back, and this tick
    // takes no step but still reports walking.
    if (d <= 0.001f) {
        if (ap2Route.empty()) {
            return false;
        }
        p2Destination = ap2Route.back();
        ap2Route.pop_back();
        return true;
    }
    const float s = run ? fRunSpeed : fWalkSpeed;
    // The step is capped at the speed: a distance of 10 at speed 4 moves 4. When the distance is
    // no more than the speed, the animal lands exactly on the point.
    const CVector2 step = d > s ? offset * (s / d) : offset;
    SetGroundPosition(position + step);
    // The facing follows the direction of the step.
    Face(step);
    return true;
}

CAIAnimal::eStrollResult CAIAnimal::WanderInZone(const tStroll& stroll)
{
    if (zoneCells.IsEmpty()) {
        return STROLL_NO_ZONE;
    }
    // Planning happens only on the counter's first tick; later ticks just walk the stored route.
    if (iTickCounter == 1) {
        CollisionCell start = p2iBusyCell;
        if (!stroll.bFromBusyCell && !CLevel::WorldToCollisionCell(Position(), start, true)) {
            return STROLL_OFF_GRID;
        }
        const CLevel& level = CLevelManager::Instance().GetLevel();
        bool          found = false;
        CollisionCell chosen;
        // Every attempt draws twice, even when its cell is rejected, so the number of draws, and
        // with it the replay, depends only on the same inputs.
        for (int attempt = 0; attempt < 10 && !found; ++attempt) {
            // For example, columns 10..20 with a draw of 16384 give 10 + 163840 / 32768 = 15;
            // 64-bit products avoid overflow.
            const int32_t x = int32_t(int64_t(zoneCells.iFirstColumn) +
                                      int64_t(CRandom::Next()) * (zoneCells.iEndColumn - zoneCells.iFirstColumn) / 32768);
            const int32_t y = int32_t(int64_t(zoneCells.iFirstRow) +
                                      int64_t(CRandom::Next()) * (zoneCells.iEndRow - zoneCells.iFirstRow) / 32768);
            const CollisionCell candidate{x, y};
            if (x < 0 || y < 0 || x >= kCollisionGridSize || y >= kCollisionGridSize) {
                continue;
            }
            const uint8_t byte = level.GetCollisionByte(candidate);
            // The cell's collision byte must be below 8 and have its bit set in the mask; the
            // default mask of 1 admits only byte 0.
            if (byte >= 8 || !(stroll.iAllowedBytes & (1u << byte))) {
                continue;
            }
            if (stroll.bExcludeStart && candidate == start) {
                continue;
            }
            // On success this also stores the route and destination, which MoveAlongRoute then
            // walks.
            if (PlanRouteToCell(start, candidate)) {
                chosen = candidate;
                found = true;
            }
        }
        if (!found) {
            return STROLL_NO_CELL;
        }
        // The chosen goal becomes the reserved busy cell before the walk begins.
        MoveBusyCell(chosen);
        SwitchAnimation(stroll.sAnimation);
    }
    // The first step is taken on the planning tick itself.
    return MoveAlongRoute(stroll.bRun) ? STROLL_WALKING : STROLL_ARRIVED;
}

// ---- shooting ----

void CAIAnimal::ShootingClick(void (*arrival)(void*))
{
    CInventoryManager& inventory = CInventoryManager::Instance();
    const int32_t      level = inventory.GetToolLevel("Bow", true);
    // The once-only flag is static, so it is shared by every animal.
    if (level < 1 || level > 3) {
        // Level 0: no bow, and the click means nothing.
        static bool s_logged = false;
        if (level > 3 && !s_logged) {
            s_logged = true;
            CDebugLog::Instance().LogLevel(1, "Warning: CAIAnimal: the tool \"Bow\" has level %d, which has no "
                                              "shooting distance; a click on an animal does nothing.", level);
        }
        return;
    }
    if (inventory.GetInventoryItemAmount("Arrows") < 1) {
        // Without arrows only the message shows, and the hero does not walk.
        ShowLocalisedTextAbovePlayer("pop_needarrows");
        return;
    }
    CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    if (!hero) {
        return;
    }
    const float distance = level == 1 ? fBow1AttackDistance : level == 2 ? fBow2AttackDistance : fBow3AttackDistance;
    // The static_cast picks the interactive part's address; OnShootPositionReached turns it back
    // into the animal, and the same part receives OnTargetFailed.
    hero->WalkToEntityWithin(GetOwner(), distance, arrival, static_cast<CAIInteractiveObject*>(this),
                             &CAIInteractiveObject::OnTargetFailed);
}

void CAIAnimal::OnShootPositionReached(void* context)
{
    CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    if (!context || !hero) {
        return;
    }
    // Casting from the interactive part recovers the whole animal, or null when the context is
    // some other interactive object.
    auto* const animal = dynamic_cast<CAIAnimal*>(static_cast<CAIInteractiveObject*>(context));
    CEntity*    owner = animal ? animal->GetOwner() : nullptr;
    if (!owner) {
        return;
    }
    hero->TurnTowards(animal->Position());
    hero->StartBowAttack(owner);
}

// ---- saved forms ----

std::string CAIAnimal::FormatPoint(const CVector2& point)
{
    // Default stream precision gives six significant digits, for example "12.5,3"; large values
    // come out in exponent form, which "%f" reads back.
    std::ostringstream text;
    text << point.x << ',' << point.y;
    return text.str();
}

bool CAIAnimal::ParsePoint(const std::string& text, CVector2& point)
{
    float x = 0.0f, y = 0.0f;
    // Fewer than two numbers, NaN or infinity leave the point untouched.
    if (std::sscanf(text.c_str(), "%f,%f", &x, &y) != 2 || !std::isfinite(x) || !std::isfinite(y)) {
        return false;
    }
    point = CVector2(x, y);
    return true;
}

void CAIAnimal::WriteRoute(enXml& element) const
{
    std::string route;
    for (const CVector2& point : ap2Route) {
        // ';' only goes between points, so an empty route saves as "".
        route += (route.empty() ? "" : ";") + FormatPoint(point);
    }
    element.SetStringSubParameter(RouteKey(), route);
    element.SetStringSubParameter(DestinationKey(), FormatPoint(p2Destination));
}

void CAIAnimal::ReadRoute(const enXml& element)
{
    std::string text;
    // Without the key the current route is kept.
    if (element.GetStringSubParameter(RouteKey(), text)) {
        ap2Route.clear();
        size_t begin = 0;
        // The bound is <= so the piece after the last ';' is read, with npos clamped to the end.
        // For example, "1,2;;3,4" yields "1,2", "" and "3,4", and the empty piece is skipped.
        while (begin <= text.size()) {
            const size_t end = std::min(text.find(';', begin), text.size());
            const std::string piece = text.substr(begin, end - begin);
            begin = end + 1;
            if (piece.empty()) {
                continue;
            }
            CVector2 point;
            if (!ParsePoint(piece, point)) {
                // The points already read are kept.
                break;
            }
            ap2Route.push_back(point);
        }
    }
    if (element.GetStringSubParameter(DestinationKey(), text)) {
        // An unparsable destination leaves the current one.
        ParsePoint(text, p2Destination);
    }
}

void CAIAnimal::ReadTicks(const enXml& element, const hashstring& key, bool saved, int32_t& ticks)
{
    if (saved) {
        ReadSavedSeconds(element, key, ticks);
    } else {
        ReadSecondsAsTicks(element, key, ticks);
    }
}

int32_t CheckedSavedState(int32_t state, int32_t count, const char* className)
{
    // For example, state 5 with a count of 3 is logged and becomes 0.
    if (state >= 0 && state < count) {
        return state;
    }
    CDebugLog::Instance().LogLevel(1, "%s::LoadState: state %i is not a state of the animal; it starts in state 0.",
                                   className, state);
    return 0;
}

float DistanceSquared(const CVector2& a, const CVector2& b)
{
    // Squared, with no square root, for comparing against a squared radius.
    const CVector2 d = a - b;
    return d.x * d.x + d.y * d.y;
}
