/*
 * Drives the cooking window: a scrolling pane lists the known recipes, and beside it are the
 * selected recipe's large icon, up to six ingredient slots with held/needed counts, and a Create
 * button. The recipe in each slot is read from the broker under the configured path plus
 * "Slots\\", and the selection is written back under "iSelection". The first tick builds both slot
 * panes and records the list pane's rest position. After that, contents are refilled on a refresh
 * counter shared by all instances, on selection, on show, and when the recipe count changes;
 * scrolling and clipping run on every tick the window is not hidden. Cooking checks amounts and
 * fires, snapshots both inventory slot branches, removes the ingredients and adds the dish,
 * restoring the snapshots if any step fails.
 */
#include "Source/Windows/CAIRecipeListWindow.h"

#include <algorithm>
#include <cassert>
#include <map>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/Informers/Informers.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Player/PlayerInput.h"
#include "Source/Trophys/CTrophysManager.h"
#include "Source/Windows/CAISlotsWindow.h"
#include "Source/Windows/CAITaskBar.h"
#include "Source/Windows/CWindowsManager.h"
#include "Source/Windows/PaneHelpers.h"
#include "engine/app/GameFrame.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enHitManager.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/input/CInputDeviceManager.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/sound/CMusicManager.h"
#include "engine/xml/enXml.h"

namespace {

// Shared by every recipe list and never reset; unsigned, so it wraps.
uint32_t s_uRefreshCounter = 0;

// Entity names of the two slot panes, taken from the class's constants.
const std::string kSlotsPane(CAIRecipeListWindow::kSlotsPaneName);
const std::string kIngredientsPane(CAIRecipeListWindow::kIngredientsPaneName);
const std::string kLargeIconPlace("Large Icon Place");
const std::string kIconPlace("Icon Place");
const std::string kCreateID("Windows\\RecipeList\\Create");
const std::string kIngredientPrefix("Windows\\RecipeList\\IngredientsSlot");
const char* const kInventorySlots = "Game\\Inventory\\Slots\\";
const char* const kScenarioSlots  = "Game\\ScenarioInventory\\Slots\\";
// Both built and scanned as six: FillDetails never shows an ingredient past the sixth, but
// OnCreate still checks and takes every one.
constexpr int32_t kIngredientSlots = 6;
// The list pane never has fewer slots than this. With 2 recipes it still builds 6 slots, and the
// scroll bar appears only from 7.
constexpr int32_t kMinimumSlots    = 6;

// Text colours for the count: enough held, or too few.
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kRed   = 0xFFFF0000u;

const CGameAssets::tRecipe* FindRecipeLogged(const std::string& id)
{
    const CGameAssets::tRecipe* recipe = CGameAssets::Instance().FindRecipe(hashstring(id));
    if (!recipe) {
        // Logs at level 0 and returns null; each caller then skips the slot or gives up.
        CDebugLog::Instance().LogLevel(0, "Failed to find info for recipe \"%s\"", id.c_str());
    }
    return recipe;
}

bool BrokerBool(const char* path)
{
    // Starts from false, which stands unless the broker getter writes a value.
    bool value = false;
    CBroker::Instance().GetBoolSubParameter(path, value);
    return value;
}

bool IsFire(const hashstring& id)
{
    // Only these two IDs count as fire. A fire is never looked up in or taken from the bag.
    return id.str() == "Fire" || id.str() == "MagicFire";
}

// Whether a fire ingredient is at hand now.
bool FireAtHand(const hashstring& id)
{
    // Any id other than "Fire" reads the magic-fire flag, so callers pass only ids that passed
    // IsFire.
    return BrokerBool(id.str() == "Fire" ? "Game\\Recipes\\bEnableCampFireCooking"
                                         : "Game\\Recipes\\bEnableMagicFireCooking");
}

// An "Icon Place" shows the entity "<id><suffix>" named `id`, so the next
// refresh knows it; a change makes it anew.
void ShowIconNamed(CEntity& place, const std::string& id, const char* suffix, bool keepSame)
{
    const CEntity* first = place.GetFirstChild();
    // The new icon is renamed to the bare id, which lets a later call with keepSame spot it as the
    // first child and leave it alone. Otherwise every child goes, and "<id><suffix>" is made; for
    // example "Egg" with " Icon" spawns "Egg Icon", renamed "Egg".
    if (keepSame && first && first->GetName() == id) {
        return;
    }
    RemoveChildrenNow(place);
    // An empty id leaves the place empty.
    if (id.empty()) {
        return;
    }
    if (CEntity* icon = gaEntityManager::Instance().CreateEntityByName(hashstring_entityname(id + suffix))) {
        place.AddChild(icon);
        icon->SetName(id);
        // The matrix and visibility are brought up to date at once, so the icon is placed and
        // shown this frame.
        icon->UpdateGlobalMatrix(true);
        icon->UpdateGlobalVisibility();
    }
}

std::unique_ptr<enXml> CloneBranch(const char* path)
{
    // The clone is an owned copy that the window keeps until the next cook replaces it.
    return CBroker::Instance().FindNode(path, true)->Clone();
}

void RestoreBranch(const char* path, const enXml& snapshot)
{
    enXml* branch = CBroker::Instance().FindNode(path, true);
    // The branch node stays where it is and only its children are swapped. The snapshot is cloned
    // again first, so it stays whole.
    branch->DeleteChildren();
    std::unique_ptr<enXml> copy = snapshot.Clone();
    branch->MoveChildrenFrom(*copy);
}

}  // namespace

