// The scenario topic's map file and its sections: a topic's globals file
// names the map; the globals' objects and zones are global, the topic's not.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Source/GameManager/gaGameManager.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/gaEntityManager.h"
#include "engine/game/enGameManager.h"
#include "engine/log/CDebugLog.h"
#include "tests/engine/entity/EntityTestWorld.h"
#include "Source/Zones/CZone.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"
#include "tests/Source/Scenario/ScenarioXml.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

namespace
{

// Loads scenario topics by number from binary XML files written into a temporary program folder,
// and checks the map name taken from a topic's globals file and which globals and topic objects,
// tags and zones remain as topics change. A second fixture, ScenarioTopicWorld, builds on
// EntityWorld and registers makers for named entities, so topics place real entities; its tests
// cover depths and positions, moves, saves and loads of the story, refused saves and loads, and
// what ending certain topics posts. Every TearDown calls ClearTopic(true) on the CScenarioTopic
// singleton and resets the test folders, leaving nothing for the next test. Files are written with
// the .lbm extension while topics name their globals as .xml, and the lookups find one from the
// other.
class ScenarioTopicTest : public ::testing::Test
{
protected:
    // The folder CPlatformFolders reports as the program folder for this test.
    CTempFolder program;
    CLogCapture log;

    void SetUp() override
    {
        gaGameManager::Instance();   // the game's manager before anything asks for the engine's
        CPlatformFolders::SetTestProgramFolder(program.Path());
    }
    void TearDown() override
    {
        // true also drops the globals, so no object or zone reaches the next test.
        CScenarioTopic::Instance().ClearTopic(true);
        CPlatformFolders::ResetTestFolders();
    }

