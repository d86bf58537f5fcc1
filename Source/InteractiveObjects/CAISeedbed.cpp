/*
 * Runs a garden bed through a fixed cycle. The hero digs it, which may turn up bait, then plants a
 * seed in the hole; timers grow a sprout into a small plant and then a ripe one, and harvesting
 * returns the bed to bare ground. Interact starts the hero's digging or pick-up movement with
 * OnActionDone as the callback, and ActionDone then advances the bed according to the state it is
 * in when the movement ends. Tick drives the timed steps, and SetState applies each state's looks,
 * cursor and ability requirement. Plant names come from one bag shared by all beds, and saved
 * states reuse the entity-file keys through ReadKeys.
 */
#include "Source/InteractiveObjects/CAISeedbed.h"

#include <algorithm>
#include <utility>

#include "Source/Informers/Informers.h"
#include "Source/InteractiveObjects/WorldObjectServices.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Trophys/CTrophysManager.h"
#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "engine/base/CRandom.h"
#include "engine/base/StringUtil.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/xml/enXml.h"

namespace {

// Hashed key names for the entity-file and saved-state parameters, built once so each read and
// write avoids rehashing the text.
struct tKeys
{
    hashstring sPlantsList{"sPlantsList"}, sDigMouseCursor{"sDigMouseCursor"}, sSeedMouseCursor{"sSeedMouseCursor"},
        sPickUpMouseCursor{"sPickUpMouseCursor"}, sPlantAbility{"sPlantAbility"},
        fSeedToUnripeTime{"fSeedToUnripeTime"}, fUnripeToRipeTime{"fUnripeToRipeTime"},
        fSelfBuryTime{"fSelfBuryTime"}, fSelfBuryDistance{"fSelfBuryDistance"},
        iMaxRandomNumBaits{"iMaxRandomNumBaits"}, eSeedbedState{"eSeedbedState"}, sPlant{"sPlant"},
        iTickCounter{"iTickCounter"};
    hashstring iSpadeLevelDigs[3] = {hashstring("iSpadeLevel1Digs"), hashstring("iSpadeLevel2Digs"),
                                     hashstring("iSpadeLevel3Digs")};
};

// The function-local static is built on first use and shared by ReadKeys, SaveState and LoadState.
const tKeys& Keys()
{
    static const tKeys s_keys;
    return s_keys;
}

const char* const kSeed = "Seed";
const char* const kBait = "Bait";
// A broker flag that reads as true while unset, so the first dig of a game is the special one.
const char* const kFirstDigging = "Game\\SeedBed\\bDoOnceHack";

// Every piece between ";" and ",", empty ones too.
std::vector<std::string> SplitPlants(const std::string& text)
{
    std::vector<std::string> pieces;
    // Because empty pieces are kept, "a;;b" yields three entries, and the middle one can later be
    // drawn as an empty plant name.
    SplitString(text, ";,", pieces, false);
    return pieces;
}

// A draw of the program's generator scaled to 0 .. count - 1 (count at
// most 2^31).
int32_t Draw(int64_t count)
{
    // The product is widened to 64 bits so that a large count cannot overflow it; for example,
    // count 4 with a draw of 20000 gives 80000 / 32768 = 2.
    return int32_t((int64_t(CRandom::Next()) * count) / 32768);
}

}  // namespace

// One bag is shared by every bed, so a plant comes up again only after the whole bag has been
// drawn.
std::vector<std::string>& CAISeedbed::PlantBag()
{
    static std::vector<std::string> s_bag;
    return s_bag;
}

CAISeedbed::CAISeedbed(const enXml& element) : CAIInteractiveObject(element)
{
    // Entity files give durations in seconds, and this reader converts them to ticks.
    ReadKeys(element, &ReadSecondsAsTicks);
    CPickUpObjectsManager::Instance().RegisterObject(this);
}

