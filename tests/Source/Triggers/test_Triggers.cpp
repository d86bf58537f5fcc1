// Triggers against a hero placed by hand: the distance in the y-doubled
// space and its bound, links and segments, what keeps a trigger armed, the
// saved form, the script API and the script a trigger runs.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>

#include <lua.hpp>

#include "Source/Player/CAIPlayerCharacter.h"
#include "Source/Triggers/CTriggersManager.h"
#include "engine/broker/CBroker.h"
#include "engine/log/CDebugLog.h"
#include "engine/script/CGameScript.h"
#include "engine/script/ScriptApiHooks.h"
#include "engine/script/ScriptLoader.h"
#include "engine/xml/enXml.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

namespace
{
struct tLink
{
    // Indices into the element's node list; the test at 470 feeds in out-of-range, negative and
    // self links.
    int from, to;
};

// A topic's trigger element: nodes at the points, the links given.
std::unique_ptr<enXml> TriggerElement(const char* name, const std::vector<CVector2>& nodes,
                                      const std::vector<tLink>& links, const char* script = nullptr,
                                      float area = 50.0f)
{
    auto element = std::make_unique<enXml>(hashstring("Trigger"));
    element->SetStringAttribute("sName", name);
    enXml* nodeList = element->AddChild("Nodes");
    for (const CVector2& node : nodes) {
        // Every node gets z = 7, while the tests place the hero and measure only by x and y.
        nodeList->AddChild("Node")->SetVector3Attribute("p3Position", CVector3(node.x, node.y, 7.0f));
    }
    enXml* linkList = element->AddChild("Links");
    for (const tLink& link : links) {
        enXml* child = linkList->AddChild("Link");
        child->SetIntAttribute("iFrom", link.from);
        child->SetIntAttribute("iTo", link.to);
    }
    enXml* options = element->AddChild("Options");
    // The default of 50 is the bound that the cases at 431 probe.
    options->SetFloatSubParameter("fAreaDistance", area);
    if (script) {
        options->SetStringSubParameter("sScriptFileName", script);
    }
    return element;
}

class Triggers : public ::testing::Test
{
protected:
    std::unique_ptr<CAIPlayerCharacter> m_hero = std::make_unique<CAIPlayerCharacter>();
    CLogCapture                         m_log;
    CTriggersManager&                   m_triggers = CTriggersManager::Instance();

    void SetUp() override { CDebugLog::Instance().SetDebugInfoLevel(5); }
    void TearDown() override
    {
        // true also clears global triggers (ClearTriggers(false) keeps them, as 544 shows), and
        // deleting the Game node stops broker values such as bMovieModeOn from reaching the next
        // test.
        m_triggers.ClearTriggers(true);
        delete CBroker::Instance().FindNode("Game", false);
    }