    void Write(const std::string& relative, const enXml& root) const
    {
        std::vector<uint8_t> bytes;
        // Topics are read as binary XML, so each tree is encoded before it is written.
        BinaryXmlWriteDocument(root, bytes);
        program.WriteFile(relative, std::string(bytes.begin(), bytes.end()));
    }
    static std::unique_ptr<enXml> Topic(const char* globals)
    {
        auto root = std::make_unique<enXml>(hashstring("Topic"));
        if (globals) {
            // A null name leaves the attribute out entirely, unlike an empty string, which sets it
            // to empty; the map-file test covers both.
            root->SetStringAttribute("sGlobalsFile", globals);
        }
        // A graph that keeps waiting, so a started topic does not end on its own.
        ScenarioXml::AddWaitingGraph(*root);
        return root;
    }
    static std::unique_ptr<enXml> Globals(const char* map)
    {
        auto root = std::make_unique<enXml>(hashstring("Globals"));
        root->SetStringAttribute("sMapFile", map);
        return root;
    }
};

TEST_F(ScenarioTopicTest, TheMapFileComesFromTheTopicsGlobals)
{
    // The topic names Globals.xml; the file actually written is Scenario/Globals.lbm.
    Write("Scenario/Topic1.lbm", *Topic("Globals.xml"));
    Write("Scenario/Globals.lbm", *Globals("Levels\\Map.xml"));
    Write("Scenario/Topic2.lbm", *Topic(""));
    Write("Scenario/Topic3.lbm", *Topic("Missing.xml"));
    Write("Scenario/Topic4.lbm", *Topic(nullptr));
    const struct { int topic; const char* map; } cases[] = {
        {1, "Levels\\Map.xml"},
        {2, ""},   // an empty globals name
        {3, ""},   // a globals file that is not there
        {4, ""},   // no globals name at all
        {5, ""},   // no topic file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic);
        log.Clear();
        EXPECT_EQ(CScenarioTopic::GetTopicMapFile(c.topic), c.map);
        // A missing or unnamed globals file, or a missing topic, yields an empty map name without
        // the load-failure line.
        EXPECT_FALSE(log.Contains("Failed to load scenario"));
    }
}

TEST_F(ScenarioTopicTest, GlobalsSurviveTheNextTopicOnTheSameMap)
{
    const std::unique_ptr<enXml> globalsRoot = Globals("Levels\\Map.xml");
    enXml&                       globals     = *globalsRoot;
    // The Hero object in the globals; the test later checks it is marked global.
    enXml* start = globals.AddChild("Characters")->AddChild("Object");
    start->SetStringAttribute("sName", "Hero");
    start->SetVector3Attribute("p3Origin", CVector3(5.0f, 6.0f, 0.0f));
    globals.AddChild("Tags")->AddChild("Tag")->SetStringAttribute("sName", "Gate");
    globals.FindChild("Tags")->GetFirstChild()->SetVector3Attribute("p3Origin", CVector3());
    enXml* zone = globals.AddChild("Zones")->AddChild("Zone");
    zone->SetStringAttribute("sType", "CameraLimit");
    zone->SetStringAttribute("sID", "GlobalEdge");
    Write("Scenario/Globals.lbm", globals);
    // Two topics share the globals and each adds its own zone and tag, named after its number.
    for (int topic : {1, 2}) {
        const std::unique_ptr<enXml> topicRoot = Topic("Globals.xml");
        enXml&                       root      = *topicRoot;
        enXml* own = root.AddChild("Zones")->AddChild("Zone");
        own->SetStringAttribute("sType", "CameraLimit");
        own->SetStringAttribute("sID", "Own" + std::to_string(topic));
        enXml* tag = root.AddChild("Tags")->AddChild("Tag");
        tag->SetStringAttribute("sName", "Spot" + std::to_string(topic));
        tag->SetVector3Attribute("p3Origin", CVector3());
        Write("Scenario/Topic" + std::to_string(topic) + ".lbm", root);
    }

    CScenarioTopic& topic = CScenarioTopic::Instance();
    ASSERT_TRUE(topic.LoadTopic(1, false));
    topic.StartTopic();
    // Two zones: GlobalEdge from the globals plus Own1 from topic 1.
    EXPECT_EQ(CZonesManager::Instance().GetZones().size(), 2u);
    ASSERT_NE(topic.FindCharacter("Hero"), nullptr);
    EXPECT_TRUE(topic.FindCharacter("Hero")->bGlobal);
    EXPECT_FALSE(topic.FindTag("Spot1")->bGlobal);

    ASSERT_TRUE(topic.LoadTopic(2, false));   // same globals: kept, not read again
    topic.StartTopic();
    EXPECT_NE(topic.FindTag("Gate"), nullptr);
    // Topic 1's tag is gone once topic 2 loads, while the global Gate tag stays.
    EXPECT_EQ(topic.FindTag("Spot1"), nullptr);
    EXPECT_NE(topic.FindTag("Spot2"), nullptr);
    std::vector<std::string> ids;
    for (const CZone* each : CZonesManager::Instance().GetZones()) {
        ids.push_back(each->sID.str());
    }
    // The globals' zone comes first, followed by the current topic's own.
    EXPECT_EQ(ids, (std::vector<std::string>{"GlobalEdge", "Own2"}));

    // There is no Topic9 file, so loading fails and logs.
    EXPECT_FALSE(topic.LoadTopic(9, false));
    EXPECT_TRUE(log.Contains("Failed to load scenario topic xml."));
}

}  // namespace

namespace
{

// Topics with their objects made by the test's entity manager.
class ScenarioTopicWorld : public EntityWorld
{
protected:
    // Program folder for this fixture's topic and globals files.
    CTempFolder program;
    // Debug level saved in SetUp and restored in TearDown.
    int         m_iLevel = 0;

