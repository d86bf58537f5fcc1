/*
 * Implements the trophy manager. Definitions come from the cached Trophys.xml document, while
 * every piece of progress (counters, iLevel and iNewLevel, times, the presentation queue) lives in
 * the broker under kBranch. Most checks pass MayCount, update a counter through CountUp or
 * CountDistinct or compute a value directly, and hand it to AwardByValue. AwardByValue compares
 * the value with the thresholds and calls AddTrophy, which raises iNewLevel and queues "id,level".
 * Update drives PresentNextBonus, and iLevel rises only when a presentation ends, when an entry is
 * granted at once, or in CommitNewLevels.
 */
#include "Source/Trophys/CTrophysManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "Source/GameAssets/CGameAssets.h"
#include "Source/InterfaceEvents/InterfaceEvents.h"
#include "Source/InventoryManager/CBonusPresentation.h"
#include "Source/InventoryManager/CInventoryManager.h"
#include "Source/Trophys/TrophyPublishing.h"
#include "engine/base/StringUtil.h"
#include "engine/broker/CBroker.h"
#include "engine/files/Paths.h"
#include "engine/localisation/CLocalisation.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformLocalTime.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"

namespace
{
// Each trophy is a child branch; TrophyPath joins with backslashes, e.g. id "Fisher" and leaf
// "iFishesCatched" give Game\Trophys\Fisher\iFishesCatched.
const char* const kBranch    = "Game\\Trophys";

// Filler for thresholds the definitions leave out, and the upper bound that ReadDecimal and
// Saturate clamp to.
constexpr int32_t kNeverReached = std::numeric_limits<int32_t>::max();
// The highest level, and also the number of thresholds AwardByValue asks for.
constexpr int32_t kGold         = 3;

std::string TrophyPath(const std::string& id, const char* leaf)
{
    return std::string(kBranch) + "\\" + id + "\\" + leaf;
}

int32_t ReadDecimal(const std::string& text)
{
    // Base 10 with no end check: text without leading digits gives 0, "12x" gives 12, and
    // "99999999999" is clamped to 2147483647.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return int32_t(std::clamp<long long>(value, std::numeric_limits<int32_t>::min(), kNeverReached));
}

int32_t Saturate(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), kNeverReached));
}

// Halves away from zero, saturated.
int64_t RoundToCount(double value)
{
    // NaN is the only value unequal to itself; it maps to 0 instead of reaching the conversion.
    if (!(value == value)) {
        return 0;
    }
    const double rounded = std::round(value);
    // Out-of-range doubles are pinned to the int64 limits, because converting them directly would
    // be undefined.
    if (rounded >= double(std::numeric_limits<int64_t>::max())) {
        return std::numeric_limits<int64_t>::max();
    }
    if (rounded <= double(std::numeric_limits<int64_t>::min())) {
        return std::numeric_limits<int64_t>::min();
    }
    return int64_t(rounded);
}

bool Contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// "dd/mm/yy hh:mm:ss" of the local time now.
std::string LocalTimeStamp()
{
    std::tm local{};
    CPlatformLocalTime::Now(local);
    // tm_year counts from 1900, so 124 prints as 24; values below 100 already fit in two digits.
    const int year = local.tm_year >= 100 ? local.tm_year - 100 : local.tm_year;
    return FormatString("%02i/%02i/%02i %02i:%02i:%02i", local.tm_mday, local.tm_mon + 1, year, local.tm_hour,
                        local.tm_min, local.tm_sec);
}
}  // namespace

CTrophysManager& CTrophysManager::Instance()
{
    static CTrophysManager s_instance;
    return s_instance;
}

CTrophysManager::CTrophysManager()
{
    Init();
}

