/*
 * Runs the quail: it eats, walks about its zone, watches, runs from a nearby hero, flies off
 * screen and then goes back to its pool. Tick advances the counter and runs one state, after which
 * FearCheck may interrupt: a near unprotected hero starts a run, and a quail death within 3 frames
 * nearby starts a flight. That death is shared through two process-wide statics that OnDeath
 * writes. A run that ends on its destination turns into watching, and any other end of a run turns
 * into a flight. A flight ends once the bird leaves the viewport. The parameters and the flight's
 * progress are saved, and the arrow distance is kept squared in memory.
 */
#include "Source/Creatures/CAIQuail.h"

#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "Source/InteractiveObjects/WorldObjectServices.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Level/GroundDepth.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/SoundSources/CAIInteractiveMusic.h"
#include "Source/Trophys/CTrophysManager.h"
#include "engine/app/CD3DApplication.h"
#include "engine/base/MathTypes.h"
#include "engine/entity/CEntity.h"
#include "engine/sound/CMusicManager.h"
#include "engine/xml/enXml.h"

namespace {

// These are the walking settings passed to WanderInZone; any result other than STROLL_WALKING ends
// the walk.
const CAIAnimal::tStroll kWalk{true, 1u << 0, false, "Walk", false};

struct tKeys
{
    hashstring eQuailState{"eQuailState"}, fFlySpeed{"fFlySpeed"}, fFlyUpYZ{"fFlyUpYZ"},
        fFlyUpSpeed{"fFlyUpSpeed"}, fFlyUpHeight{"fFlyUpHeight"}, fFlyUpShadowMinAlpha{"fFlyUpShadowMinAlpha"},
        fFlyUpPos{"fFlyUpPos"}, fEatingTime{"fEatingTime"}, fEatingTimeDeviation{"fEatingTimeDeviation"},
        fMaxDistanceFromZone{"fMaxDistanceFromZone"}, fFearDistance{"fFearDistance"},
        fRunAwayDistance{"fRunAwayDistance"}, fArrowDetectionDistance{"fArrowDetectionDistance"},
        fBow1AttackDistance{"fBow1AttackDistance"}, fBow2AttackDistance{"fBow2AttackDistance"},
        fBow3AttackDistance{"fBow3AttackDistance"}, iTickCounter{"iTickCounter"},
        p2RunAwayVector{"p2RunAwayVector"}, p3InitialShadowPos{"p3InitialShadowPos"};
};

const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

// The unit vector along `v`; the zero vector stays zero.
CVector2 Unit(const CVector2& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? v * (1.0f / length) : CVector2();
}

}  // namespace

CVector2& CAIQuail::LastDeathPoint()
{
    // Starts far from every point, so no quail is within arrow distance of it before a death is
    // recorded.
    static CVector2 s_point(FLT_MAX, FLT_MAX);
    return s_point;
}

int64_t& CAIQuail::LastDeathTick()
{
    // Starts at -100, so for any frame count of 0 or more the 3-frame window in FearCheck stays
    // closed until a real death.
    static int64_t s_tick = -100;
    return s_tick;
}

int64_t CAIQuail::CurrentTick()
{
    return int64_t(CD3DApplication::FrameCounter);
}

CAIQuail::CAIQuail(const enXml& element) : CAIAnimal(element)
{
    ReadKeys(element, false);
}

CAIQuail::CAIQuail(CEntity& owner) : C_AI(&owner), CAIAnimal(owner) {}

void CAIQuail::ReadKeys(const enXml& element, bool saved)
{
    const tKeys& k = Keys();
    element.GetFloatSubParameter(k.fFlySpeed, fFlySpeed);
    element.GetFloatSubParameter(k.fFlyUpYZ, fFlyUpYZ);
    element.GetFloatSubParameter(k.fFlyUpSpeed, fFlyUpSpeed);
    element.GetFloatSubParameter(k.fFlyUpHeight, fFlyUpHeight);
    element.GetFloatSubParameter(k.fFlyUpShadowMinAlpha, fFlyUpShadowMinAlpha);
    ReadTicks(element, k.fEatingTime, saved, fEatingTime);
    ReadTicks(element, k.fEatingTimeDeviation, saved, fEatingTimeDeviation);
    element.GetFloatSubParameter(k.fMaxDistanceFromZone, fMaxDistanceFromZone);
    element.GetFloatSubParameter(k.fFearDistance, fFearDistance);
    element.GetFloatSubParameter(k.fRunAwayDistance, fRunAwayDistance);
    float arrow = 0.0f;
    if (element.GetFloatSubParameter(k.fArrowDetectionDistance, arrow)) {
        // Kept squared so FearCheck can compare squared distances: 30 in the file becomes 900.
        fArrowDetectionDistance = arrow * arrow;
    }
    element.GetFloatSubParameter(k.fBow1AttackDistance, fBow1AttackDistance);
    element.GetFloatSubParameter(k.fBow2AttackDistance, fBow2AttackDistance);
    element.GetFloatSubParameter(k.fBow3AttackDistance, fBow3AttackDistance);
}

