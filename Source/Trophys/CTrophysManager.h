#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/xml/hashstring.h"

class enXml;
struct lua_State;

// The trophies: up to three levels each (1 bronze, 2 silver, 3 gold), their
// thresholds defined by "GameAssets\Trophys.xml" (each child of the root is
// one trophy, its tag the identifier). All state lives in the broker under
// "Game\Trophys" (levels, counters, the times levels were got, the queue of
// levels to present), so it is saved with the game and survives a new one.
//
// Game code reports events through one check per trophy; each counts only
// while the hero has "Ability_Trophys" and the trophy is below gold. A new
// level is queued and presented one at a time by its " SpawnSE" entity and
// the new-trophy pop-up; it is committed when the presentation ends.
class CTrophysManager
{
public:
    // Made on first use (the definitions read then); lives until the program
    // ends.
    static CTrophysManager& Instance();

    // The broker's queue of trophy levels to present, "id,level" entries
    // joined by ";".
    static constexpr const char* kQueuePath = "Game\\Trophys\\sGotNewTrophys";

    // Reads the definitions again and forgets the picker lists and the
    // running presentation.
    void Init();

    // iLevel with `committedOnly`, else the larger of iLevel and iNewLevel;
    // 0 without the trophy's branch.
    int32_t GetTrophyLevel(const std::string& id, bool committedOnly) const;
    // Queues the level for presentation and stamps it with the local time.
    // Levels only rise: a lower award leaves iNewLevel as it is. An empty
    // identifier or one holding "\" or "/" is refused with a log line.
    void AddTrophy(const std::string& id, int32_t level);
    // The hero has "Ability_Trophys".
    bool IsTrophyCountingEnabled() const;

    // ---- the checks, one per trophy, called at the event ----
    void CheckPearlerTrophy();
    void CheckAllUpgradesTrophy();
    void CheckFarmerTrophy();
    // FruitPicker or MushroomPicker, by the item's list.
    void CheckPickerTrophies(const hashstring& itemID);
    void CheckCraftsmanTrophy(int32_t amount);
    void CheckFullMapTrophy();
    // An ordinary recipe counts for Cook, a magic one for Shaman; each
    // distinct recipe once.
    void CheckCookTrophy(const std::string& recipeID);
    void CheckShamanTrophy(const std::string& recipeID);
    void CheckMerchantTrophy(int32_t amount);
    void CheckWoodcutterTrophy();
    void CheckAllCollectionTrophy();
    void CheckFisherTrophy();
    void CheckCrabHunterTrophy(int32_t amount);
    void CheckBoarHunterTrophy();
    void CheckSnakeHunterTrophy();
    void CheckQuailHunterTrophy();
    // Distance walked, in level units; one Runner unit per 50000.
    void CheckRunnerTrophy(float distance);

    // The thresholds of levels 1..n, filled up with 2147483647 (never
    // reached); n = 0 gives the raw list.
    std::vector<int32_t> GetTrophyCounters(const hashstring& id, size_t n) const;

    // Once per tick of play: ends a finished presentation, starts the next.
    void Update();
    // After a saved game or a profile is restored: every awarded level is
    // committed, the queue emptied, and a stored publishing password dropped.
    void CommitNewLevels();

    // ---- texts for the windows ----
    std::string GetTrophyName(const std::string& id) const;
    std::string GetTrophyIcon(const std::string& id, int32_t level) const;
    std::string GetTrophyHint(const std::string& id, int32_t level) const;
    std::string GetTrophyDisplayText(const std::string& id, int32_t level) const;
    int32_t     GetTrophyCoins(const std::string& id, int32_t level) const;
    // The levels earned over all trophies; `total` (when given) the levels
    // there are.
    int32_t GetTrophyTotals(int32_t* total = nullptr) const;
    int32_t GetTrophyTotals(int32_t& total) const { return GetTrophyTotals(&total); }

    const std::vector<std::string>& GetTrophyIDs() const { return m_ids; }

    // Trophies can be published: "PublishTrophys.xml" as the document cache
    // reads it (its ".lbm" form) names a "Server". Asked of the file each
    // time, so a program run in another folder sees its own file.
    bool IsPublishingEnabled() const;
    // Publishes every got level with the account's login and password; the
    // game stands still until the service answers. True when it accepted
    // them; otherwise `errorText` holds the text key to show.
    bool PublishTrophys(const std::string& login, const std::string& password,
                        std::string& errorText) const;

private:
    CTrophysManager();

    const enXml* FindTrophy(const std::string& id) const;
    bool         IsMultiLevel(const std::string& id) const;
    // Awards the level the value reaches when above `current`.
    void AwardByValue(const std::string& id, int32_t current, int64_t value);
    // The check's gate: counting enabled and the trophy below gold; the
    // current level in `level`.
    bool MayCount(const std::string& id, int32_t& level) const;
    // Adds `amount` to the integer counter and awards by its new value.
    void CountUp(const std::string& id, const char* counter, int64_t amount);
    // Adds the recipe to the list at `counter` and awards by its length.
    void CountDistinct(const std::string& id, const char* counter, const std::string& recipeID);
    void BuildPickerLists();
    void CheckFruitPickerTrophy();
    void CheckMushroomPickerTrophy();

    std::shared_ptr<const enXml> m_definitions;
    std::vector<std::string>     m_ids;
    std::string                  m_sPresentedTrophy;
    int32_t                      m_iPresentedLevel = 0;
    bool                         m_bPickerListsBuilt = false;
    bool                         m_bHasFruitPicker   = false;
    bool                         m_bHasMushroomPicker = false;
    std::vector<std::string>     m_fruits;
    std::vector<std::string>     m_mushrooms;
    bool                         m_bWindowMissingLogged = false;
};

// TrophysManagerInstance and the script class "CTrophysManager" with
// GetTrophyLevel, AddTrophy and IsTrophyCountingEnabled; installed as
// ScriptApiHooks().Trophies.
void RegisterTrophysManagerScriptFunctions(lua_State* state);
