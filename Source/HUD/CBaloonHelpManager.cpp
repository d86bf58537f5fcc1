/*
 * A single manager keeps one record per balloon-help index, pairing a constant table of entity
 * names and flags with run-time state: shown, done, allowed to spawn, and the spawned entity's
 * pointer and identifier. Spawning creates the entity by its table name and marks the record
 * shown. Nearly every query first runs UpdateShownStates, which retires a shown balloon once its
 * entity identifier is no longer registered, so a balloon closed by the player can never return.
 * Only the done and enable flags are saved. Loading first deletes any live balloons and restores
 * the table defaults.
 */
#include "Source/HUD/CBaloonHelpManager.h"

#include <cassert>
#include <cmath>
#include <cstdio>

#include "Source/GameManager/gaGameManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/broker/CBroker.h"
#include "engine/components/CAICoreComponents.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/enXml.h"

namespace {

// One row per balloon index. The row's position, not the number inside its name, is the index
// callers use and the number in the save keys.
struct tBaloonRow
{
    const char* sEntityName;
    bool        bEnableToSpawn;
    bool        bAllowedInMovieMode;
};

// The entity names carry their own numbers, unrelated to the index.
constexpr tBaloonRow kTable[CBaloonHelpManager::kBaloonCount] = {
    {"BaloonHelp1 - YellowNPC", true, false},
    {"BaloonHelp2 - InventoryBtn", true, false},
    {"BaloonHelp3 - InventoryWindow", true, false},
    {"BaloonHelp4 - GotApple", true, false},
    {"BaloonHelp5 - LifeBar", true, false},
    {"BaloonHelp6 - Life20", true, false},
    {"BaloonHelp7 - Life10", true, false},
    {"BaloonHelp8 - Trash", false, false},
    {"BaloonHelp9 - RedNPC", true, false},
    {"BaloonHelp10 - GreenNPC", true, false},
    {"BaloonHelp11 - PickUp", true, false},
    {"BaloonHelp12 - GotATask", true, false},
    {"BaloonHelp13 - Got2Tasks", true, false},
    {"BaloonHelp14 - TaskListBtn", false, false},
    {"BaloonHelp15_0 - Map_Totem", true, false},
    {"BaloonHelp15 - Box_Map", true, false},
    {"BaloonHelp16 - MapStar", true, false},
    {"BaloonHelp17 - FishingNoBait", false, false},
    {"BaloonHelp18 - FishingDig", true, false},
    {"BaloonHelp19 - FishingStart", true, false},
    {"BaloonHelp20 - FishingWaitSwallow", true, true},
    {"BaloonHelp21 - FishingDrag", true, true},
    {"BaloonHelp22 - Fishing2Early", false, false},
    {"BaloonHelp23 - FishingStone", false, false},
    {"BaloonHelp24 - Fishing2Fast", false, false},
    {"BaloonHelp25 - FishingDontSleep", false, false},
    {"BaloonHelp26 - RecipesWindow", true, false},
    {"BaloonHelp27 - CookBtn", true, false},
    {"BaloonHelp28 - 2Recipes", true, false},
    {"BaloonHelp29 - RecipesBtn", true, false},
    {"BaloonHelp34 - HeroDeath", false, false},
    {"BaloonHelp36 - ShopSell", true, false},
    {"BaloonHelp37 - ShopBuy", true, false},
    {"BaloonHelp38 - ShopSellBtn", true, false},
    {"BaloonHelp39 - ShopBuyBtn", true, false},
    {"BaloonHelp40 - ToolsShopNoMoney", true, false},
    {"BaloonHelp41 - ToolsShopBuyBtn", true, false},
    {"BaloonHelp42 - ToolsShopCancelBuyBtn", true, false},
    {"BaloonHelp43 - ToolsShopTabBtn", true, false},
    {"BaloonHelp44 - WorkshopNoSource", true, false},
    {"BaloonHelp45 - WorkshopMakeTimber", true, false},
    {"BaloonHelp46 - WorkshopMakeLumber", true, false},
    {"BaloonHelp53 - PutSeed", true, false},
    {"BaloonHelp54 - PickUpVegetable", true, false},
    {"BaloonHelp55 - ChopTree", true, false},
    {"BaloonHelp56 - MagicRecipesBtn", true, false},
    {"BaloonHelp57 - MagicBtn1", true, false},
    {"BaloonHelp58 - PickUpMagicHerb", true, false},
    {"BaloonHelp59 - TrophysBtn", true, false},
    {"", true, false},
    {"BaloonHelp60 - TaskInfoHint1", false, false},
    {"BaloonHelp61 - TaskInfoHint2", false, false},
};

// Builds a save key from the table index. For example, "bHelp%iDone" with index 8 (the RedNPC row,
// named BaloonHelp9) gives "bHelp8Done". The 32-byte buffer truncates anything longer.
hashstring Key(const char* format, int index)
{
    char key[32];
    std::snprintf(key, sizeof(key), format, index);
    return hashstring(key);
}

}  // namespace

