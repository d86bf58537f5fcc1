/*
 * Runs the zones that fill the level from level data: a shared base picks the zone's collision
 * cells that allow spawning, puts an entity on a chosen cell and draws the zone on the debug
 * overlay, and the animal zone keeps one record per animal. Update counts respawn waits down,
 * fills the zone from the animal pools when its near band meets the view and sends the animals
 * back when the view leaves its far band, so between the two bands nothing changes. Records go
 * into the save and come back with saved entity identifiers mapped to the restored entities.
 */
#include "Source/Zones/CAnimalsZone.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "Source/Creatures/CAIAnimalPhysics.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Level/GroundDepth.h"
#include "Source/Options/gaGlobalOptions.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "engine/app/GameFrame.h"
#include "engine/base/CRandom.h"
#include "engine/base/MathTypes.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/overlay/COverlayRenderer.h"
#include "engine/xml/enXml.h"

namespace {

// Margins added on each side of the zone's world rectangle: filling starts once the view meets the
// 100-unit band, clearing only once it leaves the 500-unit band.
constexpr float kNearBand = 100.0f;
constexpr float kFarBand = 500.0f;
constexpr float kCellCornerShift = 8.333333f;

struct tKeys
{
    hashstring Animal{"Animal"}, sName{"sName"}, iAmount{"iAmount"}, iRespawnTickCounter{"iRespawnTickCounter"};
    hashstring iCreatedEntityID{"iCreatedEntityID"}, fRespawnPeriod{"fRespawnPeriod"}, bFilled{"bFilled"};
    hashstring bSpawnInEmptyCells{"bSpawnInEmptyCells"}, bSpawnInShallowWater{"bSpawnInShallowWater"};
    hashstring bSpawnInSwampWater{"bSpawnInSwampWater"};
};
// Built once on first use, so every call shares the same interned keys.
const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

tZoneRect Widen(const tZoneRect& rect, float by)
{
    // An empty rectangle stays empty rather than growing into a real one; {0,0,10,10} widened by
    // 100 gives {-100,-100,110,110}.
    return rect.IsEmpty() ? tZoneRect() : tZoneRect{rect.minX - by, rect.minY - by, rect.maxX + by, rect.maxY + by};
}

}  // namespace

// ---- what both populating zones share ----

std::vector<CollisionCell> CSpawningZone::CollectCandidates() const
{
    std::vector<CollisionCell> cells;
    const CLevel&              level = CLevelManager::Instance().GetLevel();
    // Cells past the grid's edge are data faults: they are never read.
    const int32_t top = std::max(iTop, 0), bottom = std::min(iBottom, int32_t(kCollisionGridSize));
    const int32_t left = std::max(iLeft, 0), right = std::min(iRight, int32_t(kCollisionGridSize));
    // The ends are exclusive: with iLeft -3 and iRight 5, columns 0 to 4 are read.
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = left; x < right; ++x) {
            const uint8_t byte = level.GetCollisionByte(CollisionCell{x, y});
            // A cell qualifies by its whole byte: 0 with bSpawnInEmptyCells, 2 with
            // bSpawnInShallowWater, 4 with bSpawnInSwampWater; a byte of 6 matches none.
            if ((byte == 0 && bSpawnInEmptyCells) || (byte == 2 && bSpawnInShallowWater) ||
                (byte == 4 && bSpawnInSwampWater)) {
                cells.push_back(CollisionCell{x, y});
            }
        }
    }
    return cells;
}

int32_t CSpawningZone::PeriodTicks(float seconds)
{
    const float ticks = seconds * kTicksPerSecond;
    // NaN and products outside the 32-bit range give 0, so the cast is always defined; at 60 ticks
    // a second 2.5 s gives 150 and -0.5 s gives -30.
    return ticks >= -2147483648.0f && ticks < 2147483648.0f ? int32_t(ticks) : 0;
}

size_t CSpawningZone::ChooseCandidate(size_t count)
{
    // Scales one draw down to an index: with 5 candidates a draw of 20000 gives 100000 / 32768 =
    // 3. Multiplying before dividing keeps the spread of the draw.
    return size_t(CRandom::Next()) * count / 32768u;
}

void CSpawningZone::Place(CEntity& entity, const CollisionCell& cell)
{
    // The matrix's translation row takes the cell's world point, with z from DepthFromGroundY of
    // its y; only then is the entity added to the static grid's dynamic layer.
    const CVector2 point = CLevel::CollisionCellToWorld(cell);
    CMatrix&       m = entity.Matrix();
    m.m[3][0] = point.x;
    m.m[3][1] = point.y;
    m.m[3][2] = DepthFromGroundY(point.y);
    CStaticGrid::Instance().AddToDynamicLayer(&entity);
}

