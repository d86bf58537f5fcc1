/*
 * Drives the in-game heads-up display from the dialog's tick. Tick runs the base dialog tick, then
 * four steps in a fixed order. RefreshAbilities and UpdateLocation each keep their own file-wide
 * tick count and do work only on some ticks; UpdateBlinkFlags and HandleButtons work on every
 * tick. UpdateLocation writes the location's darkness colour into a static that GetDarknessColor
 * reads, and several steps publish flags through the broker. A button press is matched against the
 * window table first, and only presses of ids under the tool prefix reach the tool lookup, which
 * GetToolTipText shares.
 */
#include "Source/HUD/CAIHUDDialog.h"

#include "Source/Dialogs/CAIPauseDialog.h"
#include "Source/GameAssets/CGameAssets.h"
#include "Source/Informers/MovieMode.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Level/CLevel.h"
#include "Source/Level/CLevelManager.h"
#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Windows/CWindowsManager.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/broker/CBroker.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/xml/enXml.h"

// Static, so it is shared by every instance; it stays opaque black until UpdateLocation first
// finds a location record.
uint32_t      CAIHUDDialog::s_dwDarknessColor = 0xFF000000u;

namespace {

// Tool button ids start with this prefix, and the rest of the id is the tool's id that FindTool
// looks up.
constexpr const char kToolPrefix[] = "HUD\\Tools\\";
// sizeof counts the terminating null, hence the minus one: the prefix is 10 characters and its
// sizeof is 11.
constexpr size_t     kToolPrefixLength = sizeof(kToolPrefix) - 1;

// The game windows by identifier, their entities and the display's buttons
// that open them (null where no button does).
struct tWindowRow
{
    const char* sWindowID;
    const char* sEntityName;
    const char* sButton;
};
// Two rows share "Windows\\Shop" and differ only by entity. HandleButtons skips rows with a null
// button before comparing, so those rows are never matched by a press.
const tWindowRow kWindowRows[] = {
    {"Windows\\Inventory", "Inventory Window", "HUD\\Inventory"},
    {"Windows\\RecipeList", "RecipeList Window", "HUD\\RecipeList"},
    {"Windows\\MagicRecipeList", "MagicRecipeList Window", "HUD\\MagicRecipeList"},
    {"Windows\\TaskList", "TaskList Window", "HUD\\TaskList"},
    {"Windows\\Shop", "Shop Window", nullptr},
    {"Windows\\Shop", "Magic Shop Window", nullptr},
    {"Windows\\Workshop", "Workshop Window", nullptr},
    {"Windows\\ToolsShop", "ToolsShop Window", nullptr},
    {"Windows\\TrophyRoom", "TrophyRoom Window", "HUD\\TrophyRoom"},
    {"Windows\\Collection", "Collection Window", "HUD\\Collection"},
    {"Windows\\Journal", "Journal Window", nullptr},
};

// The display's periodic counts run for the whole program; unsigned, so
// years of ticks wrap instead of overflowing.
uint32_t s_abilityTicks  = 0;
// This count is kept apart from the ability count so the two steps keep their own periods.
uint32_t s_locationTicks = 0;

// compare(0, n, s) with n past the end compares only what is there, so an id shorter than the
// prefix returns false; position 0 never throws.
bool StartsWithToolPrefix(const std::string& id)
{
    return id.compare(0, kToolPrefixLength, kToolPrefix) == 0;
}

void SetVisible(const std::string& id, bool visible)
{
    CAIDialog::SetControlVisible(hashstring(id), visible);
}

void Enable(const std::string& id, bool enabled)
{
    CAIDialog::EnableControl(hashstring(id), enabled);
}

}  // namespace

CAIHUDDialog::CAIHUDDialog(CEntity& owner) : CAIDialog(owner), tmLiveWindowInstance(this) {}