// ---- life ----

CAIRecipeListWindow::CAIRecipeListWindow(CEntity& owner)
    : CAIDialog(owner), CAIWindow(owner), tmLiveWindowInstance(this) {}

CAIRecipeListWindow::CAIRecipeListWindow(const enXml& element)
    : CAIDialog(element), CAIWindow(element), tmLiveWindowInstance(this)
{
    // All four keys are optional; missing ones keep the header's defaults.
    element.GetFloatSubParameter(hashstring("fTopSlotsCutLine"), m_fTopSlotsCutLine);
    element.GetFloatSubParameter(hashstring("fBottomSlotsCutLine"), m_fBottomSlotsCutLine);
    element.GetStringSubParameter(hashstring("sRecipesBrokerPath"), m_sRecipesBrokerPath);
    element.GetBoolSubParameter(hashstring("bMagicRecipes"), m_bMagicRecipes);
    // Joined without a separator: a path "A\\" gives "A\\Slots\\", so the configured path needs
    // its own trailing backslash.
    m_sSlotsPath = m_sRecipesBrokerPath + "Slots\\";
    WarnUnlessAutoDestroyed("CAIRecipeListWindow");
}

CAIRecipeListWindow::~CAIRecipeListWindow() = default;

CAIRecipeListWindow* CAIRecipeListWindow::CreateInstance()
{
    // Like the pop-up factories: the entity is made by name, and the live instance is read back,
    // or null is returned when creation fails.
    if (!gaEntityManager::Instance().CreateEntityByName(hashstring_entityname("RecipeList Window"))) {
        return nullptr;
    }
    return GetInstance();
}

CEntity* CAIRecipeListWindow::Child(const std::string& name) const
{
    const CEntity* owner = GetOwner();
    return owner ? owner->GetChildByName(name) : nullptr;
}

int32_t CAIRecipeListWindow::GetRecipeCount() const
{
    return CInventoryManager::Instance().GetNumRecipes(m_bMagicRecipes);
}

std::string CAIRecipeListWindow::RecipeInSlot(int32_t n) const
{
    std::string id;
    // Reads "<slots path><slot name>\\sRecipe"; the result is empty when nothing is stored.
    CBroker::Instance().GetStringSubParameter(m_sSlotsPath + SlotName(n) + "\\sRecipe", id);
    return id;
}

// ---- the tick ----

