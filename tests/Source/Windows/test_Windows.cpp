// The window base (fades, buttons, dragging, pausing), the registry (one
// window open, switches, "MSG_SPAWN_WINDOW", duplicates) and the slot grids.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Source/Windows/CAISlotsWindow.h"
#include "Source/Windows/CAIWindow.h"
#include "Source/Windows/CWindowsManager.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/broker/CBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIStatic.h"
#include "Source/GameManager/gaGameManager.h"
#include "tests/Source/Windows/GameWindowsWorld.h"

namespace {

// A window that counts its OnShow and OnHide calls.
class CCountingWindow : public CAIWindow
{
public:
    // CAIDialog is named in the initializer list beside CAIWindow, so it is constructed from the
    // same element; this only compiles if CAIDialog is a virtual base of CAIWindow.
    explicit CCountingWindow(const enXml& element) : CAIDialog(element), CAIWindow(element) {}
    void OnShow() override
    {
        // Counts first, then hands on to CAIWindow, so the base behaviour is kept while the tests
        // count calls.
        ++iShows;
        CAIWindow::OnShow();
    }
    void OnHide() override
    {
        ++iHides;
        CAIWindow::OnHide();
    }
    // The tests expect each of these to be 1 after one open and close, so they count calls rather
    // than recording state.
    int iShows = 0, iHides = 0;
};

class WindowTest : public GameWindowsWorld
{
protected:
    // The entity manager and gaGameManager are process-wide singletons, so entities and a paused
    // flag left by one test would otherwise leak into the next.
    ~WindowTest() override
    {
        enEntityManager::DestroyInstance();
        gaGameManager::Instance().bGamePaused = false;
    }