void CTrophysManager::Init()
{
    m_definitions = CXmlCache::Instance().GetDocument(MakeAbsolutePath("GameAssets\\Trophys.xml"));
    if (!m_definitions) {
        // An empty root keeps m_definitions non-null, so later lookups simply find nothing.
        m_definitions = std::make_shared<enXml>(hashstring("Trophys"));
    }
    m_ids.clear();
    for (const enXml* trophy = m_definitions->GetFirstChild(); trophy; trophy = trophy->GetNext()) {
        // The identifiers are kept in document order, which CommitNewLevels, GetTrophyTotals and
        // publishing walk.
        m_ids.push_back(trophy->GetTag().str());
    }
    m_sPresentedTrophy.clear();
    m_iPresentedLevel   = 0;
    // Clearing the flag makes the next picker check re-read the item lists from the new
    // definitions.
    m_bPickerListsBuilt = false;
    m_fruits.clear();
    m_mushrooms.clear();
}

const enXml* CTrophysManager::FindTrophy(const std::string& id) const
{
    return m_definitions->FindChild(hashstring(id));
}

bool CTrophysManager::IsMultiLevel(const std::string& id) const
{
    // Two or more thresholds in iCounters make a bronze-silver-gold trophy; one threshold is a
    // single special trophy.
    return GetTrophyCounters(hashstring(id), 0).size() >= 2;
}

int32_t CTrophysManager::GetTrophyLevel(const std::string& id, bool committedOnly) const
{
    const enXml* branch = CBroker::Instance().FindNodeNoCreate(kBranch);
    // An empty identifier returns 0 without any lookup.
    const enXml* trophy = branch && !id.empty() ? branch->FindChild(hashstring(id)) : nullptr;
    if (!trophy) {
        return 0;
    }
    int32_t level    = 0;
    int32_t newLevel = 0;
    trophy->GetIntSubParameter(hashstring("iLevel"), level);
    trophy->GetIntSubParameter(hashstring("iNewLevel"), newLevel);
    // E.g. iLevel 1 and iNewLevel 2 give 1 when committedOnly is set and 2 otherwise.
    return committedOnly ? level : std::max(level, newLevel);
}

void CTrophysManager::AddTrophy(const std::string& id, int32_t level)
{
    // The identifier names a broker branch: a separator would write
    // somewhere else, an empty one into the trophies' own branch.
    if (id.empty() || id.find_first_of("\\/") != std::string::npos) {
        CDebugLog::Instance().LogLevel(
            1, "CTrophysManager::AddTrophy: Refused trophy \"%s\" -- not a usable trophy identifier.", id.c_str());
        return;
    }
    // The entry is queued even when a higher level is already stored.
    AppendToBrokerQueue(kQueuePath, id + "," + std::to_string(level));
    CBroker&          broker   = CBroker::Instance();
    const std::string newLevel = TrophyPath(id, "iNewLevel");
    // The default of `level` makes a missing iNewLevel take the award; stored 3 with an award of 2
    // keeps 3.
    broker.SetIntSubParameter(newLevel, std::max(level, broker.GetIntSubParameterRet(newLevel, level)));
    // One time per level, e.g. sLevel2GotTime, overwritten if the same level is awarded again.
    broker.SetStringSubParameter(TrophyPath(id, FormatString("sLevel%iGotTime", int(level)).c_str()),
                                 LocalTimeStamp());
}

bool CTrophysManager::IsTrophyCountingEnabled() const
{
    return CInventoryManager::Instance().IsAbilityAvailable("Ability_Trophys");
}

std::vector<int32_t> CTrophysManager::GetTrophyCounters(const hashstring& id, size_t n) const
{
    const enXml* trophy = m_definitions->FindChild(id);
    if (!trophy) {
        // An unknown trophy gets n unreachable thresholds, so AwardByValue can still index up to
        // gold.
        return std::vector<int32_t>(n, kNeverReached);
    }
    std::string text;
    trophy->GetStringAttribute(hashstring("iCounters"), text);
    std::vector<std::string> pieces;
    SplitString(text, ";,", pieces, false);
    std::vector<int32_t> counters;
    for (const std::string& piece : pieces) {
        counters.push_back(ReadDecimal(piece));
    }
    if (counters.size() < n) {
        // Only pads; a longer list is kept whole. "10;50" with n = 3 gives {10, 50, 2147483647}.
        counters.resize(n, kNeverReached);
    }
    return counters;
}

