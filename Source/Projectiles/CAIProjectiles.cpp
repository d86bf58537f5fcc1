/*
 * Moves the hero's two projectiles, an arrow and a thrown trap, towards a ground point by a fixed
 * distance each tick, and ends them on a hit or on arrival. ShootAt or ThrowTo aims the owner
 * entity once. Each Tick then looks the target up by ID, steps the owner with FlightStep and tests
 * the new point against the target's 2D hit mask with ProjectileHits. An arrow that hits deals
 * damage by the bow's level, and one that arrives without hitting leaves a grounded arrow entity
 * behind. A trap lands closed on a hit (catching a crab) or open on arrival, and neither
 * projectile survives a load.
 */
#include "Source/Projectiles/CAIProjectiles.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "Source/Creatures/CAICrab.h"
#include "Source/InteractiveObjects/CAITrap.h"
#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Player/CAICharacterAnimationSystem.h"
#include "engine/app/GameFrame.h"
#include "engine/base/Quaternion.h"
#include "engine/components/CAIAnimateTextureCoordinates.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/COstEntity.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/entity/gaHitManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/model/CModel.h"
#include "engine/xml/enXml.h"

namespace {

struct tKeys
{
    // The XML keys shared by both projectiles for reading and saving, built once on the first call
    // to Keys().
    hashstring fFlySpeed{"fFlySpeed"}, iBowLevel1Damage{"iBowLevel1Damage"}, iBowLevel2Damage{"iBowLevel2Damage"},
        iBowLevel3Damage{"iBowLevel3Damage"};
};

const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

// The XML gives the speed per second while FlightStep moves per tick, so it is divided here;
// without the key the default speed stays.
void ReadSpeed(const enXml& element, float& speed)
{
    float perSecond = 0.0f;
    if (element.GetFloatSubParameter(Keys().fFlySpeed, perSecond)) {
        speed = perSecond / kTicksPerSecond;
    }
}

// The translation row of the local matrix, so every point here is in the parent's frame.
CVector2 LocalPoint(const CEntity& entity)
{
    const CMatrix& m = entity.GetMatrix();
    return CVector2(m.m[3][0], m.m[3][1]);
}

void SetLocalPoint(CEntity& entity, const CVector2& point)
{
    entity.Matrix().m[3][0] = point.x;
    entity.Matrix().m[3][1] = point.y;
}

// Turns the model's +x onto `direction` on the ground, keeps the
// translation, and shows the projectile.
void Orient(CEntity& projectile, const CVector2& direction)
{
    // Only the 3x3 rotation is overwritten, so the position row set at creation stays.
    tQuaternion q;
    QuaternionFromTwoVectors(&q, CVector3(1.0f, 0.0f, 0.0f), CVector3(direction.x, direction.y, 0.0f));
    CMatrix3 rotation;
    QuaternionToMatrix(q, rotation);
    CMatrix& m = projectile.Matrix();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m.m[r][c] = rotation.m[r][c];
        }
    }
    projectile.SetVisible(true);
    projectile.UpdateGlobalVisibility();
}

// One step towards `target`; true when the projectile is there.
bool FlightStep(CEntity& projectile, const CVector2& target, float speed)
{
    // The snap when within one step keeps the projectile from overshooting: from (0,0) to (30,40)
    // at speed 10, dist is 50, so it moves to (6,8); at (27,36) dist is 5, so it lands on (30,40).
    const CVector2 here = LocalPoint(projectile);
    const CVector2 offset = target - here;
    const float    dist = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    if (dist <= speed) {
        SetLocalPoint(projectile, target);
        return true;
    }
    SetLocalPoint(projectile, here + offset * (speed / dist));
    return false;
}

}  // namespace

bool ProjectileHits(const CVector2& at, const CEntity& target)
{
    // Only an animal with a hit mask can be hit. The point is made relative to the target's
    // position and first checked against the mask's box, taking min and max because the corners
    // may be swapped, before the finer mask test.
    const auto* animal = dynamic_cast<const CAnimalEntity*>(&target);
    const CModel* mask = animal ? animal->Get2DHitMaskModel() : nullptr;
    if (!mask) {
        return false;
    }
    const CVector2 p = at - LocalPoint(target);
    const CBox&    box = mask->b3LocalBB;
    const float    x0 = std::min(box.vMin.x, box.vMax.x), x1 = std::max(box.vMin.x, box.vMax.x);
    const float    y0 = std::min(box.vMin.y, box.vMax.y), y1 = std::max(box.vMin.y, box.vMax.y);
    if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1) {
        return false;
    }
    return gaHitManager::HitTest2DPointAgainstHitMask(CVector3(p.x, p.y, 0.0f), *mask);
}

