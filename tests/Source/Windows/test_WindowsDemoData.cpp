// The children the windows and the HUD look up by name or control id and,
// when one is missing, quietly do without (the map's icons never refresh,
// the bag stays empty, the arrows made never blink): the demo's built window
// documents must hold every one of them. And no entity is both a text label
// and a model: a text label's model is never loaded, so its words lose the
// plate they were written to stand on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Source/HUD/CAIHUDDialog.h"
#include "Source/Windows/CAIInventoryWindow.h"
#include "Source/Windows/CAIMapFunctionality.h"
#include "Source/Windows/CAIMapWindow.h"
#include "Source/Windows/CAIRecipeListWindow.h"
#include "Source/Windows/CAITrophyRoomWindow.h"
#include "Source/Windows/CAIWorkshopWindow.h"
#include "engine/xml/enXml.h"
#include "tests/support/DemoDocuments.h"

namespace
{

const std::string kProgramDir = OSTREL_DEMO_PROGRAM_DIR;   // the entity index
const std::string kGroupDir   = OSTREL_DEMO_GROUP_DIR;     // entities, as Data.grp packs them

std::string Attribute(const enXml& element, const char* key)
{
    std::string value;
    element.GetStringAttribute(hashstring(key), value);
    return value;
}

// What a window document builds, as the lookups see it: the names of its
// direct children, and every control id anywhere below it.
struct tBuilt
{
    std::set<std::string> children;
    std::set<std::string> controls;
    std::vector<std::string> unreadable;   // sub-entity files that did not load
};

class WindowsDemoData : public ::testing::Test
{
protected:
    std::map<std::string, std::string> index;   // entity name -> file below "Entities"

    void SetUp() override { ASSERT_TRUE(ReadDemoEntityIndex(kProgramDir, index)); }

    tBuilt Build(const std::string& file) const
    {
        tBuilt built;
        const std::unique_ptr<enXml> root = ReadDemoDocument(kGroupDir + "/Entities", file);
        if (!root) {
            built.unreadable.push_back(file);
            return built;
        }
        Walk(*root, file, &built.children, built);
        return built;
    }

private:
    // A sub-entity comes from a file beside its parent's or, by name, from
    // the entity index.
    void Walk(const enXml& entity, const std::string& file, std::set<std::string>* names, tBuilt& built) const
    {
        CollectControls(entity, built.controls);
        const enXml* parts = entity.FindChild(hashstring("SubEntityList"));
        for (const enXml* part = parts ? parts->GetFirstChild() : nullptr; part; part = part->GetNext()) {
            std::string partFile = Attribute(*part, "FileName");
            if (!partFile.empty()) {
                partFile = file.substr(0, file.find_last_of('\\') + 1) + partFile;
            } else {
                const auto found = index.find(Attribute(*part, "Name"));
                partFile         = found == index.end() ? Attribute(*part, "Name") : found->second;
            }
            const std::unique_ptr<enXml> child = ReadDemoDocument(kGroupDir + "/Entities", partFile);
            if (!child) {
                built.unreadable.push_back(partFile);
                continue;
            }
            if (names) {
                names->insert(Attribute(*child, "Name"));
            }
            Walk(*child, partFile, nullptr, built);
        }
    }

