/*
 * Checks how CGameAssets turns catalogue documents into its lists of items, tools, abilities,
 * recipes, locations, NPCs and music locations, each read by its own call, and how LoadAll reads
 * the stored files from a temporary program folder. Every test uses a fresh CGameAssets and a log
 * capture, with the debug level raised so every logged line can be counted. The tests fix the
 * defaults for absent attributes, which entries are skipped and what is logged for them, and how
 * list attributes are split into pieces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/GameAssets/CGameAssets.h"
#include "engine/files/Paths.h"
#include "engine/log/CDebugLog.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "tests/Source/GameAssets/CatalogueDocuments.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

namespace {

// Turns hashstring ids into plain strings so vector comparisons print readable values when they
// fail.
std::vector<std::string> Texts(const std::vector<hashstring>& ids)
{
    std::vector<std::string> texts;
    for (const hashstring& id : ids) {
        texts.push_back(id.str());
    }
    return texts;
}

// Every level logged; a catalogue of its own for each test.
class GameAssetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The previous level is kept so TearDown can restore it for later tests.
        m_iLevel = CDebugLog::Instance().GetDebugInfoLevel();
        CDebugLog::Instance().SetDebugInfoLevel(5);
    }
    void TearDown() override { CDebugLog::Instance().SetDebugInfoLevel(m_iLevel); }

    CGameAssets m_assets;
    CLogCapture m_log;
    // Overwritten in SetUp before any use.
    int         m_iLevel = 1;
};

}  // namespace

TEST_F(GameAssetsTest, ItemsKeepTheFirstOfAnIdentifierAndReadFlagsAsTrueUnlessFalse)
{
    enXml root("Items");
    AddEntry(root, "Item", {{"sID", "Apple"}, {"bCanEat", "0"}, {"bCanBuy", "no"}, {"bCanSell", "FALSE"},
                            {"iEnergy", "12abc"}, {"iBuyCost", "price"}, {"sTryEatPhrase", "Crunch"}});
    // The tag is ignored: this "Whatever" entry counts as a second Apple and is skipped, so Apple
    // keeps its first values.
    AddEntry(root, "Whatever", {{"sID", "Apple"}, {"iEnergy", "99"}});
    AddEntry(root, "Item", {{"sID", "Apple"}});
    // An empty sID and a missing one are both logged as empty and dropped, leaving only Apple and
    // Seed.
    AddEntry(root, "Item", {{"sID", ""}});
    AddEntry(root, "Item", {{"iEnergy", "3"}});
    AddEntry(root, "Item", {{"sID", "Seed"}});
    m_assets.ReadItems(root);

    ASSERT_EQ(m_assets.GetItems().size(), 2u);
    const CGameAssets::tItem* apple = m_assets.FindItem("Apple");
    ASSERT_NE(apple, nullptr);
    // "0" and "no" both read as true; only "FALSE" turns a flag off, and an absent flag, as on
    // Seed, is false.
    EXPECT_TRUE(apple->bCanEat);
    EXPECT_TRUE(apple->bCanBuy);
    EXPECT_FALSE(apple->bCanSell);
    // Numbers keep their leading digits ("12abc" gives 12), and text with no digits gives 0.
    EXPECT_EQ(apple->iEnergy, 12);
    EXPECT_EQ(apple->iBuyCost, 0);
    EXPECT_EQ(apple->sTryEatPhrase, "Crunch");
    const CGameAssets::tItem* seed = m_assets.FindItem("Seed");
    ASSERT_NE(seed, nullptr);
    EXPECT_FALSE(seed->bCanEat);
    EXPECT_FALSE(seed->bScenario);
    EXPECT_EQ(seed->iEnergy, 0);
    EXPECT_EQ(m_assets.FindItem("Carrot"), nullptr);

    EXPECT_EQ(m_log.Count("CGameAssets::LoadItemsList: Duplicated item ID met (\"Apple\"). Skipping."), 2);
    EXPECT_EQ(m_log.Count("CGameAssets::LoadItemsList: Empty item ID met."), 2);
}

TEST_F(GameAssetsTest, DuplicateAndEmptyLinesNameTheirList)
{
    const struct
    {
        void (CGameAssets::*read)(const enXml&);
        const char* duplicate;
        const char* empty;
    } cases[] = {
        {&CGameAssets::ReadTools, "CGameAssets::LoadToolsList: Duplicated tool ID met (\"A\"). Skipping.",
         "CGameAssets::LoadToolsList: Empty item ID met."},
        {&CGameAssets::ReadAbilities, "CGameAssets::LoadAbilitiesList: Duplicated Ability ID met (\"A\"). Skipping.",
         "CGameAssets::LoadAbilitiesList: Empty item ID met."},
        {&CGameAssets::ReadRecipes, "CGameAssets::LoadRecipesList: Duplicated recipe ID met (\"A\"). Skipping.",
         "CGameAssets::LoadRecipesList: Empty item ID met."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duplicate);
        m_log.Clear();
        enXml root("List");
        // Each list gets a kept "A", a skipped duplicate and an entry with no sID, which gives the
        // one empty line.
        AddEntry(root, "E", {{"sID", "A"}});
        AddEntry(root, "E", {{"sID", "A"}});
        AddEntry(root, "E", {});
        (m_assets.*c.read)(root);
        EXPECT_EQ(m_log.Count(c.duplicate), 1);
        EXPECT_EQ(m_log.Count(c.empty), 1);
    }
    // The same assets object serves all three cases, yet each list holds only its own first "A".
    EXPECT_EQ(m_assets.GetTools().size(), 1u);
    EXPECT_EQ(m_assets.GetAbilities().size(), 1u);
    EXPECT_EQ(m_assets.GetRecipes().size(), 1u);
}

TEST_F(GameAssetsTest, ToolLevelsEndAtTheFirstMissingNumber)
{
    enXml root("Tools");
    enXml& spade = AddEntry(root, "Tool", {{"sID", "Spade"}, {"iHelpPage", "4"}, {"sAbilityString", "spade_got"}});
    enXml* one = spade.AddChild("Level1");
    one->SetStringSubParameter("sName", "Old spade");
    one->SetIntSubParameter("iCost", 30);
    one->SetStringSubParameter("sShortDescription", "Digs");
    // Level2 is missing, so Level3 is never read and Spade ends with one level.
    spade.AddChild("Level3")->SetStringSubParameter("sName", "Golden spade");
    enXml& axe = AddEntry(root, "Tool", {{"sID", "Axe"}});
    // An empty Level1 still counts, letting Axe go on to Level2.
    axe.AddChild("Level1");
    axe.AddChild("Level2")->SetIntSubParameter("iCost", 80);
    m_assets.ReadTools(root);

    const CGameAssets::tTool* found = m_assets.FindTool("Spade");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->iHelpPage, 4);
    EXPECT_EQ(found->sAbilityString, "spade_got");
    ASSERT_EQ(found->levels.size(), 1u);
    EXPECT_EQ(found->levels[0].sName, "Old spade");
    EXPECT_EQ(found->levels[0].iCost, 30);
    EXPECT_EQ(found->levels[0].sShortDescription, "Digs");
    // Sub-parameters left out read as empty strings.
    EXPECT_EQ(found->levels[0].sFullDescription, "");
    ASSERT_NE(m_assets.FindTool("Axe"), nullptr);
    ASSERT_EQ(m_assets.FindTool("Axe")->levels.size(), 2u);
    EXPECT_EQ(m_assets.FindTool("Axe")->levels[1].iCost, 80);
}

TEST_F(GameAssetsTest, AbilitiesRecipesAndLocationsKeepTheirDefaults)
{
    enXml abilities("Abilities");
    AddEntry(abilities, "A", {{"sID", "Ability_Glow"}});
    AddEntry(abilities, "A", {{"sID", "Ability_Plant"}, {"bAddSilently", "false"}, {"sDisplayName", "plant"}});
    m_assets.ReadAbilities(abilities);
    ASSERT_NE(m_assets.FindAbility("Ability_Glow"), nullptr);
    // bAddSilently is true unless stated otherwise.
    EXPECT_TRUE(m_assets.FindAbility("Ability_Glow")->bAddSilently);
    EXPECT_FALSE(m_assets.FindAbility("Ability_Plant")->bAddSilently);
    EXPECT_EQ(m_assets.FindAbility("Ability_Plant")->sDisplayName, "plant");

    enXml recipes("Recipes");
    enXml& soup = AddEntry(recipes, "Recipe", {{"sID", "Soup"}, {"sItemID", "Fish Soup"}});
    AddEntry(soup, "Ingredient", {{"sItemID", "Fish"}, {"iAmount", "2"}});
    // Every child of a recipe counts as an ingredient whatever its tag, including one with no
    // attributes, in document order.
    AddEntry(soup, "Anything", {{"sItemID", "Fire"}});
    AddEntry(soup, "Ingredient", {});
    AddEntry(recipes, "Recipe", {{"sID", "Brew"}, {"sItemID", "Potion"}, {"sRealName", "Guard Brew"},
                                 {"bMagic", "true"}});
    m_assets.ReadRecipes(recipes);
    const CGameAssets::tRecipe* found = m_assets.FindRecipe("Soup");
    ASSERT_NE(found, nullptr);
    // With no sRealName, the recipe takes its sItemID as its real name.
    EXPECT_EQ(found->sRealName, "Fish Soup");
    EXPECT_FALSE(found->bMagic);
    ASSERT_EQ(found->ingredients.size(), 3u);
    EXPECT_EQ(found->ingredients[0].sItemID, hashstring("Fish"));
    EXPECT_EQ(found->ingredients[0].iAmount, 2);
    EXPECT_EQ(found->ingredients[1].sItemID, hashstring("Fire"));
    EXPECT_EQ(found->ingredients[1].iAmount, 0);
    EXPECT_TRUE(found->ingredients[2].sItemID.empty());
    EXPECT_EQ(m_assets.FindRecipe("Brew")->sRealName, "Guard Brew");
    EXPECT_TRUE(m_assets.FindRecipe("Brew")->bMagic);

    enXml locations("Locations");
    AddEntry(locations, "L", {{"sID", "Meadow"}});
    // A location without sID is dropped, so Swamp becomes index 1.
    AddEntry(locations, "L", {{"sDisplayName", "nowhere"}});
    AddEntry(locations, "L", {{"sID", "Swamp"}, {"sDisplayName", "loc_swamp"}, {"bNeedsTorch", "yes"},
                              {"bShowMap", "false"}, {"dwDarknessColor", "80102030"}});
    m_assets.ReadLocations(locations);
    ASSERT_EQ(m_assets.GetLocations().size(), 2u);
    const CGameAssets::tLocation* meadow = m_assets.GetLocation(0);
    // Display name falls back to the sID; torch defaults off and map on.
    EXPECT_EQ(meadow->sDisplayName, hashstring("Meadow"));
    EXPECT_FALSE(meadow->bNeedsTorch);
    EXPECT_TRUE(meadow->bShowMap);
    // With no color the default is opaque black; "80102030" is read as hex, giving 0x80102030.
    EXPECT_EQ(meadow->dwDarknessColor, 0xFF000000u);
    const CGameAssets::tLocation* swamp = m_assets.GetLocation(1);
    EXPECT_EQ(swamp->sDisplayName, hashstring("loc_swamp"));
    EXPECT_TRUE(swamp->bNeedsTorch);
    EXPECT_FALSE(swamp->bShowMap);
    EXPECT_EQ(swamp->dwDarknessColor, 0x80102030u);
    // An index past the end gives nullptr.
    EXPECT_EQ(m_assets.GetLocation(2), nullptr);
}

TEST_F(GameAssetsTest, HeroIsAlwaysAnInhabitantWithANameOnlyWhenListed)
{
    enXml empty("NPCs");
    m_assets.ReadNPCs(empty);
    // Hero counts as an NPC even when the list is empty, and starts the list returned by
    // GetAllNPCs.
    EXPECT_TRUE(m_assets.IsNPC("Hero"));
    EXPECT_TRUE(m_assets.GetNPCRealName("Hero").empty());
    EXPECT_EQ(Texts(m_assets.GetAllNPCs()), std::vector<std::string>{"Hero"});

    enXml root("NPCs");
    AddEntry(root, "NPC", {{"sID", "Tobin"}, {"sRealName", "Old Tobin"}});
    // An NPC without sID is skipped, so its real name is not an NPC.
    AddEntry(root, "NPC", {{"sRealName", "Nobody"}});
    AddEntry(root, "NPC", {{"sID", "Mara"}, {"sRealName", ""}});
    AddEntry(root, "NPC", {{"sID", "Hero"}, {"sRealName", "Castaway"}});
    m_assets.ReadNPCs(root);
    // A listed Hero is added again after the built-in one, giving it a real name.
    EXPECT_EQ(Texts(m_assets.GetAllNPCs()), (std::vector<std::string>{"Hero", "Tobin", "Mara", "Hero"}));
    EXPECT_EQ(m_assets.GetNPCRealName("Tobin"), hashstring("Old Tobin"));
    // An empty real name falls back to the ID; an unknown ID gives an empty name.
    EXPECT_EQ(m_assets.GetNPCRealName("Mara"), hashstring("Mara"));
    EXPECT_EQ(m_assets.GetNPCRealName("Hero"), hashstring("Castaway"));
    EXPECT_FALSE(m_assets.IsNPC("Nobody"));
    EXPECT_TRUE(m_assets.GetNPCRealName("Gorm").empty());
}

TEST_F(GameAssetsTest, MusicLocationsTakeTheRootsAnimalsUnlessTheyNameTheirOwn)
{
    enXml root("MusicLocations");
    // Root-level animal lists are the defaults for entries that give none of their own.
    root.SetStringAttribute("sActionAnimalsList", "Boar, Crab");
    root.SetStringAttribute("sDangerAnimalsList", "Crocodile");
    enXml& meadow = AddEntry(root, "M", {{"sID", "Meadow"}});
    // Themes split on ';' and ',' keeping empty pieces: "Meadow.ogg;;Night.ogg," gives four names,
    // the second and last empty.
    meadow.SetStringSubParameter("sMainTheme", "Meadow.ogg;;Night.ogg,");
    meadow.SetFloatSubParameter("fActionThemeVolume", 60.0f);
    enXml& skipped = AddEntry(root, "M", {});
    skipped.SetStringSubParameter("sMainTheme", "Lost.ogg");
    // An empty sActionAnimalsList overrides the root's list and leaves it empty.
    enXml& shore = AddEntry(root, "M", {{"sID", "Shore"}, {"sActionAnimalsList", ""},
                                        {"sDangerAnimalsList", "Snake Big, \tCrab;;Quail"}});
    shore.SetStringSubParameter("sActionTheme", "");
    AddEntry(root, "M", {{"sID", "Swamp"}, {"sActionAnimalsList", "Ghost; ;Snake"}});
    m_assets.ReadMusicLocations(root);

    ASSERT_EQ(m_assets.GetMusicLocationCount(), 3u);
    const tMusicLocation* first = m_assets.GetMusicLocation(0);
    EXPECT_EQ(first->mainThemes, (std::vector<std::string>{"Meadow.ogg", "", "Night.ogg", ""}));
    EXPECT_TRUE(first->actionThemes.empty());
    // Volumes default to 100.
    EXPECT_FLOAT_EQ(first->fMainThemeVolume, 100.0f);
    EXPECT_FLOAT_EQ(first->fActionThemeVolume, 60.0f);
    EXPECT_EQ(Texts(first->actionAnimals), (std::vector<std::string>{"Boar", "Crab"}));
    EXPECT_EQ(Texts(first->dangerAnimals), std::vector<std::string>{"Crocodile"});

    // The entry without sID is gone, so "Shore" is number 1.
    const tMusicLocation* second = m_assets.GetMusicLocation(1);
    EXPECT_EQ(second->sID, hashstring("Shore"));
    EXPECT_TRUE(second->actionThemes.empty());
    EXPECT_TRUE(second->actionAnimals.empty());
    // Each piece is trimmed to its first word ("Snake Big" gives Snake, "\tCrab" gives Crab), and
    // an empty piece between ";;" is skipped without ending the list.
    EXPECT_EQ(Texts(second->dangerAnimals), (std::vector<std::string>{"Snake", "Crab", "Quail"}));
    // A piece of blanks ends the list.
    EXPECT_EQ(Texts(m_assets.GetMusicLocation(2)->actionAnimals), std::vector<std::string>{"Ghost"});
    EXPECT_EQ(m_assets.GetMusicLocation(3), nullptr);
}

TEST_F(GameAssetsTest, AMissingOrDamagedFileLeavesOnlyItsOwnCatalogueEmpty)
{
    CTempFolder program;
    CPlatformFolders::SetTestProgramFolder(program.Path());
    enXml npcs("NPCs");
    AddEntry(npcs, "NPC", {{"sID", "Tobin"}});
    // Files are written in binary form under .lbm names, while the failure lines below name .xml
    // files.
    program.WriteFile("GameAssets/NPCs.lbm", DocumentBytes(npcs));
    enXml items("Items");
    AddEntry(items, "Item", {{"sID", "Apple"}});
    program.WriteFile("GameAssets/InventoryItems.lbm", DocumentBytes(items));
    enXml tools("Tools");
    AddEntry(tools, "Tool", {{"sID", "Axe"}});
    const std::string toolBytes = DocumentBytes(tools);
    // Half the bytes of a valid document make a damaged file, which loads as nothing.
    program.WriteFile("GameAssets/Tools.lbm", toolBytes.substr(0, toolBytes.size() / 2));
    enXml shop("Shop");
    AddEntry(shop, "Item", {{"sID", "Apple"}});
    // The shop entry without sID is dropped, so only Apple is listed.
    AddEntry(shop, "Item", {});
    program.WriteFile("GameAssets/ShopItems.lbm", DocumentBytes(shop));

    m_assets.LoadAll();
    // The absolute path is taken before the test folders are reset, since it depends on the
    // program folder set above.
    const std::string absolute = MakeAbsolutePath("GameAssets\\");
    CPlatformFolders::ResetTestFolders();

    EXPECT_EQ(m_assets.GetNPCIDs().size(), 1u);
    EXPECT_NE(m_assets.FindItem("Apple"), nullptr);
    EXPECT_EQ(Texts(m_assets.GetShopItems()), std::vector<std::string>{"Apple"});
    EXPECT_TRUE(m_assets.GetTools().empty());
    EXPECT_TRUE(m_assets.GetAbilities().empty());
    for (const char* missing : {"Tools.xml", "Abilities.xml", "Recipes.xml", "Locations.xml", "MusicLocations.xml"}) {
        SCOPED_TRACE(missing);
        // Damaged Tools and the missing files each log exactly one failure, while the good NPC
        // file logs none.
        EXPECT_EQ(m_log.Count("Failed to load " + absolute + missing), 1);
    }
    EXPECT_EQ(m_log.Count("Failed to load " + absolute + "NPCs.xml"), 0);
}
