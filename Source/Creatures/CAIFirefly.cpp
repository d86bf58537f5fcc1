/*
 * Keeps a process-wide list of firefly spots and moves fireflies between hovering and travelling.
 * Each spot joins the list when it is constructed and leaves it in its destructor. FindSpot picks
 * at random among the spots whose entity lies within a radius. A firefly's Tick advances its
 * counter and runs Hover or Travel. Hovering looks for a spot on every 20th tick and switches to
 * travel when the chosen spot changes; travelling heads for a point near the spot, or near a
 * random point about the zone centre, and goes back to hover on arrival. Both move the entity in
 * straight steps of at most fWalkSpeed.
 */
#include "Source/Creatures/CAIFirefly.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "Source/InteractiveObjects/WorldObjectServices.h"
#include "engine/base/CRandom.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/xml/enXml.h"

namespace {

// A function-local static is built on first use, so a spot constructed during another file's
// static initialisation still finds the list ready.
std::vector<CAIFireflySpot*>& Registry()
{
    static std::vector<CAIFireflySpot*> s_spots;
    return s_spots;
}

struct tKeys
{
    hashstring fZoneDeviation{"fZoneDeviation"}, fMushroomDeviation{"fMushroomDeviation"},
        fMushroomDetectionDistance{"fMushroomDetectionDistance"}, fChangePositionTimeMax{"fChangePositionTimeMax"};
};

const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

// The tolerance is a ratio. With target 500, position 496 gives 0.992 and counts as there, while
// 494 gives 0.988 and does not. A zero target has no ratio, so a fixed band of 0.01 is used
// instead.
bool CoordinateAt(float position, float target)
{
    if (target == 0.0f) {
        return position >= -0.01f && position <= 0.01f;
    }
    const float ratio = position / target;
    return ratio >= 0.99f && ratio <= 1.01f;
}

}  // namespace

// ---- spots ----

CAIFireflySpot::CAIFireflySpot(const enXml& /*element*/)
{
    Registry().push_back(this);
}

CAIFireflySpot::CAIFireflySpot(CEntity& owner) : C_AI(&owner)
{
    Registry().push_back(this);
}

CAIFireflySpot::~CAIFireflySpot()
{
    std::vector<CAIFireflySpot*>& spots = Registry();
    // Removes every entry for this spot, so the list keeps no pointer to a destroyed spot.
    spots.erase(std::remove(spots.begin(), spots.end(), this), spots.end());
}

// Spots keep no state of their own, so saving and loading do nothing and report success.
bool CAIFireflySpot::SaveState(enXml& /*element*/) const
{
    return true;
}

bool CAIFireflySpot::LoadState(const enXml& /*element*/)
{
    return true;
}

const std::vector<CAIFireflySpot*>& CAIFireflySpot::GetSpots()
{
    return Registry();
}

CAIFireflySpot* CAIFireflySpot::FindSpot(const CVector2& point, float radius)
{
    std::vector<CAIFireflySpot*> near;
    for (CAIFireflySpot* spot : Registry()) {
        const CEntity* owner = spot->GetOwner();
        // A spot without an entity has no position, so it is skipped.
        if (!owner) {
            continue;
        }
        const CVector3 at = GetEntityPosition(*owner);
        if (DistanceSquared(CVector2(at.x, at.y), point) <= radius * radius) {
            near.push_back(spot);
        }
    }
    if (near.empty()) {
        return nullptr;
    }
    // Scales the draw into an index: with three spots, a draw of 20000 gives 20000 * 3 / 32768 =
    // 1.
    return near[size_t(int64_t(CRandom::Next()) * int64_t(near.size()) / 32768)];
}

// ---- fireflies ----

CAIFirefly::CAIFirefly(const enXml& element) : CAIAnimal(element)
{
    ReadKeys(element, false);
}

CAIFirefly::CAIFirefly(CEntity& owner) : C_AI(&owner), CAIAnimal(owner) {}

void CAIFirefly::ReadKeys(const enXml& element, bool saved)
{
    const tKeys& k = Keys();
    element.GetFloatSubParameter(k.fZoneDeviation, fZoneDeviation);
    element.GetFloatSubParameter(k.fMushroomDeviation, fMushroomDeviation);
    element.GetFloatSubParameter(k.fMushroomDetectionDistance, fMushroomDetectionDistance);
    ReadTicks(element, k.fChangePositionTimeMax, saved, fChangePositionTimeMax);
}

void CAIFirefly::Reset()
{
    ResetPhysics();
    // -1 means no spot, which Hover takes as a reason to search for one.
    iSpotID = -1;
    eState = FIREFLY_HOVER;
    iTickCounter = 0;
}

bool CAIFirefly::IsAt(const CVector2& position, const CVector2& target)
{
    return CoordinateAt(position.x, target.x) && CoordinateAt(position.y, target.y);
}