void CSpawningZone::ReadSpawnFlags(const enXml& element)
{
    const tKeys& k = Keys();
    // An absent flag keeps its current value, so the defaults survive a topic that leaves them
    // out.
    element.GetBoolSubParameter(k.bSpawnInEmptyCells, bSpawnInEmptyCells);
    element.GetBoolSubParameter(k.bSpawnInShallowWater, bSpawnInShallowWater);
    element.GetBoolSubParameter(k.bSpawnInSwampWater, bSpawnInSwampWater);
}

void CSpawningZone::WriteSpawnFlags(enXml& element) const
{
    const tKeys& k = Keys();
    element.SetBoolSubParameter(k.bSpawnInEmptyCells, bSpawnInEmptyCells);
    element.SetBoolSubParameter(k.bSpawnInShallowWater, bSpawnInShallowWater);
    element.SetBoolSubParameter(k.bSpawnInSwampWater, bSpawnInSwampWater);
}

uint32_t CSpawningZone::ZoneColor(uint32_t activeColor) const
{
    if (!bActive) {
        // An inactive zone is grey whatever its colour; the top byte is 0x22 for a global zone and
        // 0x44 for others, so global zones draw fainter.
        return bGlobal ? 0x225f5f5fu : 0x445f5f5fu;
    }
    // The colour's lower three bytes are kept: 0xffff7f3f on a zone that is not global gives
    // 0x44ff7f3f.
    return (activeColor & 0x00ffffffu) | (bGlobal ? 0x22000000u : 0x44000000u);
}

void CSpawningZone::DrawZone(uint32_t fillColor, const std::string& label) const
{
    const uint32_t alpha = fillColor >> 24;
    // The outline's alpha is the fill's alpha OR'd with itself shifted left once, kept to one
    // byte: 0x44 gives 0xcc, 0x22 gives 0x66, so the edges stand out over the fill.
    const uint32_t lineColor = (fillColor & 0x00ffffffu) | (((alpha | (alpha << 1)) & 0xffu) << 24);
    // The corners go round the rectangle in order, so triangles 0-1-2 and 2-3-0 cover it and each
    // pair of neighbouring points is one edge.
    const int32_t  corners[4][2] = {{iLeft, iTop}, {iRight, iTop}, {iRight, iBottom}, {iLeft, iBottom}};
    CVector2       p[4];
    for (int i = 0; i < 4; ++i) {
        p[i] = CLevel::CollisionCellToWorld(CollisionCell{corners[i][0], corners[i][1]});
        p[i].y -= kCellCornerShift;
    }
    COverlayRenderer& overlay = COverlayRenderer::Instance();
    // The overlay's transform and colour are saved here and restored at the end, so other overlay
    // drawing in the frame keeps its state.
    const CMatrix     transformBefore = overlay.m_transform;
    const uint32_t    colorBefore = overlay.m_color;
    const CVector3    view = GetViewportOrigin(true);
    // World points are moved by the negative viewport origin.
    overlay.m_transform = MatrixTranslation(-view.x, -view.y, 0.0f);
    overlay.m_color = fillColor;
    overlay.AddTriangle(p[0], p[1], p[2]);
    overlay.AddTriangle(p[2], p[3], p[0]);
    overlay.m_color = lineColor;
    // Each edge is drawn at y offsets 0, +1 and -1, three lines for a thicker outline.
    for (const float shift : {0.0f, 1.0f, -1.0f}) {
        for (int i = 0; i < 4; ++i) {
            const CVector2 a = p[i], b = p[(i + 1) % 4];
            overlay.AddLine(CVector2(a.x, a.y + shift), CVector2(b.x, b.y + shift));
        }
    }
    if (!label.empty()) {
        overlay.m_color = 0xFFFFFFFFu;
        // The label sits at the midpoint of the diagonal p0-p2, with the view origin subtracted
        // from its position directly.
        overlay.AddText((p[0].x + p[2].x) * 0.5f - view.x, (p[0].y + p[2].y) * 0.5f - view.y, 1.0f, 1.0f, label,
                        "Main", 0x25);
    }
    overlay.m_color = colorBefore;
    overlay.m_transform = transformBefore;
}

// ---- the animal zone ----

CAnimalsZone::CAnimalsZone()
{
    bSpawnInEmptyCells = true;
    // Each zone constructed sets the pools up, before Populate can take animals from them.
    CAIAnimalPhysics::InitPools();
}

void CAnimalsZone::ComputeBands()
{
    nearRect = Widen(worldRect, kNearBand);
    farRect = Widen(worldRect, kFarBand);
}

