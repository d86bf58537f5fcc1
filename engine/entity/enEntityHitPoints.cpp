/*
 * Keeps an entity's own current and maximum hit points, stores them as the "iHitPoints" and
 * "iMaxHitPoints" sub-parameters, and sums them over entity trees. GetHitPoints may first climb to
 * a starting ancestor; SumSubtree then adds each hit-point entity with a positive maximum below
 * that start, skipping killed children together with their subtrees.
 */
#include "engine/entity/enEntityHitPoints.h"

#include "engine/xml/enXml.h"

namespace
{
const hashstring& HitPointsKey()
{
    static const hashstring key("iHitPoints");
    return key;
}

const hashstring& MaxHitPointsKey()
{
    static const hashstring key("iMaxHitPoints");
    return key;
}

void SumSubtree(const CEntity& entity, int32_t& current, int32_t& maximum)
{
    const auto* points = dynamic_cast<const enEntityHitPoints*>(&entity);
    // A non-positive maximum adds nothing here, but its children are still walked: a gatherer with
    // maximum 0 over children at 3/5 and 2/4 yields 5/9.
    if (points && points->iMaxHitPoints > 0) {
        current += points->iHitPoints;
        maximum += points->iMaxHitPoints;
    }
    for (const CEntity* child = entity.GetFirstChild(); child; child = child->GetNext()) {
        if (!child->IsKilled()) {
            SumSubtree(*child, current, maximum);
        }
    }
}
}

bool enEntityHitPoints::CreateFromXML(const enXml& element)
{
    element.GetIntSubParameter(HitPointsKey(), iHitPoints);
    iMaxHitPoints = iHitPoints;
    return true;
}

bool enEntityHitPoints::SaveState(enXml& element, bool /*withSubEntities*/) const
{
    element.SetIntSubParameter(HitPointsKey(), iHitPoints);
    element.SetIntSubParameter(MaxHitPointsKey(), iMaxHitPoints);
    return true;
}

bool enEntityHitPoints::LoadState(const enXml& element, bool /*withSubEntities*/)
{
    element.GetIntSubParameter(HitPointsKey(), iHitPoints);
    element.GetIntSubParameter(MaxHitPointsKey(), iMaxHitPoints);
    return true;
}

void enEntityHitPoints::TakeDamage(int32_t amount)
{
    if (iMaxHitPoints > 0) {
        iHitPoints -= amount;
    }
}

void enEntityHitPoints::GetHitPoints(int32_t& current, int32_t& maximum, bool walkUp) const
{
    const CEntity* start = this;
    if (walkUp) {
        while (const CEntity* parent = start->GetParent()) {
            const auto* points = dynamic_cast<const enEntityHitPoints*>(parent);
            if (!points) {
                break;
            }
            start = parent;
            // The parent becomes the start even when its maximum is not positive, but the climb
            // ends there, so it gathers its children's points.
            if (points->iMaxHitPoints <= 0) {
                break;
            }
        }
    }
    SumSubtree(*start, current, maximum);
}