    // The identifier goes last and so follows the caller's keys; every window gets its own hidden
    // entity, and the tests expect it to become visible only once the window opens.
    CCountingWindow* MakeWindow(const std::string& id, std::vector<std::pair<const char*, std::string>> keys = {})
    {
        keys.emplace_back("sID", id);
        CEntity* entity = MakeEntity("Window " + id);
        entity->SetVisible(false);
        auto* window = new CCountingWindow(*MakeElement(keys));
        entity->AppendSuffixAI(window);
        return window;
    }
    static CWindowsManager& Registry() { return CWindowsManager::Instance(); }
    // The alpha of each tick until the window leaves `state` (at most 100).
    std::vector<uint32_t> RunWhile(CAIWindow* window, WindowState state)
    {
        std::vector<uint32_t> alphas;
        // The alpha is read after each tick, so the list ends with the value of the tick that left
        // `state`; the cap of 100 stops a window stuck in `state` from hanging the test.
        for (int i = 0; i < 100 && window->GetState() == state; ++i) {
            Tick();
            alphas.push_back(window->GetOwner()->GetAlpha());
        }
        return alphas;
    }
};

TEST_F(WindowTest, FadesRampOverTheirLengths)
{
    const struct
    {
        const char*           name;
        const char*           fadeIn;
        const char*           fadeOut;
        std::vector<uint32_t> in, out;
    } cases[] = {
        {"defaults", nullptr, nullptr, {25, 51, 76, 102, 127, 153, 178, 204, 229, 255},
         {230, 204, 179, 153, 128, 102, 77, 51, 26, 0}},
        {"no fades", "0", "0", {255}, {0}},
        {"half a second in, a tenth out", "0.5", "0.1", {}, {213, 170, 128, 85, 43, 0}},
        {"below one tick", "0.01", "-1", {255}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<const char*, std::string>> keys;
        // Both times are set together or neither, since a case with no fade in also has no fade
        // out.
        if (c.fadeIn) {
            keys = {{"fShowFadeInTime", c.fadeIn}, {"fHideFadeOutTime", c.fadeOut}};
        }
        CCountingWindow* window = MakeWindow(std::string("Windows\\") + c.name, keys);
        ASSERT_TRUE(window->Open());
        const std::vector<uint32_t> in = RunWhile(window, FadingIn);
        // An empty `in` means the 30-step ramp is too long to list, so only its length and final
        // full alpha are checked.
        if (!c.in.empty()) {
            EXPECT_EQ(in, c.in);
        } else {
            EXPECT_EQ(in.size(), 30u);
            EXPECT_EQ(in.back(), 255u);
        }
        EXPECT_EQ(window->GetState(), Shown);
        EXPECT_EQ(window->iShows, 1);
        EXPECT_TRUE(window->GetOwner()->IsVisible());
        // The opened window becomes the manager's active dialog and stays so until its fade out is
        // over.
        EXPECT_EQ(Manager().GetActiveDialogID(), window->GetID());

        window->Close();
        EXPECT_EQ(RunWhile(window, FadingOut), c.out);
        EXPECT_EQ(window->GetState(), Hidden);
        EXPECT_EQ(window->iHides, 1);
        EXPECT_FALSE(window->GetOwner()->IsVisible());
        EXPECT_TRUE(Manager().GetActiveDialogID().empty());
        // Killing the entity and ticking clears the window before the next case reuses the
        // registry.
        window->GetOwner()->Kill();
        Tick();
    }
}

TEST_F(WindowTest, ClosingWhileFadingInStartsTheFadeOutFromFull)
{
    CCountingWindow* window = MakeWindow("Windows\\A");
    window->Open();
    Tick();
    Tick();
    // Two of the ten default steps: 2 × 25.5 gives 51.
    ASSERT_EQ(window->GetOwner()->GetAlpha(), 51u);
    window->Close();
    // Closing part-way jumps to full alpha, so the fade out then runs its full ten steps from 255;
    // the first is 230.
    EXPECT_EQ(window->GetOwner()->GetAlpha(), 255u);
    EXPECT_EQ(Manager().GetActiveDialogID(), window->GetID());
    Tick();
    EXPECT_EQ(window->GetOwner()->GetAlpha(), 230u);
}

TEST_F(WindowTest, ButtonsOpenAndCloseAndOnlyTheyPlayTheHideSound)
{
    CCountingWindow* window = MakeWindow("Windows\\A", {{"sShowHideBtnID", "HUD\\A"},
                                                         {"sCloseBtnID", "Windows\\A\\Close"},
                                                         {"sWindowHideSound", "swish"},
                                                         {"fShowFadeInTime", "0"},
                                                         {"fHideFadeOutTime", "0"}});
    // With both fades at zero, the press is read on the first tick (FadingIn) and the window is
    // Shown on the second.
    PostButtonPressed("HUD\\A");
    Tick();
    EXPECT_EQ(window->GetState(), FadingIn);
    Tick();
    EXPECT_EQ(window->GetState(), Shown);
    PostButtonPressed("Windows\\A\\Close");
    Tick();
    // The close button plays the hide sound on the tick it is read, before the window reaches
    // Hidden on the next.
    EXPECT_EQ(Played("swish"), 1);
    Tick();
    EXPECT_EQ(window->GetState(), Hidden);

    window->Open();
    Tick();
    window->Close();   // by the registry: silent
    Tick();
    EXPECT_EQ(Played("swish"), 1);
}

TEST_F(WindowTest, DragKeepsInsideTheLimitsOnPixelCentresAndRemembersThePosition)
{
    // The position broker path is where a dragged position is kept; the right margin narrows the
    // area the window may be dragged in.
    CCountingWindow* window = MakeWindow("Windows\\A", {{"fShowFadeInTime", "0"},
                                                         {"sPositionBrokerPath", "View\\Windows\\p3A"},
                                                         {"fMarginRight", "24"}});
    CEntity* owner = window->GetOwner();
    owner->SetTextLabel(false);
    // A box 100 wide and 40 high around the origin, placed at (500, 300), so drag limits and hit
    // tests have a known size to work from.
    owner->SetLocalBB(CBox{CVector3(-50, -20, 0), CVector3(50, 20, 0)});
    owner->Matrix().m[3][0] = 500;
    owner->Matrix().m[3][1] = 300;
    // The global matrix is refreshed so the new translation takes effect before the window opens.
    owner->UpdateGlobalMatrix(false);
    window->Open();
    Tick();
    ASSERT_EQ(window->GetState(), Shown);

    CBroker& broker = CBroker::Instance();
    broker.SetBoolSubParameter("Mouse\\bVisible", true);
    const auto mouseAt = [&](float x, float y) {
        broker.SetFloatSubParameter("Mouse\\fXPosition", x);
        broker.SetFloatSubParameter("Mouse\\fYPosition", y);
    };
    const struct
    {
        const char* name;
        float       x, y;         // where the mouse goes while held
        float       wantX, wantY; // the window's translation after the tick
    } moves[] = {
        {"a plain move", 610.3f, 351.6f, 600.5f, 352.5f},
        {"past the right limit", 1200.0f, 351.0f, 950.5f, 351.5f},
        {"past the top", 700.0f, -100.0f, 690.5f, 20.5f},
    };
    Point(owner);
    // The press lands 10 units right of the centre; the window then keeps that offset from the
    // mouse as it is moved.
    mouseAt(510.0f, 300.0f);
    m_input.Replay().MouseButton(0, true);
    Tick();
    ASSERT_TRUE(window->IsDragging());
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        mouseAt(move.x, move.y);
        Tick();
        EXPECT_FLOAT_EQ(owner->GetMatrix().m[3][0], move.wantX);
        EXPECT_FLOAT_EQ(owner->GetMatrix().m[3][1], move.wantY);
    }
    m_input.Replay().MouseButton(0, false);
    Tick();
    EXPECT_FALSE(window->IsDragging());
    CVector3 kept;
    // The last position reached, (690.5, 20.5), is written to the broker path when the drag ends.
    ASSERT_TRUE(broker.GetVector3SubParameter("View\\Windows\\p3A", kept));
    EXPECT_FLOAT_EQ(kept.x, 690.5f);
    EXPECT_FLOAT_EQ(kept.y, 20.5f);

    // A press on a control of the window, or with the cursor hidden, starts
    // no drag.
    CEntity* control = AddChild(owner, "Button");
    Point(control);
    m_input.Replay().MouseButton(0, true);
    Tick();
    EXPECT_FALSE(window->IsDragging());
    m_input.Replay().MouseButton(0, false);
    Tick();
    Point(owner);
    // With the cursor hidden, a press over the window itself is ignored too.
    broker.SetBoolSubParameter("Mouse\\bVisible", false);
    m_input.Replay().MouseButton(0, true);
    Tick();
    EXPECT_FALSE(window->IsDragging());
    m_input.Replay().MouseButton(0, false);

    // The position comes back on the next show.
    window->Close();
    RunWhile(window, FadingOut);
    // The translation is reset so the check below can only pass if the stored position is put back
    // on the next show.
    owner->Matrix().m[3][0] = 0;
    ASSERT_TRUE(window->Open());
    Tick();
    EXPECT_FLOAT_EQ(owner->GetMatrix().m[3][0], 690.5f);
}

TEST_F(WindowTest, PausingWindowsPauseWhileOpen)
{
    CCountingWindow* window = MakeWindow("Windows\\A", {{"bPauseGame", "true"}, {"fShowFadeInTime", "0"},
                                                         {"fHideFadeOutTime", "0"}});
    window->Open();
    Tick();
    // bPauseGame pauses the game while the window is open, and closing undoes it.
    EXPECT_TRUE(gaGameManager::Instance().bGamePaused);
    window->Close();
    Tick();
    EXPECT_FALSE(gaGameManager::Instance().bGamePaused);
}

TEST_F(WindowTest, TheRegistrySwitchesFromOneWindowToTheNext)
{
    CCountingWindow* a = MakeWindow("Windows\\A");
    CCountingWindow* b = MakeWindow("Windows\\B");
    ASSERT_TRUE(a->Open());
    RunWhile(a, FadingIn);
    ASSERT_EQ(a->GetState(), Shown);

    // The registry keeps one window open: asking for B starts A's fade out and holds B as pending
    // rather than opening it beside A.
    EXPECT_TRUE(Registry().OpenWindow(b->GetID(), ""));
    EXPECT_EQ(a->GetState(), FadingOut);
    EXPECT_EQ(Registry().GetPendingWindowID(), b->GetID());
    // A second request for the pending window still succeeds and changes nothing.
    EXPECT_TRUE(Registry().OpenWindow(b->GetID(), ""));   // already asked for
    // A fades out over its ten default ticks while B stays Hidden; B starts fading in only on the
    // tick after A is gone.
    EXPECT_EQ(RunWhile(a, FadingOut).size(), 10u);
    EXPECT_EQ(b->GetState(), Hidden);
    Tick();
    EXPECT_EQ(b->GetState(), FadingIn);
    EXPECT_TRUE(Registry().GetPendingWindowID().empty());
    EXPECT_EQ(Registry().GetOpenWindowID(), b->GetID());

    const struct
    {
        const char* name;
        hashstring  id;
        std::string entity;
    } refused[] = {
        {"already open", b->GetID(), ""},
        {"unknown without an entity", hashstring("Windows\\Nowhere"), ""},
        {"empty", hashstring(), ""},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(Registry().OpenWindow(r.id, r.entity));
    }
}

TEST_F(WindowTest, ClosingAllWhileOneFadesOutHidesItAndStartsItAgain)
{
    CCountingWindow* a = MakeWindow("Windows\\A", {{"fShowFadeInTime", "0"}});
    a->Open();
    Tick();
    a->Close();
    Tick();
    ASSERT_EQ(a->GetState(), FadingOut);
    // Closing all while A fades out hides A at once (one OnHide, alpha 0) yet leaves it FadingOut,
    // so the fade end calls OnHide a second time.
    EXPECT_TRUE(Registry().CloseAllWindows());
    EXPECT_EQ(a->iHides, 1);
    EXPECT_EQ(a->GetState(), FadingOut);
    EXPECT_EQ(a->GetOwner()->GetAlpha(), 0u);
    RunWhile(a, FadingOut);
    EXPECT_EQ(a->iHides, 2);
    // Nothing is left open, so a second close-all reports false.
    EXPECT_FALSE(Registry().CloseAllWindows());
}

TEST_F(WindowTest, RefreshReachesHiddenWindows)
{
    struct CRefreshed : CAIWindow
    {
        explicit CRefreshed(const enXml& e) : CAIDialog(e), CAIWindow(e) {}
        void UpdateContents() override { ++iRefreshes; }
        int  iRefreshes = 0;
    };
    CEntity* entity = MakeEntity();
    auto*    window = new CRefreshed(*MakeElement({{"sID", "Windows\\R"}}));
    entity->AppendSuffixAI(window);
    // The window was never opened, yet the refresh still reaches it once.
    Registry().RefreshAllWindows();
    EXPECT_EQ(window->iRefreshes, 1);
}

TEST_F(WindowTest, ASecondWindowOfAnIdentifierStaysOutAndLeavesTheFirst)
{
    CCountingWindow* first  = MakeWindow("Windows\\A");
    // A second window with the same identifier is turned away with a warning and left
    // unregistered.
    CCountingWindow* second = MakeWindow("Windows\\A");
    EXPECT_TRUE(m_log.Contains("Warning: Trying to register window with non-unique ID: \"Windows\\A\". Skipping."));
    EXPECT_TRUE(first->IsRegistered());
    EXPECT_FALSE(second->IsRegistered());
    // Removing the turned-away window must leave the first one found and must not try to
    // unregister it.
    second->GetOwner()->Kill();
    Tick();
    EXPECT_EQ(Registry().FindWindow(hashstring("Windows\\A"), true), first);
    EXPECT_FALSE(m_log.Contains("Trying to unregister non-registered window"));
}

// ---- windows spawned by name, slot grids ----

class SpawnedWindowTest : public GameWindowsWorld
{
protected:
    ~SpawnedWindowTest() override { enEntityManager::DestroyInstance(); }
};

TEST_F(SpawnedWindowTest, SpawnWindowMessagesTakeTheFirstTwoNonEmptyPieces)
{
    const std::unique_ptr<enXml> shop = EntityDescription("Magic Shop");
    AddComponent(*shop, "CAIWindow", {{"sID", "Windows\\Shop"}, {"fShowFadeInTime", "0"}});
    Index({{"Magic Shop Window", shop.get()}});

    // The text is split on ';' and ',', and empty pieces are skipped: the first two left are the
    // identifier and the index name "Magic Shop Window", and "x" is ignored.
    CMessagesBroker::Instance().PostMessageText("MSG_SPAWN_WINDOW(;Windows\\Shop,,Magic Shop Window,x)", -1);
    // One tick passes before the registry can see the posted message.
    Tick();   // the message becomes current
    Tick();   // the registry reads it
    CAIWindow* window = CWindowsManager::Instance().FindWindow(hashstring("Windows\\Shop"), true);
    ASSERT_NE(window, nullptr);
    // The index name resolves to the "Magic Shop" description, whose entity is spawned and opened.
    EXPECT_EQ(window->GetOwner()->GetName(), "Magic Shop");
    EXPECT_NE(window->GetState(), Hidden);

    // An identifier alone opens only a window that exists.
    CMessagesBroker::Instance().PostMessageText("MSG_SPAWN_WINDOW(Windows\\Journal)", -1);
    Tick();
    Tick();
    EXPECT_EQ(CWindowsManager::Instance().FindWindow(hashstring("Windows\\Journal"), true), nullptr);
}

TEST_F(SpawnedWindowTest, SlotsFillRowsAndARebuildReusesNamesAndIdentifiersAtOnce)
{
    const std::unique_ptr<enXml> slot = EntityDescription("SlotTemplate");
    AddComponent(*slot, "CAIStatic", {{"sID", "Windows\\Inv\\Slot"}});
    WriteEntityFile("Slot.xml", *slot);
    Index({});

    // Three slots per row; each slot sits further out in z than the one before, by the interval
    // times its index, so z grows by 0.01, 0.02, 0.03 and so on.
    std::unique_ptr<enXml> element = MakeElement({{"iNumSlotsHoriz", "3"},
                                                  {"fSlotsIntervalZ", "0.01"},
                                                  {"sSlotTemplate", "Slot.xml"},
                                                  {"sControlsTemplateIDs", "Windows\\Inv\\Slot,Missing,"}});
    element->SetFileName(hashstring_filename(GetModuleDirectory() + "Entities\\Window.xml"));
    auto* slots = new CAISlotsWindow(*element);
    // The trailing comma yields an empty third entry, so three template IDs are kept.
    EXPECT_EQ(slots->GetControlTemplateIDs().size(), 3u);
    CEntity* pane = MakeEntity("Pane");
    pane->AppendSuffixAI(slots);

    // Five slots with the flag set give six children: the last row of three is filled.
    slots->BuildSlots(5, true);
    ASSERT_EQ(pane->GetChildCount(), 6);
    // Rows of three at steps of 10; z adds 0.01 × i per slot, so slot 4 (i = 3) sits at 0.01 ×
    // (1+2+3) = 0.06.
    const float want[6][3] = {{0, 0, 0}, {10, 0, 0.01f}, {20, 0, 0.03f}, {0, 10, 0.06f}, {10, 10, 0.1f}, {20, 10, 0.15f}};
    int i = 0;
    for (CEntity* child = pane->GetFirstChild(); child; child = child->GetNext(), ++i) {
        SCOPED_TRACE(i);
        // Slots are named from 1, and each control identifier gets the same number, so the third
        // is "Windows\\Inv\\Slot3".
        EXPECT_EQ(child->GetName(), "Slot" + std::to_string(i + 1));
        EXPECT_FLOAT_EQ(child->GetMatrix().m[3][0], want[i][0]);
        EXPECT_FLOAT_EQ(child->GetMatrix().m[3][1], want[i][1]);
        EXPECT_NEAR(child->GetMatrix().m[3][2], want[i][2], 1e-6);
    }
    // An ID with no matching control is warned about and skipped, while the other slots are still
    // built.
    EXPECT_TRUE(m_log.Contains("Warning: Unable to find control by the following ID \"Missing\"."));
    CAIFrontendControl* third = Manager().FindControl(hashstring("Windows\\Inv\\Slot3"), true);
    ASSERT_NE(third, nullptr);

    // Rebuilt in the same tick: the old slots are out of reach at once.
    slots->BuildSlots(6, false);
    ASSERT_EQ(pane->GetChildCount(), 6);
    CAIFrontendControl* rebuilt = Manager().FindControl(hashstring("Windows\\Inv\\Slot3"), true);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, third);
    EXPECT_EQ(rebuilt->GetOwner(), pane->GetChildByName("Slot3"));
    EXPECT_FALSE(m_log.Contains("already exists"));
    EXPECT_FALSE(m_log.Contains("non-unique"));
    // The old slot entities are removed on this tick without unregister warnings.
    Tick();   // the old slots go, silently
    EXPECT_FALSE(m_log.Contains("non-registered"));

    // Zero slots clears the pane even with the fill flag set.
    slots->BuildSlots(0, true);
    EXPECT_EQ(pane->GetChildCount(), 0);
}

TEST_F(SpawnedWindowTest, ARowOfNoSlotsIsARowOfOne)
{
    CAISlotsWindow slots(*MakeElement({{"iNumSlotsHoriz", "0"}}));
    // A row width below 1 is clamped to 1 with a warning.
    EXPECT_EQ(slots.GetSlotsPerRow(), 1);
    EXPECT_TRUE(m_log.Contains("iNumSlotsHoriz 0 is below 1, using 1"));
}

}  // namespace
