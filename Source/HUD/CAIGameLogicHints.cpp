// The game logic's tutorial: which help balloon to show next, and when the
// one on screen has done its job.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "Source/GameLogic/CAIGameLogic.h"
#include "Source/GameManager/gaGameManager.h"
#include "Source/HUD/CAIWantsTalkNotifiersManager.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/InteractiveObjects/CAIDeadTree.h"
#include "Source/InteractiveObjects/CAIPickUpObject.h"
#include "Source/InteractiveObjects/CAISeedbed.h"
#include "Source/InteractiveObjectsManager/CInteractiveObjectsManager.h"
#include "Source/InteractiveObjectsManager/CPickUpObjectsManager.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CStaticGrid.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Player/CAIPlayerFishing.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/TasksManager/CTasksManager.h"
#include "Source/InventoryManager/CBonusPresentation.h"
#include "Source/Windows/CAIInventoryWindow.h"
#include "Source/Windows/CAIMapFunctionality.h"
#include "Source/Windows/CAITaskBar.h"
#include "Source/Windows/CAIWindow.h"
#include "Source/Windows/CWindowsManager.h"
#include "engine/app/GameFrame.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CAIDialog.h"
#include "engine/xml/enXml.h"

namespace {

constexpr int   kHintPeriod = 15;
constexpr float kSearchRadius = 300.0f;
constexpr float kViewMargin = 50.0f;
// Twenty seconds of the hint passes, which come every kHintPeriod ticks.
constexpr int   kBlinkLimit = (kTicksPerSecond * 20) / kHintPeriod;
constexpr float kScrollRest = kFloatEpsilon;

// Every pass of the ladder that reaches its last row counts here, for the
// whole program.
int32_t s_iBlinkCounter = 0;

const hashstring kMapWindow("Windows\\Map");
const hashstring kRecipeListWindow("Windows\\RecipeList");
const hashstring kInventoryWindow("Windows\\Inventory");

bool IsOpen(const CAIWindow* window)
{
    return window && (window->GetState() == FadingIn || window->GetState() == Shown);
}

bool IsClosed(const CAIWindow* window)
{
    return !window || window->GetState() == Hidden;
}

CAIWindow* FindWindow(const hashstring& id)
{
    return CWindowsManager::Instance().FindWindow(id, true);
}

CEntity* Child(CEntity* entity, const char* name)
{
    return entity ? entity->GetChildByName(name) : nullptr;
}

int32_t Amount(const char* item)
{
    return CInventoryManager::Instance().GetInventoryItemAmount(item);
}

bool ToolAvailable(const char* tool)
{
    return CInventoryManager::Instance().IsToolAvailable(tool);
}

CBaloonHelpManager& Baloons()
{
    return CBaloonHelpManager::Instance();
}

// The first of the objects of kind `id` within the search radius that is a
// T and passes `test`.
template <class T, class Test>
T* FindNear(const CVector2& point, const char* id, Test test)
{
    for (CAIInteractiveObject* object :
         CInteractiveObjectsManager::Instance().FindObjectsInRadius(point, kSearchRadius, hashstring(id))) {
        T* const typed = dynamic_cast<T*>(object);
        if (typed && test(*typed)) {
            return typed;
        }
    }
    return nullptr;
}

CEntity* WindowEntity(CAIWindow* window)
{
    return window ? window->GetOwner() : nullptr;
}

}  // namespace

int32_t CAIGameLogic::GetBlinkCounter()
{
    return s_iBlinkCounter;
}

void CAIGameLogic::SetBlinkCounter(int32_t counter)
{
    s_iBlinkCounter = counter;
}