void CAIRecipeListWindow::Tick()
{
    CAIWindow::Tick();
    CEntity* owner = GetOwner();
    assert(owner && "a component ticks only on its owner");
    if (!owner) {
        return;
    }
    if (m_bFirstTickPending) {
        // Cleared before the calls below because UpdateContents returns early while it is set.
        m_bFirstTickPending = false;
        // The list pane is built before its rest position is read, so the stored position belongs
        // to the built pane.
        RebuildPane(std::max(GetRecipeCount(), kMinimumSlots));
        if (const CEntity* pane = Child(kSlotsPane)) {
            const CMatrix& m = pane->GetMatrix();
            // The pane's local translation before any scrolling; ScrollPane offsets from this y.
            m_p3PaneRest     = CVector3(m.m[3][0], m.m[3][1], m.m[3][2]);
        }
        if (CEntity* pane = Child(kIngredientsPane)) {
            if (auto* slots = dynamic_cast<CAISlotsWindow*>(pane->GetLifeTimeAI())) {
                // The ingredients pane gets exactly six slots once; only the recipe pane is
                // rebuilt later.
                slots->BuildSlots(kIngredientSlots, true);
            }
            CFrontendManager& frontend = CFrontendManager::Instance();
            for (int32_t i = 1; i <= kIngredientSlots; ++i) {
                if (CAIFrontendControl* control =
                        frontend.FindControl(hashstring(kIngredientPrefix + std::to_string(i)), true)) {
                    // Each ingredient control reports to this window, matching the
                    // "IngredientsSlot<n>" IDs that GetToolTipText answers.
                    control->SetOwnerID(GetID());
                }
            }
        }
        // Matrices are updated after both rebuilds, so the new slots have places before contents
        // and clipping use them.
        owner->UpdateGlobalMatrix(true);
        ClampSelection();
        UpdateContents();
    }
    // The counter is shared and advanced by every list's tick. With one list this refills on the
    // first tick and then every kTicksPerSecond ticks; more lists share the same sequence, which
    // changes each one's spacing.
    if (s_uRefreshCounter++ % kTicksPerSecond == 0) {
        UpdateContents();
    }
    // Shown only for more than six slots; for example, 7 recipes show the bar and 6 do not.
    m_bScrollBarShown = m_iSlotCount > kMinimumSlots;
    static const std::string s_bar("Scroll Bar Vert");
    SetEntityShown(Child(s_bar), m_bScrollBarShown);
    // Nothing of a hidden window is drawn: the pane is laid out again on the
    // tick it shows.
    const WindowState state = GetState();
    if (state != Hidden) {
        ScrollPane();
        ClipPane();
    }
    // The mouse picks a recipe only while the window fades in or is fully shown.
    if (state == FadingIn || state == Shown) {
        HandleMouse();
    }
}

void CAIRecipeListWindow::ClampSelection()
{
    const int32_t count = GetRecipeCount();
    // 0 means no selection. A selection below 1 becomes 1 when any recipe exists, and one above
    // the count drops to it; for example, count 3 with selection 5 gives 3, and count 0 with
    // selection 2 gives 0.
    if (m_iSelection < 1 && count > 0) {
        m_iSelection = 1;
    }
    if (m_iSelection > count) {
        m_iSelection = std::max(count, 0);
    }
}

void CAIRecipeListWindow::RebuildPane(int32_t count)
{
    // Recorded even when the pane is missing, so UpdateContents does not retry the same count
    // every refresh.
    m_iSlotCount = count;
    if (CEntity* pane = Child(kSlotsPane)) {
        if (auto* slots = dynamic_cast<CAISlotsWindow*>(pane->GetLifeTimeAI())) {
            slots->BuildSlots(count, true);
        }
    }
}

void CAIRecipeListWindow::UpdateContents()
{
    if (m_bFirstTickPending) {
        return;
    }
    // The same floor of six as the first tick. A rebuild happens only when this differs from the
    // built count, such as 7 recipes becoming 8.
    const int32_t n = std::max(GetRecipeCount(), kMinimumSlots);
    if (n != m_iSlotCount) {
        RebuildPane(n);
        if (CEntity* owner = GetOwner()) {
            // New slots need their global matrices before the fill and the clipping read them.
            owner->UpdateGlobalMatrix(true);
        }
    }
    ClampSelection();
    FillRecipeSlots();
    FillDetails();
    if (CEntity* owner = GetOwner()) {
        owner->UpdateGlobalVisibility();
    }
    // Rebound on every refill so the Create control reports to this window.
    if (CAIFrontendControl* create = CFrontendManager::Instance().FindControl(hashstring(kCreateID), false)) {
        create->SetOwnerID(GetID());
    }
}

