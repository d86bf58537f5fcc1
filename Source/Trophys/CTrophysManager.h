#pragma once
#include <cstdint>
#include <string>

#include "engine/xml/hashstring.h"

// Stand-in for the trophies: every check the game's code calls, doing
// nothing yet, the publishing flag and empty totals. The progression work
// replaces this file.
class CTrophysManager
{
public:
    static CTrophysManager& Instance();

    void CheckPearlerTrophy() {}
    void CheckAllUpgradesTrophy() {}
    void CheckFarmerTrophy() {}
    void CheckPickerTrophies(const hashstring& /*itemID*/) {}
    void CheckCraftsmanTrophy(int32_t /*amount*/) {}
    void CheckFullMapTrophy() {}
    void CheckCookTrophy(const std::string& /*recipeID*/) {}
    void CheckShamanTrophy(const std::string& /*recipeID*/) {}
    void CheckMerchantTrophy(int32_t /*amount*/) {}
    void CheckWoodcutterTrophy() {}
    void CheckAllCollectionTrophy() {}
    void CheckFisherTrophy() {}
    void CheckCrabHunterTrophy(int32_t /*amount*/) {}
    void CheckBoarHunterTrophy() {}
    void CheckSnakeHunterTrophy() {}
    void CheckQuailHunterTrophy() {}
    void CheckRunnerTrophy(float /*distance*/) {}

    // Once per tick of play.
    void Update() {}
    // After a saved game or a profile has been restored.
    void CommitNewLevels() {}

    // Trophies can be published: the program folder's "PublishTrophys.xml"
    // names a "Server". Asked of the file each time (through the document
    // cache), so a program run in another folder sees its own file.
    bool IsPublishingEnabled() const;
    // The levels earned over all trophies; `total` the levels there are.
    int32_t GetTrophyTotals(int32_t& total) const
    {
        total = 0;
        return 0;
    }
};
