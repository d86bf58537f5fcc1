// Visibility and text that follow broker values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/broker/CBroker.h"
#include "engine/components/CAIBrokerBoundComponents.h"
#include "engine/entity/CAIBoot.h"
#include "engine/entity/CEntity.h"
#include "engine/xml/enXml.h"
#include "tests/engine/components/ComponentKeys.h"

namespace
{
class BrokerBound : public ::testing::Test
{
protected:
    CEntity m_owner;

    // Deleting the whole "Test" node drops every value a test wrote under "Test\\", so no broker
    // value carries over into the next test.
    void TearDown() override { delete CBroker::Instance().FindNode("Test", false); }

    // Builds the component from its keys and appends it as a prefix component of m_owner. The raw
    // pointer is returned so the test can tick that one component directly, without updating the
    // whole entity.
    template <class T>
    T* Attach(const enXml& element)
    {
        T* component = new T(element);
        m_owner.AppendPrefixAI(component);
        return component;
    }
    // Writes the value (null: removes it), ticks, and tells the visibility.
    bool Shown(C_AI& component, const char* value)
    {
        // A null value deletes the whole "Test" node rather than just "Value", so the component
        // finds its path absent on the next tick.
        if (value) {
            CBroker::Instance().SetStringSubParameter("Test\\Value", value);
        } else {
            delete CBroker::Instance().FindNode("Test", false);
        }
        // Only this component is ticked. Components from earlier cases stay attached to the owner
        // but are never ticked again.
        component.Tick();
        // m_owner has no parent, so its global visibility should always match its own flag. Every
        // step checks this.
        EXPECT_EQ(m_owner.IsVisible(), m_owner.IsVisibleGlobal());
        return m_owner.IsVisible();
    }
};

TEST_F(BrokerBound, VisibilityTables)
{
    // One step is a broker write (or removal) followed by one tick, with the visibility expected
    // after that tick.
    struct tStep
    {
        const char* value;   // null: removed
        bool        shown;
    };
    // The steps of a case run in order on a single component. In both cases that remove the value,
    // the expected visibility equals that of the step before: true after "3", false after "FaLsE".
    // The float ranges are inclusive at both ends (0.5 and 1 show). With no range keys only 0 and
    // -0 show. A minimum above the maximum shows nothing.
    const struct
    {
        const char*                                         name;
        const char*                                         className;
        tComponentKeys    keys;
        std::vector<tStep>                                  steps;
    } cases[] = {
        {"int 3", "CAIShowOnIntEquals", {{"iValue", "3"}}, {{"3", true}, {"4", false}, {"3", true}, {nullptr, true}}},
        {"int 3, not", "CAIShowOnIntEquals", {{"iValue", "3"}, {"bNot", "true"}}, {{"3", false}, {"4", true}}},
        {"int from text", "CAIShowOnIntEquals", {}, {{"abc", true}, {"1", false}}},
        {"bool", "CAIShowOnBool", {}, {{"true", true}, {"TRUE", true}, {"yes", true}, {"FaLsE", false},
                                         {nullptr, false}, {"1", true}}},
        {"bool false", "CAIShowOnBool", {{"bValue", "false"}}, {{"false", true}, {"true", false}}},
        {"Open, any case", "CAIShowOnStringEquals", {{"sValue", "Open"}, {"bCaseSensitive", "false"}},
         {{"open", true}, {"OPEN", true}, {"Opened", false}, {"Open", true}}},
        {"Open, exact", "CAIShowOnStringEquals", {{"sValue", "Open"}}, {{"Open", true}, {"open", false},
                                                                         {"OPEN", false}}},
        {"0.5 .. 1", "CAIShowOnFloatRange", {{"fRangeMin", "0.5"}, {"fRangeMax", "1"}},
         {{"0.5", true}, {"1", true}, {"0.49", false}, {"1.01", false}, {"0.75", true}}},
        {"the default range", "CAIShowOnFloatRange", {}, {{"0", true}, {"0.001", false}, {"-0", true}}},
        {"an empty range", "CAIShowOnFloatRange", {{"fRangeMin", "2"}, {"fRangeMax", "1"}}, {{"1.5", false}}},
    };
    // CreateAI below finds the class by the element's "Name" attribute. ASSERT_NE ends the test if
    // a name is not made.
    CAIBoot::AddRegistrar(&RegisterBrokerBoundComponentClasses);
    CAIBoot::Instance().Clear();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto element = Keys(c.keys);
        // Every case reads the same path, "Test\\Value", which Shown writes and removes.
        element->SetStringSubParameter("sBrokerValue", "Test\\Value");
        element->SetStringAttribute("Name", c.className);
        C_AI* component = CAIBoot::CreateAI(element.get(), &m_owner);
        ASSERT_NE(component, nullptr);
        m_owner.AppendPrefixAI(component);
        // Each case starts visible, because the case before may have left the owner hidden.
        // UpdateGlobalVisibility brings the global flag in line with the local one.
        m_owner.SetVisible(true);
        m_owner.UpdateGlobalVisibility();
        for (const tStep& step : c.steps) {
            SCOPED_TRACE(step.value ? step.value : "(removed)");
            EXPECT_EQ(Shown(*component, step.value), step.shown);
        }
    }
}