void CAIRecipeListWindow::FillRecipeSlots()
{
    CEntity* pane = Child(kSlotsPane);
    // Without slot data in the broker nothing is filled, and the slots keep what they showed.
    if (!pane || !CBroker::Instance().FindNodeNoCreate(m_sSlotsPath)) {
        return;
    }
    static const std::string s_name("Name"), s_selection("Selection");
    const int32_t count = GetRecipeCount();
    // Only slots 1 to the recipe count are filled; padding slots up to six keep what they had.
    for (int32_t i = 1; i <= count; ++i) {
        const enXml* slot = CBroker::Instance().FindNodeNoCreate(m_sSlotsPath + SlotName(i));
        if (!slot) {
            continue;
        }
        std::string recipeID;
        slot->GetStringSubParameter(hashstring("sRecipe"), recipeID);
        CEntity* slotEntity = pane->GetChildByName(SlotName(i));
        CEntity* iconPlace  = slotEntity ? slotEntity->GetChildByName(kIconPlace) : nullptr;
        if (!iconPlace) {
            continue;
        }
        std::string iconID, text;
        // An empty recipe id clears the slot's icon and name. An unknown recipe skips the slot
        // entirely and leaves its old contents.
        if (!recipeID.empty()) {
            const CGameAssets::tRecipe* recipe = FindRecipeLogged(recipeID);
            if (!recipe) {
                continue;
            }
            iconID = recipe->sItemID.str();
            text   = recipe->sRealName;
        }
        ShowIconNamed(*iconPlace, iconID, " Icon", true);
        // Only the selected slot shows its selection frame; with selection 0, none does.
        SetEntityShown(slotEntity->GetChildByName(s_selection), i == m_iSelection);
        if (CEntity* name = slotEntity->GetChildByName(s_name)) {
            name->SetText(CLocalisation::Instance().TranslateString(text));
        }
    }
}