// The function-local static is built on first use, and its constructor fills the records from the
// table.
CBaloonHelpManager& CBaloonHelpManager::Instance()
{
    static CBaloonHelpManager s_manager;
    return s_manager;
}

CBaloonHelpManager::CBaloonHelpManager()
{
    RestoreTable();
}

// An out-of-range index yields an empty name instead of reading past the table.
const char* CBaloonHelpManager::GetEntityName(int index)
{
    return Valid(index) ? kTable[index].sEntityName : "";
}

bool CBaloonHelpManager::IsAllowedInMovieMode(int index)
{
    return Valid(index) && kTable[index].bAllowedInMovieMode;
}

// Only resets the records and copies each row's spawn flag; it never touches entities, which is
// why Reset deletes them before calling it.
void CBaloonHelpManager::RestoreTable()
{
    for (int i = 0; i < kBaloonCount; ++i) {
        m_records[size_t(i)]                = tRecord{};
        m_records[size_t(i)].bEnableToSpawn = kTable[i].bEnableToSpawn;
    }
}

// Done records are skipped. A shown record whose entity identifier has vanished becomes done and
// loses its spawn permission.
void CBaloonHelpManager::UpdateShownStates()
{
    const gaEntityManager& entities = gaEntityManager::Instance();
    for (tRecord& record : m_records) {
        if (!record.bShown || record.bDone) {
            continue;
        }
        record.bShown = entities.IsValidEntityID(record.iEntityID);
        if (!record.bShown) {
            record.bDone          = true;
            record.bEnableToSpawn = false;
            record.pEntity        = nullptr;
            record.iEntityID      = -1;
        }
    }
}

// The enable flag is not consulted here; callers are expected to check CanSpawn. IsShown and
// IsDone each refresh the states.
CEntity* CBaloonHelpManager::Spawn(int index)
{
    if (!Valid(index) || IsShown(index) || IsDone(index)) {
        return nullptr;
    }
    tRecord&    record = m_records[size_t(index)];
    const char* name   = kTable[index].sEntityName;
    // The row with an empty name creates no entity, yet the record is still marked shown, with
    // identifier -1.
    CEntity*    entity = name[0] != '\0' ? gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(name))
                                         : nullptr;
    record.pEntity   = entity;
    record.iEntityID = entity ? entity->GetID() : -1;
    record.bShown    = true;
    return entity;
}