void CAIQuail::Reset()
{
    ResetPhysics();
    eQuailState = QUAIL_EAT;
    iTickCounter = 0;
}

void CAIQuail::Tick()
{
    if (!TickBases(true)) {
        return;
    }
    AdvanceTickCounter(iTickCounter);
    RunState();
    // Gone: back in the pool, reset.
    if (bFirstTick || eQuailState == QUAIL_GONE) {
        return;
    }
    FearCheck();
}

void CAIQuail::FearCheck()
{
    CVector2 hero;
    // Only states numbered up to QUAIL_WATCH react, and only while there is a hero position.
    if (eQuailState > QUAIL_WATCH || !GetHeroGroundPosition(hero)) {
        return;
    }
    const CVector2 here = Position();
    // A protected hero does not scare the quail by being near, but a nearby death still can.
    if (GetPlayerMagicProtection() < kFloatEpsilon &&
        DistanceSquared(hero, here) <= fFearDistance * fFearDistance) {
        SetState(eQuailState, QUAIL_RUN);
        return;
    }
    // A death counts within 3 frames either way: one at frame 500 alarms quails ticking at frames
    // 498..502 that lie within the arrow distance.
    const int64_t since = LastDeathTick() - CurrentTick();
    if ((since < 0 ? -since : since) < 3 && DistanceSquared(LastDeathPoint(), here) < fArrowDetectionDistance) {
        SetState(eQuailState, QUAIL_FLY);
    }
}

void CAIQuail::RunState()
{
    // A counter of 1 marks the first tick in a state, and entry work runs only then.
    const bool entry = iTickCounter == 1;
    switch (eQuailState) {
    case QUAIL_EAT:
        if (entry) {
            SwitchAnimation("Eat");
            FaceRandomly();
        }
        if (DwellEnds(fEatingTime, fEatingTimeDeviation)) {
            SetState(eQuailState, QUAIL_WALK);
        }
        break;
    case QUAIL_WALK:
        if (WanderInZone(kWalk) != STROLL_WALKING) {
            SetState(eQuailState, QUAIL_EAT);
        }
        break;
    case QUAIL_WATCH:
        if (entry) {
            SwitchAnimation("Watch");
        }
        // Watching lasts as long as its animation plays.
        if (!AnimationPlaying()) {
            SetState(eQuailState, QUAIL_EAT);
        }
        break;
    case QUAIL_RUN: {
        if (entry) {
            CVector2 hero;
            // Without a hero, the run is not set up on this tick.
            if (!GetHeroGroundPosition(hero)) {
                break;
            }
            StartRun();
        }
        if (!RunStep()) {
            // A step that ended on the destination leads to watching; a blocked step, a step
            // beyond the widened zone or a failed move leads to flying. Example: with run speed 3
            // and 2 units left, the last step lands exactly, RunStep returns false and the
            // distance is 0.
            const bool reached = Length(p2Destination - Position()) <= 0.002f;
            SetState(eQuailState, reached ? QUAIL_WATCH : QUAIL_FLY);
        }
        break;
    }
    case QUAIL_FLY:
        Fly();
        break;
    // Any other state, QUAIL_GONE included, frees the busy cell and hands the entity back to its
    // pool.
    default:
        ClearBusyCell();
        ReturnToPool(GetOwner(), true, false);
        break;
    }
}

void CAIQuail::StartRun()
{
    CVector2 hero;
    GetHeroGroundPosition(hero);
    // Any old route is dropped, because the run goes in a straight line.
    ap2Route.clear();
    const CVector2 here = Position();
    CVector2       away = here - hero;
    const float    length = Length(away);
    // The destination lies fRunAwayDistance straight away from the hero: a quail at (10,0) with
    // the hero at the origin and distance 50 runs to (60,0). A hero standing on the quail leaves
    // the destination at the quail.
    if (length > 0.0f) {
        away = away * (fRunAwayDistance / length);
    }
    p2Destination = here + away;
    p2RunAwayVector = Unit(p2Destination - here);
    SwitchAnimation("FastRun");
    PlaySoundEvent("bird_run");
}