void CAIRecipeListWindow::FillDetails()
{
    const hashstring create(kCreateID);
    if (!CBroker::Instance().FindNodeNoCreate(m_sSlotsPath)) {
        // With no slot data, Create is disabled and nothing else is touched.
        CAIDialog::EnableControl(create, false);
        return;
    }
    const CGameAssets::tRecipe* recipe = nullptr;
    if (m_iSelection != 0) {
        const std::string recipeID = RecipeInSlot(m_iSelection);
        if (!recipeID.empty()) {
            recipe = FindRecipeLogged(recipeID);
            if (!recipe) {
                // An unknown recipe returns before anything changes, leaving the details and the
                // Create button as they were.
                return;
            }
        }
    }
    const std::string largeID = recipe ? recipe->sItemID.str() : std::string();
    if (CEntity* place = Child(kLargeIconPlace)) {
        // With no selection the id is empty, so the large icon place is emptied.
        ShowIconNamed(*place, largeID, " Large Icon", m_iSelection != 0);
    }
    CEntity* pane = Child(kIngredientsPane);
    if (!pane) {
        return;
    }
    static const std::string s_amount("Amount"), s_red("Red Frame"), s_green("Green Frame");
    CInventoryManager& inventory = CInventoryManager::Instance();
    for (int32_t i = 1; i <= kIngredientSlots; ++i) {
        hashstring itemID;
        int32_t    needed = 0;
        // Slots past the recipe's ingredient count get an empty id and a need of 0, which clears
        // their icon, count text and both frames.
        if (recipe && int32_t(recipe->ingredients.size()) >= i) {
            itemID = recipe->ingredients[i - 1].sItemID;
            needed = recipe->ingredients[i - 1].iAmount;
        }
        // A fire is no item in the bag: it counts as held in full while
        // cooking at it is on, and as missing otherwise.
        const bool    fire = IsFire(itemID);
        // For example, a need of 3 with 5 held reads "5/3" in green, and 1 held reads "1/3" in
        // red. A fire needing 1 reads "1/1" while cooking at it is on and "0/1" otherwise.
        const int32_t held = needed <= 0 ? 0
                             : fire      ? (FireAtHand(itemID) ? needed : 0)
                                         : inventory.GetInventoryItemAmount(itemID.str());
        CEntity*      slotEntity = pane->GetChildByName(SlotName(i));
        CEntity*      iconPlace  = slotEntity ? slotEntity->GetChildByName(kIconPlace) : nullptr;
        if (!iconPlace) {
            continue;
        }
        ShowIconNamed(*iconPlace, itemID.str(), " Icon", true);
        CEntity* amount = slotEntity->GetChildByName(s_amount);
        if (!amount) {
            continue;
        }
        // An empty slot counts as enough (0 needed, 0 held), but both frames stay hidden because
        // its id is empty.
        const bool enough = fire ? FireAtHand(itemID) : needed <= held;
        if (needed == 0) {
            amount->SetText(std::string());
        } else {
            amount->SetText(std::to_string(held) + "/" + std::to_string(needed));
            amount->SetTextColor(enough ? kGreen : kRed);
        }
        SetEntityShown(slotEntity->GetChildByName(s_red), !enough && !itemID.empty());
        SetEntityShown(slotEntity->GetChildByName(s_green), enough && !itemID.empty());
    }
    // Enabled for any selection; missing ingredients are reported only when Create is pressed.
    CAIDialog::EnableControl(create, m_iSelection != 0);
}

void CAIRecipeListWindow::ScrollPane()
{
    CEntity* pane = Child(kSlotsPane);
    if (!pane) {
        return;
    }
    float percent = 0.0f;
    // The magic and the plain list each read their own scroll bar's percentage.
    CBroker::Instance().GetFloatSubParameter(m_bMagicRecipes ? "Windows\\MagicRecipeList\\ScrollBarVert"
                                                             : "Windows\\RecipeList\\ScrollBarVert",
                                             percent);
    ::ScrollPane(*pane, AxisY, m_p3PaneRest.y, m_bScrollBarShown, PaneExtent(*pane, AxisY), m_fTopSlotsCutLine,
                 m_fBottomSlotsCutLine, percent);
}

void CAIRecipeListWindow::ClipPane()
{
    CEntity* pane = Child(kSlotsPane);
    if (!pane) {
        return;
    }
    tCutLines lines;
    lines.eAxis         = AxisY;
    lines.fNear         = m_fTopSlotsCutLine;
    lines.fFar          = m_fBottomSlotsCutLine;
    // GetOwner is not checked here; Tick has already returned when the owner is missing.
    lines.fWindowOrigin = GetOwner()->GetGlobalMatrix().m[3][1];
    lines.bSkipToolTips = false;
    ApplyCutLines(*pane, lines);
}

void CAIRecipeListWindow::HandleMouse()
{
    if (IsDragging()) {
        return;
    }
    const CEntity* hit = enHitManager::Instance().GetTopmostMouseHit();
    // Only a direct child of an entity carrying the list pane's name is a candidate.
    if (!hit || !hit->GetParent() || hit->GetParent()->GetName() != kSlotsPane) {
        return;
    }
    const CEntity* root = hit;
    // Climbing to the root makes sure the pane belongs to this window and not to another window
    // with a pane of the same name.
    while (root->GetParent()) {
        root = root->GetParent();
    }
    static const std::string s_slot("Slot");
    // The number after "Slot" in the hit's name. Padding slots beyond the recipe count are
    // rejected.
    const int32_t k = SlotNumberAfter(hit->GetName(), s_slot);
    if (root != GetOwner() || k < 1 || k > GetRecipeCount()) {
        return;
    }
    // The hand cursor shows over any valid slot, even without a click.
    SetPlayerMouseCursor("HandPoint", true);
    const CInputDeviceMouse* mouse = CInputDeviceManager::Instance().GetMouse();
    // Clicking the slot that is already selected does nothing more.
    if (k == m_iSelection || !mouse || !mouse->IsButtonPressed(0)) {
        return;
    }
    m_iSelection = k;
    UpdateContents();
    // Stored so that OnShow brings the selection back next time.
    CBroker::Instance().SetIntSubParameter(m_sRecipesBrokerPath + "iSelection", k);
    CBaloonHelpManager& balloons = CBaloonHelpManager::Instance();
    if (balloons.GetShownIndex() == 28) {
        balloons.HideShownBaloons(false);
    }
}

