/*
 * Reads the game's catalogues from XML documents under the program folder and answers lookups on
 * them. Instance builds the one object and fills it through LoadAll on its first call. Each Load
 * function goes through LoadList, which fetches the document with LoadDocument and passes its root
 * to the matching Read member through a member pointer. Items, tools, abilities and recipes go
 * through ReadCheckedList, which fills a list and its index together so that Find needs one hash
 * lookup. Inhabitants, locations, music locations and shop goods are plain lists, searched by
 * scanning or by position.
 */
#include "Source/GameAssets/CGameAssets.h"

#include "engine/base/StringUtil.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"

namespace
{
// Attribute keys built once at namespace scope and shared by several readers; kHero also heads
// m_allNPCs and short-circuits IsNPC.
const hashstring kID("sID");
const hashstring kRealName("sRealName");
const hashstring kItemID("sItemID");
const hashstring kAmount("iAmount");
const hashstring kHero("Hero");

// Space, tab, newline, vertical tab, form feed and carriage return, the blanks ReadAnimalList
// skips around each identifier.
const char* const kWhiteSpace = " \t\n\v\f\r";

// The document of a file under the program folder, or null after the line
// that names its absolute path.
CXmlCache::tDocument LoadDocument(const char* relativePath)
{
    const std::string path = MakeAbsolutePath(relativePath);
    CXmlCache::tDocument document = CXmlCache::Instance().GetDocument(path);
    // On a null document LoadList never calls its Read function, so the catalogue keeps whatever
    // it held before.
    if (!document) {
        CDebugLog::Instance().Log("Failed to load %s", path.c_str());
    }
    return document;
}

// Theme names: every piece between ";" and "," as it is, empty ones too.
std::vector<std::string> ReadThemeList(const enXml& entry, const hashstring& key)
{
    std::vector<std::string> themes;
    std::string text;
    // A missing key leaves the list with no entries at all.
    if (entry.GetStringSubParameter(key, text)) {
        SplitString(text, ";,", themes, false);
    }
    return themes;
}

// Animal identifiers: the first word of every non-empty piece between ","
// and ";"; a piece of blanks only ends the list.
std::vector<hashstring> ReadAnimalList(const std::string& text)
{
    std::vector<std::string> pieces;
    SplitString(text, ",;", pieces, true);
    std::vector<hashstring> animals;
    for (const std::string& piece : pieces) {
        const size_t start = piece.find_first_not_of(kWhiteSpace);
        // A blank piece breaks the loop rather than skipping it, so every piece after it is
        // dropped even when it holds names.
        if (start == std::string::npos) {
            break;
        }
        const size_t end = piece.find_first_of(kWhiteSpace, start);
        // The length is npos when no blank follows, which takes the rest of the piece; otherwise
        // end - start, e.g. "  Wolf pack" gives start 2, end 6, length 4, "Wolf".
        animals.emplace_back(std::string_view(piece).substr(start, end == std::string::npos ? end : end - start));
    }
    return animals;
}

// The lists whose identifiers must be present and unique: `fill` reads the
// rest of an entry once its identifier has passed. `noun` is the word of the
// duplicate line.
template <class tRecord, class tIndex, class tFill>
void ReadCheckedList(const enXml& root, const char* loader, const char* noun, std::vector<tRecord>& list,
                     tIndex& index, tFill fill)
{
    // List and index are emptied together so every position the index holds points into the
    // current list.
    list.clear();
    index.clear();
    CDebugLog& log = CDebugLog::Instance();
    for (const enXml* entry = root.GetFirstChild(); entry; entry = entry->GetNext()) {
        hashstring id;
        // An entry with no sID, or an empty one, is logged and gets neither a record nor an index
        // slot.
        if (!entry->GetHashStringAttribute(kID, id) || id.empty()) {
            log.LogLevel(1, "CGameAssets::%s: Empty item ID met.", loader);
            continue;
        }
        // The index is keyed by the identifier's record pointer; a second entry with the same
        // record is logged and dropped, so the first one wins.
        if (index.count(id.GetRecord()) != 0) {
            log.LogLevel(1, "CGameAssets::%s: Duplicated %s ID met (\"%s\"). Skipping.", loader, noun, id.c_str());
            continue;
        }
        // A fresh record starts from its struct's defaults before `fill` reads the entry into it.
        tRecord record;
        record.sID = id;
        fill(*entry, record);
        // The index is written before push_back, so the stored position is list.size() at that
        // moment, the new record's slot: the third accepted entry gets 2.
        index.emplace(id.GetRecord(), list.size());
        list.push_back(std::move(record));
    }
}

// The returned pointer points into the vector, so it lasts only until that list is next read or
// cleared.
template <class tRecord, class tIndex>
const tRecord* Find(const std::vector<tRecord>& list, const tIndex& index, const hashstring& id)
{
    const auto found = index.find(id.GetRecord());
    return found == index.end() ? nullptr : &list[found->second];
}
}  // namespace