void CTrophysManager::AwardByValue(const std::string& id, int32_t current, int64_t value)
{
    const std::vector<int32_t> thresholds = GetTrophyCounters(hashstring(id), kGold);
    int32_t                    level      = kGold;
    // Walks down from gold to the first threshold reached: thresholds {10, 50, 200} and value 60
    // stop at level 2; value 5 ends at 0.
    while (level > 0 && value < thresholds[size_t(level - 1)]) {
        --level;
    }
    // Only a rise is awarded, so repeating a value at the current level does nothing.
    if (level > current) {
        AddTrophy(id, level);
    }
}

bool CTrophysManager::MayCount(const std::string& id, int32_t& level) const
{
    if (!IsTrophyCountingEnabled()) {
        return false;
    }
    level = GetTrophyLevel(id, false);
    // At gold the check stops, and the trophy's counters are no longer updated.
    return level < kGold;
}

void CTrophysManager::CountUp(const std::string& id, const char* counter, int64_t amount)
{
    int32_t level = 0;
    if (!MayCount(id, level)) {
        return;
    }
    CBroker&          broker = CBroker::Instance();
    const std::string path   = TrophyPath(id, counter);
    // Summed in 64 bits, then saturated, so a large amount cannot wrap the stored int.
    const int32_t     value  = Saturate(int64_t(broker.GetIntSubParameterRet(path, 0)) + amount);
    broker.SetIntSubParameter(path, value);
    AwardByValue(id, level, value);
}

void CTrophysManager::CountDistinct(const std::string& id, const char* counter, const std::string& recipeID)
{
    int32_t level = 0;
    if (!MayCount(id, level)) {
        return;
    }
    CBroker&          broker = CBroker::Instance();
    const std::string path   = TrophyPath(id, counter);
    std::string       text;
    broker.GetStringSubParameter(path, text);
    std::vector<std::string> used;
    SplitStringByChar(text, ',', used, false);
    // A recipe already listed returns before any write, so repeats never add to the count.
    if (Contains(used, recipeID)) {
        return;
    }
    used.push_back(recipeID);
    JoinStrings(text, ',', used);
    broker.SetStringSubParameter(path, text);
    // The level is set by how many distinct recipes the list holds.
    AwardByValue(id, level, int64_t(used.size()));
}

void CTrophysManager::CheckPearlerTrophy()
{
    int32_t level = 0;
    if (MayCount("Pearler", level)) {
        AwardByValue("Pearler", level, CInventoryManager::Instance().GetMoneyAmount());
    }
}

void CTrophysManager::CheckAllUpgradesTrophy()
{
    int32_t level = 0;
    if (!MayCount("AllUpgrades", level)) {
        return;
    }
    const CInventoryManager& inventory = CInventoryManager::Instance();
    int32_t                  lowest    = kNeverReached;
    for (const CGameAssets::tTool& tool : CGameAssets::Instance().GetTools()) {
        // Tools without upgrade levels do not take part.
        if (tool.levels.empty()) {
            continue;
        }
        const int32_t toolLevel = inventory.GetToolLevel(tool.sID.str(), true);
        if (toolLevel == 0) {
            // Any tool still at level 0 ends the check with no award.
            return;
        }
        lowest = std::min(lowest, toolLevel);
    }
    // The level follows the least-upgraded tool; with no upgradable tools at all, nothing is
    // awarded.
    if (lowest != kNeverReached) {
        AwardByValue("AllUpgrades", level, lowest);
    }
}

void CTrophysManager::CheckFarmerTrophy()
{
    CountUp("Farmer", "iGrownVegetables", 1);
}

void CTrophysManager::BuildPickerLists()
{
    // The lists are read once after each Init, on the first picker check.
    if (m_bPickerListsBuilt) {
        return;
    }
    m_bPickerListsBuilt         = true;
    const enXml* const fruit    = FindTrophy("FruitPicker");
    const enXml* const mushroom = FindTrophy("MushroomPicker");
    m_bHasFruitPicker           = fruit != nullptr;
    m_bHasMushroomPicker        = mushroom != nullptr;
    std::string text;
    if (fruit && fruit->GetStringAttribute(hashstring("sFruitItems"), text)) {
        SplitStringByChar(text, ',', m_fruits, false);
    }
    text.clear();
    if (mushroom && mushroom->GetStringAttribute(hashstring("sMushroomItems"), text)) {
        SplitStringByChar(text, ',', m_mushrooms, false);
    }
}

