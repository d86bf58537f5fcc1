#pragma once
#include <cstdint>

#include "engine/entity/CEntity.h"

// An entity with hit points: a mixin on a virtual CEntity part, so a class
// deriving from it and from CEntity (CAnimalEntity) holds one entity. Its own
// operations handle only its two fields; the deriving class calls them next
// to the CEntity ones. No class identifier makes a bare one.
class enEntityHitPoints : public virtual CEntity
{
public:
    ~enEntityHitPoints() override = default;

    // "iHitPoints" (absent leaves it); the maximum becomes the same.
    bool CreateFromXML(const enXml& element) override;
    bool SaveState(enXml& element, bool withSubEntities) const override;
    bool LoadState(const enXml& element, bool withSubEntities) override;

    // Without a positive maximum the entity has no hit points of its own and
    // takes no damage; there is no lower bound otherwise.
    void TakeDamage(int32_t amount);
    // Adds the hit points of this entity's subtree (killed subtrees left out)
    // to the sums the caller set. With walkUp, the sum starts at the highest
    // hit-point ancestor reached through hit-point parents with a positive
    // maximum, or at the first parent without one (a gatherer of its
    // children's points); a parent of another class stops the walk there.
    void GetHitPoints(int32_t& current, int32_t& maximum, bool walkUp) const;

    int32_t iHitPoints = 0;
    int32_t iMaxHitPoints = 0;

protected:
    enEntityHitPoints() = default;
};
