#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/enSceneLoader.h"
#include "engine/model/CModel.h"
#include "tests/engine/entity/EntityTestWorld.h"

namespace
{
std::vector<std::string> RootNames()
{
    std::vector<std::string> names;
    for (const auto* list : {&TestManager().GetActiveEntities(), &TestManager().GetPendingEntities()}) {
        for (const CEntity* e : *list) {
            if (!e->GetParent()) {
                names.push_back(e->GetName());
            }
        }
    }
    return names;
}

// One game tick as far as scenes go: the manager's update (which advances
// the board), then the loader's messages.
void Tick()
{
    TestManager().Update();
    enSceneLoader::Instance().ProcessMessages();
}
}

using Scenes = EntityFilesWorld;

TEST_F(Scenes, ASceneCreatesItsEntitiesInOrderAndListsTheirIdentifiers)
{
    std::vector<int32_t> ids;
    EXPECT_TRUE(enSceneLoader::Instance().LoadScene("Menu.xml", &ids));
    // By file; by name in another letter case; FileName before Name; by name.
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Hut", "Bare", "Village", "Label"}));
    ASSERT_EQ(ids.size(), 4u);
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(Manager().GetEntityByID(ids[i])->GetName(), RootNames()[i]);
    }
    EXPECT_TRUE(m_log.Contains("Load scene: Menu.xml."));
    EXPECT_TRUE(m_log.Contains("Load scene: Creating \"Bare\"."));
    EXPECT_TRUE(m_log.Contains("Entity Manager Warning: Can't create entity by name: Nobody"));
    EXPECT_TRUE(m_log.Contains("Load scene finished: Menu.xml. "));

    // Again without a reset: twice the entities, new identifiers.
    std::vector<int32_t> second;
    EXPECT_TRUE(enSceneLoader::Instance().LoadScene("Menu.xml", &second));
    EXPECT_EQ(RootNames().size(), 8u);
    EXPECT_GT(second.front(), ids.back());
}

TEST_F(Scenes, ScenesWithoutEntitiesOrWithoutAFile)
{
    EXPECT_TRUE(enSceneLoader::Instance().LoadScene("NoEntities.xml"));
    EXPECT_TRUE(m_log.Contains("Warning: Scene NoEntities.xml does not contain entities -- tag AllEntities not found."));
    EXPECT_FALSE(enSceneLoader::Instance().LoadScene("Nowhere.xml"));
    EXPECT_TRUE(RootNames().empty());
}

TEST_F(Scenes, BoardMessagesResetAndLoadInTheirOrder)
{
    CMessagesBroker& board = CMessagesBroker::Instance();
    board.PostMessageText("LoadScene(Menu.xml)", -1);
    Tick();
    EXPECT_EQ(RootNames().size(), 4u);

    // The board hands out one message per tick, in posting order.
    board.PostMessageText("ResetScene", -1);
    board.PostMessageText("LoadScene(Menu.xml)", -1);
    Tick();
    EXPECT_TRUE(m_log.Contains("Reset scene."));
    EXPECT_TRUE(RootNames().empty());
    Tick();
    EXPECT_EQ(RootNames().size(), 4u);
    EXPECT_TRUE(Manager().GetActiveEntities().empty());   // they join at the next update

    board.PostMessageText("LoadScene(Menu.xml)", -1);
    board.PostMessageText("ResetScene", -1);
    Tick();
    EXPECT_EQ(RootNames().size(), 8u);
    Tick();
    EXPECT_TRUE(RootNames().empty());   // the reset takes those just made too
    Tick();
    EXPECT_TRUE(RootNames().empty());   // each message is handled once
}

TEST_F(Scenes, AScenePackedInTheGroupFileLoadsAsALooseOneDoes)
{
    UseGroupFile();
    std::vector<int32_t> ids;
    EXPECT_TRUE(enSceneLoader::Instance().LoadScene("Field.xml", &ids));
    ASSERT_EQ(ids.size(), 2u);   // by file and through the group file's index
    for (const int32_t id : ids) {
        const CEntity* stone = Manager().GetEntityByID(id);
        ASSERT_NE(stone, nullptr);
        EXPECT_EQ(stone->GetName(), "Stone");
        EXPECT_NE(stone->GetModel(), nullptr);
    }
}

TEST_F(Scenes, TheIntegrityCheckSeesTheGroupFilesEntities)
{
    UseGroupFile();
    EXPECT_TRUE(Manager().RunProjectIntegrityChecker());
    EXPECT_FALSE(m_log.Contains("refers to not-existent file"));
    // The member was created (its description's warning), then deleted.
    EXPECT_EQ(m_log.Count("stone.xml\" does not contain AIPhysics tag."), 1);
    EXPECT_TRUE(Manager().GetPendingEntities().empty());
}
