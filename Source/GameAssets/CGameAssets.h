#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/xml/hashstring.h"

class enXml;

// The game's read-only catalogues: inhabitants, items, tools, abilities,
// recipes, map locations, the music of each location and the shop goods.
// Each comes from one document under "GameAssets", read when the instance is
// made and never again; a document that cannot be read leaves its catalogue
// empty ("Failed to load %s") and the others load all the same.
//
// Identifiers are interned, so every lookup compares handles. Lists keep the
// order of their files; for items, tools, abilities and recipes the first
// entry of an identifier wins and later ones are skipped with a log line.
class CGameAssets
{
public:
    struct tItem
    {
        hashstring  sID;
        bool        bCanEat = false;
        bool        bCanBuy = false;
        bool        bCanSell = false;
        bool        bCanDelete = false;
        bool        bScenario = false;
        bool        bHidden = false;
        int32_t     iEnergy = 0;
        int32_t     iArmor = 0;
        int32_t     iBuyCost = 0;
        int32_t     iSellCost = 0;
        bool        bCollectionItem = false;
        std::string sTryEatPhrase;
        std::string sOnEatMessage;
        bool        bMagicItem = false;
    };

    struct tToolLevel
    {
        std::string sName;
        int32_t     iCost = 0;   // price of this level in the tools shop
        std::string sShortDescription;
        std::string sFullDescription;
    };

    struct tTool
    {
        hashstring              sID;
        int32_t                 iHelpPage = 0;
        std::string             sAbilityString;   // localisation key
        std::vector<tToolLevel> levels;           // element k is level k + 1
    };

    struct tAbility
    {
        hashstring  sID;
        bool        bAddSilently = true;
        std::string sDisplayName;     // localisation key
        int32_t     iHelpPage = 0;
        std::string sAbilityString;   // localisation key
    };

    struct tIngredient
    {
        hashstring sItemID;
        int32_t    iAmount = 0;
    };

    struct tRecipe
    {
        hashstring               sID;
        std::string              sRealName;   // the text of sItemID unless the file names one
        hashstring               sItemID;     // what the recipe makes
        bool                     bMagic = false;
        std::vector<tIngredient> ingredients;
    };

    // A location's place in its list is its location number, the number the
    // level's locations grid stores for each cell.
    struct tLocation
    {
        hashstring sID;
        hashstring sDisplayName;   // localisation key; sID when the file names none
        bool       bNeedsTorch = false;
        bool       bShowMap = true;
        uint32_t   dwDarknessColor = 0xFF000000u;
    };

    // One location's music: three theme lists (one theme of each is picked
    // at random), their volumes in percent, and the identifiers whose reports
    // raise the action and the danger layers.
    struct tMusicLocation
    {
        hashstring               sID;
        std::vector<std::string> mainThemes, actionThemes, dangerThemes;
        float                    fMainThemeVolume = 100.0f;
        float                    fActionThemeVolume = 100.0f;
        float                    fDangerThemeVolume = 100.0f;
        std::vector<hashstring>  actionAnimals, dangerAnimals;
    };

    // The catalogues, read from the data on first use; they live until the
    // program ends.
    static CGameAssets& Instance();

    // Empty catalogues; the loaders or the Read functions fill them.
    CGameAssets() = default;
    CGameAssets(const CGameAssets&) = delete;
    CGameAssets& operator=(const CGameAssets&) = delete;

    // Every loader below, in the fixed order; their results are not checked.
    void LoadAll();

    // One document each, under the program folder's "GameAssets" (loose file
    // first, then the group file). False, with "Failed to load %s" and the
    // list left as it was, when the document cannot be had.
    bool LoadNPCsList();
    bool LoadItemsList();
    bool LoadToolsList();
    bool LoadAbilitiesList();
    bool LoadRecipesList();
    bool LoadLocationsList();
    bool LoadMusicLocationsList();
    bool LoadShopItemsList();

    // Each replaces one catalogue with the entries of a document's root
    // (every child one entry, whatever its tag); bad entries are skipped.
    void ReadNPCs(const enXml& root);
    void ReadItems(const enXml& root);
    void ReadTools(const enXml& root);
    void ReadAbilities(const enXml& root);
    void ReadRecipes(const enXml& root);
    void ReadLocations(const enXml& root);
    void ReadMusicLocations(const enXml& root);
    void ReadShopItems(const enXml& root);

    // Empties every catalogue.
    void Clear();

    // The first record of the identifier, or null.
    const tItem*    FindItem(const hashstring& id) const;
    const tTool*    FindTool(const hashstring& id) const;
    const tAbility* FindAbility(const hashstring& id) const;
    const tRecipe*  FindRecipe(const hashstring& id) const;

    // "Hero" is always an inhabitant.
    bool IsNPC(const hashstring& id) const;
    // The real name of the first inhabitant with the identifier, or the
    // empty handle ("Hero" has one only when the file lists it).
    const hashstring& GetNPCRealName(const hashstring& id) const;

    const std::vector<hashstring>&     GetAllNPCs() const { return m_allNPCs; }
    const std::vector<hashstring>&     GetNPCIDs() const { return m_npcIDs; }
    const std::vector<hashstring>&     GetNPCRealNames() const { return m_npcRealNames; }
    const std::vector<tItem>&          GetItems() const { return m_items; }
    const std::vector<tTool>&          GetTools() const { return m_tools; }
    const std::vector<tAbility>&       GetAbilities() const { return m_abilities; }
    const std::vector<tRecipe>&        GetRecipes() const { return m_recipes; }
    const std::vector<tLocation>&      GetLocations() const { return m_locations; }
    const std::vector<tMusicLocation>& GetMusicLocations() const { return m_musicLocations; }
    const std::vector<hashstring>&     GetShopItems() const { return m_shopItems; }

    // By location number; null at or beyond the list's length.
    const tLocation* GetLocation(size_t number) const
    {
        return number < m_locations.size() ? &m_locations[number] : nullptr;
    }
    size_t                GetMusicLocationCount() const { return m_musicLocations.size(); }
    const tMusicLocation* GetMusicLocation(size_t number) const
    {
        return number < m_musicLocations.size() ? &m_musicLocations[number] : nullptr;
    }

private:
    // Identifier record -> position in its list, for the first entry only.
    using tIndex = std::unordered_map<const HashStringRecord*, size_t>;

    std::vector<hashstring>     m_allNPCs;        // "Hero", then the file's inhabitants
    std::vector<hashstring>     m_npcIDs;
    std::vector<hashstring>     m_npcRealNames;   // parallel to m_npcIDs
    std::vector<tItem>          m_items;
    std::vector<tTool>          m_tools;
    std::vector<tAbility>       m_abilities;
    std::vector<tRecipe>        m_recipes;
    std::vector<tLocation>      m_locations;
    std::vector<tMusicLocation> m_musicLocations;
    std::vector<hashstring>     m_shopItems;

    tIndex m_itemIndex, m_toolIndex, m_abilityIndex, m_recipeIndex;

    bool LoadList(const char* relativePath, void (CGameAssets::*read)(const enXml&));
};

// The interactive music names its records without the class.
using tMusicLocation = CGameAssets::tMusicLocation;