void CTrophysManager::CheckPickerTrophies(const hashstring& itemID)
{
    BuildPickerLists();
    // Neither list is consulted unless FruitPicker is defined.
    if (!m_bHasFruitPicker) {
        return;
    }
    // An item in both lists counts only as fruit.
    if (Contains(m_fruits, itemID.str())) {
        CheckFruitPickerTrophy();
    } else if (m_bHasMushroomPicker && Contains(m_mushrooms, itemID.str())) {
        CheckMushroomPickerTrophy();
    }
}

void CTrophysManager::CheckFruitPickerTrophy()
{
    CountUp("FruitPicker", "iGotFruits", 1);
}

void CTrophysManager::CheckMushroomPickerTrophy()
{
    CountUp("MushroomPicker", "iGotMushrooms", 1);
}

void CTrophysManager::CheckCraftsmanTrophy(int32_t amount)
{
    CountUp("Craftsman", "iMadeArrows", amount);
}

void CTrophysManager::CheckFullMapTrophy()
{
    int32_t level = 0;
    if (!MayCount("FullMap", level)) {
        return;
    }
    const CBroker& broker  = CBroker::Instance();
    const int32_t  total   = broker.GetIntSubParameterRet("Game\\FullMap\\Clouds\\iNumCloudsTotal", 0);
    const int32_t  visible = broker.GetIntSubParameterRet("Game\\FullMap\\Clouds\\iNumVisibleClouds", 0);
    // With no clouds recorded there is nothing to divide by, so no award.
    if (total == 0) {
        return;
    }
    // The percentage of the map uncovered: total 40 and visible 10 give 75.
    AwardByValue("FullMap", level, RoundToCount((1.0 - double(visible) / double(total)) * 100.0));
}

void CTrophysManager::CheckCookTrophy(const std::string& recipeID)
{
    const CGameAssets::tRecipe* recipe = CGameAssets::Instance().FindRecipe(hashstring(recipeID));
    // An unknown recipe counts for neither trophy.
    if (!recipe) {
        return;
    }
    if (recipe->bMagic) {
        CheckShamanTrophy(recipeID);
        return;
    }
    CountDistinct("Cook", "sRecipesUsed", recipeID);
}

void CTrophysManager::CheckShamanTrophy(const std::string& recipeID)
{
    CountDistinct("Shaman", "sMagicRecipesUsed", recipeID);
}

void CTrophysManager::CheckMerchantTrophy(int32_t amount)
{
    CountUp("Merchant", "iItemsSold", amount);
}

void CTrophysManager::CheckWoodcutterTrophy()
{
    CountUp("Woodcutter", "iTreesCut", 1);
}

void CTrophysManager::CheckAllCollectionTrophy()
{
    CountUp("AllCollection", "iItemsFound", 1);
}

void CTrophysManager::CheckFisherTrophy()
{
    CountUp("Fisher", "iFishesCatched", 1);
}

void CTrophysManager::CheckCrabHunterTrophy(int32_t amount)
{
    CountUp("CrabHunter", "iCrabsCatched", amount);
}

void CTrophysManager::CheckBoarHunterTrophy()
{
    CountUp("BoarHunter", "iBoarsKilled", 1);
}

void CTrophysManager::CheckSnakeHunterTrophy()
{
    CountUp("SnakeHunter", "iSnakesKilled", 1);
}

void CTrophysManager::CheckQuailHunterTrophy()
{
    CountUp("QuailHunter", "iQuailsKilled", 1);
}

void CTrophysManager::CheckRunnerTrophy(float distance)
{
    int32_t level = 0;
    if (!MayCount("Runner", level)) {
        return;
    }
    // Kept as a double written with nine digits: a float written with six
    // stops growing once the sum passes a million units.
    CBroker&          broker = CBroker::Instance();
    const std::string path   = TrophyPath("Runner", "fPathTravelled");
    std::string       text;
    broker.GetStringSubParameter(path, text);
    // A missing value reads as the empty string, which strtod turns into 0.
    const double travelled = std::strtod(text.c_str(), nullptr) + double(distance);
    broker.SetStringSubParameter(path, FormatString("%.9g", travelled));
    // 0.00002 is 1/50000: 125000 units give 2.5, which rounds to 3.
    AwardByValue("Runner", level, RoundToCount(travelled * 0.00002));
}

