/*
 * Runs three kinds of scenario action, each once per tick through Update: true asks to be called
 * again on the next tick and false ends the action. A delay counts ticks towards a total computed
 * once in its constructor. A script run and an item transfer do all their work in their first
 * update and end there.
 */
#include "Source/Scenario/SAPlayers/CSAP_Actions.h"

#include "Source/GameAssets/CGameAssets.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "engine/app/GameFrame.h"
#include "engine/log/CDebugLog.h"
#include "engine/script/CGameScript.h"

CSAP_Delay::CSAP_Delay(const CScenarioActionDelay& action)
    : m_action(action),
      m_iTickCount(static_cast<int32_t>(kTicksPerSecond * static_cast<double>(action.fDelay)))
{
}

bool CSAP_Delay::Update()
{
    ++m_iTickCounter;
    // The counter is raised before the test. With a count of 3 the updates return true, true and
    // then false, so the delay ends on its third update; a count of 0 ends on the first.
    return m_iTickCounter < m_iTickCount;
}

bool CSAP_RunScript::Update()
{
    // The script host refuses, with a log line, a name that leaves the
    // scripts folder.
    CGameScript::RunScriptFile(m_action.sScriptFileName);
    // Ends in the same tick, whatever the script did.
    return false;
}

bool CSAP_GiveGetItem::Update()
{
    CGameAssets&       assets    = CGameAssets::Instance();
    CInventoryManager& inventory = CInventoryManager::Instance();
    CDebugLog&         log       = CDebugLog::Instance();
    const bool         give      = m_action.bToHero;
    // Each identifier is tried against items, then tools, then abilities, then recipes. Only the
    // first catalogue that knows it acts, so a name known to two catalogues is never treated as
    // the second kind.
    for (const tItemAmount& item : m_action.items) {
        const hashstring id(item.sName);
        if (assets.FindItem(id)) {
            if (give) {
                inventory.AddItemToInventory(item.sName, item.iAmount, true, false);
            } else {
                inventory.RemoveItemFromInventory(item.sName, item.iAmount, true);
            }
        } else if (assets.FindTool(id)) {
            if (give) {
                inventory.AddTool(item.sName, false, true);
            } else {
                // Taking a tool, like taking a recipe, only logs, and the loop goes on with the
                // next entry.
                log.LogLevel(0, "Trying to remove tool: \"%s\". Is this possible? Skipping!", item.sName.c_str());
            }
        } else if (assets.FindAbility(id)) {
            if (give) {
                inventory.AddAbility(item.sName, false);
            } else {
                inventory.RemoveAbility(item.sName);
            }
        } else if (assets.FindRecipe(id)) {
            if (give) {
                inventory.AddRecipe(item.sName, false);
            } else {
                log.LogLevel(0, "Trying to remove recipe: \"%s\". Is this possible? Skipping!", item.sName.c_str());
            }
        } else {
            // An identifier no catalogue knows is logged and skipped; the remaining entries are
            // still handled.
            log.LogLevel(2, "CSAP_GiveGetItem: Unknown item ID met: \"%s\"", item.sName.c_str());
        }
    }
    return false;
}