CGameAssets& CGameAssets::Instance()
{
    static CGameAssets s_instance;
    // The comma expression makes LoadAll part of s_loaded's initialisation, which a function-local
    // static runs on the first call only; later calls return the filled instance without reading
    // again.
    static const bool s_loaded = (s_instance.LoadAll(), true);
    (void)s_loaded;
    return s_instance;
}

void CGameAssets::LoadAll()
{
    // Each loader replaces only its own catalogue, so one that fails leaves the others as they
    // are.
    LoadNPCsList();
    LoadItemsList();
    LoadToolsList();
    LoadAbilitiesList();
    LoadRecipesList();
    LoadLocationsList();
    LoadMusicLocationsList();
    LoadShopItemsList();
}

bool CGameAssets::LoadList(const char* relativePath, void (CGameAssets::*read)(const enXml&))
{
    const CXmlCache::tDocument document = LoadDocument(relativePath);
    // LoadDocument has already logged the path by this point.
    if (!document) {
        return false;
    }
    (this->*read)(*document);
    return true;
}

// The paths are relative and use backslashes; LoadDocument turns them into absolute paths.
bool CGameAssets::LoadNPCsList() { return LoadList("GameAssets\\NPCs.xml", &CGameAssets::ReadNPCs); }
bool CGameAssets::LoadItemsList() { return LoadList("GameAssets\\InventoryItems.xml", &CGameAssets::ReadItems); }
bool CGameAssets::LoadToolsList() { return LoadList("GameAssets\\Tools.xml", &CGameAssets::ReadTools); }
bool CGameAssets::LoadAbilitiesList() { return LoadList("GameAssets\\Abilities.xml", &CGameAssets::ReadAbilities); }
bool CGameAssets::LoadRecipesList() { return LoadList("GameAssets\\Recipes.xml", &CGameAssets::ReadRecipes); }
bool CGameAssets::LoadLocationsList() { return LoadList("GameAssets\\Locations.xml", &CGameAssets::ReadLocations); }
bool CGameAssets::LoadMusicLocationsList()
{
    return LoadList("GameAssets\\MusicLocations.xml", &CGameAssets::ReadMusicLocations);
}
bool CGameAssets::LoadShopItemsList() { return LoadList("GameAssets\\ShopItems.xml", &CGameAssets::ReadShopItems); }

void CGameAssets::ReadNPCs(const enXml& root)
{
    // An entry without sID is skipped for both lists at once, so m_npcIDs[i] and m_npcRealNames[i]
    // stay paired.
    m_npcIDs.clear();
    m_npcRealNames.clear();
    for (const enXml* entry = root.GetFirstChild(); entry; entry = entry->GetNext()) {
        hashstring id;
        if (!entry->GetHashStringAttribute(kID, id)) {
            continue;
        }
        hashstring realName;
        entry->GetHashStringAttribute(kRealName, realName);
        m_npcIDs.push_back(id);
        // A missing or empty real name falls back to the identifier itself.
        m_npcRealNames.push_back(realName.empty() ? id : realName);
    }
    m_allNPCs.clear();
    // One extra slot for kHero, which goes first; it is not checked against the file, so a file
    // that also lists "Hero" puts it in the list twice.
    m_allNPCs.reserve(m_npcIDs.size() + 1);
    m_allNPCs.push_back(kHero);
    m_allNPCs.insert(m_allNPCs.end(), m_npcIDs.begin(), m_npcIDs.end());
}

void CGameAssets::ReadItems(const enXml& root)
{
    // The loader name and the noun only fill the log lines, e.g. "CGameAssets::LoadItemsList:
    // Duplicated item ID met".
    ReadCheckedList(root, "LoadItemsList", "item", m_items, m_itemIndex, [](const enXml& entry, tItem& item) {
        static const hashstring kCanEat("bCanEat"), kCanBuy("bCanBuy"), kCanSell("bCanSell"),
            kCanDelete("bCanDelete"), kScenario("bScenario"), kHidden("bHidden"), kEnergy("iEnergy"),
            kArmor("iArmor"), kBuyCost("iBuyCost"), kSellCost("iSellCost"), kCollection("bCollectionItem"),
            kTryEat("sTryEatPhrase"), kOnEat("sOnEatMessage"), kMagic("bMagicItem");
        entry.GetBoolAttribute(kCanEat, item.bCanEat);
        entry.GetBoolAttribute(kCanBuy, item.bCanBuy);
        entry.GetBoolAttribute(kCanSell, item.bCanSell);
        entry.GetBoolAttribute(kCanDelete, item.bCanDelete);
        entry.GetBoolAttribute(kScenario, item.bScenario);
        entry.GetBoolAttribute(kHidden, item.bHidden);
        entry.GetIntAttribute(kEnergy, item.iEnergy);
        entry.GetIntAttribute(kArmor, item.iArmor);
        entry.GetIntAttribute(kBuyCost, item.iBuyCost);
        entry.GetIntAttribute(kSellCost, item.iSellCost);
        entry.GetBoolAttribute(kCollection, item.bCollectionItem);
        entry.GetStringAttribute(kTryEat, item.sTryEatPhrase);
        entry.GetStringAttribute(kOnEat, item.sOnEatMessage);
        entry.GetBoolAttribute(kMagic, item.bMagicItem);
    });
}