    // The topic's section so far, loaded afresh: every trigger armed.
    enXml m_section{hashstring("Triggers")};
    CTrigger& Add(const std::unique_ptr<enXml>& element)
    {
        // The whole section is loaded again, so every earlier trigger is re-read and armed too;
        // the last one loaded is returned.
        m_section.AddChild(element->Clone().release());
        m_triggers.LoadTriggers(m_section, true);
        return const_cast<CTrigger&>(m_triggers.GetTriggers().back());
    }
    void HeroAt(float x, float y) { m_hero->SetGroundPosition(CVector2(x, y)); }
};

TEST_F(Triggers, FiresOnceWithinTheAreaCountingYDouble)
{
    const struct
    {
        const char* name;
        CVector2    hero;
        bool        fires;
    } cases[] = {
        {"49.998 along x", {1049.998f, 500.0f}, true},
        {"49.999 along x", {1049.999f, 500.0f}, false},
        {"50 along x", {1050.0f, 500.0f}, false},
        {"30 along x", {1030.0f, 500.0f}, true},
        {"30 along y counts 60", {1000.0f, 530.0f}, false},
        {"24 along y counts 48", {1000.0f, 476.0f}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTrigger& trigger = Add(TriggerElement("Gate", {{1000.0f, 500.0f}}, {}));
        HeroAt(c.hero.x, c.hero.y);
        m_triggers.Update();
        // Firing disarms the trigger, so an inactive trigger means it fired.
        EXPECT_EQ(!trigger.bActive, c.fires);
        // Emptying the section makes the next case load a single fresh trigger.
        m_section.DeleteChildren();
    }
}

TEST_F(Triggers, SegmentsCountBetweenTheirEndsAndNodesBeyond)
{
    // A horizontal segment from (0, 0) to (1000, 0); a hero 40 below its
    // middle is 80 away in the doubled space.
    CTrigger& trigger = Add(TriggerElement("Fence", {{0.0f, 0.0f}, {1000.0f, 0.0f}}, {{0, 1}}));
    HeroAt(500.0f, 20.0f);
    // x lies within the segment, so only y counts: 20 doubled is 40.
    EXPECT_FLOAT_EQ(trigger.GetDistanceToPlayer(), 40.0f);
    HeroAt(1030.0f, 20.0f);   // past the end: the node, sqrt(30^2 + 40^2)
    // dx = 30 and dy = 20 doubled to 40 give 50.
    EXPECT_FLOAT_EQ(trigger.GetDistanceToPlayer(), 50.0f);
    // y = 40 measures 80, beyond the 50 area, so the trigger stays armed.
    HeroAt(500.0f, 40.0f);
    m_triggers.Update();
    EXPECT_TRUE(trigger.bActive);
}

TEST_F(Triggers, BadLinksAreLoggedAndTwoNodesAtOnePlaceMakeNoSegment)
{
    CTrigger& trigger = Add(TriggerElement("Broken", {{0.0f, 0.0f}, {0.0f, 0.0f}, {500.0f, 0.0f}},
                                           {{0, 1}, {0, 7}, {-1, 2}, {2, 2}, {1, 2}}));
    EXPECT_EQ(m_log.Count("One of the scenario triggers sources is currupt! (\"Broken\")"), 3);
    EXPECT_EQ(trigger.links.size(), 2u);          // (0, 1) is kept and saved
    EXPECT_EQ(trigger.segmentsScaled.size(), 1u); // but only (1, 2) measures
    HeroAt(5000.0f, 3000.0f);
    m_triggers.Update();
    EXPECT_TRUE(trigger.bActive) << "a segment of no length must not fire from anywhere";
    // x = 10 lies on the (1, 2) segment and y = 5 doubles to 10, well inside 50.
    HeroAt(10.0f, 5.0f);
    m_triggers.Update();
    EXPECT_FALSE(trigger.bActive);
}

TEST_F(Triggers, StaysArmedInMovieModeForAFallenHeroOrWithoutOne)
{
    CTrigger& trigger = Add(TriggerElement("Hut", {{0.0f, 0.0f}}, {}));
    HeroAt(0.0f, 0.0f);
    CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", true);
    m_triggers.Update();
    EXPECT_TRUE(trigger.bActive);
    CBroker::Instance().SetBoolSubParameter("Game\\bMovieModeOn", false);

    enXml dead(hashstring("PlayerAI"));
    dead.SetBoolSubParameter("bDead", true);
    m_hero->LoadState(dead);
    HeroAt(0.0f, 0.0f);
    m_triggers.Update();
    EXPECT_TRUE(trigger.bActive);

    m_hero.reset();
    // With no hero there is no distance, so FLT_MAX is returned.
    EXPECT_EQ(trigger.GetDistanceToPlayer(), FLT_MAX);
    m_triggers.Update();
    EXPECT_TRUE(trigger.bActive);

    m_hero = std::make_unique<CAIPlayerCharacter>();
    m_triggers.Update();
    EXPECT_FALSE(trigger.bActive);
    // Firing logs this line with the trigger's name as sID, which 529 and 535 count.
    EXPECT_TRUE(m_log.Contains("It is useless -- please correct. (sID=\"Hut\")"));
}

TEST_F(Triggers, SwitchesChangeTheFirstOfANameAndSpentSurvivesASave)
{
    Add(TriggerElement("Twin", {{0.0f, 0.0f}}, {}));
    Add(TriggerElement("Twin", {{5000.0f, 0.0f}}, {}));
    // Only the first trigger with the name is switched off; the twin at 5000 stays armed.
    EXPECT_TRUE(m_triggers.DeactivateTrigger("Twin"));
    EXPECT_FALSE(m_triggers.GetTriggers().front().bActive);
    EXPECT_TRUE(m_triggers.GetTriggers().back().bActive);
    EXPECT_FALSE(m_triggers.ActivateTrigger("Nobody"));
    EXPECT_TRUE(m_log.Contains("CTriggersManager::ActivateTrigger: Failed to activate trigger \"Nobody\"."));

    enXml saved(hashstring("Triggers"));
    ASSERT_TRUE(m_triggers.Save(saved));
    m_triggers.ClearTriggers(true);
    ASSERT_TRUE(m_triggers.Load(saved));
    ASSERT_EQ(m_triggers.GetTriggers().size(), 2u);
    HeroAt(0.0f, 0.0f);
    m_triggers.Update();
    // Although the hero stands on the first twin, the reloaded spent state keeps it from firing.
    EXPECT_FALSE(m_log.Contains("(sID=\"Twin\")")) << "a spent trigger stays spent after a reload";
    const CTrigger& second = m_triggers.GetTriggers().back();
    EXPECT_EQ(second.nodes.size(), 1u);
    EXPECT_EQ(second.nodes[0], CVector2(5000.0f, 0.0f));
    m_triggers.ActivateAllTriggers();
    m_triggers.Update();
    // ActivateAllTriggers re-arms both, but only the twin at the hero's spot fires, so the line
    // appears once.
    EXPECT_EQ(m_log.Count("(sID=\"Twin\")"), 1);
}

TEST_F(Triggers, GlobalTriggersSurviveATopicClear)
{
    auto global = TriggerElement("Old", {{0.0f, 0.0f}}, {});
    global->SetBoolAttribute("bGlobal", true);
    Add(global);
    Add(TriggerElement("Local", {{0.0f, 0.0f}}, {}));
    m_triggers.ClearTriggers(false);
    ASSERT_EQ(m_triggers.GetTriggers().size(), 1u);
    EXPECT_EQ(m_triggers.GetTriggers().front().sID, hashstring("Old"));
}

class TriggerScripts : public Triggers
{
protected:
    CTempFolder m_folder;
    void SetUp() override
    {
        Triggers::SetUp();
        // Scripts load from the temporary folder, and the hooks register the broker and trigger
        // functions into each script; TearDown undoes both before the base teardown.
        SetScriptLoader(MakeLooseScriptLoader(m_folder.Path()));
        ScriptApiHooks().Broker = &CBroker::RegisterScriptFunctions;
        ScriptApiHooks().Triggers = &RegisterTriggersScriptFunctions;
    }
    void TearDown() override
    {
        SetScriptLoader(nullptr);
        ScriptApiHooks().Broker = nullptr;
        ScriptApiHooks().Triggers = nullptr;
        Triggers::TearDown();
    }
};

TEST_F(TriggerScripts, RunsItsScriptFromScriptsOnly)
{
    // The C++ literal yields the Lua string 'Game\\iHutVisits', which Lua reads as
    // Game\iHutVisits, the key checked at 580.
    m_folder.WriteFile("Scripts/Hut.lub",
                       "GetBroker():SetIntSubParameter('Game\\\\iHutVisits', 1)\n"
                       "TriggersManagerInstance():DeactivateTrigger('Next')\n");
    m_folder.WriteFile("x.lub", "GetBroker():SetIntSubParameter('Game\\\\iEscaped', 1)\n");
    // The name "Hut.lua" is run as Scripts/Hut.lub, the file written above.
    Add(TriggerElement("Hut", {{0.0f, 0.0f}}, {}, "Hut.lua"));
    Add(TriggerElement("Next", {{9000.0f, 0.0f}}, {}));
    Add(TriggerElement("Escape", {{0.0f, 0.0f}}, {}, "..\\x.lua"));
    HeroAt(0.0f, 0.0f);
    m_triggers.Update();
    EXPECT_EQ(CBroker::Instance().GetIntSubParameterRet("Game\\iHutVisits", 0), 1);
    EXPECT_FALSE(m_triggers.GetTriggers().back().bActive) << "spent even though its script was refused";
    // The second trigger, "Next", far from the hero, was switched off by Hut's script and not by
    // distance.
    EXPECT_FALSE(std::next(m_triggers.GetTriggers().begin())->bActive) << "the script switched it off";
    EXPECT_EQ(CBroker::Instance().GetIntSubParameterRet("Game\\iEscaped", 0), 0);
    EXPECT_TRUE(m_log.Contains("Refused script name"));
}
}  // namespace