bool CAnimalsZone::InitFromXml(const enXml& element)
{
    const tKeys& k = Keys();
    bool         ok = true;
    // Records are rebuilt from scratch, one per animal: an Animal with iAmount 3 adds three
    // records of that name, each with no respawn wait and no live entity.
    animals.clear();
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        if (child->GetTag() != k.Animal) {
            continue;
        }
        std::string name;
        int32_t     amount = 0;
        // A child missing either attribute is skipped and turns the result false, but the children
        // after it are still read.
        if (!child->GetStringAttribute(k.sName, name) || !child->GetIntAttribute(k.iAmount, amount)) {
            ok = false;
            continue;
        }
        if (amount < 0) {
            CDebugLog::Instance().LogLevel(1, "CAnimalsZone::InitFromXml: negative amount %i of \"%s\" read as 0.",
                                           amount, name.c_str());
            continue;
        }
        animals.insert(animals.end(), size_t(amount), tAnimal{hashstring(name), 0, -1});
    }
    element.GetFloatSubParameter(k.fRespawnPeriod, fRespawnPeriod);
    ReadSpawnFlags(element);
    // The base reads its part of the element before ComputeBands widens worldRect.
    CZone::InitFromXml(element);
    ComputeBands();
    return ok;
}

void CAnimalsZone::Update()
{
    // Debug drawing follows the near band and does not depend on bActive.
    if (gaGlobalOptions::Instance().bRenderZones && RectMeetsView(nearRect)) {
        DrawDebug();
    }
    if (animals.empty()) {
        return;
    }
    // Counters fall every tick, even while the zone is inactive or filled, so a respawn wait keeps
    // running; Populate places only an animal whose counter is 0 or less.
    for (tAnimal& animal : animals) {
        // Counting on past 0 is harmless; stopping at the floor keeps the
        // arithmetic defined over a very long game.
        if (animal.iRespawnTickCounter > INT32_MIN) {
            --animal.iRespawnTickCounter;
        }
    }
    if (!bActive) {
        return;
    }
    // An empty zone fills once its near band meets the view, and a filled zone clears only once
    // the view leaves the far band: a view 300 units away neither fills an empty zone nor clears a
    // filled one.
    if (!bFilled) {
        if (RectMeetsView(nearRect)) {
            Populate();
        }
        return;
    }
    if (!RectMeetsView(farRect)) {
        ClearSpawned();
    }
}

void CAnimalsZone::Populate()
{
    std::vector<CollisionCell> candidates = CollectCandidates();
    // With no candidate cells bFilled stays false, so the attempt repeats on every tick the zone
    // is near the view.
    if (candidates.empty()) {
        return;
    }
    for (tAnimal& animal : animals) {
        if (candidates.empty()) {
            break;
        }
        // An animal still out in the world is not doubled.
        if (animal.iRespawnTickCounter > 0 ||
            (animal.iCreatedEntityID != -1 && gaEntityManager::Instance().GetEntityByID(animal.iCreatedEntityID))) {
            continue;
        }
        // An animal the pool cannot give is skipped; its record stays without an entity.
        CEntity* const entity = CAIAnimalPhysics::GetFromPool(animal.sName);
        if (!entity) {
            continue;
        }
        // Each used cell is erased after placing, so two animals never share a cell in one filling
        // and the loop stops when the cells run out.
        const size_t k = ChooseCandidate(candidates.size());
        Place(*entity, candidates[k]);
        animal.iCreatedEntityID = entity->GetID();
        entity->UpdateGlobalVisibility();
        candidates.erase(candidates.begin() + std::ptrdiff_t(k));
    }
    // Set even when some records were skipped; those get their animal only at a later filling,
    // after the zone has been cleared.
    bFilled = true;
}

void CAnimalsZone::ClearSpawned()
{
    for (tAnimal& animal : animals) {
        if (animal.iCreatedEntityID == -1) {
            continue;
        }
        // Only an entity that GetHitableEntityByID finds goes back to the pool; the record is
        // reset to -1 either way, and respawn counters are left as they are.
        if (CEntity* entity = gaEntityManager::Instance().GetHitableEntityByID(animal.iCreatedEntityID)) {
            CAIAnimalPhysics::ReturnToPool(entity, false, true);
        }
        animal.iCreatedEntityID = -1;
    }
    bFilled = false;
}

void CAnimalsZone::SetActive(bool active)
{
    bActive = active;
    if (active) {
        return;
    }
    // Deactivating cancels the live player's walk and shooting before the animals go back to their
    // pools; activating only sets the flag, and the next Update fills the zone.
    if (CAIPlayerCharacter* player = CAIPlayerCharacter::GetLiveInstance()) {
        player->CancelWalk();
        player->CancelShooting();
    }
    ClearSpawned();
}