bool CAIQuail::RunStep()
{
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return false;
    }
    const CVector2 here = Position();
    CVector2       offset = p2Destination - here;
    const float    d = Length(offset);
    // Already at the destination, so no step is taken.
    if (d <= 0.001f) {
        return false;
    }
    // The last step is the one that fits within fRunSpeed; it lands on the destination and makes
    // RunStep return false.
    const bool last = !(d > fRunSpeed);
    if (!last) {
        offset = offset * (fRunSpeed / d);
    }
    const CVector3 old = GetEntityPosition(*owner);
    const CVector2 next = here + offset;
    // The move is made before the collision test and undone if the new cell is impassable; a point
    // off the grid is not tested.
    SetGroundPosition(next);
    Face(offset);
    CollisionCell cell;
    if (CLevel::WorldToCollisionCell(next, cell, true) &&
        (CLevelManager::Instance().GetLevel().GetCollisionByte(cell) & kPassabilityBits) != 0) {
        SetEntityPosition(*owner, old);
        return false;
    }
    // Past the zone widened by fMaxDistanceFromZone the run stops, but the step already taken
    // stays.
    if (!zoneWorld.IsEmpty()) {
        const float m = fMaxDistanceFromZone;
        if (next.x < zoneWorld.minX - m || next.x > zoneWorld.maxX + m || next.y < zoneWorld.minY - m ||
            next.y > zoneWorld.maxY + m) {
            return false;
        }
    }
    return !last;
}

void CAIQuail::Fly()
{
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    CEntity* shadow = owner->GetChildByName("Shadow");
    // On entry: the direction points away from the hero, the climb starts at 0, and the shadow's
    // start is recorded so it can be restored later.
    if (iTickCounter == 1) {
        CVector2 hero;
        if (!GetHeroGroundPosition(hero)) {
            return;
        }
        p2RunAwayVector = Unit(Position() - hero);
        Face(p2RunAwayVector);
        SwitchAnimation("Fly");
        fFlyUpPos = 0.0f;
        if (shadow) {
            p3InitialShadowPos = GetEntityPosition(*shadow);
        }
    }
    CVector3 p = GetEntityPosition(*owner);
    p.x += fFlySpeed * p2RunAwayVector.x;
    p.y += fFlySpeed * p2RunAwayVector.y;
    // Depth is computed from y plus the climb and fFlyUpYZ, not from the y the bird is drawn at.
    p.z = DepthFromGroundY(p.y + fFlyUpPos + fFlyUpYZ);
    // While below fFlyUpHeight, the climb grows by fFlyUpSpeed and y shifts by the same amount;
    // the last increment may pass the height.
    if (fFlyUpPos < fFlyUpHeight) {
        fFlyUpPos += fFlyUpSpeed;
        p.y -= fFlyUpSpeed;
    }
    SetEntityPosition(*owner, p);
    if (shadow) {
        // The offset (2t, t) has length t times the square root of 5, which equals fFlyUpPos, so
        // the shadow drifts from its start by exactly the climb.
        const float t = fFlyUpPos / std::sqrt(5.0f);
        SetEntityPosition(*shadow, p3InitialShadowPos + CVector3(2.0f * t, t, 0.0f));
        // A zero height would divide by zero: the shadow then stays opaque.
        const float alpha = 255.0f - (255.0f - fFlyUpShadowMinAlpha) * fFlyUpPos / fFlyUpHeight;
        // Alpha falls linearly from 255 toward fFlyUpShadowMinAlpha: with a minimum of 100, height
        // 50 and climb 25, 255 - 155 * 0.5 = 177.5, stored as 177. Values outside 0..255, or NaN,
        // give 255.
        const bool  usable = alpha >= 0.0f && alpha <= 255.0f;
        shadow->SetAlphaFactor(usable ? uint32_t(alpha) : 255u, false);
    }
    Face(p2RunAwayVector);
    // Leaving the viewport (with a margin of 50) ends the flight, and the shadow gets back its
    // start position and full opacity for the pooled entity's next use.
    if (!IsPointInViewport(p, 50.0f)) {
        SetState(eQuailState, QUAIL_GONE);
        if (shadow) {
            SetEntityPosition(*shadow, p3InitialShadowPos);
            shadow->SetAlphaFactor(255u, false);
        }
    }
}