void CGameAssets::ReadTools(const enXml& root)
{
    ReadCheckedList(root, "LoadToolsList", "tool", m_tools, m_toolIndex, [](const enXml& entry, tTool& tool) {
        static const hashstring kHelpPage("iHelpPage"), kAbilityString("sAbilityString"), kName("sName"),
            kCost("iCost"), kShort("sShortDescription"), kFull("sFullDescription");
        entry.GetIntAttribute(kHelpPage, tool.iHelpPage);
        entry.GetStringAttribute(kAbilityString, tool.sAbilityString);
        // Levels count up from 1 and end at the first number without its child.
        for (int number = 1;; ++number) {
            // The tags are built as "Level1", "Level2" and so on; with Level1 and Level3 but no
            // Level2, the tool gets one level.
            const enXml* element = entry.FindChild(hashstring(FormatString("Level%i", number)));
            if (!element) {
                break;
            }
            tToolLevel level;
            element->GetStringSubParameter(kName, level.sName);
            element->GetIntSubParameter(kCost, level.iCost);
            element->GetStringSubParameter(kShort, level.sShortDescription);
            element->GetStringSubParameter(kFull, level.sFullDescription);
            tool.levels.push_back(std::move(level));
        }
    });
}

void CGameAssets::ReadAbilities(const enXml& root)
{
    ReadCheckedList(root, "LoadAbilitiesList", "Ability", m_abilities, m_abilityIndex,
                    [](const enXml& entry, tAbility& ability) {
                        static const hashstring kSilently("bAddSilently"), kDisplayName("sDisplayName"),
                            kHelpPage("iHelpPage"), kAbilityString("sAbilityString");
                        entry.GetBoolAttribute(kSilently, ability.bAddSilently);
                        entry.GetStringAttribute(kDisplayName, ability.sDisplayName);
                        entry.GetIntAttribute(kHelpPage, ability.iHelpPage);
                        entry.GetStringAttribute(kAbilityString, ability.sAbilityString);
                    });
}

void CGameAssets::ReadRecipes(const enXml& root)
{
    ReadCheckedList(root, "LoadRecipesList", "recipe", m_recipes, m_recipeIndex,
                    [](const enXml& entry, tRecipe& recipe) {
                        static const hashstring kMagic("bMagic");
                        entry.GetHashStringAttribute(kItemID, recipe.sItemID);
                        // The item identifier's text is set first, so the attribute read next
                        // decides whether the file's own name takes its place.
                        recipe.sRealName = recipe.sItemID.str();
                        entry.GetStringAttribute(kRealName, recipe.sRealName);
                        entry.GetBoolAttribute(kMagic, recipe.bMagic);
                        // Every child of the entry becomes one ingredient, whatever its tag, and a
                        // child without sItemID still adds one.
                        for (const enXml* child = entry.GetFirstChild(); child; child = child->GetNext()) {
                            tIngredient ingredient;
                            child->GetHashStringAttribute(kItemID, ingredient.sItemID);
                            child->GetIntAttribute(kAmount, ingredient.iAmount);
                            recipe.ingredients.push_back(ingredient);
                        }
                    });
}

void CGameAssets::ReadLocations(const enXml& root)
{
    static const hashstring kDisplayName("sDisplayName"), kNeedsTorch("bNeedsTorch"), kShowMap("bShowMap"),
        kDarkness("dwDarknessColor");
    m_locations.clear();
    for (const enXml* entry = root.GetFirstChild(); entry; entry = entry->GetNext()) {
        tLocation location;
        // Locations are not deduplicated, and a location's list position is its number, so
        // skipping an entry without sID shifts every later location number down by one.
        if (!entry->GetHashStringAttribute(kID, location.sID)) {
            continue;
        }
        entry->GetHashStringAttribute(kDisplayName, location.sDisplayName);
        // The display name falls back to the identifier when the entry gives none.
        if (location.sDisplayName.empty()) {
            location.sDisplayName = location.sID;
        }
        entry->GetBoolAttribute(kNeedsTorch, location.bNeedsTorch);
        entry->GetBoolAttribute(kShowMap, location.bShowMap);
        entry->GetDwordAttribute(kDarkness, location.dwDarknessColor);
        m_locations.push_back(location);
    }
}

