/*
 * Owns every zone through m_zones and keeps three typed lists that point at the same objects;
 * InitAllZones and RemoveZone keep the lists in step. InitAllZones clears first, then builds each
 * child by its type, from either a saved entry or a topic entry. Update writes the shared view
 * rectangle before stepping the zones, so their in-view tests use this tick's view.
 * ApplyCameraLimits only moves an origin handed to it.
 */
#include "Source/Zones/CZonesManager.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Source/Level/CStaticGrid.h"
#include "Source/Zones/CAnimalsZone.h"
#include "Source/Zones/CZone.h"
#include "engine/app/GameFrame.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace {

// What ApplyCameraLimits adds to an origin to get the view.
const tZoneRect kCameraLimitScreenRect{0.0f, 0.0f, kVirtualScreenWidth, kVirtualScreenHeight};

template <class T>
void Erase(std::vector<T*>& list, const CZone* zone)
{
    // Removes every copy of the pointer; a list without it is left as it is.
    list.erase(std::remove_if(list.begin(), list.end(), [zone](const T* z) { return z == zone; }), list.end());
}

template <class T>
bool SaveList(const std::vector<T*>& zones, const char* type, enXml& element)
{
    for (const T* zone : zones) {
        // The child and its sType are written before the zone's own keys, so sType comes first in
        // each entry.
        enXml* child = element.AddChild("Zone");
        child->SetStringAttribute("sType", type);
        if (!zone->Save(*child)) {
            return false;
        }
    }
    return true;
}

}  // namespace

CZonesManager::~CZonesManager()
{
    // Only m_zones is walked: the typed lists hold the same objects, so deleting through them as
    // well would delete twice.
    for (CZone* zone : m_zones) {
        delete zone;
    }
}

bool CZonesManager::Save(enXml& element) const
{
    return SaveList(m_animalZones, "Animals", element) && SaveList(m_pickUpZones, "PickUps", element) &&
           SaveList(m_cameraLimitZones, "CameraLimit", element);
}

bool CZonesManager::Load(const enXml& element)
{
    return InitAllZones(element, true, true);
}

bool CZonesManager::InitAllZones(const enXml& section, bool fromSave, bool clearGlobals)
{
    static const hashstring kLocation("Location"), kAnimals("Animals"), kPickUps("PickUps"),
        kCameraLimit("CameraLimit");
    // Clearing comes first, so global zones kept when clearGlobals is false stay beside the zones
    // read now.
    ClearZones(clearGlobals);
    bool ok = true;
    for (const enXml* child = section.GetFirstChild(); child; child = child->GetNext()) {
        hashstring type;
        child->GetHashStringAttribute("sType", type);
        if (type == kLocation) {
            CDebugLog::Instance().LogLevel(1, "CZonesManager::InitAllZones: Location zone met. Skipping.");
            ok = false;
            continue;
        }
        // The unique_ptr deletes a zone that fails to build when the loop continues. The typed raw
        // pointers record which typed list takes the zone after release.
        std::unique_ptr<CZone> zone;
        CAnimalsZone*          animals = nullptr;
        CPickUpsZone*          pickUps = nullptr;
        CCameraLimitZone*      camera  = nullptr;
        bool                   made    = false;
        eZoneLoadResult        loaded  = ZONE_LOAD_FAILED;
        if (type == kAnimals) {
            zone.reset(animals = new CAnimalsZone());
            // fromSave picks the virtual Load, and a ZONE_LOADED_ENTITIES_GONE result still counts
            // as made; otherwise InitFromXml runs on the typed pointer.
            made = fromSave ? (loaded = zone->Load(*child)) != ZONE_LOAD_FAILED : animals->InitFromXml(*child);
        } else if (type == kPickUps) {
            zone.reset(pickUps = new CPickUpsZone());
            made = fromSave ? (loaded = zone->Load(*child)) != ZONE_LOAD_FAILED : pickUps->InitFromXml(*child);
        } else if (type == kCameraLimit) {
            zone.reset(camera = new CCameraLimitZone());
            // InitFromXml is not virtual, so it is called through camera; through zone, CZone's
            // version would run and leave the cell-based worldRect.
            made = fromSave ? (loaded = zone->Load(*child)) != ZONE_LOAD_FAILED : camera->InitFromXml(*child);
        } else {
            CDebugLog::LogLevelAt({__FILE__, __LINE__}, 1, "CScenarioTopic::LoadTopic: Wrong zone type met: \"%s\"",
                                  type.c_str());
            ok = false;
            continue;
        }
        if (!made) {
            ok = false;
            continue;
        }
        if (loaded == ZONE_LOADED_ENTITIES_GONE) {
            CDebugLog::Instance().LogLevel(1, "CZonesManager::InitAllZones: zone \"%s\" lost saved entities; kept.",
                                           zone->sID.c_str());
        }
        m_zones.push_back(zone.release());
        if (animals) {
            m_animalZones.push_back(animals);
        } else if (pickUps) {
            m_pickUpZones.push_back(pickUps);
        } else {
            m_cameraLimitZones.push_back(camera);
        }
    }
    return ok;
}