hashstring CAIGameLogic::FindExclamationObject(const std::string& color, bool inView, bool onMap) const
{
    const enXml* exclamations = CBroker::Instance().FindNodeNoCreate("View\\Exclamations");
    if (!exclamations) {
        return hashstring();
    }
    const CScenarioTopic& topic = CScenarioTopic::Instance();
    CAIWindow* const       map = onMap ? FindWindow(kMapWindow) : nullptr;
    const auto* const      markers = dynamic_cast<const CAIMapFunctionality*>(map);
    for (const enXml* child = exclamations->GetFirstChild(); child; child = child->GetNext()) {
        std::string value;
        if (!child->GetStringValue(value) || value != color) {
            continue;
        }
        const hashstring& id = child->GetTag();
        CEntity* const    entity = topic.GetObjectEntity(id, false);
        if (!entity || !entity->GetChildByName("Exclamations")) {
            continue;
        }
        CVector3 position;
        if (inView && !(topic.GetObjectPosition(id, position, false) && IsPointInViewport(position, kViewMargin))) {
            continue;
        }
        if (onMap && map && !(markers && markers->IsMarkerVisible(id))) {
            continue;
        }
        return id;
    }
    return hashstring();
}

namespace {

// What the rows of the tutorial's ladder read and change in one pass.
struct tHintPass
{
    const CAIGameLogic& logic;
    CBaloonHelpManager& baloons;
    CAIPlayerCharacter& player;
    hashstring&         exclamationItem;   // the object the marked-character balloons point at

    CEntity*        Hero() const { return player.GetOwner(); }
    const CVector2& Origin() const { return player.GetOrigin(); }
    // Each returns true: a shown balloon ends the pass.
    bool Show(eBaloon baloon) const
    {
        baloons.SpawnBaloon(baloon, nullptr);
        return true;
    }
    bool ShowOn(eBaloon baloon, CEntity* entity) const
    {
        baloons.SpawnBaloonOnEntity(baloon, entity);
        return true;
    }
};

// What the shown balloon's test of its end reads: the button pressed this
// tick, and the object a marked-character balloon points at.
struct tShownPass
{
    CBaloonHelpManager&       baloons;
    const CAIPlayerCharacter& player;
    const std::string&        pressed;
    const hashstring&         exclamationItem;