void CGameAssets::ReadMusicLocations(const enXml& root)
{
    static const hashstring kMain("sMainTheme"), kAction("sActionTheme"), kDanger("sDangerTheme"),
        kMainVolume("fMainThemeVolume"), kActionVolume("fActionThemeVolume"), kDangerVolume("fDangerThemeVolume"),
        kActionAnimals("sActionAnimalsList"), kDangerAnimals("sDangerAnimalsList");
    static const std::string s_none;
    // The root's own lists are read once and copied into every entry that lacks the matching
    // attribute.
    const std::vector<hashstring> defaultAction = ReadAnimalList(root.GetStringAttributeRet(kActionAnimals, s_none));
    const std::vector<hashstring> defaultDanger = ReadAnimalList(root.GetStringAttributeRet(kDangerAnimals, s_none));

    m_musicLocations.clear();
    for (const enXml* entry = root.GetFirstChild(); entry; entry = entry->GetNext()) {
        tMusicLocation location;
        if (!entry->GetHashStringAttribute(kID, location.sID)) {
            continue;
        }
        location.mainThemes = ReadThemeList(*entry, kMain);
        location.actionThemes = ReadThemeList(*entry, kAction);
        location.dangerThemes = ReadThemeList(*entry, kDanger);
        entry->GetFloatSubParameter(kMainVolume, location.fMainThemeVolume);
        entry->GetFloatSubParameter(kActionVolume, location.fActionThemeVolume);
        entry->GetFloatSubParameter(kDangerVolume, location.fDangerThemeVolume);
        std::string animals;
        // An entry's own attribute replaces the default outright rather than adding to it.
        location.actionAnimals = entry->GetStringAttribute(kActionAnimals, animals) ? ReadAnimalList(animals)
                                                                                    : defaultAction;
        // Cleared between the two reads so the danger read never starts from the action text.
        animals.clear();
        location.dangerAnimals = entry->GetStringAttribute(kDangerAnimals, animals) ? ReadAnimalList(animals)
                                                                                    : defaultDanger;
        m_musicLocations.push_back(std::move(location));
    }
}

void CGameAssets::ReadShopItems(const enXml& root)
{
    m_shopItems.clear();
    for (const enXml* entry = root.GetFirstChild(); entry; entry = entry->GetNext()) {
        hashstring id;
        // Shop goods keep the file's order, duplicates included, and have no index, so there is no
        // lookup by identifier.
        if (entry->GetHashStringAttribute(kID, id)) {
            m_shopItems.push_back(id);
        }
    }
}

void CGameAssets::Clear()
{
    m_allNPCs.clear();
    m_npcIDs.clear();
    m_npcRealNames.clear();
    m_items.clear();
    m_tools.clear();
    m_abilities.clear();
    m_recipes.clear();
    m_locations.clear();
    m_musicLocations.clear();
    m_shopItems.clear();
    // The indexes are emptied with their lists so no position is left behind that points past a
    // list's end.
    m_itemIndex.clear();
    m_toolIndex.clear();
    m_abilityIndex.clear();
    m_recipeIndex.clear();
}

const CGameAssets::tItem* CGameAssets::FindItem(const hashstring& id) const
{
    return Find(m_items, m_itemIndex, id);
}

const CGameAssets::tTool* CGameAssets::FindTool(const hashstring& id) const
{
    return Find(m_tools, m_toolIndex, id);
}

const CGameAssets::tAbility* CGameAssets::FindAbility(const hashstring& id) const
{
    return Find(m_abilities, m_abilityIndex, id);
}

const CGameAssets::tRecipe* CGameAssets::FindRecipe(const hashstring& id) const
{
    return Find(m_recipes, m_recipeIndex, id);
}

bool CGameAssets::IsNPC(const hashstring& id) const
{
    // Answered before the scan, so "Hero" counts as an inhabitant even when the inhabitants' file
    // failed to load.
    if (id == kHero) {
        return true;
    }
    for (const hashstring& npc : m_allNPCs) {
        if (npc == id) {
            return true;
        }
    }
    return false;
}

const hashstring& CGameAssets::GetNPCRealName(const hashstring& id) const
{
    // A function-local static, so the returned reference stays valid after the call when no
    // identifier matches; the scan returns the first match.
    static const hashstring s_empty;
    for (size_t i = 0; i < m_npcIDs.size(); ++i) {
        if (m_npcIDs[i] == id) {
            return m_npcRealNames[i];
        }
    }
    return s_empty;
}
