/*
 * Creates, saves and restores the game's two 2D entity classes from XML. COstEntity and
 * CAnimalEntity each read the bDynamicObject flag and, unless m_bTextLabel is set, load a hit-mask
 * model and a collision model through Load2DModels or Load2DModelsFromSavedSource. CAnimalEntity
 * also runs its enEntityHitPoints part after the CEntity part. Each Create/Save/Load step stops at
 * the first failing step and returns false. Two free queries cast a CEntity to either class to
 * read its collision model or flag.
 */
#include "engine/entity/COstEntity.h"

#include "engine/model/CModel.h"
#include "engine/xml/enXml.h"

namespace
{
// Function-local statics are constructed on the first call and shared by every later call.
const hashstring& EntityTag()
{
    static const hashstring tag("Entity");
    return tag;
}

const hashstring& DynamicObjectKey()
{
    static const hashstring key("bDynamicObject");
    return key;
}

}

// ---- COstEntity ----

COstEntity::COstEntity()
{
    m_b2D = true;
    m_bFastWorldBBCalc = true;
}

COstEntity::~COstEntity() = default;

bool COstEntity::CreateFromXML(const enXml& element)
{
    // The tag is checked first, so an element with another tag fails before the base class reads
    // anything.
    if (element.GetTag() != EntityTag() || !CEntity::CreateFromXML(element)) {
        return false;
    }
    // The result is not checked, so creation never fails on this key.
    element.GetBoolSubParameter(DynamicObjectKey(), bDynamicObject);
    // Text labels load no 2D models: both pointers stay null, and the model getters return null.
    if (!m_bTextLabel) {
        Load2DModels(element, m_hitMask, m_collision);
    }
    return true;
}

void COstEntity::Update()
{
    UpdateSteps(false);
}

bool COstEntity::SaveState(enXml& element, bool withSubEntities) const
{
    element.SetBoolSubParameter(DynamicObjectKey(), bDynamicObject);
    return CEntity::SaveState(element, withSubEntities);
}

bool COstEntity::LoadState(const enXml& element, bool withSubEntities)
{
    element.GetBoolSubParameter(DynamicObjectKey(), bDynamicObject);
    // The models are rebuilt before the base state; if that fails, the CEntity part is not
    // restored at all.
    if (!m_bTextLabel && !Load2DModelsFromSavedSource(element, m_hitMask, m_collision)) {
        return false;
    }
    return CEntity::LoadState(element, withSubEntities);
}

// ---- CAnimalEntity ----

CAnimalEntity::CAnimalEntity()
{
    m_b2D = true;
    m_bFastWorldBBCalc = true;
}

CAnimalEntity::~CAnimalEntity() = default;

bool CAnimalEntity::CreateFromXML(const enXml& element)
{
    if (element.GetTag() != EntityTag()) {
        return false;
    }
    // Before the entity part: a main model's bounds then replace the mask's.
    Load2DModels(element, m_hitMask, m_collision);
    if (!CEntity::CreateFromXML(element)) {
        return false;
    }
    element.GetBoolSubParameter(DynamicObjectKey(), bDynamicObject);
    // A text label succeeds here without creating its hit-point part from the XML.
    if (m_bTextLabel) {
        return true;
    }
    return enEntityHitPoints::CreateFromXML(element);
}

void CAnimalEntity::Update()
{
    UpdateSteps(false);
}

bool CAnimalEntity::SaveState(enXml& element, bool withSubEntities) const
{
    element.SetBoolSubParameter(DynamicObjectKey(), bDynamicObject);
    // Saving writes the hit points before the entity part, while LoadState reads the entity part
    // first.
    if (!enEntityHitPoints::SaveState(element, withSubEntities)) {
        return false;
    }
    return CEntity::SaveState(element, withSubEntities);
}

bool CAnimalEntity::LoadState(const enXml& element, bool withSubEntities)
{
    element.GetBoolSubParameter(DynamicObjectKey(), bDynamicObject);
    if (!m_bTextLabel && !Load2DModelsFromSavedSource(element, m_hitMask, m_collision)) {
        return false;
    }
    if (!CEntity::LoadState(element, withSubEntities)) {
        return false;
    }
    return enEntityHitPoints::LoadState(element, withSubEntities);
}

// ---- queries ----

const CModel* Get2DCollisionModel(const CEntity* entity)
{
    // CAnimalEntity does not derive from COstEntity, so at most one cast succeeds; a null entity
    // fails both casts and yields nullptr.
    if (const auto* ost = dynamic_cast<const COstEntity*>(entity)) {
        return ost->Get2DCollisionModel();
    }
    if (const auto* animal = dynamic_cast<const CAnimalEntity*>(entity)) {
        return animal->Get2DCollisionModel();
    }
    return nullptr;
}

bool IsDynamicObject(const CEntity* entity)
{
    if (const auto* ost = dynamic_cast<const COstEntity*>(entity)) {
        return ost->bDynamicObject;
    }
    if (const auto* animal = dynamic_cast<const CAnimalEntity*>(entity)) {
        return animal->bDynamicObject;
    }
    return false;
}