void CAIRecipeListWindow::OnShow()
{
    CAIWindow::OnShow();
    // The list brings its own tutorial balloon the first time it shows,
    // whoever opened it (a fire, the display's button): the tutorial, which
    // waits while a window pauses the game, would otherwise open the list
    // again once the player closed it.
    CBaloonHelpManager& balloons = CBaloonHelpManager::Instance();
    if (!m_bMagicRecipes && balloons.CanSpawn(BALOON_RECIPES_WINDOW)) {
        balloons.SpawnBaloonOnEntity(BALOON_RECIPES_WINDOW, GetOwner());
    }
    // Reset first, so the selection stays 0 when the broker holds none. Before the first tick the
    // value is only read; clamping and filling wait for that tick.
    m_iSelection = 0;
    CBroker::Instance().GetIntSubParameter(m_sRecipesBrokerPath + "iSelection", m_iSelection);
    if (!m_bFirstTickPending) {
        ClampSelection();
        UpdateContents();
    }
}

bool CAIRecipeListWindow::OnMessage(const hashstring& buttonID)
{
    const WindowState state = GetState();
    // Create counts only while the window fades in or is shown; any other message goes to the base
    // window.
    if ((state == FadingIn || state == Shown) && buttonID.str() == kCreateID) {
        OnCreate();
        return true;
    }
    return CAIWindow::OnMessage(buttonID);
}

std::string CAIRecipeListWindow::GetToolTipText(const hashstring& controlID) const
{
    // A tooltip is given only for ingredient controls 1 to 6 while a recipe is selected. It is the
    // translated id of that ingredient, and empty past the recipe's ingredient count.
    const int32_t i = SlotNumberAfter(controlID.str(), kIngredientPrefix);
    if (i < 1 || i > kIngredientSlots || m_iSelection == 0) {
        return std::string();
    }
    const std::string recipeID = RecipeInSlot(m_iSelection);
    if (recipeID.empty()) {
        return std::string();
    }
    const CGameAssets::tRecipe* recipe = FindRecipeLogged(recipeID);
    if (!recipe || int32_t(recipe->ingredients.size()) < i) {
        return std::string();
    }
    return CLocalisation::Instance().TranslateString(recipe->ingredients[i - 1].sItemID.str());
}

// ---- cooking ----

void CAIRecipeListWindow::ShowMessageInIngredientSlot(const char* entityName, int32_t slot)
{
    CEntity* pane       = Child(kIngredientsPane);
    CEntity* slotEntity = pane ? pane->GetChildByName(SlotName(slot)) : nullptr;
    if (slotEntity) {
        // Nothing is shown when the pane or that slot is missing, such as an ingredient past the
        // sixth.
        ShowMessageEntity(entityName, slotEntity);
    }
}