void CAIQuail::OnDeath()
{
    // Recorded so that other quails' FearCheck can react to this death.
    LastDeathPoint() = Position();
    LastDeathTick() = CurrentTick();
    PlaySoundEvent("bird_death");
    CAIAnimalPhysics::OnDeath();
    CTrophysManager::Instance().CheckQuailHunterTrophy();
}

void CAIQuail::OnQuailShootPositionReached(void* context)
{
    CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    if (!context || !hero) {
        return;
    }
    // The context carries the clicked object; anything that is not a quail fails the dynamic_cast,
    // and nothing happens.
    auto* const quail = dynamic_cast<CAIQuail*>(static_cast<CAIInteractiveObject*>(context));
    CEntity*    owner = quail ? quail->GetOwner() : nullptr;
    if (!owner) {
        return;
    }
    hero->TurnTowards(quail->Position());
    // The music is told only when the bow attack actually starts.
    if (hero->StartBowAttack(owner)) {
        CAIInteractiveMusic::NotifyEvent("Quail");
    }
}

bool CAIQuail::SaveState(enXml& element) const
{
    const tKeys& k = Keys();
    element.SetIntSubParameter(k.eQuailState, eQuailState);
    element.SetFloatSubParameter(k.fFlySpeed, fFlySpeed);
    element.SetFloatSubParameter(k.fFlyUpYZ, fFlyUpYZ);
    element.SetFloatSubParameter(k.fFlyUpSpeed, fFlyUpSpeed);
    element.SetFloatSubParameter(k.fFlyUpHeight, fFlyUpHeight);
    element.SetFloatSubParameter(k.fFlyUpShadowMinAlpha, fFlyUpShadowMinAlpha);
    element.SetFloatSubParameter(k.fFlyUpPos, fFlyUpPos);
    WriteSavedSeconds(element, k.fEatingTime, fEatingTime);
    WriteSavedSeconds(element, k.fEatingTimeDeviation, fEatingTimeDeviation);
    element.SetFloatSubParameter(k.fMaxDistanceFromZone, fMaxDistanceFromZone);
    element.SetFloatSubParameter(k.fFearDistance, fFearDistance);
    element.SetFloatSubParameter(k.fRunAwayDistance, fRunAwayDistance);
    // Written back as the plain distance, which is the form ReadKeys squares on loading.
    element.SetFloatSubParameter(k.fArrowDetectionDistance, std::sqrt(fArrowDetectionDistance));
    element.SetFloatSubParameter(k.fBow1AttackDistance, fBow1AttackDistance);
    element.SetFloatSubParameter(k.fBow2AttackDistance, fBow2AttackDistance);
    element.SetFloatSubParameter(k.fBow3AttackDistance, fBow3AttackDistance);
    element.SetIntSubParameter(k.iTickCounter, iTickCounter);
    WriteRoute(element);
    element.SetStringSubParameter(k.p2RunAwayVector, FormatPoint(p2RunAwayVector));
    std::ostringstream shadow;
    // Stored as the text "x,y,z", the format LoadState parses.
    shadow << p3InitialShadowPos.x << ',' << p3InitialShadowPos.y << ',' << p3InitialShadowPos.z;
    element.SetStringSubParameter(k.p3InitialShadowPos, shadow.str());
    return SaveBases(element);
}

bool CAIQuail::LoadState(const enXml& element)
{
    const tKeys& k = Keys();
    if (element.GetIntSubParameter(k.eQuailState, eQuailState)) {
        // A saved state outside the quail's table is corrected by CheckedSavedState.
        eQuailState = CheckedSavedState(eQuailState, QUAIL_STATE_COUNT, "CAIQuail");
    }
    ReadKeys(element, true);
    element.GetFloatSubParameter(k.fFlyUpPos, fFlyUpPos);
    element.GetIntSubParameter(k.iTickCounter, iTickCounter);
    ReadRoute(element);
    std::string text;
    if (element.GetStringSubParameter(k.p2RunAwayVector, text)) {
        ParsePoint(text, p2RunAwayVector);
    }
    if (element.GetStringSubParameter(k.p3InitialShadowPos, text)) {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        // All three values must parse and be finite; otherwise the current shadow start is kept.
        if (std::sscanf(text.c_str(), "%f,%f,%f", &x, &y, &z) == 3 && std::isfinite(x) && std::isfinite(y) &&
            std::isfinite(z)) {
            p3InitialShadowPos = CVector3(x, y, z);
        }
    }
    // The quail is entered in its pool only after its bases have loaded.
    if (!LoadBases(element)) {
        return false;
    }
    return RegisterInPool(GetOwner(), "Quail", true);
}
