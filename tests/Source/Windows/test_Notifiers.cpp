// The wants-to-talk notifiers: one rising at a time, the slide's arithmetic,
// the stack, clicks and pulses, replacing, saving and hostile saved states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Source/HUD/CAIWantsTalkNotifiersManager.h"
#include "Source/HUD/CBaloonHelpManager.h"
#include "Source/Windows/CAIMapWindow.h"
#include "Source/Windows/CWindowsManager.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIFrontendControl.h"
#include "engine/frontend/CAIStatic.h"
#include "tests/Source/Windows/GameWindowsWorld.h"

namespace {

// Drives the wants-to-talk notifier manager tick by tick and checks positions, phases, alphas and
// saved records against numbers traced from its defaults. The fixture writes a notifier
// description placed at 40,400 into the entity index, with a text part, a CAIStatic control, one
// icon per NPC and a blinker. Each test builds a manager through MakeManager, adds or removes
// NPCs, and advances time with Run. At, X, Y and Phases read the manager's notifier list in its
// own order. kAbsent is the fallback that shows a saved parameter is missing, and the last test
// checks FormatFloatPair, which writes saved positions.
const std::string kAbsent = "?";

using Manager_t = CAIWantsTalkNotifiersManager;

class NotifierWorld : public GameWindowsWorld
{
protected:
    NotifierWorld()
    {
        // The text part goes into its own file so the notifier can pull it in as a sub-entity; the
        // tests find it again by the child name Text.
        std::unique_ptr<enXml> text = EntityDescription("Text");
        text->SetStringSubParameter(hashstring("bTextLabel"), "true");
        WriteEntityFile("NotifierText.xml", *text);
        std::unique_ptr<enXml> notifier = EntityDescription("WantsTalk Notifier");
        notifier->SetStringSubParameter(hashstring("p3Position"), "40,400,0");
        notifier->SetStringSubParameter(hashstring("bTextLabel"), "true");
        // The tests expect each notifier's control under HUD\\Notifiers\\<NPC>, not under the ID
        // given in this description.
        AddComponent(*notifier, "CAIStatic", {{"sID", "HUD\\NPCNotifier"}});
        AddSubEntity(*notifier, "NotifierText.xml");
        std::vector<std::unique_ptr<enXml>> icons;
        std::vector<std::pair<std::string, const enXml*>> index{{"WantsTalk Notifier", notifier.get()}};
        // Every NPC a test adds needs an <NPC> Icon entry, which the first test finds as a child
        // of the notifier entity.
        for (const char* npc : {"Tobin", "Ada", "Bo", "Cy"}) {
            icons.push_back(EntityDescription(std::string(npc) + " Icon"));
            index.emplace_back(std::string(npc) + " Icon", icons.back().get());
        }
        std::unique_ptr<enXml> blinker = EntityDescription("Blinker");
        // Indexed under the name the click test relies on: a click puts a child named Blinker on
        // the NPC's marker in the map.
        index.emplace_back("Map Blinker NPC", blinker.get());
        Index(index);
        // Clears broker children and balloon-help progress, so checks such as IsDone start from a
        // known state.
        CBroker::Instance().DeleteChildren();
        CBaloonHelpManager::Instance().Reset();
    }
    ~NotifierWorld() override
    {
        // Tears down the singletons the constructor relied on, so the next test starts with an
        // empty entity manager and broker.
        enEntityManager::DestroyInstance();
        CBroker::Instance().DeleteChildren();
    }

    Manager_t* MakeManager(std::vector<std::pair<const char*, std::string>> keys = {})
    {
        // m_entity is overwritten on every call, so it names only the most recently made manager's
        // entity.
        m_entity      = MakeEntity("Notifiers");
        auto* manager = new Manager_t(*MakeElement(keys));
        m_entity->AppendSuffixAI(manager);
        return manager;
    }
    void Run(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            Tick();
        }
    }
    static const Manager_t::tNotifier& At(const Manager_t* m, size_t i) { return m->GetNotifiers()[i]; }
    // X and Y read the translation row of the entity's matrix, that is, its position.
    static float X(const Manager_t::tNotifier& n) { return n.entity->GetMatrix().m[3][0]; }
    static float Y(const Manager_t::tNotifier& n) { return n.entity->GetMatrix().m[3][1]; }
    static std::vector<int32_t> Phases(const Manager_t* m)
    {
        std::vector<int32_t> phases;
        for (const auto& n : m->GetNotifiers()) {
            phases.push_back(n.ePhase);
        }
        return phases;
    }
    // Every notifier stacked in a few ticks.
    static std::vector<std::pair<const char*, std::string>> Fast()
    {
        // With the default rise speed of 600 moving 10 units a tick, 60000 moves 1000 units a
        // tick, and a zero delay removes the wait, so every notifier reaches the stack within a
        // few ticks.
        return {{"fMoveUpSpeed", "60000"}, {"fDelay", "0"}, {"fMoveLeftSpeed", "60000"}};
    }