bool CAIRecipeListWindow::OnCreate()
{
    // Marked done on every press, even when cooking then fails.
    CBaloonHelpManager::Instance().MarkDone(BALOON_COOK_BUTTON);
    if (m_iSelection == 0) {
        return false;
    }
    const std::string recipeID = RecipeInSlot(m_iSelection);
    if (recipeID.empty()) {
        return false;
    }
    const CGameAssets::tRecipe* recipe = FindRecipeLogged(recipeID);
    if (!recipe || recipe->sItemID.empty()) {
        return false;
    }
    CInventoryManager& inventory = CInventoryManager::Instance();
    // A recipe may name one item twice: what it takes of each item is the
    // sum of its lines.
    std::map<std::string, int64_t> need;
    for (const CGameAssets::tIngredient& ingredient : recipe->ingredients) {
        if (!IsFire(ingredient.sItemID)) {
            // Negative amounts count as 0. For example, the lines Egg 2 and Egg 1 together need 3
            // eggs, so holding 2 fails even though each line alone is covered.
            need[ingredient.sItemID.str()] += std::max(ingredient.iAmount, 0);
        }
    }
    for (size_t i = 0; i < recipe->ingredients.size(); ++i) {
        const CGameAssets::tIngredient& ingredient = recipe->ingredients[i];
        if (!IsFire(ingredient.sItemID) &&
            inventory.GetInventoryItemAmount(ingredient.sItemID.str()) < need[ingredient.sItemID.str()]) {
            // The message appears in the slot of the first line whose item is short; i + 1 turns
            // the 0-based index into the 1-based slot number.
            ShowMessageInIngredientSlot("NotEnoughIngredients Message", int32_t(i + 1));
            return false;
        }
    }
    for (size_t i = 0; i < recipe->ingredients.size(); ++i) {
        const hashstring& id = recipe->ingredients[i].sItemID;
        // Fires are checked after amounts, so a missing item is reported before a missing fire.
        if (IsFire(id) && !FireAtHand(id)) {
            ShowMessageInIngredientSlot(id.str() == "Fire" ? "GoToFireToCook Message" : "GoToMagicFireToCook Message",
                                        int32_t(i + 1));
            return false;
        }
    }
    // Both branches are copied before anything is removed, so any failure below can roll back
    // every slot.
    m_inventorySnapshot = CloneBranch(kInventorySlots);
    m_scenarioSnapshot  = CloneBranch(kScenarioSlots);
    bool taken = true;
    for (const CGameAssets::tIngredient& ingredient : recipe->ingredients) {
        if (!IsFire(ingredient.sItemID) && ingredient.iAmount > 0) {
            // The removal comes before `&& taken`, so every ingredient is still taken after an
            // earlier failure, and the failure is remembered.
            taken = inventory.RemoveItemFromInventory(ingredient.sItemID.str(), ingredient.iAmount, false) && taken;
        }
    }
    // The dish is added only when every removal succeeded; otherwise the short-circuit skips the
    // add.
    const bool made = taken && inventory.AddItemToInventory(recipe->sItemID.str(), 1, true, true);
    if (!made) {
        // Every slot back as it was, story slots included.
        RestoreBranch(kInventorySlots, *m_inventorySnapshot);
        RestoreBranch(kScenarioSlots, *m_scenarioSnapshot);
        // Any failure here shows the no-space text, a failed removal included.
        ShowFlyingTextAbovePlayer(CLocalisation::Instance().Translate("pop_invnospace"), 0xFFFFFFFFu);
        CMusicManager::Instance().PlaySoundByName("error");
        CBaloonHelpManager::Instance().EnableToSpawn(BALOON_TRASH);
        return false;
    }
    CEntity* place = Child(kLargeIconPlace);
    // The flyer starts at the large icon's global position, or at the origin when the place is
    // missing.
    CVector2 at(0.0f, 0.0f);
    if (place) {
        const CMatrix& m = place->GetGlobalMatrix();
        at               = CVector2(m.m[3][0], m.m[3][1]);
    }
    SpawnItemFlyer(recipe->sItemID.str(), at, "Dish Flyer");
    if (place) {
        place->SpawnChildEntity(hashstring_entityname("3 Times Blinker"), IdentityMatrix);
    }
    // Every window refreshes so the changed inventory shows at once.
    CWindowsManager::Instance().RefreshAllWindows();
    CAITaskBar::HighlightTasksForItem(recipe->sItemID);
    // The trophy check is given the recipe's id, not the dish's item id.
    CTrophysManager::Instance().CheckCookTrophy(recipeID);
    return true;
}