void CTrophysManager::Update()
{
    // The presenter is rebuilt on every tick; only the members it points to carry state between
    // ticks.
    tBonusPresenter p;
    p.sQueuePath           = kQueuePath;
    p.sSpawningFlag        = "View\\Trophy\\bSpawningATrophy";
    p.sNoWindowLine        = "CTrophysManager: Failed to obtain NewTrophy window AI.";
    // The pop-up goes once hidden, so each level needs a fresh one.
    p.sWindowEntity        = "NewTrophy Window";
    p.pWindowMissingLogged = &m_bWindowMissingLogged;
    p.HasPending           = [this] { return !m_sPresentedTrophy.empty(); };
    const auto commit      = [](const std::string& id, int32_t level) {
        CBroker&          broker = CBroker::Instance();
        const std::string path   = TrophyPath(id, "iLevel");
        // iLevel only rises, and a missing one takes the presented level.
        broker.SetIntSubParameter(path, std::max(level, broker.GetIntSubParameterRet(path, level)));
    };
    p.EndPending = [this, commit] {
        commit(m_sPresentedTrophy, m_iPresentedLevel);
        m_sPresentedTrophy.clear();
    };
    p.HasWindow  = [] { return Interface::HasNewBonusWindow(NEW_BONUS_TROPHY); };
    // An entry is "id,level".
    const auto parse = [](const std::string& entry, std::string& id, int32_t& level) {
        std::vector<std::string> parts;
        SplitStringByChar(entry, ',', parts, false);
        // Any entry that is not exactly "id,level" is rejected.
        if (parts.size() != 2) {
            return false;
        }
        id    = parts[0];
        level = ReadDecimal(parts[1]);
        return true;
    };
    p.ParseEntry = [parse](const std::string& entry, std::string& id) {
        int32_t level = 0;
        return parse(entry, id, level);
    };
    // Commits without showing anything; the result of parse is not checked.
    p.GrantNow = [parse, commit](const std::string& entry) {
        std::string id;
        int32_t     level = 0;
        parse(entry, id, level);
        commit(id, level);
    };
    p.StartFlight = [this, parse](const std::string& entry) {
        // The parsed entry goes into the members, so HasPending and EndPending see the running
        // presentation.
        parse(entry, m_sPresentedTrophy, m_iPresentedLevel);
        Interface::FillNewBonusWindow(NEW_BONUS_TROPHY, m_sPresentedTrophy, m_iPresentedLevel);
    };
    PresentNextBonus(p);
}

void CTrophysManager::CommitNewLevels()
{
    // A presentation of the game left behind must not commit into this one.
    m_sPresentedTrophy.clear();
    CBroker& broker = CBroker::Instance();
    enXml*   branch = broker.FindNode(kBranch, false);
    if (!branch) {
        return;
    }
    // Only identifiers from the definitions are committed; other branches under kBranch stay as
    // they are.
    for (const std::string& id : m_ids) {
        enXml* trophy = branch->FindChild(hashstring(id));
        if (!trophy) {
            continue;
        }
        int32_t level    = 0;
        int32_t newLevel = 0;
        trophy->GetIntSubParameter(hashstring("iLevel"), level);
        trophy->GetIntSubParameter(hashstring("iNewLevel"), newLevel);
        // Raises only; an iLevel already above iNewLevel is kept.
        if (level < newLevel) {
            trophy->SetIntSubParameter(hashstring("iLevel"), newLevel);
        }
    }
    // The queue is emptied after the commit, so queued levels are never presented.
    broker.SetStringSubParameter(kQueuePath, std::string());
    // The password is never kept: an old save may still carry one.
    delete branch->FindChild(hashstring("sZirvPass"));
}