    bool Pressed(const char* control) const { return pressed == control; }
    // The object the balloon points at no longer carries a mark of `color`.
    bool MarkGone(const char* color) const
    {
        static const std::string s_none;
        return exclamationItem.empty() ||
               CBroker::Instance().GetStringSubParameterRet("View\\Exclamations\\" + exclamationItem.str(),
                                                            s_none) != color;
    }
    static bool Scrolled(const char* path)
    {
        return std::fabs(CBroker::Instance().GetFloatSubParameterRet(path, 0.0f)) > kScrollRest;
    }
};

// A row of the ladder, tried only while its balloon may spawn: true when it
// ends the pass (it showed its balloon, or a window it opened must be seen
// first), false to go on to the next row.
using tHintRow = bool (*)(tHintPass& pass, eBaloon baloon);
// While the row's balloon is shown: true once it has done its job and goes.
using tHideWhen = bool (*)(const tShownPass& pass);

struct tLadderRow
{
    eBaloon   eBaloonID;
    tHintRow  fTry;    // null: a balloon another part of the game shows
    tHideWhen fHide;   // null: it stays until its entity goes
};

CEntity* MapMarkersLayer(CAIWindow* map)
{
    return Child(WindowEntity(map), "Markers Layer");
}

// The story hands the hero the scenario item that stands for the map: the
// map opens and its totem blinks under the balloon. The window opens even
// when the totem cannot be found.
bool MapTotem(tHintPass& pass, eBaloon baloon)
{
    if (Amount("Fake Scenario Item 1") == 0) {
        return false;
    }
    CWindowsManager::Instance().OpenWindow(kMapWindow, "");
    CAIWindow* const map = FindWindow(kMapWindow);
    CEntity* const   totem = IsOpen(map) ? Child(MapMarkersLayer(map), "Totem") : nullptr;
    if (!totem) {
        return false;
    }
    totem->SpawnChildEntity(hashstring_entityname("3 Times Blinker"), IdentityMatrix);
    return pass.ShowOn(baloon, totem);
}

// A character marked in `color` within view gets the balloon; the shown
// balloon goes once the mark changes.
bool MarkedCharacter(tHintPass& pass, eBaloon baloon, const char* color)
{
    const hashstring id = pass.logic.FindExclamationObject(color, true, false);
    CEntity* const   entity = id.empty() ? nullptr : CScenarioTopic::Instance().GetObjectEntity(id, true);
    if (!entity) {
        return false;
    }
    pass.ShowOn(baloon, entity);
    pass.exclamationItem = id;
    return true;
}

// Something in the first slot, and the window closed: its button.
bool InventoryButton(tHintPass& pass, eBaloon baloon)
{
    if (!IsClosed(CAIInventoryWindow::GetLiveInstance())) {
        return false;
    }
    const enXml* const slot = CBroker::Instance().FindNodeNoCreate("Game\\Inventory\\Slots\\Slot1");
    int32_t            amount = 0;
    std::string        item;
    if (!slot || !slot->GetStringSubParameter("sItemID", item) || item.empty()) {
        return false;
    }
    slot->GetIntSubParameter("iAmount", amount);
    return amount > 0 && pass.Show(baloon);
}

// A banana to eat: the inventory opens (made only once the life bar's hint
// was seen) and the balloon points at the banana's icon. An open window
// ends the pass even without the icon; the window's own hint is then done.
bool BananaInInventory(tHintPass& pass, eBaloon baloon)
{
    if (Amount("Banana") < 1) {
        return false;
    }
    CAIInventoryWindow* window = CAIInventoryWindow::GetLiveInstance();
    if (!window && pass.baloons.IsDone(BALOON_LIFE_20)) {
        window = CAIInventoryWindow::CreateInstance();
    }
    if (!window) {
        return false;
    }
    CWindowsManager::Instance().OpenWindow(kInventoryWindow, "");
    pass.baloons.MarkDone(BALOON_INVENTORY_WINDOW);
    CEntity* const slots = Child(window->GetOwner(), "Slots Window");
    if (window->GetState() == Hidden || !slots) {
        return false;
    }
    for (CEntity* slotEntity = slots->GetFirstChild(); slotEntity; slotEntity = slotEntity->GetNext()) {
        CEntity* const place = Child(slotEntity, "Icon Place");
        CEntity* const icon = place ? place->GetFirstChild() : nullptr;
        if (icon && icon->GetName() == "Banana Icon") {
            pass.ShowOn(baloon, icon);
            break;
        }
    }
    return true;
}

bool OnOpenInventory(tHintPass& pass, eBaloon baloon)
{
    CAIInventoryWindow* const window = CAIInventoryWindow::GetLiveInstance();
    return IsOpen(window) && pass.ShowOn(baloon, window->GetOwner());
}

bool LifeBar(tHintPass& pass, eBaloon baloon)
{
    return pass.baloons.IsDone(BALOON_GOT_APPLE) && pass.Show(baloon);
}

template <int tEnergy>
bool EnergyAtMost(tHintPass& pass, eBaloon baloon)
{
    return GetPlayerEnergy() <= float(tEnergy) && pass.Show(baloon);
}

bool PickUpNearby(tHintPass& pass, eBaloon baloon)
{
    CAIInteractiveObject* const pickUp =
        CPickUpObjectsManager::Instance().FindNearestPickUp(pass.Origin(), kSearchRadius, true, true);
    return pickUp && pass.ShowOn(baloon, pickUp->GetOwner());
}

bool FirstTask(tHintPass& pass, eBaloon baloon)
{
    return CTasksManager::GetNumTasks() >= 1 && pass.Show(baloon);
}

bool TaskBarScrolls()
{
    return CTasksManager::GetNumTasks() >= 2 && CAIDialog::IsControlVisible(hashstring("TaskBar Up"), true);
}

// The task bar's arrows; the task list's button follows.
bool TaskBarArrows(tHintPass& pass, eBaloon baloon)
{
    if (!TaskBarScrolls()) {
        return false;
    }
    pass.Show(baloon);
    pass.baloons.EnableToSpawn(BALOON_TASK_LIST_BUTTON);
    return true;
}

bool TaskListButton(tHintPass& pass, eBaloon baloon)
{
    return TaskBarScrolls() && pass.Show(baloon);
}

// The map's totem was seen and the map closed again: its button.
bool MapButton(tHintPass& pass, eBaloon baloon)
{
    CAIWindow* const map = FindWindow(kMapWindow);
    return pass.baloons.IsDone(BALOON_MAP_TOTEM) && map && map->GetState() == Hidden && pass.Show(baloon);
}

// On the open map: the marker of a green, else a yellow, character.
bool MapMarker(tHintPass& pass, eBaloon baloon)
{
    CAIWindow* const map = FindWindow(kMapWindow);
    if (!IsOpen(map)) {
        return false;
    }
    hashstring id = pass.logic.FindExclamationObject("Green", false, true);
    if (id.empty()) {
        id = pass.logic.FindExclamationObject("Yellow", false, true);
    }
    CEntity* const marker = id.empty() ? nullptr : Child(MapMarkersLayer(map), id.c_str());
    return marker && pass.ShowOn(baloon, marker);
}

// The story enables these when they are due.
bool OnHero(tHintPass& pass, eBaloon baloon)
{
    return pass.ShowOn(baloon, pass.Hero());
}

bool SeedbedToDig(tHintPass& pass, eBaloon baloon)
{
    if (!ToolAvailable("Spade")) {
        return false;
    }
    CAIInteractiveObject* const bed =
        CInteractiveObjectsManager::Instance().FindNearestObject(pass.Origin(), kSearchRadius, hashstring("Seedbed"));
    return bed && pass.ShowOn(baloon, bed->GetOwner());
}

bool ReadyToFish(tHintPass& pass, eBaloon baloon)
{
    return ToolAvailable("Spade") && ToolAvailable("FishingRod") && Amount("Bait") >= 1 &&
           pass.ShowOn(baloon, pass.Hero());
}

template <bool (CAIPlayerFishing::*tFishingState)() const>
bool OnFloat(tHintPass& pass, eBaloon baloon)
{
    const CAIPlayerFishing* const fishing = CAIPlayerFishing::GetLiveInstance();
    CEntity* const floatEntity = fishing ? fishing->GetFloatEntity() : nullptr;
    return floatEntity && (fishing->*tFishingState)() && pass.ShowOn(baloon, floatEntity);
}

int32_t Recipes()
{
    return CInventoryManager::Instance().GetNumRecipes(false);
}

CAIWindow* RecipeList()
{
    return FindWindow(kRecipeListWindow);
}

// The first recipe: the list opens with the balloon on it.
bool RecipeListWindow(tHintPass& pass, eBaloon baloon)
{
    if (Recipes() < 1) {
        return false;
    }
    // The balloon goes onto the window now: a window made here joins the
    // registry and opens itself only in its first tick, and no hint is
    // tried while an open window pauses the game, so a balloon left for
    // a later pass would never show and the list would open again after
    // every closing.
    CAIWindow* recipeList = RecipeList();
    CEntity*   owner = recipeList ? recipeList->GetOwner() : nullptr;
    if (!recipeList) {
        owner = gaEntityManager::Instance().CreateEntityByName(hashstring_entityname("RecipeList Window"));
        recipeList = RecipeList();
    }
    if (recipeList) {
        CWindowsManager::Instance().OpenWindow(kRecipeListWindow, "");
    }
    return owner && pass.ShowOn(baloon, owner);
}

template <int tRecipes>
bool OnOpenRecipeList(tHintPass& pass, eBaloon baloon)
{
    CAIWindow* const recipeList = RecipeList();
    return IsOpen(recipeList) && Recipes() >= tRecipes && pass.ShowOn(baloon, recipeList->GetOwner());
}

// The list was seen and closed: its button.
bool RecipesButton(tHintPass& pass, eBaloon baloon)
{
    return pass.baloons.IsDone(BALOON_RECIPES_WINDOW) && IsClosed(RecipeList()) && pass.Show(baloon);
}

bool SeedForHole(tHintPass& pass, eBaloon baloon)
{
    if (!ToolAvailable("Spade") || Amount("Seed") < 1) {
        return false;
    }
    CAISeedbed* const bed =
        FindNear<CAISeedbed>(pass.Origin(), "Seedbed", [](const CAISeedbed& b) { return b.IsHole(); });
    return bed && pass.ShowOn(baloon, bed->GetOwner());
}

bool RipeSeedbed(tHintPass& pass, eBaloon baloon)
{
    if (!ToolAvailable("Spade")) {
        return false;
    }
    CAISeedbed* const bed =
        FindNear<CAISeedbed>(pass.Origin(), "Seedbed", [](const CAISeedbed& b) { return b.IsRipe(); });
    return bed && pass.ShowOn(baloon, bed->GetOwner());
}

bool StandingTree(tHintPass& pass, eBaloon baloon)
{
    if (!ToolAvailable("Axe")) {
        return false;
    }
    CAIDeadTree* const tree = FindNear<CAIDeadTree>(
        pass.Origin(), "", [](const CAIDeadTree& t) { return t.eTreeState == CAIDeadTree::TREE_STANDING; });
    return tree && pass.ShowOn(baloon, tree->GetOwner());
}

bool MagicRecipesButton(tHintPass& pass, eBaloon baloon)
{
    return CInventoryManager::Instance().GetNumRecipes(true) >= 1 && IsClosed(RecipeList()) && pass.Show(baloon);
}

bool FirstMagic()
{
    return CInventoryManager::Instance().IsAbilityAvailable("Ability_Magic_1");
}

bool MagicButton(tHintPass& pass, eBaloon baloon)
{
    return FirstMagic() && pass.Show(baloon);
}

// The first magic at work shows the herbs it reveals.
bool MagicHerb(tHintPass& pass, eBaloon baloon)
{
    if (!FirstMagic() || !CBroker::Instance().GetBoolSubParameterRet("View\\Magic\\bMagic1Active", false)) {
        return false;
    }
    CAIPickUpObject* const herb = FindNear<CAIPickUpObject>(pass.Origin(), "", [](const CAIPickUpObject& p) {
        return p.sID.str().compare(0, 11, "Magic Herb ") == 0;
    });
    return herb && pass.ShowOn(baloon, herb->GetOwner());
}

bool TrophiesButton(tHintPass& pass, eBaloon baloon)
{
    return CInventoryManager::Instance().IsAbilityAvailable("Ability_Trophys") && pass.Show(baloon);
}

// A task's info button on the task bar, while the task list is closed.
bool TaskInfoButton(tHintPass& pass, eBaloon baloon)
{
    CAITaskBar* const taskBar = CAITaskBar::GetLiveInstance();
    if (!taskBar || IsOpen(FindWindow(hashstring("Windows\\TaskList")))) {
        return false;
    }
    CEntity* const info = Child(Child(taskBar->GetOwner(), "Slot"), "Info Button");
    return info && info->IsVisibleGlobal() && pass.Show(baloon);
}

// Nothing to teach: now and then a character who wants to talk blinks.
bool BlinkWaitingCharacter(tHintPass&, eBaloon)
{
    if (++s_iBlinkCounter > kBlinkLimit) {
        s_iBlinkCounter = 0;
        if (CAIWantsTalkNotifiersManager* notifiers = CAIWantsTalkNotifiersManager::GetInstance()) {
            notifiers->BlinkFirstNotifier();
        }
    }
    return true;
}

bool MapClosed(const tShownPass&)
{
    return !IsOpen(FindWindow(kMapWindow));
}

// The task bar's arrows, or the task list's button itself, which also makes
// the list's own hint needless.
bool TaskBarUsed(const tShownPass& pass)
{
    if (pass.Pressed("HUD\\TaskList")) {
        pass.baloons.HideShownBaloons(false);
        pass.baloons.MarkDone(BALOON_TASK_LIST_BUTTON);
        return true;
    }
    return pass.Pressed("TaskBar Up") || pass.Pressed("TaskBar Down");
}

// The fishing hints last only while they are true: "wait for the bite" would
// otherwise still show when the fish has bitten, and keep the "reel in" hint
// from appearing.
bool NotWaitingForBite(const tShownPass&)
{
    const CAIPlayerFishing* const fishing = CAIPlayerFishing::GetLiveInstance();
    return !(fishing && fishing->IsWaitingForBite());
}

bool NotHooked(const tShownPass&)
{
    const CAIPlayerFishing* const fishing = CAIPlayerFishing::GetLiveInstance();
    return !(fishing && fishing->IsFishHooked());
}

// The rows in the order they are tried, each with its balloon and the test
// that ends it once shown.
const tLadderRow kLadder[] = {
    {BALOON_MAP_TOTEM, MapTotem, MapClosed},
    {BALOON_YELLOW_NPC, [](tHintPass& pass, eBaloon baloon) { return MarkedCharacter(pass, baloon, "Yellow"); },
     [](const tShownPass& pass) { return pass.MarkGone("Yellow"); }},
    {BALOON_INVENTORY_BUTTON, InventoryButton, [](const tShownPass& pass) { return pass.Pressed("HUD\\Inventory"); }},
    {BALOON_GOT_APPLE, BananaInInventory, nullptr},
    {BALOON_INVENTORY_WINDOW, OnOpenInventory, nullptr},
    {BALOON_LIFE_BAR, LifeBar, nullptr},
    {BALOON_LIFE_20, EnergyAtMost<20>, [](const tShownPass&) { return GetPlayerEnergy() >= 20.0f; }},
    {BALOON_LIFE_10, EnergyAtMost<10>, nullptr},
    {BALOON_TRASH, OnOpenInventory, nullptr},
    {BALOON_RED_NPC, [](tHintPass& pass, eBaloon baloon) { return MarkedCharacter(pass, baloon, "Red"); },
     [](const tShownPass& pass) { return pass.MarkGone("Red"); }},
    {BALOON_GREEN_NPC, [](tHintPass& pass, eBaloon baloon) { return MarkedCharacter(pass, baloon, "Green"); },
     [](const tShownPass& pass) { return pass.MarkGone("Green"); }},
    {BALOON_PICK_UP, PickUpNearby, nullptr},
    {BALOON_GOT_A_TASK, FirstTask, nullptr},
    {BALOON_GOT_TWO_TASKS, TaskBarArrows, TaskBarUsed},
    {BALOON_TASK_LIST_BUTTON, TaskListButton, [](const tShownPass& pass) { return pass.Pressed("HUD\\TaskList"); }},
    {BALOON_MAP_BOX, MapButton, [](const tShownPass& pass) { return pass.Pressed("HUD\\Map"); }},
    {BALOON_MAP_STAR, MapMarker, MapClosed},
    {BALOON_FISHING_NO_BAIT, OnHero, nullptr},
    {BALOON_FISHING_DIG, SeedbedToDig, [](const tShownPass& pass) { return pass.player.IsDigging(); }},
    {BALOON_FISHING_START, ReadyToFish, nullptr},
    {BALOON_FISHING_WAIT_SWALLOW, OnFloat<&CAIPlayerFishing::IsWaitingForBite>, NotWaitingForBite},
    {BALOON_FISHING_DRAG, OnFloat<&CAIPlayerFishing::IsFishHooked>, NotHooked},
    {BALOON_FISHING_TOO_EARLY, OnHero, nullptr},
    {BALOON_FISHING_STONE, OnHero, nullptr},
    {BALOON_FISHING_TOO_FAST, OnHero, nullptr},
    {BALOON_FISHING_DONT_SLEEP, OnHero, nullptr},
    {BALOON_RECIPES_WINDOW, RecipeListWindow, nullptr},
    {BALOON_COOK_BUTTON, OnOpenRecipeList<1>,
     [](const tShownPass& pass) { return pass.Pressed("Windows\\RecipeList\\Create"); }},
    {BALOON_TWO_RECIPES, OnOpenRecipeList<2>, nullptr},
    {BALOON_RECIPES_BUTTON, RecipesButton, [](const tShownPass& pass) { return pass.Pressed("HUD\\RecipeList"); }},
    {BALOON_HERO_DEATH, OnHero, nullptr},
    {BALOON_PUT_SEED, SeedForHole, nullptr},
    {BALOON_PICK_UP_VEGETABLE, RipeSeedbed, nullptr},
    {BALOON_CHOP_TREE, StandingTree, nullptr},
    {BALOON_MAGIC_RECIPES_BUTTON, MagicRecipesButton,
     [](const tShownPass& pass) { return pass.Pressed("HUD\\MagicRecipeList"); }},
    {BALOON_MAGIC_BUTTON, MagicButton, [](const tShownPass& pass) { return pass.Pressed("HUD\\Magic1\\Button"); }},
    {BALOON_PICK_UP_MAGIC_HERB, MagicHerb, nullptr},
    {BALOON_TROPHIES_BUTTON, TrophiesButton, [](const tShownPass& pass) { return pass.Pressed("HUD\\TrophyRoom"); }},
    {BALOON_TASK_INFO_1, TaskInfoButton, nullptr},
    {BALOON_TASK_INFO_2, TaskInfoButton, nullptr},
    {BALOON_WANTS_TALK_STACK, BlinkWaitingCharacter, nullptr},
    // The shops show these themselves; the tutorial only sees them go once
    // the player has scrolled the goods.
    {BALOON_SHOP_BUY, nullptr,
     [](const tShownPass&) {
         return tShownPass::Scrolled("Windows\\Shop\\ScrollBarLeft") ||
                tShownPass::Scrolled("Windows\\Shop\\ScrollBarRight");
     }},
    {BALOON_TOOLS_SHOP_BUY_BUTTON, nullptr,
     [](const tShownPass&) { return tShownPass::Scrolled("Windows\\ToolsShop\\fScrollBar"); }},
};

}  // namespace

