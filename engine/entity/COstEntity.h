#pragma once
#include <memory>

#include "engine/entity/CEntity.h"
#include "engine/entity/enEntityHitPoints.h"

class CModel;

// The game's entity, the class of every entity file that names none: a
// dynamic-object flag for the level loading, a 2D hit mask for the mouse
// picking and a 2D collision model for the world.
class COstEntity : public CEntity
{
public:
    COstEntity();
    ~COstEntity() override;

    bool CreateFromXML(const enXml& element) override;
    void Update() override;
    bool SaveState(enXml& element, bool withSubEntities) const override;
    bool LoadState(const enXml& element, bool withSubEntities) override;

    const CModel* Get2DHitMaskModel() const override { return m_hitMask.get(); }
    const CModel* Get2DCollisionModel() const { return m_collision.get(); }

    bool bDynamicObject = false;

private:
    std::unique_ptr<CModel> m_hitMask;
    std::unique_ptr<CModel> m_collision;
};

// An animal: the game's entity with hit points.
class CAnimalEntity : public enEntityHitPoints, public virtual CEntity
{
public:
    CAnimalEntity();
    ~CAnimalEntity() override;

    bool CreateFromXML(const enXml& element) override;
    void Update() override;
    bool SaveState(enXml& element, bool withSubEntities) const override;
    bool LoadState(const enXml& element, bool withSubEntities) override;

    const CModel* Get2DHitMaskModel() const override { return m_hitMask.get(); }
    const CModel* Get2DCollisionModel() const { return m_collision.get(); }

    bool bDynamicObject = false;

private:
    std::unique_ptr<CModel> m_hitMask;
    std::unique_ptr<CModel> m_collision;
};

// The 2D collision model of a COstEntity or CAnimalEntity, else null.
const CModel* Get2DCollisionModel(const CEntity* entity);
// bDynamicObject of a COstEntity or CAnimalEntity, else false.
bool IsDynamicObject(const CEntity* entity);