// Reads the two thresholds that UpdateBlinkFlags compares the broker's energy and glow against.
CAIHUDDialog::CAIHUDDialog(const enXml& element) : CAIDialog(element), tmLiveWindowInstance(this)
{
    element.GetFloatSubParameter(hashstring("fEnergyBarBlinkThreshold"), m_fEnergyBlinkThreshold);
    element.GetFloatSubParameter(hashstring("fGlowBarBlinkThreshold"), m_fGlowBlinkThreshold);
}

CAIHUDDialog::~CAIHUDDialog() = default;

void CAIHUDDialog::Tick()
{
    CAIDialog::Tick();
    RefreshAbilities();
    UpdateLocation();
    UpdateBlinkFlags();
    HandleButtons();
}

// The count is pre-incremented, so the first call makes it 1 and work happens on calls 20, 40, and
// so on. Every instance shares this one count.
void CAIHUDDialog::RefreshAbilities()
{
    if (++s_abilityTicks % 20 != 0) {
        return;
    }
    CInventoryManager& inventory = CInventoryManager::Instance();
    // The arrow count and icon follow the bow, and the count's text is refreshed at the end only
    // while the bow is there.
    const bool         bow       = inventory.IsToolAvailable("Bow");
    SetVisible(kArrowsCountID, bow);
    SetVisible(kArrowsIconID, bow);
    Enable("HUD\\TrophyRoom", inventory.IsAbilityAvailable("Ability_Trophys"));
    Enable("HUD\\RecipeList", inventory.GetNumRecipes(false) != 0);
    Enable("HUD\\MagicRecipeList", inventory.GetNumRecipes(true) != 0);
    Enable("HUD\\Collection", inventory.IsAbilityAvailable("Ability_Collection"));
    // The whole panel is hidden in movie mode even when the first magic ability is owned. Its five
    // slots are updated only while the panel shows.
    const bool panel = inventory.IsAbilityAvailable("Ability_Magic_1") && !IsMovieModeOn();
    SetVisible(kMagicPanelID, panel);
    if (panel) {
        // For slot i the ids are HUD\\Magic<i>\\Button, \\ButtonLocked and \\Counter. For example,
        // slot 3 owned with 0 "Magic Potion 3" shows a disabled Button, hides ButtonLocked, and
        // hides the counter, whose text is still set to "0".
        for (int i = 1; i <= 5; ++i) {
            const std::string number = std::to_string(i);
            const std::string magic  = "HUD\\Magic" + number;
            const bool        has    = inventory.IsAbilityAvailable("Ability_Magic_" + number);
            SetVisible(magic + "\\Button", has);
            SetVisible(magic + "\\ButtonLocked", !has);
            const int32_t potions = inventory.GetInventoryItemAmount("Magic Potion " + number);
            Enable(magic + "\\Button", potions > 0);
            SetControlText(hashstring(magic + "\\Counter"), std::to_string(potions));
            SetVisible(magic + "\\Counter", potions > 0);
        }
    }
    const bool glow = inventory.IsAbilityAvailable("Ability_Glow");
    SetVisible(kGlowProgressID, glow);
    SetVisible(kGlowIconID, glow);
    if (bow) {
        SetControlText(hashstring(kArrowsCountID), std::to_string(inventory.GetInventoryItemAmount("Arrows")));
    }
}