    static void CollectControls(const enXml& element, std::set<std::string>& ids)
    {
        for (const enXml* child = element.GetFirstChild(); child; child = child->GetNext()) {
            if (child->GetTag() == hashstring("SubEntityList")) {
                continue;
            }
            if (child->GetTag() == hashstring("sID")) {
                ids.insert(Attribute(*child, "Value"));
            }
            CollectControls(*child, ids);
        }
    }
};

struct tLookup
{
    const char* window;   // the document the window is built from
    const char* name;     // a direct child's name, or a control id below it
    bool        control;
};

const tLookup kLookups[] = {
    {"Shell\\MapWindow.xml", CAIMapFunctionality::kCloudsLayer, false},
    {"Shell\\MapWindow.xml", CAIMapFunctionality::kObjectsLayer, false},
    {"Shell\\MapWindow.xml", CAIMapFunctionality::kMarkersLayer, false},
    {"Shell\\MapWindow.xml", CAIMapWindow::kLocationsNames, false},
    {"Shell\\MapWindow.xml", CAIMapWindow::kTeleportsLayer, false},
    {"Inventory\\InventoryWindow.xml", CAIInventoryWindow::kSlotsPaneName, false},
    {"Inventory\\InventoryWindow.xml", CAIInventoryWindow::kScenarioPaneName, false},
    {"Windows\\RecipeListWindow.xml", CAIRecipeListWindow::kSlotsPaneName, false},
    {"Windows\\RecipeListWindow.xml", CAIRecipeListWindow::kIngredientsPaneName, false},
    {"Windows\\MagicRecipeListWindow.xml", CAIRecipeListWindow::kSlotsPaneName, false},
    {"Windows\\MagicRecipeListWindow.xml", CAIRecipeListWindow::kIngredientsPaneName, false},
    {"Windows\\TrophyRoom.xml", CAITrophyRoomWindow::kPublishPanel, false},
    {"Windows\\TrophyRoom.xml", CAITrophyRoomWindow::kSuccessPanel, false},
    {"Windows\\MenuTrophyRoom.xml", CAITrophyRoomWindow::kPublishPanel, false},
    {"Windows\\MenuTrophyRoom.xml", CAITrophyRoomWindow::kSuccessPanel, false},
    {"Windows\\WorkshopWindow.xml", CAIWorkshopWindow::kArrowsIconID, true},
    {"Shell\\HUD.xml", CAIHUDDialog::kArrowsIconID, true},
    {"Shell\\HUD.xml", CAIHUDDialog::kArrowsCountID, true},
    {"Shell\\HUD.xml", CAIHUDDialog::kMagicPanelID, true},
    {"Shell\\HUD.xml", CAIHUDDialog::kGlowProgressID, true},
    {"Shell\\HUD.xml", CAIHUDDialog::kGlowIconID, true},
};

TEST_F(WindowsDemoData, EveryChildLookedUpQuietlyIsBuilt)
{
    std::map<std::string, tBuilt> built;
    for (const tLookup& lookup : kLookups) {
        auto found = built.find(lookup.window);
        if (found == built.end()) {
            found = built.emplace(lookup.window, Build(lookup.window)).first;
            EXPECT_TRUE(found->second.unreadable.empty())
                << lookup.window << " could not read " << ::testing::PrintToString(found->second.unreadable);
        }
        const std::set<std::string>& names = lookup.control ? found->second.controls : found->second.children;
        EXPECT_TRUE(names.count(lookup.name)) << lookup.window << " builds no " << (lookup.control ? "control " : "child ")
                                              << '"' << lookup.name << '"';
    }
}

TEST(WindowsDemoDataEntities, NoTextLabelCarriesAModel)
{
    std::vector<std::string> both;
    size_t                   read = 0;
    for (const auto& file : std::filesystem::recursive_directory_iterator(kGroupDir + "/Entities")) {
        if (file.path().extension() != ".lbm") {
            continue;
        }
        std::ifstream              in(file.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::unique_ptr<enXml> entity = BinaryXmlReadDocument(bytes.data(), bytes.size());
        ASSERT_TRUE(entity) << file.path();
        ++read;
        bool label = false;
        if (entity->GetBoolSubParameter(hashstring("bTextLabel"), label) && label &&
            entity->FindChild(hashstring("Model"))) {
            both.push_back(file.path().lexically_relative(kGroupDir).string());
        }
    }
    EXPECT_GT(read, 100u);
    EXPECT_TRUE(both.empty()) << ::testing::PrintToString(both);
}

}   // namespace