void CAIGameLogic::UpdateTutorialHints()
{
    CBaloonHelpManager& baloons = Baloons();
    if (baloons.IsAnyShown()) {
        UpdateShownBaloon();
        return;
    }
    CAIPlayerCharacter* const player = CAIPlayerCharacter::GetLiveInstance();
    // A bonus pop-up and its caption hold the middle of the screen: a hint
    // waits until they have gone rather than be written over them.
    if (m_iTickCounter % kHintPeriod != 0 || gaGameManager::Instance().bGamePaused || !player ||
        IsBonusPresentationBusy()) {
        return;
    }
    tHintPass pass{*this, baloons, *player, m_sExclamationItem};
    for (const tLadderRow& row : kLadder) {
        if (row.fTry && baloons.CanSpawn(row.eBaloonID) && row.fTry(pass, row.eBaloonID)) {
            return;
        }
    }
}

void CAIGameLogic::UpdateShownBaloon()
{
    const CAIPlayerCharacter* const player = CAIPlayerCharacter::GetLiveInstance();
    if (!player) {
        return;
    }
    CBaloonHelpManager& baloons = Baloons();
    const int           shown   = baloons.GetShownIndex();
    const auto row = std::find_if(std::begin(kLadder), std::end(kLadder),
                                  [shown](const tLadderRow& r) { return r.eBaloonID == shown; });
    if (row == std::end(kLadder) || !row->fHide) {
        return;
    }
    std::string pressed;
    CMessagesBroker::Instance().GetMessage(MSG_BUTTON_PRESSED, pressed, false);
    const tShownPass pass{baloons, *player, pressed, m_sExclamationItem};
    if (row->fHide(pass)) {
        baloons.HideShownBaloons(false);
    }
}