    CEntity* m_entity = nullptr;
};

TEST_F(NotifierWorld, OneRisesAtATimeAndTheSlideArrivesFadedAtTheStack)
{
    Manager_t* manager = MakeManager();
    for (const char* npc : {"Tobin", "Ada", "Bo"}) {
        ASSERT_TRUE(manager->AddNotifier(hashstring(npc)));
    }
    const Manager_t::tNotifier& first = At(manager, 0);
    // The text fades from 255 to 0 over the 25 slide ticks, 255 / 25 = 10.2 a tick; the icon loses
    // 128 of its alpha, 128 / 25 = 5.12 a tick, ending at 127.
    EXPECT_FLOAT_EQ(first.fTextAlphaBlendSpeed, 10.2f) << "(40 + 460) / 20 = 25 ticks";
    EXPECT_FLOAT_EQ(first.fIconAlphaBlendSpeed, 5.12f);
    EXPECT_NE(first.entity->GetChildByName("Tobin Icon"), nullptr);
    EXPECT_EQ(first.entity->GetChildByName("Text")->GetText(), first.sControlToolTip);

    Run(1);
    EXPECT_EQ(Phases(manager), (std::vector<int32_t>{Manager_t::Rising, Manager_t::Spawned, Manager_t::Spawned}));
    // The default rise speed moves 10 units a tick: 400 becomes 390.
    EXPECT_EQ(Y(At(manager, 0)), 390.0f);
    Run(69);   // 20 ticks up, 50 waiting
    EXPECT_EQ(Phases(manager), (std::vector<int32_t>{Manager_t::Sliding, Manager_t::Spawned, Manager_t::Spawned}));
    // 400 - 20 * 10 = 200, the height where the rise stops and the wait begins.
    EXPECT_EQ(Y(At(manager, 0)), 200.0f);
    Run(1);
    EXPECT_EQ(Phases(manager), (std::vector<int32_t>{Manager_t::Sliding, Manager_t::Rising, Manager_t::Spawned}))
        << "the next rises as the first moves left";
    // Together with the tick just run, these make the 25 slide ticks that take x from 40 to -460
    // at 20 units a tick.
    Run(24);
    const Manager_t::tNotifier& arrived = At(manager, 0);
    EXPECT_EQ(arrived.ePhase, Manager_t::Stacked);
    EXPECT_EQ(X(arrived), -460.0f);
    EXPECT_NEAR(arrived.fTextAlpha, 0.0f, 0.01f);
    EXPECT_NEAR(arrived.fIconAlpha, 127.0f, 0.01f);
    EXPECT_EQ(arrived.entity->GetAlpha(), 127u);
    EXPECT_FALSE(arrived.entity->GetChildByName("Text")->IsVisible());
    // The control keeps the label's text as its tooltip once the label itself is hidden.
    EXPECT_EQ(Manager().FindControl(hashstring("HUD\\Notifiers\\Tobin"), true)->GetToolTipText(),
              arrived.sControlToolTip);
}

TEST_F(NotifierWorld, TheStackClosesUpAtItsSpeed)
{
    Manager_t* manager = MakeManager(Fast());
    for (const char* npc : {"Tobin", "Ada", "Bo", "Cy"}) {
        ASSERT_TRUE(manager->AddNotifier(hashstring(npc)));
    }
    Run(60);
    std::vector<float> ys;
    for (const auto& n : manager->GetNotifiers()) {
        ASSERT_EQ(n.ePhase, Manager_t::Stacked);
        EXPECT_EQ(X(n), -460.0f);
        ys.push_back(Y(n));
    }
    // Stacked notifiers sit 70 apart, starting from -200, in the order they were added.
    EXPECT_EQ(ys, (std::vector<float>{-200.0f, -130.0f, -60.0f, 10.0f}));
    ASSERT_TRUE(manager->RemoveNotifier(hashstring("Ada")));
    EXPECT_FALSE(manager->RemoveNotifier(hashstring("Ada")));
    EXPECT_EQ(Manager().FindControl(hashstring("HUD\\Notifiers\\Ada"), true), nullptr) << "freed at once";
    Run(1);
    // Bo and Cy close up by 20 units a tick: -60 becomes -80 and 10 becomes -10.
    EXPECT_EQ(Y(At(manager, 1)), -80.0f);
    EXPECT_EQ(Y(At(manager, 2)), -10.0f);
    Run(3);
    // Three more ticks give -100, -120 and then -130, the slot Ada left, with no overshoot.
    EXPECT_EQ(Y(At(manager, 1)), -130.0f);
}