namespace {

// World objects and the hero lie around depth 0.5 (sorted by their place on
// the ground); the display starts at 0.23. A balloon hung on one of them is
// drawn at this depth, in front of every tree, person and hut and behind the
// display.
constexpr float kWorldBaloonDepth = 0.3f;

// The level's entities and the hero are drawn in the world's depth order;
// the hero's entity hangs outside the level's root, at the depth of his
// place on the ground, so a tree nearer the eye would cover his balloons.
bool IsInWorld(const CEntity* entity)
{
    // Either link may be missing. In that case only the hero's chain can match, or nothing does.
    const tGameManagerLinks&  links = GameManagerLinks();
    const CEntity*            layer = links.GetDynamicLayer ? links.GetDynamicLayer() : nullptr;
    const CEntity*            root  = layer ? layer->GetParent() : nullptr;
    const CAIPlayerCharacter* hero  = CAIPlayerCharacter::GetLiveInstance();
    const CEntity*            heroEntity = hero ? hero->GetOwner() : nullptr;
    // Walks up from the entity itself, so passing the level root or the hero's entity also counts
    // as in the world.
    for (const CEntity* e = entity; e; e = e->GetParent()) {
        if ((root && e == root) || (heroEntity && e == heroEntity)) {
            return true;
        }
    }
    return false;
}

// Keeps the balloon's place above its object and sets its depth in front of
// the world: the object's own depth would let what stands nearer cover it.
void LiftAboveWorld(CEntity& baloon, const CEntity& parent)
{
    // Solves the balloon's local z so that the parent's z plus local z times the parent's z scale
    // equals 0.3. For example, parent z 0.5 and scale 1 give a local z of -0.2.
    const CMatrix& p      = parent.GetGlobalMatrix();
    const float    zScale = p.m[2][2];
    // A near-zero scale would divide by almost nothing, and a NaN also fails this test; the
    // balloon then keeps its depth.
    if (!(std::fabs(zScale) > 1e-6f)) {
        return;
    }
    baloon.Matrix().m[3][2] = (kWorldBaloonDepth - p.m[3][2]) / zScale;
    // Recomputes the global matrix now, so the changed local depth takes effect before the next
    // use.
    baloon.UpdateGlobalMatrix(true);
}

}  // namespace

// Moves the balloon from wherever creation placed it to the given parent. Only world parents get
// the depth lift; display parents keep the balloon's own depth.
CEntity* CBaloonHelpManager::SpawnBaloonOnEntity(int index, CEntity* parent)
{
    CEntity* entity = Spawn(index);
    if (entity && parent) {
        if (CEntity* old = entity->GetParent()) {
            old->RemoveChild(entity);
        }
        parent->AddChild(entity);
        if (IsInWorld(parent)) {
            LiftAboveWorld(*entity, *parent);
        }
    }
    return entity;
}

// Without a dynamic layer, the balloon keeps its original parent but still receives the
// translation.
CEntity* CBaloonHelpManager::SpawnBaloon(int index, const CVector3* position)
{
    CEntity* entity = Spawn(index);
    if (entity && position) {
        const tGameManagerLinks& links = GameManagerLinks();
        if (CEntity* layer = links.GetDynamicLayer ? links.GetDynamicLayer() : nullptr) {
            if (CEntity* old = entity->GetParent()) {
                old->RemoveChild(entity);
            }
            layer->AddChild(entity);
        }
        entity->AddSuffixAI(new CAIMatrix(MatrixTranslation(position->x, position->y, position->z), entity));
    }
    return entity;
}

bool CBaloonHelpManager::IsDone(int index)
{
    UpdateShownStates();
    return Valid(index) && m_records[size_t(index)].bDone;
}

bool CBaloonHelpManager::IsShown(int index)
{
    UpdateShownStates();
    return Valid(index) && m_records[size_t(index)].bShown;
}

// A done balloon is refused first. Movie mode then blocks every row not allowed in it, with the
// broker value defaulting to false. Only then does the enable flag decide.
bool CBaloonHelpManager::CanSpawn(int index)
{
    UpdateShownStates();
    if (!Valid(index) || m_records[size_t(index)].bDone) {
        return false;
    }
    if (!kTable[index].bAllowedInMovieMode &&
        CBroker::Instance().GetBoolSubParameterRet("Game\\bMovieModeOn", false)) {
        return false;
    }
    return m_records[size_t(index)].bEnableToSpawn;
}

bool CBaloonHelpManager::IsAnyShown()
{
    return GetShownIndex() != -1;
}

// Returns the lowest shown index, or -1 when none is shown.
int CBaloonHelpManager::GetShownIndex()
{
    UpdateShownStates();
    for (int i = 0; i < kBaloonCount; ++i) {
        if (m_records[size_t(i)].bShown) {
            return i;
        }
    }
    return -1;
}