void CAISeedbed::ReadKeys(const enXml& element, tReadTicks readTicks)
{
    const tKeys& k = Keys();
    std::string plants;
    // The list is replaced only when the key is present; otherwise it keeps its earlier contents.
    if (element.GetStringSubParameter(k.sPlantsList, plants)) {
        sPlantsList = SplitPlants(plants);
    }
    element.GetStringSubParameter(k.sDigMouseCursor, sDigMouseCursor);
    element.GetStringSubParameter(k.sSeedMouseCursor, sSeedMouseCursor);
    element.GetStringSubParameter(k.sPickUpMouseCursor, sPickUpMouseCursor);
    element.GetStringSubParameter(k.sPlantAbility, sPlantAbility);
    readTicks(element, k.fSeedToUnripeTime, iSeedToUnripeTicks);
    readTicks(element, k.fUnripeToRipeTime, iUnripeToRipeTicks);
    readTicks(element, k.fSelfBuryTime, iSelfBuryTicks);
    element.GetFloatSubParameter(k.fSelfBuryDistance, fSelfBuryDistance);
    element.GetIntSubParameter(k.iMaxRandomNumBaits, iMaxRandomNumBaits);
    for (int i = 0; i < 3; ++i) {
        element.GetIntSubParameter(k.iSpadeLevelDigs[i], iSpadeLevelDigs[i]);
    }
}

// Reads no keys, so every field keeps the default from the header.
CAISeedbed::CAISeedbed(CEntity& owner) : C_AI(&owner), CAIInteractiveObject(owner)
{
    CPickUpObjectsManager::Instance().RegisterObject(this);
}

CAISeedbed::~CAISeedbed()
{
    // Removes the bed from the registry so that it holds no pointer to a destroyed bed.
    CPickUpObjectsManager::Instance().UnregisterObject(this);
}

// ---- the hero's actions ----

void CAISeedbed::OnClick()
{
    QueueOnPickUpStack();
}

void CAISeedbed::Interact()
{
    CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    // With no live hero the bed also stays on the pick-up stack, because the return comes before
    // the removal below.
    if (!hero) {
        return;
    }
    // Passed as a CAIInteractiveObject pointer because OnActionDone casts the void pointer back to
    // exactly that type.
    CAIInteractiveObject* const context = this;
    switch (eSeedbedState) {
        case BED_NORMAL: {
            // Without a spade there is no stroke count: nothing is dug.
            int32_t strokes = 0;
            // The stroke count comes from iSpadeLevelDigs for the spade level, with defaults of 3,
            // 2 and 1.
            if (StrokesForToolLevel(CInventoryManager::Instance().GetToolLevel("Spade", true), iSpadeLevelDigs,
                                    strokes)) {
                hero->StartDigging(GetOwner(), strokes, &OnActionDone, context);
            }
            break;
        }
        case BED_HOLE:
            // The seed is only checked here; it is taken from the inventory in ActionDone, once
            // the pick-up movement has finished.
            if (CInventoryManager::Instance().GetInventoryItemAmount(kSeed) < 1) {
                ShowLocalisedTextAbovePlayer("pop_needseeds");
            } else {
                hero->StartPickUp(&OnActionDone, context);
            }
            break;
        case BED_RIPE:
            hero->StartPickUp(&OnActionDone, context);
            break;
        default:
            break;
    }
    // Reached in every state once a hero exists, including the sprout and unripe states, where
    // nothing starts.
    CPickUpObjectsManager::Instance().RemoveFromStack(this);
}

void CAISeedbed::OnActionDone(void* context)
{
    if (context) {
        // The void pointer is first restored to the type it was passed as; objects that are not
        // beds are ignored.
        if (auto* bed = dynamic_cast<CAISeedbed*>(static_cast<CAIInteractiveObject*>(context))) {
            bed->ActionDone();
        }
    }
}

void CAISeedbed::ActionDone()
{
    CInventoryManager& inventory = CInventoryManager::Instance();
    // The bed acts on its state at the moment the movement ends, not on the state it had when the
    // movement started.
    switch (eSeedbedState) {
        case BED_NORMAL:
            DigUpBait();
            Interface::RefreshAllWindows();
            SetState(BED_HOLE);
            break;
        case BED_HOLE:
            inventory.RemoveItemFromInventory(kSeed, 1, true);
            Interface::RefreshAllWindows();
            SetState(BED_SPROUT);
            // Disabled while the plant grows; Tick enables the bed again when it ripens.
            Disable();
            // Drawn after the sprout appears, which needs no name; the name is first used when the
            // small plant is spawned.
            sPlant = NextPlant();
            PlaySoundEvent("hero_plant");
            break;
        case BED_RIPE:
            if (!inventory.AddItemToInventory(sPlant, 1, true, true)) {
                // On a full inventory the bed stays ripe, so the harvest can be tried again.
                ReportNoRoomInInventory();
                break;
            }
            PlaySoundEvent("object_take");
            Interface::RefreshAllWindows();
            if (const CEntity* owner = GetOwner()) {
                SpawnItemFlyer(sPlant, GetEntityWorldPoint(*owner));
            }
            Interface::HighlightTasksForItem(hashstring(sPlant));
            // Returning to normal kills the ripe plant child, whose name is sPlant.
            SetState(BED_NORMAL);
            break;
        default:
            break;
    }
}