TEST_F(NotifierWorld, ANotifierForTheSameNPCReplacesTheOldOneEvenInOneTick)
{
    Manager_t* manager = MakeManager();
    ASSERT_TRUE(manager->AddNotifier(hashstring("Tobin")));
    ASSERT_TRUE(manager->AddNotifier(hashstring("Ada")));
    ASSERT_TRUE(manager->AddNotifier(hashstring("Tobin")));
    // Re-adding Tobin drops the first Tobin and appends the new one at the end, so Ada moves to
    // the front.
    ASSERT_EQ(manager->GetNotifiers().size(), 2u);
    EXPECT_EQ(At(manager, 0).sNPC, hashstring("Ada"));
    EXPECT_EQ(At(manager, 1).sNPC, hashstring("Tobin"));
    // A talk node following another for the same inhabitant.
    ASSERT_TRUE(manager->RemoveNotifier(hashstring("Tobin")));
    ASSERT_TRUE(manager->AddNotifier(hashstring("Tobin")));
    EXPECT_EQ(manager->GetNotifiers().size(), 2u);
    Run(1);
    // Only two child entities are left after a tick, so the replaced notifiers' entities are gone.
    EXPECT_EQ(m_entity->GetChildCount(), 2);
}

TEST_F(NotifierWorld, TheSlideIsNeverShorterThanATickNorEndless)
{
    m_log.Clear();
    // Setting the stack at x = 100 puts it to the right of the entity's x = 40, so there is no
    // distance to slide.
    Manager_t* left = MakeManager({{"fStackXPos", "100"}});
    ASSERT_TRUE(left->AddNotifier(hashstring("Tobin")));
    EXPECT_FLOAT_EQ(At(left, 0).fTextAlphaBlendSpeed, 255.0f) << "an entity already past the stack: one tick";
    EXPECT_FLOAT_EQ(At(left, 0).fIconAlphaBlendSpeed, 128.0f);

    for (const char* speed : {"0", "-30", "nan"}) {
        SCOPED_TRACE(speed);
        Manager_t* still = MakeManager({{"fMoveLeftSpeed", speed}});
        // Each refused speed falls back to 1200, which is 20 units a tick.
        EXPECT_EQ(still->GetSlideSpeed(), 20.0f);
    }
    // Only 0 and -30 log the warning.
    EXPECT_EQ(m_log.Count("is not above 0; using 1200."), 2) << "nan keeps the default silently";
}

TEST_F(NotifierWorld, AClickOpensTheMapOnTheNPCAndQuietsTheStack)
{
    CEntity* mapEntity = MakeEntity("Map Window");
    mapEntity->SetVisible(false);
    CEntity* markers = ::ControlsWorld::AddChild(mapEntity, "Markers Layer");
    ::ControlsWorld::AddChild(markers, "Tobin");
    auto* map = new CAIMapWindow(*MakeElement({{"sID", "Windows\\Map"}}));
    mapEntity->AppendSuffixAI(map);

    Manager_t* manager = MakeManager(Fast());
    ASSERT_TRUE(manager->AddNotifier(hashstring("Tobin")));
    Run(5);
    PostButtonPressed("HUD\\Notifiers\\Tobin");
    Run(1);
    // The default delay of 500 is held scaled by 1024, minus the one tick run since the click.
    EXPECT_EQ(manager->GetBlinkCountdown(), 500 * 1024 - 1);
    EXPECT_TRUE(CBaloonHelpManager::Instance().IsDone(49));
    EXPECT_NE(markers->GetChildByName("Tobin")->GetChildByName("Blinker"), nullptr);
    // The map either opened during the tick or was queued with the windows manager.
    EXPECT_TRUE(map->IsOpen() || CWindowsManager::Instance().GetPendingWindowID() == hashstring("Windows\\Map"));

    // A delay whose 1024-fold passes the 32-bit range waits as long as it can.
    Manager_t* patient = MakeManager({{"fNoChangesBlinkDelay", "10000000"}});
    ASSERT_TRUE(patient->AddNotifier(hashstring("Ada")));
    PostButtonPressed("HUD\\Notifiers\\Ada");
    Run(1);
    // 10000000 * 1024 exceeds INT32_MAX, so the countdown starts at INT32_MAX and one tick takes
    // it one lower.
    EXPECT_EQ(patient->GetBlinkCountdown(), std::numeric_limits<int32_t>::max() - 1);
}

