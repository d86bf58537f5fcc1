// The game logic's tutorial: which help balloon to show next, and when the
// one on screen has done its job.
#include <cmath>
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
constexpr int   kBlinkLimit = (60 * 20) / 15;
constexpr float kScrollRest = 1.1920928955078125e-07f;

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

bool FishingWaits()
{
    const CAIPlayerFishing* const fishing = CAIPlayerFishing::GetLiveInstance();
    return fishing && fishing->IsWaitingForBite();
}

bool FishingHooked()
{
    const CAIPlayerFishing* const fishing = CAIPlayerFishing::GetLiveInstance();
    return fishing && fishing->IsFishHooked();
}

}  // namespace

void CAIGameLogic::UpdateShownBaloon()
{
    CAIPlayerCharacter* const player = CAIPlayerCharacter::GetLiveInstance();
    if (!player) {
        return;
    }
    std::string pressed;
    CMessagesBroker::Instance().GetMessage(MSG_BUTTON_PRESSED, pressed, false);
    CBroker&   broker = CBroker::Instance();
    const auto exclamationGone = [&](const char* color) {
        const std::string path = "View\\Exclamations\\" + m_sExclamationItem.str();
        static const std::string s_none;
        return m_sExclamationItem.empty() || broker.GetStringSubParameterRet(path, s_none) != color;
    };
    const auto scrolled = [&](const char* path) {
        return std::fabs(broker.GetFloatSubParameterRet(path, 0.0f)) > kScrollRest;
    };
    bool hide = false;
    switch (Baloons().GetShownIndex()) {
    case 0: hide = exclamationGone("Yellow"); break;
    case 8: hide = exclamationGone("Red"); break;
    case 9: hide = exclamationGone("Green"); break;
    case 1: hide = pressed == "HUD\\Inventory"; break;
    case 5: hide = GetPlayerEnergy() >= 20.0f; break;
    case 12:
        hide = pressed == "TaskBar Up" || pressed == "TaskBar Down" || pressed == "HUD\\TaskList";
        if (pressed == "HUD\\TaskList") {
            Baloons().HideShownBaloons(false);
            Baloons().MarkDone(13);
            return;
        }
        break;
    case 13: hide = pressed == "HUD\\TaskList"; break;
    case 14:
    case 16: hide = !IsOpen(FindWindow(kMapWindow)); break;
    case 15: hide = pressed == "HUD\\Map"; break;
    case 18: hide = player->IsDigging(); break;
    // The fishing hints last only while they are true: "wait for the bite"
    // would otherwise still show when the fish has bitten, and keep the
    // "reel in" hint from appearing.
    case 20: hide = !FishingWaits(); break;
    case 21: hide = !FishingHooked(); break;
    case 27: hide = pressed == "Windows\\RecipeList\\Create"; break;
    case 29: hide = pressed == "HUD\\RecipeList"; break;
    case 32: hide = scrolled("Windows\\Shop\\ScrollBarLeft") || scrolled("Windows\\Shop\\ScrollBarRight"); break;
    case 36: hide = scrolled("Windows\\ToolsShop\\fScrollBar"); break;
    case 45: hide = pressed == "HUD\\MagicRecipeList"; break;
    case 46: hide = pressed == "HUD\\Magic1\\Button"; break;
    case 48: hide = pressed == "HUD\\TrophyRoom"; break;
    default: break;
    }
    if (hide) {
        Baloons().HideShownBaloons(false);
    }
}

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
    CEntity* const         hero = player->GetOwner();
    const CVector2&        origin = player->GetOrigin();
    CInventoryManager&     inventory = CInventoryManager::Instance();
    CWindowsManager&       windows = CWindowsManager::Instance();
    const CScenarioTopic&  topic = CScenarioTopic::Instance();
    const auto can = [&baloons](int index) { return baloons.CanSpawn(index); };
    const auto showOn = [&baloons](int index, CEntity* entity) { baloons.SpawnBaloonOnEntity(index, entity); };
    const auto show = [&baloons](int index) { baloons.SpawnBaloon(index, nullptr); };

    // 1: the map's totem.
    if (can(14) && Amount("Fake Scenario Item 1") != 0) {
        windows.OpenWindow(kMapWindow, "");
        CAIWindow* const map = FindWindow(kMapWindow);
        CEntity* const   totem = IsOpen(map) ? Child(Child(WindowEntity(map), "Markers Layer"), "Totem") : nullptr;
        if (totem) {
            totem->SpawnChildEntity(hashstring_entityname("3 Times Blinker"), IdentityMatrix);
            showOn(14, totem);
            return;
        }
    }
    // 2, 10, 11: marked characters in view.
    const auto marked = [&](int index, const char* color) {
        if (!can(index)) {
            return false;
        }
        const hashstring id = FindExclamationObject(color, true, false);
        CEntity* const   entity = id.empty() ? nullptr : topic.GetObjectEntity(id, true);
        if (!entity) {
            return false;
        }
        showOn(index, entity);
        m_sExclamationItem = id;
        return true;
    };
    if (marked(0, "Yellow")) {
        return;
    }
    // 3: the inventory button, while the window is closed.
    CAIInventoryWindow* inventoryWindow = CAIInventoryWindow::GetLiveInstance();
    if (can(1) && IsClosed(inventoryWindow)) {
        const enXml* slot = CBroker::Instance().FindNodeNoCreate("Game\\Inventory\\Slots\\Slot1");
        int32_t      amount = 0;
        std::string  item;
        if (slot && slot->GetStringSubParameter("sItemID", item) && !item.empty() &&
            (slot->GetIntSubParameter("iAmount", amount), amount > 0)) {
            show(1);
            return;
        }
    }
    // 4: the banana in the inventory window.
    if (can(3) && Amount("Banana") >= 1) {
        if (!inventoryWindow && baloons.IsDone(5)) {
            inventoryWindow = CAIInventoryWindow::CreateInstance();
        }
        if (inventoryWindow) {
            windows.OpenWindow(kInventoryWindow, "");
            baloons.MarkDone(2);
            CEntity* const slots = Child(inventoryWindow->GetOwner(), "Slots Window");
            if (inventoryWindow->GetState() != Hidden && slots) {
                for (CEntity* slotEntity = slots->GetFirstChild(); slotEntity; slotEntity = slotEntity->GetNext()) {
                    CEntity* const place = Child(slotEntity, "Icon Place");
                    CEntity* const icon = place ? place->GetFirstChild() : nullptr;
                    if (icon && icon->GetName() == "Banana Icon") {
                        showOn(3, icon);
                        break;
                    }
                }
                return;
            }
        }
    }
    // 5-9.
    if (can(2) && IsOpen(inventoryWindow)) {
        showOn(2, inventoryWindow->GetOwner());
        return;
    }
    if (can(4) && baloons.IsDone(3)) {
        show(4);
        return;
    }
    if (can(5) && GetPlayerEnergy() <= 20.0f) {
        show(5);
        return;
    }
    if (can(6) && GetPlayerEnergy() <= 10.0f) {
        show(6);
        return;
    }
    if (can(7) && IsOpen(inventoryWindow)) {
        showOn(7, inventoryWindow->GetOwner());
        return;
    }
    if (marked(8, "Red") || marked(9, "Green")) {
        return;
    }
    // 12: a pick-up near the hero.
    if (can(10)) {
        if (CAIInteractiveObject* pickUp =
                CPickUpObjectsManager::Instance().FindNearestPickUp(origin, kSearchRadius, true, true)) {
            showOn(10, pickUp->GetOwner());
            return;
        }
    }
    // 13-15: tasks.
    const int32_t tasks = CTasksManager::GetNumTasks();
    if (can(11) && tasks >= 1) {
        show(11);
        return;
    }
    const bool taskBarUp = tasks >= 2 && CAIDialog::IsControlVisible(hashstring("TaskBar Up"), true);
    if (can(12) && taskBarUp) {
        show(12);
        baloons.EnableToSpawn(13);
        return;
    }
    if (can(13) && taskBarUp) {
        show(13);
        return;
    }
    // 16, 17: the map.
    CAIWindow* const map = FindWindow(kMapWindow);
    if (can(15) && baloons.IsDone(14) && map && map->GetState() == Hidden) {
        show(15);
        return;
    }
    if (can(16) && IsOpen(map)) {
        hashstring id = FindExclamationObject("Green", false, true);
        if (id.empty()) {
            id = FindExclamationObject("Yellow", false, true);
        }
        if (CEntity* marker = id.empty() ? nullptr : Child(Child(WindowEntity(map), "Markers Layer"), id.c_str())) {
            showOn(16, marker);
            return;
        }
    }
    // 18-23: fishing.
    if (can(17)) {
        showOn(17, hero);
        return;
    }
    if (can(18) && ToolAvailable("Spade")) {
        if (CAIInteractiveObject* bed =
                CInteractiveObjectsManager::Instance().FindNearestObject(origin, kSearchRadius, hashstring("Seedbed"))) {
            showOn(18, bed->GetOwner());
            return;
        }
    }
    if (can(19) && ToolAvailable("Spade") && ToolAvailable("FishingRod") && Amount("Bait") >= 1) {
        showOn(19, hero);
        return;
    }
    const CAIPlayerFishing* const fishing = CAIPlayerFishing::GetLiveInstance();
    CEntity* const floatEntity = fishing ? fishing->GetFloatEntity() : nullptr;
    if (can(20) && floatEntity && fishing->IsWaitingForBite()) {
        showOn(20, floatEntity);
        return;
    }
    if (can(21) && floatEntity && fishing->IsFishHooked()) {
        showOn(21, floatEntity);
        return;
    }
    for (const int index : {22, 23, 24, 25}) {
        if (can(index)) {
            showOn(index, hero);
            return;
        }
    }
    // 24-27: recipes.
    const int32_t recipes = inventory.GetNumRecipes(false);
    CAIWindow*    recipeList = FindWindow(kRecipeListWindow);
    if (can(26) && recipes >= 1) {
        // The balloon goes onto the window now: a window made here joins the
        // registry and opens itself only in its first tick, and no hint is
        // tried while an open window pauses the game, so a balloon left for
        // a later pass would never show and the list would open again after
        // every closing.
        CEntity* owner = recipeList ? recipeList->GetOwner() : nullptr;
        if (!recipeList) {
            owner = gaEntityManager::Instance().CreateEntityByName(hashstring_entityname("RecipeList Window"));
            recipeList = FindWindow(kRecipeListWindow);
        }
        if (recipeList) {
            windows.OpenWindow(kRecipeListWindow, "");
        }
        if (owner) {
            showOn(26, owner);
            return;
        }
    }
    if (can(27) && IsOpen(recipeList) && recipes >= 1) {
        showOn(27, recipeList->GetOwner());
        return;
    }
    if (can(28) && IsOpen(recipeList) && recipes >= 2) {
        showOn(28, recipeList->GetOwner());
        return;
    }
    if (can(29) && baloons.IsDone(26) && IsClosed(recipeList)) {
        show(29);
        return;
    }
    if (can(30)) {
        showOn(30, hero);
        return;
    }
    // 29-31: the garden and the trees.
    if (can(42) && ToolAvailable("Spade") && Amount("Seed") >= 1) {
        if (CAISeedbed* bed = FindNear<CAISeedbed>(origin, "Seedbed", [](const CAISeedbed& b) { return b.IsHole(); })) {
            showOn(42, bed->GetOwner());
            return;
        }
    }
    if (can(43) && ToolAvailable("Spade")) {
        if (CAISeedbed* bed = FindNear<CAISeedbed>(origin, "Seedbed", [](const CAISeedbed& b) { return b.IsRipe(); })) {
            showOn(43, bed->GetOwner());
            return;
        }
    }
    if (can(44) && ToolAvailable("Axe")) {
        if (CAIDeadTree* tree = FindNear<CAIDeadTree>(origin, "", [](const CAIDeadTree& t) {
                return t.eTreeState == CAIDeadTree::TREE_STANDING;
            })) {
            showOn(44, tree->GetOwner());
            return;
        }
    }
    // 32-35: magic and trophies.
    if (can(45) && inventory.GetNumRecipes(true) >= 1 && IsClosed(recipeList)) {
        show(45);
        return;
    }
    if (can(46) && inventory.IsAbilityAvailable("Ability_Magic_1")) {
        show(46);
        return;
    }
    if (can(47) && inventory.IsAbilityAvailable("Ability_Magic_1") &&
        CBroker::Instance().GetBoolSubParameterRet("View\\Magic\\bMagic1Active", false)) {
        if (CAIPickUpObject* herb = FindNear<CAIPickUpObject>(origin, "", [](const CAIPickUpObject& p) {
                return p.sID.str().compare(0, 11, "Magic Herb ") == 0;
            })) {
            showOn(47, herb->GetOwner());
            return;
        }
    }
    if (can(48) && inventory.IsAbilityAvailable("Ability_Trophys")) {
        show(48);
        return;
    }
    // 36, 37: the task bar's info button.
    CAITaskBar* const taskBar = CAITaskBar::GetLiveInstance();
    if (taskBar && !IsOpen(FindWindow(hashstring("Windows\\TaskList")))) {
        CEntity* const info = Child(Child(taskBar->GetOwner(), "Slot"), "Info Button");
        if (info && info->IsVisibleGlobal()) {
            for (const int index : {50, 51}) {
                if (can(index)) {
                    show(index);
                    return;
                }
            }
        }
    }
    // 38: nothing to teach; now and then a waiting character blinks.
    if (can(49)) {
        if (++s_iBlinkCounter > kBlinkLimit) {
            s_iBlinkCounter = 0;
            if (CAIWantsTalkNotifiersManager* notifiers = CAIWantsTalkNotifiersManager::GetInstance()) {
                notifiers->BlinkFirstNotifier();
            }
        }
    }
}