void CAISeedbed::DigUpBait() const
{
    CBroker& broker = CBroker::Instance();
    const bool first = broker.GetBoolSubParameterRet(kFirstDigging, true);
    // Draws from 0 to iMaxRandomNumBaits: a maximum of 3 gives Draw(4). A negative maximum is
    // clamped so that the result is always 0.
    int32_t    baits = Draw(int64_t(std::max(iMaxRandomNumBaits, 0)) + 1);
    if (first) {
        // The first bed dug in a game always gives three, to teach fishing.
        baits = 3;
        // The flag is cleared in the broker, so later beds in the same game use the random draw.
        broker.SetBoolSubParameter(kFirstDigging, false);
    } else if (baits == 0) {
        ShowLocalisedTextAbovePlayer("pop_nobaitfound");
        return;
    }
    CInventoryManager& inventory = CInventoryManager::Instance();
    const int32_t      before = inventory.GetInventoryItemAmount(kBait);
    if (!inventory.AddItemToInventory(kBait, baits, true, false)) {
        // When the add fails, the count becomes whatever actually arrived; for example, 5 before
        // and 6 after gives 1.
        baits = inventory.GetInventoryItemAmount(kBait) - before;
    }
    if (baits > 0) {
        PlaySoundEvent("object_take");
        if (const CEntity* owner = GetOwner()) {
            SpawnItemFlyer(kBait, GetEntityWorldPoint(*owner));
        }
    } else {
        ReportNoRoomInInventory();
    }
}

std::string CAISeedbed::NextPlant() const
{
    std::vector<std::string>& bag = PlantBag();
    // Refilled only when the bag is empty, and from the list of whichever bed finds it empty.
    if (bag.empty() && !sPlantsList.empty()) {
        bag = sPlantsList;
        const int32_t count = int32_t(bag.size());
        // Makes five random swaps per entry, so 4 plants get 20 swaps; a pair that draws the same
        // index twice is skipped.
        for (int32_t swap = 0; swap < 5 * count; ++swap) {
            const int32_t i = Draw(count);
            const int32_t j = Draw(count);
            if (i != j) {
                std::swap(bag[size_t(i)], bag[size_t(j)]);
            }
        }
    }
    // An empty bag together with an empty list yields an empty plant name.
    if (bag.empty()) {
        return std::string();
    }
    // Plants are taken from the back of the bag.
    std::string plant = std::move(bag.back());
    bag.pop_back();
    return plant;
}

// ---- states ----

void CAISeedbed::SetState(int32_t state)
{
    eSeedbedState = state;
    // Each stage's timer starts from zero when the stage is entered.
    iTickCounter = 0;
    sRequiresAbility.clear();
    // Only the hole shows the "Hole" child; every other state shows "Normal", and the plant stages
    // live under it.
    std::string show = "Normal", remove, spawn;
    switch (state) {
        case BED_NORMAL:
            remove = sPlant;
            break;
        case BED_HOLE:
            show = "Hole";
            sRequiresAbility = sPlantAbility;
            break;
        case BED_SPROUT:
            spawn = "Sprout";
            break;
        case BED_UNRIPE:
            remove = "Sprout";
            spawn = sPlant + " Small";
            break;
        case BED_RIPE:
            remove = sPlant + " Small";
            spawn = sPlant;
            break;
        default:
            break;
    }
    if (CEntity* owner = GetOwner()) {
        CEntity* shown = nullptr;
        for (CEntity* child = owner->GetFirstChild(); child; child = child->GetNext()) {
            const bool match = child->GetName() == show;
            // Exactly the children named `show` become visible; if several match, the last one
            // takes the plant stages.
            child->SetVisible(match);
            child->UpdateGlobalVisibility();
            if (match) {
                shown = child;
            }
        }
        if (shown) {
            if (state == BED_NORMAL || state == BED_UNRIPE || state == BED_RIPE) {
                // Only normal, unripe and ripe have an earlier stage to remove; the hole state
                // neither removes nor spawns.
                if (CEntity* stage = shown->GetChildByName(remove)) {
                    stage->Kill();
                }
            }
            if (state == BED_SPROUT || state == BED_UNRIPE || state == BED_RIPE) {
                // For example, with sPlant "Carrot", unripe spawns "Carrot Small" and ripe spawns
                // "Carrot".
                shown->SpawnChildEntity(hashstring_entityname(spawn), IdentityMatrix);
            }
        }
    }
    switch (state) {
        case BED_NORMAL: sMouseCursor = sDigMouseCursor; break;
        case BED_HOLE: sMouseCursor = sSeedMouseCursor; break;
        case BED_RIPE: sMouseCursor = sPickUpMouseCursor; break;
        // The sprout and unripe states have no cursor.
        default: sMouseCursor.clear(); break;
    }
}