TEST_F(NotifierWorld, TheFirstIconPulsesThreeTimesAndReturnsToIdle)
{
    Manager_t* manager = MakeManager(Fast());
    // With no notifiers there is nothing to blink, so the call reports false.
    EXPECT_FALSE(manager->BlinkFirstNotifier());
    ASSERT_TRUE(manager->AddNotifier(hashstring("Tobin")));
    Run(5);
    ASSERT_TRUE(manager->BlinkFirstNotifier());
    std::vector<uint32_t> alphas;
    // 91 samples cover the 90-tick pulse, which is three periods of 30, plus one idle tick.
    for (int i = 0; i < 91; ++i) {
        Run(1);
        alphas.push_back(At(manager, 0).entity->GetAlpha());
    }
    // The first sample uses a counter of 89 in (sin(2π·n/30) + 1) · 127.5.
    EXPECT_EQ(alphas[0], uint32_t((std::sin(2.0 * 89 * std::acos(-1.0) / 30.0) + 1.0) * 127.5));
    EXPECT_EQ(alphas[89], 127u) << "the last pulse value";
    EXPECT_EQ(alphas[90], 127u) << "idle";
    EXPECT_GE(*std::max_element(alphas.begin(), alphas.end()), 254u);
    EXPECT_EQ(*std::min_element(alphas.begin(), alphas.end()), 0u);

    // Left alone, the stack pulses by itself after the blink delay.
    Run(500 - 91 - 5 - 1);
    EXPECT_EQ(At(manager, 0).iBlinkTickCounter, 0);
    Run(2);
    EXPECT_GT(At(manager, 0).iBlinkTickCounter, 80);
}

TEST_F(NotifierWorld, ASlideSavedHalfwayGoesOnFromWhereItWas)
{
    Manager_t* manager = MakeManager();
    ASSERT_TRUE(manager->AddNotifier(hashstring("Tobin")));
    Run(80);   // ten ticks into the slide
    const Manager_t::tNotifier before = At(manager, 0);
    ASSERT_EQ(before.ePhase, Manager_t::Sliding);
    enXml saved(hashstring("WantsTalkNotifiersManager"));
    ASSERT_TRUE(manager->SaveState(saved));
    const enXml* record = saved.FindChild(hashstring("Notifiers"))->GetFirstChild();
    // Ten slide ticks at 20 a tick give 40 - 200 = -160, at the height 200 where the rise ended.
    EXPECT_EQ(record->GetStringSubParameterRet(hashstring("p2Position"), kAbsent), "-160,200");
    EXPECT_EQ(record->GetStringSubParameterRet(hashstring("p2IdealPosition"), kAbsent), "0,0");
    EXPECT_EQ(saved.GetStringSubParameterRet(hashstring("fMoveLeftSpeed"), kAbsent), "1200");

    // The old entity is removed and a tick is run, so the restore starts from a fresh entity.
    RemoveEntityNow(m_entity);
    Run(1);
    m_entity           = MakeEntity("Notifiers");
    // Built from the bare entity, so the saved speeds, not element keys, drive the restored
    // manager.
    auto* restored     = new Manager_t(*m_entity);
    m_entity->AppendSuffixAI(restored);
    ASSERT_TRUE(restored->LoadState(saved));
    const Manager_t::tNotifier& after = At(restored, 0);
    EXPECT_EQ(after.ePhase, Manager_t::Sliding);
    EXPECT_EQ(X(after), -160.0f);
    EXPECT_FLOAT_EQ(after.fTextAlpha, before.fTextAlpha);
    EXPECT_FLOAT_EQ(after.fIconAlphaBlendSpeed, before.fIconAlphaBlendSpeed);
    // The remaining 25 - 10 = 15 slide ticks bring the notifier to the stack.
    Run(15);
    EXPECT_EQ(At(restored, 0).ePhase, Manager_t::Stacked);
    EXPECT_EQ(At(restored, 0).entity->GetAlpha(), 127u);
}