CVector2 CAIFirefly::RandomOffset(float length)
{
    // Each draw maps to -50..50 in integer arithmetic: 16384 * 101 / 32768 = 50, and 50 - 50 = 0.
    const float    a = float(CRandom::Next() * 101 / 32768 - 50);
    const float    b = float(CRandom::Next() * 101 / 32768 - 50);
    const CVector2 v(b, a);
    const float    size = std::sqrt(v.x * v.x + v.y * v.y);
    // Normalising makes the offset exactly `length` long whatever the draws were; if both draws
    // are zero, the zero vector is returned.
    return size > 0.0f ? v * (length / size) : v;
}

CVector2 CAIFirefly::ZoneCentre() const
{
    return CVector2((zoneWorld.minX + zoneWorld.maxX) * 0.5f, (zoneWorld.minY + zoneWorld.maxY) * 0.5f);
}

void CAIFirefly::Tick()
{
    // When the base tick fails, neither Hover nor Travel runs.
    if (!TickBases(false)) {
        return;
    }
    AdvanceTickCounter(iTickCounter);
    if (eState == FIREFLY_TRAVEL) {
        Travel();
    } else {
        Hover();
    }
}

void CAIFirefly::Hover()
{
    // Spot checks run on counters 1, 21, 41 and so on, not on every tick.
    if (iTickCounter % 20 == 1) {
        const int32_t remembered = iSpotID;
        // A remembered spot whose entity ID is no longer valid is dropped before the search.
        if (iSpotID == -1 || !gaEntityManager::Instance().IsValidHitableEntityID(iSpotID)) {
            iSpotID = -1;
            if (const CAIFireflySpot* spot = CAIFireflySpot::FindSpot(Position(), fMushroomDetectionDistance)) {
                iSpotID = spot->GetOwner()->GetID();
                {
                    const CVector3 at = GetEntityPosition(*spot->GetOwner());
                    p2Centre = CVector2(at.x, at.y);
                }
            }
        }
        // Gaining, losing or changing a spot sends the firefly travelling. If the spot is lost
        // with no replacement, iSpotID stays -1, so Travel draws a point about the zone centre.
        if (iSpotID != remembered) {
            SetState(eState, FIREFLY_TRAVEL);
            return;
        }
        if (iTickCounter == 1) {
            if (iSpotID == -1) {
                // The stay lasts 0..fChangePositionTimeMax ticks: with 200, a draw of 16384 gives
                // 16384 * 201 / 32768 = 100.
                iStay = int32_t(int64_t(CRandom::Next()) * (int64_t(fChangePositionTimeMax) + 1) / 32768);
                p2Centre = ZoneCentre() + RandomOffset(fZoneDeviation);
            }
            p2Target = p2Centre + RandomOffset(fMushroomDeviation);
        }
    }
    // Hovering without a spot lasts iStay ticks; after that the state is set to hover anew.
    if (iSpotID == -1 && iTickCounter >= iStay) {
        SetState(eState, FIREFLY_HOVER);
        return;
    }
    // Reaching the target draws a new one about the same centre, so the firefly keeps circling it.
    if (IsAt(Position(), p2Target)) {
        p2Target = p2Centre + RandomOffset(fMushroomDeviation);
    }
    MoveStep();
}

void CAIFirefly::Travel()
{
    // On the first tick, a firefly with a spot already has p2Centre set by Hover; one without a
    // spot draws a new point about the zone centre.
    if (iTickCounter == 1) {
        if (iSpotID == -1) {
            p2Centre = ZoneCentre() + RandomOffset(fZoneDeviation);
        }
        p2Target = p2Centre + RandomOffset(fMushroomDeviation);
    }
    if (IsAt(Position(), p2Target)) {
        SetState(eState, FIREFLY_HOVER);
        return;
    }
    MoveStep();
}

void CAIFirefly::MoveStep()
{
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    CVector3       p = GetEntityPosition(*owner);
    const CVector2 offset = p2Target - CVector2(p.x, p.y);
    const float    d = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    // Steps are at most fWalkSpeed long. At speed 10, a target 30 away is approached by 10 units
    // along the offset, and one 4 away is landed on exactly, which IsAt then accepts.
    if (d > fWalkSpeed) {
        p.x += offset.x * (fWalkSpeed / d);
        p.y += offset.y * (fWalkSpeed / d);
    } else {
        p.x = p2Target.x;
        p.y = p2Target.y;
    }
    SetEntityPosition(*owner, p);
}

bool CAIFirefly::SaveState(enXml& element) const
{
    const tKeys& k = Keys();
    element.SetFloatSubParameter(k.fZoneDeviation, fZoneDeviation);
    element.SetFloatSubParameter(k.fMushroomDeviation, fMushroomDeviation);
    element.SetFloatSubParameter(k.fMushroomDetectionDistance, fMushroomDetectionDistance);
    WriteSavedSeconds(element, k.fChangePositionTimeMax, fChangePositionTimeMax);
    return SaveBases(element);
}

bool CAIFirefly::LoadState(const enXml& element)
{
    // The parameters are read first, then the bases. If the bases fail to load, the firefly is not
    // entered in its pool.
    ReadKeys(element, true);
    if (!LoadBases(element)) {
        return false;
    }
    return RegisterInPool(GetOwner(), "Firefly", true);
}