void CZonesManager::Update()
{
    const CVector3 o = GetViewportOrigin(true);
    // min and max keep the rectangle ordered; with positive screen sizes it spans o.x to o.x +
    // kVirtualScreenWidth and o.y to o.y + kVirtualScreenHeight.
    ZonesViewRect()  = {std::min(o.x, o.x + kVirtualScreenWidth), std::min(o.y, o.y + kVirtualScreenHeight),
                        std::max(o.x, o.x + kVirtualScreenWidth), std::max(o.y, o.y + kVirtualScreenHeight)};
    // A zone's step may not add or remove zones; index so a fault cannot
    // walk a moved vector.
    for (size_t i = 0; i < m_zones.size(); ++i) {
        m_zones[i]->Update();
    }
}

void CZonesManager::ClearZones(bool clearGlobals)
{
    // The selection is copied first because RemoveZone erases from m_zones, which cannot happen
    // while m_zones is being walked. It also lets every selected ClearSpawned run before any zone
    // is deleted.
    std::vector<CZone*> selected;
    for (CZone* zone : m_zones) {
        if (clearGlobals || !zone->bGlobal) {
            selected.push_back(zone);
        }
    }
    for (CZone* zone : selected) {
        zone->ClearSpawned();
    }
    for (CZone* zone : selected) {
        RemoveZone(zone);
    }
}

void CZonesManager::RemoveZone(CZone* zone)
{
    // A pointer not owned here, or already removed, returns before the delete.
    if (std::find(m_zones.begin(), m_zones.end(), zone) == m_zones.end()) {
        return;
    }
    Erase(m_zones, zone);
    Erase(m_animalZones, zone);
    Erase(m_pickUpZones, zone);
    Erase(m_cameraLimitZones, zone);
    delete zone;
}

void CZonesManager::OnPickUpRemoved(const CEntity* pickUp)
{
    // The first zone that claims the pick-up ends the search.
    for (CPickUpsZone* zone : m_pickUpZones) {
        if (zone->OnPickUpRemoved(pickUp)) {
            return;
        }
    }
}

CAnimalsZone* CZonesManager::FindAnimalsZoneOfEntity(int32_t entityID) const
{
    for (CAnimalsZone* zone : m_animalZones) {
        if (zone->HasAnimal(entityID)) {
            return zone;
        }
    }
    return nullptr;
}

void CZonesManager::OnAnimalRemoved(int32_t entityID, bool respawn)
{
    for (CAnimalsZone* zone : m_animalZones) {
        // The first zone that claims the animal ends the search.
        if (zone->OnAnimalRemoved(entityID, respawn)) {
            return;
        }
    }
}

void CZonesManager::ApplyCameraLimits(CVector2& origin) const
{
    // The screen rectangle is placed at the origin; zones push this rectangle, and its minimum
    // corner becomes the new origin.
    tZoneRect view{origin.x + kCameraLimitScreenRect.minX, origin.y + kCameraLimitScreenRect.minY,
                   origin.x + kCameraLimitScreenRect.maxX, origin.y + kCameraLimitScreenRect.maxY};
    for (const CCameraLimitZone* zone : m_cameraLimitZones) {
        const tZoneRect& z = zone->worldRect;
        // Touching edges count as meeting, so a view left exactly on a zone's edge is still
        // visited, with a push of zero.
        if (!zone->bActive || z.IsEmpty() || !CZone::RectsMeet(z, view)) {
            continue;
        }
        const float width  = std::fabs(z.maxX - z.minX);
        const float height = std::fabs(z.maxY - z.minY);
        float       dx = 0.0f, dy = 0.0f;
        // A zone wider than tall pushes vertically; otherwise, including a square, it pushes
        // horizontally. Example: zone x 0..1000, y 500..600, view y 450..550. The view's centre y
        // 500 is less than the zone's 550, so dy = -(550 - 500) = -50 and the view becomes y
        // 400..500.
        if (height < width) {
            if ((view.minY + view.maxY) * 0.5f < (z.minY + z.maxY) * 0.5f) {
                dy = z.minY < view.maxY ? -(view.maxY - z.minY) : 0.0f;
            } else {
                dy = view.minY < z.maxY ? z.maxY - view.minY : 0.0f;
            }
        } else {
            if ((view.minX + view.maxX) * 0.5f < (z.minX + z.maxX) * 0.5f) {
                dx = view.maxX > z.minX ? -(view.maxX - z.minX) : 0.0f;
            } else {
                dx = view.minX < z.maxX ? z.maxX - view.minX : 0.0f;
            }
        }
        // Each zone is visited once, in list order, so a later push is not checked again against
        // earlier zones.
        view = {view.minX + dx, view.minY + dy, view.maxX + dx, view.maxY + dy};
    }
    origin = {view.minX, view.minY};
}

void CZonesManager::SetZonesActive(const std::vector<hashstring>& ids, bool active)
{
    for (const hashstring& id : ids) {
        for (CZone* zone : m_zones) {
            // Only the first zone with the id changes; the next id searches again from the first
            // zone.
            if (zone->sID == id) {
                zone->SetActive(active);
                break;
            }
        }
    }
}

void CZonesManager::ActivateAllZones()
{
    for (CZone* zone : m_zones) {
        // SetActive is virtual, so a subclass's override runs for each zone.
        zone->SetActive(true);
    }
}
