// The scenario topic's map file and its sections: a topic's globals file
// names the map; the globals' objects and zones are global, the topic's not.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Source/Scenario/CScenarioTopic.h"
#include "Source/Zones/CZone.h"
#include "Source/Zones/CZonesManager.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/xml/BinaryXml.h"
#include "engine/xml/CXmlCache.h"
#include "engine/xml/enXml.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

namespace
{

class ScenarioTopicTest : public ::testing::Test
{
protected:
    CTempFolder program;
    CLogCapture log;

    void SetUp() override { CPlatformFolders::SetTestProgramFolder(program.Path()); }
    void TearDown() override
    {
        CScenarioTopic::Instance().ClearTopic(true);
        CPlatformFolders::ResetTestFolders();
    }

    void Write(const std::string& relative, const enXml& root) const
    {
        std::vector<uint8_t> bytes;
        BinaryXmlWriteDocument(root, bytes);
        program.WriteFile(relative, std::string(bytes.begin(), bytes.end()));
    }
    static std::unique_ptr<enXml> Topic(const char* globals)
    {
        auto root = std::make_unique<enXml>(hashstring("Topic"));
        if (globals) {
            root->SetStringAttribute("sGlobalsFile", globals);
        }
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
        EXPECT_FALSE(log.Contains("Failed to load scenario"));
    }
}

TEST_F(ScenarioTopicTest, GlobalsSurviveTheNextTopicOnTheSameMap)
{
    const std::unique_ptr<enXml> globalsRoot = Globals("Levels\\Map.xml");
    enXml&                       globals     = *globalsRoot;
    enXml* start = globals.AddChild("Characters")->AddChild("Object");
    start->SetStringAttribute("sName", "Hero");
    start->SetVector3Attribute("p3Origin", CVector3(5.0f, 6.0f, 0.0f));
    globals.AddChild("Tags")->AddChild("Tag")->SetStringAttribute("sName", "Gate");
    globals.FindChild("Tags")->GetFirstChild()->SetVector3Attribute("p3Origin", CVector3());
    enXml* zone = globals.AddChild("Zones")->AddChild("Zone");
    zone->SetStringAttribute("sType", "CameraLimit");
    zone->SetStringAttribute("sID", "GlobalEdge");
    Write("Scenario/Globals.lbm", globals);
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
    EXPECT_EQ(CZonesManager::Instance().GetZones().size(), 2u);
    ASSERT_NE(topic.FindCharacter("Hero"), nullptr);
    EXPECT_TRUE(topic.FindCharacter("Hero")->bGlobal);
    EXPECT_FALSE(topic.FindTag("Spot1")->bGlobal);

    ASSERT_TRUE(topic.LoadTopic(2, false));   // same globals: kept, not read again
    topic.StartTopic();
    EXPECT_NE(topic.FindTag("Gate"), nullptr);
    EXPECT_EQ(topic.FindTag("Spot1"), nullptr);
    EXPECT_NE(topic.FindTag("Spot2"), nullptr);
    std::vector<std::string> ids;
    for (const CZone* each : CZonesManager::Instance().GetZones()) {
        ids.push_back(each->sID.str());
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"GlobalEdge", "Own2"}));

    EXPECT_FALSE(topic.LoadTopic(9, false));
    EXPECT_TRUE(log.Contains("Failed to load scenario topic xml."));
}

}  // namespace