bool CAISeedbed::IsHeroFartherThan(float distance) const
{
    CVector2 hero;
    // Without a hero position or an owner, the hero counts as far away, so an open hole can fill
    // itself.
    if (!GetHeroGroundPosition(hero) || !GetOwner()) {
        return true;
    }
    const CVector3 bed = GetEntityPosition(*GetOwner());
    const float    dx = hero.x - bed.x, dy = hero.y - bed.y;
    // Compares squared distances to avoid a square root: a distance of 600 is compared against
    // 360000.
    return dx * dx + dy * dy > distance * distance;
}

void CAISeedbed::Tick()
{
    CAIInteractiveObject::Tick();
    AdvanceTickCounter(iTickCounter);
    switch (eSeedbedState) {
        case BED_HOLE:
            // A hole fills only after its time has passed and while the hero is beyond
            // fSelfBuryDistance.
            if (iTickCounter >= iSelfBuryTicks && IsHeroFartherThan(fSelfBuryDistance)) {
                SetState(BED_NORMAL);
            }
            break;
        case BED_SPROUT:
            if (iTickCounter >= iSeedToUnripeTicks) {
                SetState(BED_UNRIPE);
            }
            break;
        case BED_UNRIPE:
            if (iTickCounter >= iUnripeToRipeTicks) {
                SetState(BED_RIPE);
                CTrophysManager::Instance().CheckFarmerTrophy();
                // Undoes the Disable applied at planting, so the ripe plant can be harvested.
                Enable();
            }
            break;
        default:
            break;
    }
}

// ---- saved state ----

bool CAISeedbed::SaveState(enXml& element) const
{
    const tKeys& k = Keys();
    element.SetIntSubParameter(k.eSeedbedState, eSeedbedState);
    std::string plants;
    for (size_t i = 0; i < sPlantsList.size(); ++i) {
        // Joined with ",", which SplitPlants splits again on load: ["A", "B"] becomes "A,B".
        plants += (i ? "," : "") + sPlantsList[i];
    }
    element.SetStringSubParameter(k.sPlantsList, plants);
    element.SetStringSubParameter(k.sDigMouseCursor, sDigMouseCursor);
    element.SetStringSubParameter(k.sSeedMouseCursor, sSeedMouseCursor);
    element.SetStringSubParameter(k.sPickUpMouseCursor, sPickUpMouseCursor);
    element.SetStringSubParameter(k.sPlantAbility, sPlantAbility);
    // Durations are written as seconds and read back by ReadSavedSeconds in LoadState.
    WriteSavedSeconds(element, k.fSeedToUnripeTime, iSeedToUnripeTicks);
    WriteSavedSeconds(element, k.fUnripeToRipeTime, iUnripeToRipeTicks);
    WriteSavedSeconds(element, k.fSelfBuryTime, iSelfBuryTicks);
    element.SetFloatSubParameter(k.fSelfBuryDistance, fSelfBuryDistance);
    element.SetIntSubParameter(k.iMaxRandomNumBaits, iMaxRandomNumBaits);
    for (int i = 0; i < 3; ++i) {
        element.SetIntSubParameter(k.iSpadeLevelDigs[i], iSpadeLevelDigs[i]);
    }
    element.SetStringSubParameter(k.sPlant, sPlant);
    element.SetIntSubParameter(k.iTickCounter, iTickCounter);
    return CAIInteractiveObject::SaveState(element);
}

bool CAISeedbed::LoadState(const enXml& element)
{
    const tKeys& k = Keys();
    // The state is stored without calling SetState, so no children are spawned or killed on load.
    element.GetIntSubParameter(k.eSeedbedState, eSeedbedState);
    ReadKeys(element, &ReadSavedSeconds);
    element.GetStringSubParameter(k.sPlant, sPlant);
    // The restored counter lets a growing stage resume partway through.
    element.GetIntSubParameter(k.iTickCounter, iTickCounter);
    return CAIInteractiveObject::LoadState(element);
}
