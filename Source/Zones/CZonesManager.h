#pragma once
#include <cstdint>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/base/tmSingleton.h"
#include "engine/xml/hashstring.h"

class CAnimalsZone;
class CCameraLimitZone;
class CEntity;
class CPickUpsZone;
class CZone;
class enXml;

// The owner of every zone of the current topic: builds them from a topic's
// "Zones" section or a saved game, steps them once per tick of play, clears
// them when a topic ends, saves them, answers the animals and pick-ups, and
// keeps the camera's view out of the camera-limit zones. Game thread only.
class CZonesManager : public tmSingleton<CZonesManager>
{
public:
    CZonesManager() = default;
    virtual ~CZonesManager();
    CZonesManager(const CZonesManager&) = delete;
    CZonesManager& operator=(const CZonesManager&) = delete;

    // The saved form: one "Zone" per zone, animal zones first, then pick-up
    // and camera-limit zones, each with "sType" before its own keys. False at
    // the first zone that fails (no further zone is written).
    virtual bool Save(enXml& element) const;
    // InitAllZones(element, true, true).
    virtual bool Load(const enXml& element);

    // Clears the zones (all, or all but the global ones), then builds one zone
    // per child of `section` by its "sType": "Animals", "PickUps",
    // "CameraLimit" ("Location" is skipped). False when any child failed
    // (each logged); the zones that could be read stay.
    bool InitAllZones(const enXml& section, bool fromSave, bool clearGlobals);
    // The view rectangle from the viewport origin, then every zone's step.
    void Update();
    // Takes back what the selected zones spawned, then deletes them.
    void ClearZones(bool clearGlobals);
    // Takes one zone out of every list and deletes it.
    void RemoveZone(CZone* zone);

    void          OnPickUpRemoved(const CEntity* pickUp);
    CAnimalsZone* FindAnimalsZoneOfEntity(int32_t entityID) const;
    void          OnAnimalRemoved(int32_t entityID, bool respawn);

    // Moves a viewport origin so the screen's view overlaps no active camera
    // limit zone: each zone it meets, in list order, pushes it out along the
    // zone's shorter dimension, to the side its centre is nearer to.
    void ApplyCameraLimits(CVector2& origin) const;

    // The first zone with each identifier; identifiers without one are
    // ignored.
    void SetZonesActive(const std::vector<hashstring>& ids, bool active);
    void ActivateAllZones();

    const std::vector<CZone*>&            GetZones() const { return m_zones; }
    const std::vector<CAnimalsZone*>&     GetAnimalZones() const { return m_animalZones; }
    const std::vector<CPickUpsZone*>&     GetPickUpZones() const { return m_pickUpZones; }
    const std::vector<CCameraLimitZone*>& GetCameraLimitZones() const { return m_cameraLimitZones; }

private:
    std::vector<CZone*>            m_zones;              // owned, in creation order
    std::vector<CAnimalsZone*>     m_animalZones;        // the same objects by type
    std::vector<CPickUpsZone*>     m_pickUpZones;
    std::vector<CCameraLimitZone*> m_cameraLimitZones;
};