// The element has no sBrokerValue, so the component has no path to read. Even with true in the
// broker and bValue false, the owner stays visible.
TEST_F(BrokerBound, AnEmptyPathLeavesTheOwnerAlone)
{
    auto* show = Attach<CAIShowOnBool>(*Keys({{"bValue", "false"}}));
    CBroker::Instance().SetBoolSubParameter("Test\\Value", true);
    show->Tick();
    EXPECT_TRUE(m_owner.IsVisible());
}

// Hiding m_owner leaves the child's own flag set but clears the child's global visibility. Showing
// m_owner again restores it.
TEST_F(BrokerBound, AHiddenParentHidesItsChildren)
{
    CEntity* child = new CEntity();
    m_owner.AddChild(child);
    auto* show = Attach<CAIShowOnIntEquals>(*Keys({{"sBrokerValue", "Test\\Value"}, {"iValue", "1"}}));
    EXPECT_FALSE(Shown(*show, "2"));
    EXPECT_TRUE(child->IsVisible());
    EXPECT_FALSE(child->IsVisibleGlobal());
    EXPECT_TRUE(Shown(*show, "1"));
    EXPECT_TRUE(child->IsVisibleGlobal());
}

TEST_F(BrokerBound, SavedStatesOfTheThreeThatKeepOne)
{
    // The range [1, 2] is the only state checked across the save: the restored component, given
    // 1.5, must show its owner.
    auto* show = Attach<CAIShowOnFloatRange>(
        *Keys({{"sBrokerValue", "Test\\Value"}, {"fRangeMin", "1"}, {"fRangeMax", "2"}}));
    enXml saved("AI");
    ASSERT_TRUE(show->SaveState(saved));
    CEntity restored;
    // The entity constructor gives a component with no keys, so its range can only come from
    // LoadState.
    auto* again = new CAIShowOnFloatRange(restored);
    restored.AppendPrefixAI(again);
    ASSERT_TRUE(again->LoadState(saved));
    CBroker::Instance().SetFloatSubParameter("Test\\Value", 1.5f);
    // The owner starts hidden, so IsVisible after the tick proves that the restored range was
    // applied.
    restored.SetVisible(false);
    again->Tick();
    EXPECT_TRUE(restored.IsVisible());

    // The string and text components are not restored with a saved entity.
    CEntity other;
    // Both calls are expected to return false, even with the float range's saved element as input.
    CAIShowOnStringEquals text(other);
    EXPECT_FALSE(text.LoadState(saved));
    EXPECT_FALSE(text.SaveState(saved));
}

TEST_F(BrokerBound, TextFollowsTheBrokerWhileVisible)
{
    // The text label flag is set before any text is written.
    m_owner.SetTextLabel(true);
    m_owner.SetText("before");
    auto* text = Attach<CAIShowBrokerText>(*Keys({{"sBrokerPath", "Test\\fMoney"}}));
    text->Tick();
    // The path is absent on this first tick.
    EXPECT_EQ(m_owner.GetText(), "before");   // absent: unchanged
    // A float at the path is shown as "12.5".
    CBroker::Instance().SetFloatSubParameter("Test\\fMoney", 12.5f);
    text->Tick();
    EXPECT_EQ(m_owner.GetText(), "12.5");

    m_owner.SetVisible(false);
    m_owner.UpdateGlobalVisibility();
    // The same path is overwritten with an int while the owner is hidden. The text keeps "12.5"
    // until the owner is visible again, and then shows "40".
    CBroker::Instance().SetIntSubParameter("Test\\fMoney", 40);
    text->Tick();
    EXPECT_EQ(m_owner.GetText(), "12.5");
    m_owner.SetVisible(true);
    m_owner.UpdateGlobalVisibility();
    text->Tick();
    EXPECT_EQ(m_owner.GetText(), "40");

    // Without bIdleInvisible a hidden owner follows too.
    auto* always = Attach<CAIShowBrokerText>(*Keys({{"sBrokerPath", "Test/fMoney"}, {"bIdleInvisible", "false"}}));
    // The second component reads "Test/fMoney" with a forward slash, yet it is expected to see the
    // string written under "Test\\fMoney". Only this component is ticked from here on.
    m_owner.SetVisible(false);
    m_owner.UpdateGlobalVisibility();
    CBroker::Instance().SetStringSubParameter("Test\\fMoney", "seven");
    always->Tick();
    EXPECT_EQ(m_owner.GetText(), "seven");
}
}