    void SetUp() override
    {
        // The entity world is set up first; the game manager and folders follow as in
        // ScenarioTopicTest.
        EntityWorld::SetUp();
        gaGameManager::Instance();
        CPlatformFolders::SetTestProgramFolder(program.Path());
        m_iLevel = CDebugLog::Instance().GetDebugInfoLevel();
        CDebugLog::Instance().SetDebugInfoLevel(5);
        for (const char* name : {"Tobin", "Apple1", "Portal"}) {
            // Each name gets a maker returning a fresh CEntity with that name, so loading a topic
            // can create an entity for each of these objects; the lambda keeps the string
            // literal's pointer, which lives for the whole program.
            Manager().makers[name] = [name] {
                CEntity* entity = new CEntity();
                entity->SetName(name);
                return entity;
            };
        }
    }
    void TearDown() override
    {
        // The topic is cleared and the broker emptied before EntityWorld's own TearDown runs.
        CScenarioTopic::Instance().ClearTopic(true);
        CDebugLog::Instance().SetDebugInfoLevel(m_iLevel);
        CPlatformFolders::ResetTestFolders();
        CBroker::Instance().DeleteChildren();
        EntityWorld::TearDown();
    }
    void Write(const std::string& relative, const enXml& root) const
    {
        std::vector<uint8_t> bytes;
        BinaryXmlWriteDocument(root, bytes);
        program.WriteFile(relative, std::string(bytes.begin(), bytes.end()));
    }
    static enXml* AddObject(enXml& root, const char* section, const char* name, const CVector3& at)
    {
        // The section is reused when present, so several objects share one list.
        enXml* list = root.FindChild(section);
        if (!list) {
            list = root.AddChild(section);
        }
        enXml* object = list->AddChild("Object");
        object->SetStringAttribute("sName", name);
        object->SetVector3Attribute("p3Origin", at);
        return object;
    }
    // Globals with Tobin, Apple1 at y 200 and a tag; the topic adds the
    // portal and its own graph (START to FINISH when `ends`).
    void WriteWorld(int topic, bool ends)
    {
        enXml globals("Globals");
        // Every topic written here shares this one globals file and map name.
        globals.SetStringAttribute("sMapFile", "Levels\\Map.xml");
        AddObject(globals, "Characters", "Tobin", CVector3(5.0f, 6.0f, 0.0f));
        // The data's z of 7 does not become the entity's depth, as the depth tests show.
        AddObject(globals, "ScenarioObjects", "Apple1", CVector3(10.0f, 200.0f, 7.0f));
        enXml* tag = AddObject(globals, "Tags", "Pier", CVector3(1.0f, 2.0f, 3.0f));
        tag->SetStringAttribute("sType", "Place");
        tag->SetFloatAttribute("fDirectionAngle", 90.0f);
        Write("Scenario/Globals.lbm", globals);
        enXml root("Topic");
        root.SetStringAttribute("sGlobalsFile", "Globals.xml");
        AddObject(root, "ScenarioObjects", "Portal", CVector3(0.0f, 100000.0f, 0.0f));
        if (ends) {
            ScenarioXml::tGraph graph;
            graph.Node(-2);
            graph.Node(-3);
            graph.Link(-2, -3);
            // release hands the graph element over to the topic root, which takes ownership.
            root.AddChild(graph.root.release());
        } else {
            ScenarioXml::AddWaitingGraph(root);
        }
        Write("Scenario/Topic" + std::to_string(topic) + ".lbm", root);
    }
    // Updates the message board until nothing is pending, collecting each message as text; calling
    // it and ignoring the result empties leftovers from earlier cases.
    static std::vector<std::string> PostedTexts()
    {
        CMessagesBroker&         board = CMessagesBroker::Instance();
        std::vector<std::string> texts;
        while (board.GetPendingCount() > 0) {
            board.Update();
            for (const tMessage& message : board.GetCurrentMessages()) {
                texts.push_back(CMessagesBroker::FormatMessage(message));
            }
        }
        return texts;
    }
};

TEST_F(ScenarioTopicWorld, ObjectsStandOnTheGroundAtTheirDepth)
{
    WriteWorld(1, false);
    CScenarioTopic& topic = CScenarioTopic::Instance();
    ASSERT_TRUE(topic.LoadTopic(1, false));
    topic.StartTopic();
    const struct
    {
        const char* name;
        float       x, y, depth;
    } cases[] = {{"Tobin", 5.0f, 6.0f, 0.49997f}, {"Apple1", 10.0f, 200.0f, 0.499f}, {"Portal", 0.0f, 100000.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CEntity* entity = topic.GetObjectEntity(hashstring(c.name), true);
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(entity->GetMatrix().m[3][0], c.x);
        EXPECT_EQ(entity->GetMatrix().m[3][1], c.y);
        EXPECT_NEAR(entity->GetMatrix().m[3][2], c.depth, 0.0005f);
    }
    // A tag's type is 2 here; an unknown name gives -1 and logs the failure shown below.
    EXPECT_EQ(topic.GetObjectTypeByID(hashstring("Pier"), false), 2);
    EXPECT_EQ(topic.GetObjectTypeByID(hashstring("Nobody"), true), -1);
    EXPECT_TRUE(m_log.Contains("GetObjectTypeByID: Failed for object \"Nobody\" -- object does not exist."));
}

TEST_F(ScenarioTopicWorld, ObjectsAndTagsAreFoundAndMovedByID)
{
    WriteWorld(1, false);
    CScenarioTopic& topic = CScenarioTopic::Instance();
    ASSERT_TRUE(topic.LoadTopic(1, false));
    topic.StartTopic();
    CVector3 at;
    ASSERT_TRUE(topic.GetObjectPosition(hashstring("Apple1"), at, true));   // the entity's, not the data's z
    EXPECT_EQ(at.x, 10.0f);
    EXPECT_NEAR(at.z, 0.499f, 0.0005f);
    ASSERT_TRUE(topic.GetObjectPosition(hashstring("Pier"), at, true));
    EXPECT_EQ(at, CVector3(1.0f, 2.0f, 3.0f));

    // An object to a tag: the tag's place at its own depth; a tag to a place:
    // z takes the new y, the angle stays unless one is given.
    ASSERT_TRUE(topic.MoveObject(hashstring("Apple1"), hashstring("Pier")));
    const CMatrix& apple = topic.GetObjectEntity(hashstring("Apple1"), true)->GetMatrix();
    EXPECT_EQ(CVector3(apple.m[3][0], apple.m[3][1], 0.0f), CVector3(1.0f, 2.0f, 0.0f));
    // Apple1 takes the Pier's x and y, and its depth follows y 2 to 0.49999 instead of the tag's z
    // of 3.
    EXPECT_NEAR(apple.m[3][2], 0.49999f, 0.00001f);
    ASSERT_TRUE(topic.MoveObject(hashstring("Pier"), CVector2(7.0f, 8.0f)));
    // Moving a tag to a place copies the new y into z, so 8 gives (7, 8, 8).
    EXPECT_EQ(topic.FindTag("Pier")->p3Origin, CVector3(7.0f, 8.0f, 8.0f));
    EXPECT_EQ(topic.FindTag("Pier")->fDirectionAngle, 90.0f);
    ASSERT_TRUE(topic.MoveObject(hashstring("Pier"), CVector2(7.0f, 8.0f), 45.0f));
    EXPECT_EQ(topic.FindTag("Pier")->fDirectionAngle, 45.0f);

    topic.GetObjectEntity(hashstring("Apple1"), true)->Kill();
    // The manager update deletes the killed entity, so the calls below find no entity for Apple1.
    Manager().Update();
    const struct
    {
        const char* name;
        bool (*call)(CScenarioTopic&);
        const char* line;
    } failures[] = {
        {"gone entity's place", [](CScenarioTopic& t) { CVector3 p; return t.GetObjectPosition(hashstring("Apple1"), p, false); },
         "CScenarioTopic::GetObjectPosition: Failed for object \"Apple1\" -- entity does not exist."},
        {"gone entity moved", [](CScenarioTopic& t) { return t.MoveObject(hashstring("Apple1"), CVector2()); },
         "CScenarioTopic::MoveObject: Failed to move object \"Apple1\" -- entity does not exist."},
        {"unknown place", [](CScenarioTopic& t) { CVector3 p; return t.GetObjectPosition(hashstring("Nobody"), p, true); },
         "CScenarioTopic::GetObjectPosition: Failed for object \"Nobody\" -- object does not exist."},
        {"no hero", [](CScenarioTopic& t) { return t.MoveObject(hashstring("Hero"), hashstring("Pier")); },
         "CScenarioTopic::MoveObject: Failed to move \"Hero\" -- player does not exist."},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        m_log.Clear();
        EXPECT_FALSE(f.call(topic));
        EXPECT_EQ(m_log.Count(f.line), 1);
    }
}

TEST_F(ScenarioTopicWorld, AStoryObjectKilledByOthersSavesAsNoneAndClearsSafely)
{
    WriteWorld(1, false);
    CScenarioTopic& topic = CScenarioTopic::Instance();
    ASSERT_TRUE(topic.LoadTopic(1, false));
    topic.StartTopic();
    CEntity* apple = topic.GetObjectEntity(hashstring("Apple1"), true);
    ASSERT_NE(apple, nullptr);
    apple->Kill();   // picked up
    Manager().Update();   // and deleted
    EXPECT_EQ(topic.GetObjectEntity(hashstring("Apple1"), true), nullptr);

    enXml saved("Profile");
    ASSERT_TRUE(topic.Save(saved));
    const enXml* object = saved.FindChild("ScenarioObjects")->GetFirstChild();
    EXPECT_EQ(ScenarioXml::Attribute(*object, "sName"), "Apple1");
    // An entity that no longer exists is saved with iEntityID -1.
    EXPECT_EQ(ScenarioXml::Attribute(*object, "iEntityID"), "-1");
    topic.ClearTopic(false);   // the apple is global: kept, without entity
    ASSERT_NE(topic.FindScenarioObject("Apple1"), nullptr);
    // The Portal belongs to the topic, so clearing without globals removes it.
    EXPECT_EQ(topic.FindScenarioObject("Portal"), nullptr);
    topic.ClearTopic(true);
    EXPECT_EQ(topic.FindScenarioObject("Apple1"), nullptr);
}

// A topic that does not load leaves the game without a story: Save refuses,
// so the player's last save is not replaced by one without it, until a
// topic loads or a saved one is restored.
TEST_F(ScenarioTopicWorld, NoStoryIsSavedAfterATopicFailsToLoad)
{
    WriteWorld(1, false);
    CScenarioTopic& topic = CScenarioTopic::Instance();
    ASSERT_TRUE(topic.LoadTopic(1, false));
    enXml good("Profile");
    ASSERT_TRUE(topic.Save(good));

    // A failed load after a good one leaves no story to save.
    EXPECT_FALSE(topic.LoadTopic(9, false));
    enXml refused("Profile");
    // Save refuses and logs the reason once, so the profile keeps the last good story.
    EXPECT_FALSE(topic.Save(refused));
    EXPECT_EQ(m_log.Count("CScenarioTopic: the topic could not be loaded; there is no story to save."), 1);

    // Loading a good save brings the story back and saving works again.
    ASSERT_TRUE(topic.Load(good));
    enXml restored("Profile");
    EXPECT_TRUE(topic.Save(restored));
    EXPECT_FALSE(topic.LoadTopic(9, false));
    // After another failed load, a topic that loads also makes saving possible again.
    ASSERT_TRUE(topic.LoadTopic(1, false));
    enXml again("Profile");
    EXPECT_TRUE(topic.Save(again));
}

TEST_F(ScenarioTopicWorld, SaveLoadSaveMatchesTheGolden)
{
    Manager().makers.clear();   // no entities: the golden holds no live IDs
    WriteWorld(3, false);
    CScenarioTopic& topic = CScenarioTopic::Instance();
    ASSERT_TRUE(topic.LoadTopic(3, false));
    topic.StartTopic();
    // The update starts Tobin's node, and the talk is then recorded as done.
    topic.Update();
    topic.OnInteractionWithNPC("Tobin");

    const char* const golden =
        "ScenarioTopic iTopicNumber=\"3\" bStarted=\"true\" sGlobalsFile=\"scenario\\globals.xml\"\n"
        "  ScenarioTopicGraph iNodesIDCounter=\"1\"\n"
        "    Nodes\n"
        "      Node iID=\"-2\" sTitle=\"Untitled\" sNPC=\"\" iX=\"0\" iY=\"0\" sDescription=\"\" bSpawnWantsTalkHint=\"false\" bTaskCanBeKilled=\"false\" dwBkgColor=\"ffffff\"\n"
        "        TaskTexts\n"
        "        GrayActions\n"
        "        RedActions\n"
        "        YellowActions\n"
        "        GreenActions\n"
        "      Node iID=\"1\" sTitle=\"Untitled\" sNPC=\"Tobin\" iX=\"0\" iY=\"0\" sDescription=\"\" bSpawnWantsTalkHint=\"false\" bTaskCanBeKilled=\"false\" dwBkgColor=\"ffffff\"\n"
        "        TaskTexts\n"
        "        GrayActions\n"
        "        RedActions\n"
        "        YellowActions\n"
        "          Action sName=\"Obtain Item\"\n"
        "            Item sName=\"Apple\" iAmount=\"3\"\n"
        "        GreenActions\n"
        "      Node iID=\"-3\" sTitle=\"Untitled\" sNPC=\"\" iX=\"0\" iY=\"0\" sDescription=\"\" bSpawnWantsTalkHint=\"false\" bTaskCanBeKilled=\"false\" dwBkgColor=\"ffffff\"\n"
        "        TaskTexts\n"
        "        GrayActions\n"
        "        RedActions\n"
        "        YellowActions\n"
        "        GreenActions\n"
        "    Links\n"
        "      Link\n"
        "        iFrom Value=\"-2\"\n"
        "        iTo Value=\"1\"\n"
        "        bWeak Value=\"false\"\n"
        "      Link\n"
        "        iFrom Value=\"1\"\n"
        "        iTo Value=\"-3\"\n"
        "        bWeak Value=\"false\"\n"
        "  Characters\n"
        "    Object sName=\"Tobin\" p3Origin=\"5,6,0\" iEntityID=\"-1\" bGlobal=\"true\"\n"
        "  ScenarioObjects\n"
        "    Object sName=\"Apple1\" p3Origin=\"10,200,7\" iEntityID=\"-1\" bGlobal=\"true\"\n"
        "    Object sName=\"Portal\" p3Origin=\"0,100000,0\" iEntityID=\"-1\" bGlobal=\"false\"\n"
        "  Tags\n"
        "    Object sName=\"Pier\" sType=\"Place\" p3Origin=\"1,2,3\" fDirectionAngle=\"90\" bGlobal=\"true\"\n"
        "  Zones\n"
        "  Sounds\n"
        "  Triggers\n"
        "  LightSources iEntityLightSourcesCounter=\"0\"\n"
        "  ScenarioPlayer\n"
        "    Nodes\n"
        "      Node iNodeID=\"-2\" eState=\"2\" eCurActionsList=\"0\" bInteractionToNPCDone=\"false\"\n"
        "      Node iNodeID=\"1\" eState=\"1\" eCurActionsList=\"0\" bInteractionToNPCDone=\"true\"\n"
        "      Node iNodeID=\"-3\" eState=\"0\" eCurActionsList=\"0\" bInteractionToNPCDone=\"false\"\n"
        "    aiWorkingNodes Value=\"1\"\n"
        "    aiPendingNodes Value=\"\"\n";
    enXml first("Profile");
    ASSERT_TRUE(topic.Save(first));
    // The dump of the save must match the golden text line for line.
    EXPECT_EQ(ScenarioXml::Dump(first), golden);

    // Loading the save restores a started topic with the player busy on Tobin's answered talk, and
    // saving again gives the same text.
    ASSERT_TRUE(topic.Load(first));
    EXPECT_TRUE(topic.IsStarted());
    EXPECT_TRUE(topic.IsPlayerBusy());
    enXml second("Profile");
    ASSERT_TRUE(topic.Save(second));
    EXPECT_EQ(ScenarioXml::Dump(second), golden);
}

TEST_F(ScenarioTopicWorld, DamagedSavesAreRefused)
{
    WriteWorld(1, false);
    CScenarioTopic& topic = CScenarioTopic::Instance();
    ASSERT_TRUE(topic.LoadTopic(1, false));
    enXml good("Profile");
    ASSERT_TRUE(topic.Save(good));
    const struct
    {
        const char* what;
        void (*spoil)(enXml&);
        const char* line;
    } cases[] = {
        {"globals outside the program", [](enXml& e) { e.SetStringAttribute("sGlobalsFile", "..\\..\\etc\\Globals.xml"); },
         "lies outside the program folder"},
        {"absolute globals", [](enXml& e) { e.SetStringAttribute("sGlobalsFile", "C:\\Windows\\Globals.xml"); },
         "lies outside the program folder"},
        {"no player", [](enXml& e) { delete e.FindChild("ScenarioPlayer"); }, nullptr},
        {"no lights", [](enXml& e) { delete e.FindChild("LightSources"); }, nullptr},
        {"a gone entity", [](enXml& e) { e.FindChild("Characters")->GetFirstChild()->SetIntAttribute("iEntityID", 4321); },
         "CScenarioTopic::LoadTopicCharacters: Failed to get entity by former ID=4321."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.Clear();
        // Each case spoils its own copy of the good save.
        const std::unique_ptr<enXml> spoilt = good.Clone();
        c.spoil(*spoilt);
        // Every damaged save is refused and leaves the topic not started.
        EXPECT_FALSE(topic.Load(*spoilt));
        EXPECT_FALSE(topic.IsStarted());
        if (c.line) {
            EXPECT_TRUE(m_log.Contains(c.line));
        }
    }
}

TEST_F(ScenarioTopicWorld, TheSeventhTopicEndsTheGameAndTheThirdAsksForTheFourth)
{
    for (const int number : {3, 7, 8}) {
        SCOPED_TRACE(number);
        // START is linked straight to FINISH, so each topic ends on its first update.
        WriteWorld(number, true);
        m_log.Clear();
        // Drains messages left over from the previous pass.
        PostedTexts();
        CScenarioTopic& topic = CScenarioTopic::Instance();
        ASSERT_TRUE(topic.LoadTopic(number, false));
        topic.StartTopic();
        topic.Update();
        const std::vector<std::string> posted = PostedTexts();
        if (number == 8) {   // past the last topic nothing ends
            EXPECT_TRUE(topic.IsStarted());
            EXPECT_TRUE(posted.empty());
            continue;
        }
        EXPECT_FALSE(topic.IsStarted());
        EXPECT_TRUE(m_log.Contains("CScenarioTopic: Topic " + std::to_string(number) + " is finished."));
        if (number == 3) {
            EXPECT_TRUE(posted.empty());
            // Ending topic 3 posts nothing and leaves the current topic at 3.
            EXPECT_EQ(enGameManager::Instance().iCurrentTopic, 3);
        } else {
            EXPECT_EQ(enGameManager::Instance().iCurrentTopic, 8);
            // Ending topic 7 sets the current topic to 8 and posts these three scene commands in
            // this order.
            EXPECT_EQ(posted, (std::vector<std::string>{"ClearLevel()", "ResetScene()", "LoadScene(GameFinish.xml)"}));
        }
    }
}

}  // namespace