// The count advances only while a live hero exists.
void CAIHUDDialog::UpdateLocation()
{
    const CAIPlayerCharacter* hero = CAIPlayerCharacter::GetLiveInstance();
    if (!hero) {
        return;
    }
    // Both periods test the same running count. If the count is at 17 when the hero stops, the
    // next update comes at 20, three ticks later.
    const uint32_t period = hero->IsMoving() ? 20 : 5;
    if (++s_locationTicks % period != 0) {
        return;
    }
    // The flag defaults to true, so the hero's ground point is used unless the viewport is
    // detached; in that case the level point at the screen's centre is used.
    const bool     attached = CBroker::Instance().GetBoolSubParameterRet("ViewPort\\bAttachToPlayer", true);
    const CVector2 point    = attached ? hero->GetGroundPosition() : GetScreenCentreLevelPoint();
    CollisionCell  cell;
    // A point off the map, or one with no location record, leaves the last name, flags and
    // darkness colour in place.
    if (!CLevel::WorldToMapCell(point, cell)) {
        return;
    }
    const CGameAssets::tLocation* location =
        CGameAssets::Instance().GetLocation(CLevelManager::Instance().GetLevel().GetLocation(cell));
    if (!location) {
        return;
    }
    SetControlText(hashstring("HUD\\sLocationName"),
                   CLocalisation::Instance().TranslateString(location->sDisplayName.str()));
    CBroker& broker = CBroker::Instance();
    // The torch and map flags go to the broker for other readers, and the map button is enabled
    // from the same flag.
    broker.SetBoolSubParameter("View\\bTorchOn", location->bNeedsTorch);
    broker.SetBoolSubParameter("View\\bShowMap", location->bShowMap);
    Enable("HUD\\Map", location->bShowMap);
    s_dwDarknessColor = location->dwDarknessColor;
}

// Movie mode forces both flags off. Otherwise a value missing from the broker reads as 50, which
// blinks only when a threshold is above 50.
void CAIHUDDialog::UpdateBlinkFlags()
{
    CBroker& broker = CBroker::Instance();
    bool     energy = false, glow = false;
    if (!IsMovieModeOn()) {
        energy = broker.GetFloatSubParameterRet("Game\\fEnergy", 50.0f) < m_fEnergyBlinkThreshold;
        glow   = broker.GetFloatSubParameterRet("Game\\fGlow", 50.0f) < m_fGlowBlinkThreshold;
    }
    broker.SetBoolSubParameter("View\\HUD\\bBlinkEnergyBar", energy);
    broker.SetBoolSubParameter("View\\HUD\\bBlinkGlowBar", glow);
}

void CAIHUDDialog::HandleButtons()
{
    std::string pressed;
    // Only the first button press the dialog reports for this tick is handled.
    if (!FirstButtonPress(pressed)) {
        return;
    }
    for (const tWindowRow& row : kWindowRows) {
        if (row.sButton && pressed == row.sButton) {
            // While the pause dialog is open, a window button's press is still taken: the loop
            // returns without opening anything and without trying the tool lookup.
            if (CAIPauseDialog::IsClosed()) {
                CWindowsManager::Instance().OpenWindow(hashstring(row.sWindowID), row.sEntityName);
            }
            return;
        }
    }
    if (!StartsWithToolPrefix(pressed)) {
        return;
    }
    // The tool id is whatever follows the prefix; for example, "HUD\\Tools\\Bow" looks up "Bow".
    const CGameAssets::tTool* tool = CGameAssets::Instance().FindTool(hashstring(pressed.substr(kToolPrefixLength)));
    // A help page of 0 or below means none, and movie mode holds the help back.
    if (tool && tool->iHelpPage > 0 && !IsMovieModeOn()) {
        CAIPauseDialog::ShowHelp(tool->iHelpPage);
    }
}

// Uses the same prefix rule as HandleButtons. The inventory's level is 1-based into the tool's
// levels list.
std::string CAIHUDDialog::GetToolTipText(const hashstring& controlID) const
{
    const std::string& id = controlID.str();
    if (!StartsWithToolPrefix(id)) {
        return std::string();
    }
    const std::string         toolID = id.substr(kToolPrefixLength);
    const CGameAssets::tTool* tool   = CGameAssets::Instance().FindTool(hashstring(toolID));
    const int32_t             level  = CInventoryManager::Instance().GetToolLevel(toolID, true);
    CLocalisation&            texts  = CLocalisation::Instance();
    // A level outside 1..levels.size(), or no tool record, falls back to translating the bare tool
    // id. For example, level 2 with three levels returns the name held in levels[1].
    if (tool && level >= 1 && size_t(level) <= tool->levels.size()) {
        return texts.TranslateString(tool->levels[size_t(level) - 1].sName);
    }
    return texts.TranslateString(toolID);
}