// ---- the arrow ----

CAIArrow::CAIArrow(const enXml& element)
{
    const tKeys& k = Keys();
    ReadSpeed(element, fFlySpeed);
    element.GetIntSubParameter(k.iBowLevel1Damage, iBowLevel1Damage);
    element.GetIntSubParameter(k.iBowLevel2Damage, iBowLevel2Damage);
    element.GetIntSubParameter(k.iBowLevel3Damage, iBowLevel3Damage);
}

CAIArrow::CAIArrow(CEntity& owner) : C_AI(&owner) {}

void CAIArrow::ShootAt(CEntity* target)
{
    CEntity* owner = GetOwner();
    assert(owner && "the hero shoots an arrow it has just made");
    assert(target && "the hero shoots only at a target");
    if (!owner || !target) {
        return;
    }
    // The ID is kept rather than the pointer, and Tick looks it up each tick, so a target removed
    // in flight is noticed.
    m_iTargetID = target->GetID();
    // The middle of what a hit is tested against: an animal's picture (its
    // animation sheets) stands well above its hit mask, and an arrow loosed
    // at a boar at the hero's feet flew over it.
    const auto*   animal = dynamic_cast<const CAnimalEntity*>(target);
    const CModel* mask = animal ? animal->Get2DHitMaskModel() : nullptr;
    if (mask) {
        const CBox& box = mask->b3LocalBB;
        m_p2Target = LocalPoint(*target) +
                     CVector2((box.vMin.x + box.vMax.x) * 0.5f, (box.vMin.y + box.vMax.y) * 0.5f);
    } else {
        // This box is in global coordinates, so its centre is shifted by the difference between
        // the target's local and global translation to bring it into the local frame.
        const CBox     box = target->CalcSubtreeBoundingBox(false);
        const CVector2 centre((box.vMin.x + box.vMax.x) * 0.5f, (box.vMin.y + box.vMax.y) * 0.5f);
        const CMatrix& global = target->GetGlobalMatrix();
        m_p2Target = centre + (LocalPoint(*target) - CVector2(global.m[3][0], global.m[3][1]));
    }
    // Kept so LayOnGround can pick the grounded arrow's frame from the direction of the shot.
    m_p2LaunchDirection = m_p2Target - LocalPoint(*owner);
    Orient(*owner, m_p2LaunchDirection);
}

void CAIArrow::Tick()
{
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner || owner->IsKilled()) {
        return;
    }
    // A target gone mid-flight removes the arrow without leaving one on the ground.
    CEntity* target = gaEntityManager::Instance().GetHitableEntityByID(m_iTargetID);
    if (!target) {
        owner->Kill();
        return;
    }
    // The step comes before the hit test, so a hit on the arriving tick wins over laying the arrow
    // down.
    const bool arrived = FlightStep(*owner, m_p2Target, fFlySpeed);
    if (ProjectileHits(LocalPoint(*owner), *target)) {
        Damage(*target);
        owner->Kill();
        return;
    }
    if (arrived) {
        LayOnGround();
        owner->Kill();
    }
}

void CAIArrow::Damage(CEntity& target) const
{
    auto* animal = dynamic_cast<CAnimalEntity*>(&target);
    assert(animal && "only an animal's hit mask is hit");
    if (!animal) {
        return;
    }
    // The bow's level picks one of the three damage values.
    const int32_t level = CInventoryManager::Instance().GetToolLevel("Bow", true);
    const int32_t damage[] = {iBowLevel1Damage, iBowLevel2Damage, iBowLevel3Damage};
    if (level < 1 || level > 3) {
        // Level 0: the bow left the bag while the arrow flew.
        if (level > 3) {
            CDebugLog::Instance().LogLevel(1, "Warning: CAIArrow: the tool \"Bow\" has level %d, which has no damage; "
                                              "the arrow does none.", level);
        }
        return;
    }
    animal->TakeDamage(damage[level - 1]);
    Interface::ShowHealthBar(&target);
}