bool CAnimalsZone::OwnsEntity(int32_t entityID) const
{
    return std::any_of(animals.begin(), animals.end(),
                       [entityID](const tAnimal& animal) { return animal.iCreatedEntityID == entityID; });
}

bool CAnimalsZone::OnAnimalRemoved(int32_t entityID, bool respawn)
{
    for (tAnimal& animal : animals) {
        if (animal.iCreatedEntityID == entityID) {
            animal.iCreatedEntityID = -1;
            if (respawn) {
                // A period of 10 s makes the counter 600 ticks, so the animal comes back at the
                // first filling at least 600 updates later.
                animal.iRespawnTickCounter = PeriodTicks(fRespawnPeriod);
            }
            return true;
        }
    }
    return false;
}

bool CAnimalsZone::Save(enXml& element) const
{
    const tKeys& k = Keys();
    // Every record is written with its counter and entity identifier; the amount itself is not
    // written, the number of records stands for it.
    for (const tAnimal& animal : animals) {
        enXml* child = element.AddChild(k.Animal);
        child->SetStringAttribute(k.sName, animal.sName.str());
        child->SetIntAttribute(k.iRespawnTickCounter, animal.iRespawnTickCounter);
        child->SetIntAttribute(k.iCreatedEntityID, animal.iCreatedEntityID);
    }
    element.SetFloatSubParameter(k.fRespawnPeriod, fRespawnPeriod);
    WriteSpawnFlags(element);
    element.SetBoolSubParameter(k.bFilled, bFilled);
    return CZone::Save(element);
}

eZoneLoadResult CAnimalsZone::Load(const enXml& element)
{
    const tKeys&    k = Keys();
    eZoneLoadResult result = ZONE_LOADED;
    animals.clear();
    for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
        if (child->GetTag() != k.Animal) {
            continue;
        }
        tAnimal animal;
        // A record missing an attribute marks the load failed but is still added.
        if (!child->GetHashStringAttribute(k.sName, animal.sName) ||
            !child->GetIntAttribute(k.iRespawnTickCounter, animal.iRespawnTickCounter) ||
            !child->GetIntAttribute(k.iCreatedEntityID, animal.iCreatedEntityID)) {
            result = ZONE_LOAD_FAILED;
        }
        if (animal.iCreatedEntityID != -1) {
            // Saved identifiers are the old ones; GetEntityBySavedID finds the restored entity,
            // and its current identifier takes their place.
            const CEntity* entity = gaEntityManager::Instance().GetEntityBySavedID(animal.iCreatedEntityID);
            if (entity) {
                animal.iCreatedEntityID = entity->GetID();
            } else {
                CDebugLog::Instance().LogLevel(0, "CAnimalsZone::Load: Failed to get animal entity by former ID=%i",
                                               animal.iCreatedEntityID);
                animal.iCreatedEntityID = -1;
                // A failed load is never turned into ZONE_LOADED_ENTITIES_GONE.
                if (result == ZONE_LOADED) {
                    result = ZONE_LOADED_ENTITIES_GONE;
                }
            }
        }
        animals.push_back(animal);
    }
    element.GetFloatSubParameter(k.fRespawnPeriod, fRespawnPeriod);
    ReadSpawnFlags(element);
    element.GetBoolSubParameter(k.bFilled, bFilled);
    // A zone saved filled whose animals did not come back with the game has
    // none out: it counts as empty and fills again when in view, or its
    // animals would stay away until the view first left its far band.
    if (bFilled && std::none_of(animals.begin(), animals.end(),
                                [](const tAnimal& animal) { return animal.iCreatedEntityID != -1; })) {
        bFilled = false;
    }
    const eZoneLoadResult base = CZone::Load(element);
    ComputeBands();
    // A failure of the base load outranks this zone's own result.
    return base == ZONE_LOAD_FAILED ? ZONE_LOAD_FAILED : result;
}

void CAnimalsZone::DrawDebug() const
{
    std::ostringstream label;
    label << sID.str();
    std::map<std::string, int> counts;
    for (const tAnimal& animal : animals) {
        // std::map sorts the names, so the label lists one line per animal class in alphabetical
        // order, such as "(3 of X)".
        ++counts[animal.sName.str()];
    }
    for (const auto& count : counts) {
        label << "\n(" << count.second << " of " << count.first << ")";
    }
    // The period line appears only for a period that is not zero.
    if (std::fabs(fRespawnPeriod) > kFloatEpsilon) {
        label << "\n(RP=" << fRespawnPeriod << "s)";
    }
    // A zone without animals draws grey with top byte 0x55, whether it is active or not.
    DrawZone(animals.empty() ? 0x557f7f7fu : ZoneColor(0xffff7f3fu), label.str());
}