std::string CTrophysManager::GetTrophyName(const std::string& id) const
{
    const enXml* trophy = FindTrophy(id);
    std::string  name;
    if (trophy) {
        trophy->GetStringAttribute(hashstring("sName"), name);
    }
    return name;
}

std::string CTrophysManager::GetTrophyIcon(const std::string& id, int32_t level) const
{
    if (!IsMultiLevel(id)) {
        // A single-level trophy uses the special icon whatever the level.
        return "ic_specialtrophy";
    }
    switch (level) {
    case 1: return "ic_bt";
    case 2: return "ic_st";
    case 3: return "ic_gt";
    // Levels outside 1..3 have no icon.
    default: return std::string();
    }
}

int32_t CTrophysManager::GetTrophyCoins(const std::string& id, int32_t level) const
{
    const enXml* trophy = FindTrophy(id);
    std::string  text;
    if (!trophy || level < 1 || !trophy->GetStringAttribute(hashstring("iCoins"), text)) {
        return 0;
    }
    std::vector<std::string> pieces;
    SplitString(text, ";,", pieces, true);
    std::vector<int32_t> coins;
    for (const std::string& piece : pieces) {
        char*      end   = nullptr;
        const long value = std::strtol(piece.c_str(), &end, 10);
        if (end == piece.c_str()) {
            // Reading stops at the first piece with no number; later pieces are ignored.
            break;
        }
        coins.push_back(Saturate(value));
    }
    // Level 1 takes coins[0]; a level past the list gives 0, e.g. "5;10" at level 3.
    return size_t(level) <= coins.size() ? coins[size_t(level - 1)] : 0;
}

std::string CTrophysManager::GetTrophyHint(const std::string& id, int32_t level) const
{
    const enXml* trophy = FindTrophy(id);
    std::string  key;
    // The hint key is per level, e.g. sHintText2; a missing or empty key gives no hint.
    if (!trophy || !trophy->GetStringSubParameter(hashstring(FormatString("sHintText%i", int(level))), key) ||
        key.empty()) {
        return std::string();
    }
    std::string hint = CLocalisation::Instance().TranslateString(key);
    const int32_t coins = GetTrophyCoins(id, level);
    // The coin reward is mentioned only when it is positive and a publishing server is configured.
    if (coins > 0 && IsPublishingEnabled()) {
        hint += FormatString("\n(Brimmits +%i)", int(coins));
    }
    return hint;
}

std::string CTrophysManager::GetTrophyDisplayText(const std::string& id, int32_t level) const
{
    CLocalisation& localisation = CLocalisation::Instance();
    std::string    text         = localisation.TranslateString(GetTrophyName(id));
    if (level == 0) {
        // Level 0 means the trophy's current level, including uncommitted ones.
        level = GetTrophyLevel(id, false);
    }
    // Outside 1..3 only the translated name is shown.
    if (level >= 1 && level <= kGold) {
        if (IsMultiLevel(id)) {
            text += "\n" + localisation.TranslateString(GetTrophyIcon(id, level));
        }
        text += "\n" + GetTrophyHint(id, level);
    }
    return text;
}

int32_t CTrophysManager::GetTrophyTotals(int32_t* total) const
{
    int64_t earned = 0;
    int64_t all    = 0;
    for (const std::string& id : m_ids) {
        earned += GetTrophyLevel(id, false);
        // E.g. two trophies with three thresholds and one threshold give a total of 4.
        all += int64_t(GetTrophyCounters(hashstring(id), 0).size());
    }
    if (total) {
        *total = Saturate(all);
    }
    return Saturate(earned);
}

bool CTrophysManager::IsPublishingEnabled() const
{
    // Read on each call, so a change to the file is seen without a restart.
    const CXmlCache::tDocument document = CXmlCache::Instance().GetDocument(MakeAbsolutePath("PublishTrophys.xml"));
    std::string server;
    return document && document->GetStringSubParameter(hashstring("Server"), server) && !server.empty();
}

bool CTrophysManager::PublishTrophys(const std::string& login, const std::string& password,
                                     std::string& errorText) const
{
    // Every defined identifier is passed; PublishTrophyLevels works out which levels are got.
    return PublishTrophyLevels(m_ids, login, password, errorText);
}