void CAIArrow::LayOnGround() const
{
    const CEntity* owner = GetOwner();
    // The launch direction picks the frame of the grounded arrow's texture animation, so it lies
    // pointing the way it flew.
    const int32_t  direction = GetDirectionFromVector(m_p2LaunchDirection);
    const CMatrix& m = owner->GetMatrix();
    CEntity* grounded = gaEntityManager::Instance().CreateEntityByName(
        hashstring_entityname("ArrowGrounded"), MatrixTranslation(m.m[3][0], m.m[3][1], m.m[3][2]), false);
    if (!grounded) {
        return;
    }
    // The grounded arrow joins the static grid's dynamic layer.
    CStaticGrid::Instance().AddToDynamicLayer(grounded);
    if (auto* frames = dynamic_cast<CAIAnimateTextureCoordinates*>(grounded->GetPhysicsAI())) {
        frames->SetFrame(direction, true);
    }
}

bool CAIArrow::SaveState(enXml& element) const
{
    const tKeys& k = Keys();
    // Multiplied back to a per-second value, undoing ReadSpeed, so a saved element reads the same
    // on load.
    element.SetFloatSubParameter(k.fFlySpeed, fFlySpeed * kTicksPerSecond);
    element.SetIntSubParameter(k.iBowLevel1Damage, iBowLevel1Damage);
    element.SetIntSubParameter(k.iBowLevel2Damage, iBowLevel2Damage);
    element.SetIntSubParameter(k.iBowLevel3Damage, iBowLevel3Damage);
    return true;
}

bool CAIArrow::LoadState(const enXml& /*element*/)
{
    // A projectile in flight is not restored: its owner is killed, and false is returned.
    if (CEntity* owner = GetOwner()) {
        owner->Kill();
    }
    return false;
}

// ---- the flying trap ----

CAIFlyingTrap::CAIFlyingTrap(const enXml& element) : tmSingletonPseudo<CAIFlyingTrap>(this)
{
    ReadSpeed(element, fFlySpeed);
}

CAIFlyingTrap::CAIFlyingTrap(CEntity& owner) : C_AI(&owner), tmSingletonPseudo<CAIFlyingTrap>(this) {}

void CAIFlyingTrap::ThrowTo(CEntity* target, const CVector2& point)
{
    CEntity* owner = GetOwner();
    assert(owner && "the hero throws a trap it has just made");
    if (!owner) {
        return;
    }
    // -1 when thrown at a bare point rather than at an entity.
    m_iTargetID = target ? target->GetID() : -1;
    m_p2Target = point;
    Orient(*owner, m_p2Target - LocalPoint(*owner));
}

void CAIFlyingTrap::Tick()
{
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner || owner->IsKilled()) {
        return;
    }
    // A target gone meanwhile (a crab that hid) leaves the trap to land
    // open on the point.
    CEntity*       target = gaEntityManager::Instance().GetHitableEntityByID(m_iTargetID);
    const bool     arrived = FlightStep(*owner, m_p2Target, fFlySpeed);
    const CVector2 here = LocalPoint(*owner);
    // A hidden target (not globally visible) cannot be hit, so the trap flies on to the point.
    if (target && target->IsVisibleGlobal() && ProjectileHits(here, *target)) {
        CAITrap::PlaceAt(here, true);
        if (auto* crab = dynamic_cast<CAICrab*>(target->GetPhysicsAI())) {
            crab->Catch();
        }
        owner->Kill();
        return;
    }
    if (arrived) {
        CAITrap::PlaceAt(here, false);
        owner->Kill();
    }
}

bool CAIFlyingTrap::SaveState(enXml& element) const
{
    // Saved per second like the arrow's speed.
    element.SetFloatSubParameter(Keys().fFlySpeed, fFlySpeed * kTicksPerSecond);
    return true;
}

bool CAIFlyingTrap::LoadState(const enXml& /*element*/)
{
    if (CEntity* owner = GetOwner()) {
        owner->Kill();
    }
    return false;
}

void RegisterProjectileClasses(CAIBoot& boot)
{
    // The names under which the boot creates these components.
    boot.RegisterAIClass("CAIArrow", CAIBoot::MakeCreators<CAIArrow>());
    boot.RegisterAIClass("CAIFlyingTrap", CAIBoot::MakeCreators<CAIFlyingTrap>());
}
