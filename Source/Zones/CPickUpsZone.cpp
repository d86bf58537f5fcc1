/*
 * Runs the pick-up zone: it creates entities of one type on the zone's candidate cells, either a
 * whole batch once per activation or one at a time on a tick period while the zone is out of view,
 * and keeps their identifiers. Each pick-up placed sets a bit in the level's pick-up collision map
 * under it; collecting and clearing unset that bit, and loading sets it again. The identifier list
 * is saved as text separated by ';' and mapped back to the restored entities on load.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Options/gaGlobalOptions.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Zones/CAnimalsZone.h"
#include "engine/app/GameFrame.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace {

struct tKeys
{
    hashstring sPickUpID{"sPickUpID"}, iAmount{"iAmount"}, fSpawnPeriod{"fSpawnPeriod"};
    hashstring iTickCounter{"iTickCounter"}, aCreatedObjects{"aCreatedObjects"};
};
const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

// The pick-up bit of the cell under an entity standing on the level; nothing
// off the grid.
void SetPickUpBitUnder(const CEntity& entity, bool set)
{
    const CMatrix& m = entity.GetMatrix();
    CollisionCell  cell;
    // WorldToCollisionCell returns false for a point off the grid, so the index below stays inside
    // the map; cell x 3, y 2 is byte 2 × kCollisionGridSize + 3.
    if (!CLevel::WorldToCollisionCell(CVector2(m.m[3][0], m.m[3][1]), cell, true)) {
        return;
    }
    uint8_t& byte =
        CLevelManager::Instance().GetLevel().GetCollisionMapForPickUps()[size_t(cell.y) * kCollisionGridSize + size_t(cell.x)];
    // Only the pick-up bit changes; the byte's other bits are kept.
    byte = set ? uint8_t(byte | PickUpBit) : uint8_t(byte & ~PickUpBit);
}

void ReadAmount(const enXml& element, const hashstring& key, int32_t& amount, const hashstring& zone)
{
    element.GetIntSubParameter(key, amount);
    // A negative amount is logged and set to 0; an absent one keeps the current value.
    if (amount < 0) {
        CDebugLog::Instance().LogLevel(1, "CPickUpsZone: negative amount %i of zone \"%s\" read as 0.", amount,
                                       zone.c_str());
        amount = 0;
    }
}

}  // namespace

bool CPickUpsZone::InitFromXml(const enXml& element)
{
    const tKeys& k = Keys();
    std::string  id;
    if (element.GetStringSubParameter(k.sPickUpID, id)) {
        sPickUpID = hashstring_entityname(id);
    }
    float seconds = 0.0f;
    // Without fSpawnPeriod the period in ticks stays as it was; otherwise the seconds become
    // ticks, where 0 means batch mode.
    if (element.GetFloatSubParameter(k.fSpawnPeriod, seconds)) {
        iSpawnPeriod = PeriodTicks(seconds);
    }
    ReadSpawnFlags(element);
    CZone::InitFromXml(element);
    ReadAmount(element, k.iAmount, iAmount, sID);
    return true;
}

void CPickUpsZone::Update()
{
    if (gaGlobalOptions::Instance().bRenderZones && IsInView()) {
        DrawDebug();
    }
    if (!bActive) {
        return;
    }
    // With a period of 0 the counter is only a flag: 0 means the batch is still due.
    if (iSpawnPeriod == 0) {
        // One batch per activation: SetActive(true) puts the counter back.
        if (iTickCounter == 0) {
            // Each attempt draws its own cell from the full candidate list, so two pick-ups of one
            // batch may land on the same cell, and a failed attempt is not retried.
            for (int32_t i = 0; i < iAmount; ++i) {
                SpawnPickUp();
            }
            iTickCounter = 1;
        }
        return;
    }
    // The counter wraps to 0 instead of overflowing.
    iTickCounter = iTickCounter == INT32_MAX ? 0 : iTickCounter + 1;
    // With a period of 120 ticks a pick-up is tried on ticks 120, 240 and so on, and only while
    // fewer than iAmount lie and the zone is out of view; a negative amount allows none.
    if (iTickCounter % iSpawnPeriod == 0 && aCreatedObjects.size() < size_t(std::max(iAmount, 0)) && !IsInView()) {
        SpawnPickUp();
    }
}

bool CPickUpsZone::SpawnPickUp()
{
    if (sPickUpID.str().empty()) {
        return false;
    }
    CEntity* const entity = gaEntityManager::Instance().CreateEntityByName(sPickUpID);
    if (!entity) {
        return false;
    }
    const std::vector<CollisionCell> candidates = CollectCandidates();
    // The entity was made before the cells were known, so it is deleted at once when no cell
    // qualifies.
    if (candidates.empty()) {
        delete entity;
        return false;
    }
    const CollisionCell cell = candidates[ChooseCandidate(candidates.size())];
    Place(*entity, cell);
    // The zone keeps only the identifier, so ClearSpawned finds a pick-up deleted elsewhere by a
    // failed lookup.
    aCreatedObjects.push_back(entity->GetID());
    SetPickUpBitUnder(*entity, true);
    return true;
}

bool CPickUpsZone::OnPickUpRemoved(const CEntity* pickUp)
{
    if (!pickUp) {
        return false;
    }
    // Only the first matching identifier is erased, and the bit under the pick-up's current
    // position is cleared.
    const auto found = std::find(aCreatedObjects.begin(), aCreatedObjects.end(), pickUp->GetID());
    if (found == aCreatedObjects.end()) {
        return false;
    }
    aCreatedObjects.erase(found);
    SetPickUpBitUnder(*pickUp, false);
    return true;
}

void CPickUpsZone::ClearSpawned()
{
    while (!aCreatedObjects.empty()) {
        // Works from the back: an identifier with no entity is just dropped, and a live one is
        // erased, its bit cleared and the entity killed. Each pass removes one element, so the
        // loop ends.
        CEntity* const entity = gaEntityManager::Instance().GetEntityByID(aCreatedObjects.back());
        if (!entity) {
            aCreatedObjects.pop_back();
            continue;
        }
        aCreatedObjects.erase(std::find(aCreatedObjects.begin(), aCreatedObjects.end(), entity->GetID()));
        SetPickUpBitUnder(*entity, false);
        entity->Kill();
    }
}

void CPickUpsZone::SetActive(bool active)
{
    bActive = active;
    if (active) {
        // Resetting the counter makes a batch zone spawn again on the next Update and restarts a
        // periodic zone's count.
        iTickCounter = 0;
        return;
    }
    // Deactivating cancels the live player's walk and pick-up before the pick-ups are removed.
    if (CAIPlayerCharacter* player = CAIPlayerCharacter::GetLiveInstance()) {
        player->CancelWalk();
        player->CancelPickUp();
    }
    ClearSpawned();
}

bool CPickUpsZone::Save(enXml& element) const
{
    const tKeys& k = Keys();
    element.SetStringSubParameter(k.sPickUpID, sPickUpID.str());
    element.SetIntSubParameter(k.iAmount, iAmount);
    // The period is written in seconds: 120 ticks become 120 × kTickInterval seconds, which Load
    // turns back into ticks.
    element.SetFloatSubParameter(k.fSpawnPeriod, float(iSpawnPeriod) * kTickInterval);
    WriteSpawnFlags(element);
    element.SetIntSubParameter(k.iTickCounter, iTickCounter);
    std::string list;
    for (const int32_t id : aCreatedObjects) {
        // Identifiers are joined by ';' with no trailing separator: 12, 40 and 41 give "12;40;41",
        // and an empty list gives empty text.
        list += (list.empty() ? "" : ";") + std::to_string(id);
    }
    element.SetStringSubParameter(k.aCreatedObjects, list);
    return CZone::Save(element);
}

eZoneLoadResult CPickUpsZone::Load(const enXml& element)
{
    const tKeys& k = Keys();
    std::string  id;
    element.GetStringSubParameter(k.sPickUpID, id);
    sPickUpID = hashstring_entityname(id);
    float seconds = 0.0f;
    if (element.GetFloatSubParameter(k.fSpawnPeriod, seconds)) {
        iSpawnPeriod = PeriodTicks(seconds);
    }
    ReadSpawnFlags(element);
    element.GetIntSubParameter(k.iTickCounter, iTickCounter);

    std::vector<int32_t> saved;
    std::string          list;
    element.GetStringSubParameter(k.aCreatedObjects, list);
    size_t start = 0;
    // The text is cut at each ';', and the last piece runs to the end; empty pieces are skipped,
    // so "12;;40" gives 12 and 40 and empty text gives nothing.
    while (start <= list.size()) {
        const size_t      end = std::min(list.find(';', start), list.size());
        const std::string piece = list.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) {
            continue;
        }
        char*      rest = nullptr;
        const long value = std::strtol(piece.c_str(), &rest, 10);
        // A piece with no leading number, or one beyond 32 bits, ends the parse and keeps the
        // numbers read before it: "12;x;40" gives only 12, while a piece "12a" gives 12.
        if (rest == piece.c_str() || value < INT32_MIN || value > INT32_MAX) {
            break;
        }
        saved.push_back(int32_t(value));
    }
    eZoneLoadResult result = ZONE_LOADED;
    aCreatedObjects.clear();
    for (const int32_t savedID : saved) {
        // Saved identifiers are mapped to the restored entities, and their bits are set again,
        // since this record does not hold the collision map.
        const CEntity* entity = gaEntityManager::Instance().GetEntityBySavedID(savedID);
        if (!entity) {
            // Dropped, not kept as -1: a pick-up that is gone must not count
            // against the zone's amount for the rest of the game.
            CDebugLog::Instance().LogLevel(0, "CPickUpsZone::Load: Failed to get pickup entity by former ID=%i", savedID);
            result = ZONE_LOADED_ENTITIES_GONE;
            continue;
        }
        aCreatedObjects.push_back(entity->GetID());
        SetPickUpBitUnder(*entity, true);
    }
    const eZoneLoadResult base = CZone::Load(element);
    ReadAmount(element, k.iAmount, iAmount, sID);
    // A failure of the base load outranks this zone's own result.
    return base == ZONE_LOAD_FAILED ? ZONE_LOAD_FAILED : result;
}

void CPickUpsZone::DrawDebug() const
{
    char label[512];
    // The period is shown in whole seconds by integer division: at 60 ticks a second, 150 ticks
    // show as 2 s.
    std::snprintf(label, sizeof(label), "%s\n(%i of %s (%is))", sID.c_str(), iAmount, sPickUpID.c_str(),
                  iSpawnPeriod / kTicksPerSecond);
    // The zone draws grey when it has no pick-up type.
    DrawZone(sPickUpID.str().empty() ? 0x557f7f7fu : ZoneColor(0xff3fff3fu), label);
}