TEST_F(NotifierWorld, AHostileSavedStateLoadsAsSafeValues)
{
    enXml saved(hashstring("WantsTalkNotifiersManager"));
    // The infinite rise speed is refused and the default 600 kept, as the resave shows.
    saved.SetStringSubParameter(hashstring("fMoveUpSpeed"), "inf");
    enXml* list = saved.AddChild(hashstring("Notifiers"));
    enXml* one  = list->AddChild(hashstring("Notifier"));
    one->SetStringSubParameter(hashstring("sNPC"), "Tobin");
    // Phases 9 and -4 are out of range and load as Spawned.
    one->SetStringSubParameter(hashstring("ePhase"), "9");
    // The saved control ID is ignored: the ID is rebuilt from the NPC name, and the Exit control
    // stays registered.
    one->SetStringSubParameter(hashstring("sControlID"), "Exit\\Exit");
    one->SetStringSubParameter(hashstring("fTextAlpha"), "nan");
    // The NaN alpha and NaN position load as 255 and 0.
    one->SetStringSubParameter(hashstring("p2Position"), "nan,5");
    enXml* two = list->AddChild(hashstring("Notifier"));
    two->SetStringSubParameter(hashstring("sNPC"), "Ada");
    two->SetStringSubParameter(hashstring("ePhase"), "-4");
    enXml* twin = list->AddChild(hashstring("Notifier"));
    twin->SetStringSubParameter(hashstring("sNPC"), "Ada");   // its identifier is taken
    // Bo comes after the refused twin and so is never loaded.
    list->AddChild(hashstring("Notifier"))->SetStringSubParameter(hashstring("sNPC"), "Bo");

    auto* exitButton = new CAIStatic(*MakeElement({{"sID", "Exit\\Exit"}}));
    MakeEntity("Exit")->AppendSuffixAI(exitButton);
    m_entity       = MakeEntity("Notifiers");
    auto* restored = new Manager_t(*m_entity);
    m_entity->AppendSuffixAI(restored);
    // LoadState reports false because of the twin, but keeps the two notifiers loaded before it.
    EXPECT_FALSE(restored->LoadState(saved));
    ASSERT_EQ(restored->GetNotifiers().size(), 2u) << "the loading stops at the refused twin";
    const Manager_t::tNotifier& tobin = At(restored, 0);
    EXPECT_EQ(tobin.sControlID, hashstring("HUD\\Notifiers\\Tobin"));
    EXPECT_EQ(Manager().FindControl(hashstring("Exit\\Exit"), true), exitButton) << "untouched";
    EXPECT_EQ(tobin.ePhase, Manager_t::Spawned);
    EXPECT_EQ(At(restored, 1).ePhase, Manager_t::Spawned);
    EXPECT_EQ(tobin.fTextAlpha, 255.0f);
    EXPECT_EQ(X(tobin), 0.0f);
    enXml resaved(hashstring("WantsTalkNotifiersManager"));
    ASSERT_TRUE(restored->SaveState(resaved));
    EXPECT_EQ(resaved.GetStringSubParameterRet(hashstring("fMoveUpSpeed"), kAbsent), "600")
        << "the rise speed kept its default";
    Run(1);
    // Each loaded notifier has one child entity, and the refused records left none.
    EXPECT_EQ(m_entity->GetChildCount(), 2);
}

TEST(FormatFloatPair, WritesBothNumbersAsPrintfGDoesWithoutBlanks)
{
    // Each case is compared as text and then parsed back with %f,%f to check that x comes back
    // exactly.
    const struct { float x, y; const char* text; } cases[] = {
        {-460.0f, -200.0f, "-460,-200"}, {0.5f, 2.25f, "0.5,2.25"}, {70.0f, 0.1f, "70,0.1"}, {1e7f, -459.5f, "1e+07,-459.5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatFloatPair(c.x, c.y), c.text);
        float x = 0.0f, y = 0.0f;
        ASSERT_EQ(std::sscanf(FormatFloatPair(c.x, c.y).c_str(), "%f,%f", &x, &y), 2);
        EXPECT_EQ(x, c.x);
    }
}

}  // namespace