// Every shown balloon is retired for good. With deleteNow it is removed immediately; otherwise it
// gets Kill. Both paths clear the pointer and identifier.
void CBaloonHelpManager::HideShownBaloons(bool deleteNow)
{
    UpdateShownStates();
    for (tRecord& record : m_records) {
        if (!record.bShown || record.bDone) {
            continue;
        }
        record.bShown         = false;
        record.bDone          = true;
        record.bEnableToSpawn = false;
        if (record.pEntity) {
            if (deleteNow) {
                RemoveEntityNow(record.pEntity);
            } else {
                record.pEntity->Kill();
            }
        }
        record.pEntity   = nullptr;
        record.iEntityID = -1;
    }
}

// Logs and asserts. Where asserts are compiled out, it returns false so the caller does nothing.
bool CBaloonHelpManager::CheckIndex(const char* method, int index)
{
    if (Valid(index)) {
        return true;
    }
    // Callers pass an eBaloon of our own code, never a number read from data.
    CDebugLog::Instance().LogLevel(1, "CBaloonHelpManager::%s: balloon %i is out of range (0 to %i).", method,
                                   index, kBaloonCount - 1);
    assert(!"CBaloonHelpManager: balloon index out of range");
    return false;
}

// Any spawned entity is only forgotten here, not removed.
void CBaloonHelpManager::MarkDone(int index)
{
    if (!CheckIndex("MarkDone", index)) {
        return;
    }
    tRecord& record       = m_records[size_t(index)];
    record.bShown         = false;
    record.bDone          = true;
    record.bEnableToSpawn = false;
    record.pEntity        = nullptr;
    record.iEntityID      = -1;
}

// A done balloon stays unable to spawn.
void CBaloonHelpManager::EnableToSpawn(int index)
{
    if (CheckIndex("EnableToSpawn", index) && !m_records[size_t(index)].bDone) {
        m_records[size_t(index)].bEnableToSpawn = true;
    }
}

// Unlike EnableToSpawn, this sets the flag even on a done record. An empty name matches the
// table's nameless row.
bool CBaloonHelpManager::EnableToSpawnByName(const std::string& name)
{
    for (int i = 0; i < kBaloonCount; ++i) {
        if (name == kTable[i].sEntityName) {
            m_records[size_t(i)].bEnableToSpawn = true;
            return true;
        }
    }
    return false;
}

// The refresh runs first, so a balloon closed since the last query is saved as done. Shown state
// and entities are not saved.
bool CBaloonHelpManager::SaveState(enXml& element)
{
    UpdateShownStates();
    for (int i = 0; i < kBaloonCount; ++i) {
        element.SetBoolSubParameter(Key("bHelp%iDone", i), m_records[size_t(i)].bDone);
        element.SetBoolSubParameter(Key("bHelp%iEnableToSpawn", i), m_records[size_t(i)].bEnableToSpawn);
    }
    return true;
}

bool CBaloonHelpManager::LoadState(const enXml& element)
{
    // Reset deletes live balloons and clears every shown flag, so a loaded game starts with no
    // balloon on screen.
    Reset();
    for (int i = 0; i < kBaloonCount; ++i) {
        element.GetBoolSubParameter(Key("bHelp%iDone", i), m_records[size_t(i)].bDone);
        element.GetBoolSubParameter(Key("bHelp%iEnableToSpawn", i), m_records[size_t(i)].bEnableToSpawn);
    }
    return true;
}

void CBaloonHelpManager::Reset()
{
    // The pointer is followed only while its identifier is still registered,
    // so a balloon the player already closed is never touched.
    const gaEntityManager& entities = gaEntityManager::Instance();
    for (tRecord& record : m_records) {
        // The second check also guards against a registered identifier that now belongs to a
        // different entity.
        if (record.pEntity && entities.IsValidEntityID(record.iEntityID) &&
            entities.GetEntityByID(record.iEntityID) == record.pEntity) {
            RemoveEntityNow(record.pEntity);
        }
    }
    RestoreTable();
}
