// The inhabitants' components against the exclamation values in the broker:
// who may be clicked, the window talking opens, the marks over their heads,
// their map markers and the info card's flag.
#include "Source/Informers/MovieMode.h"
#include "Source/Inhabitants/CAINPC.h"
#include "Source/Windows/CAIWindow.h"
#include "Source/Windows/CWindowsManager.h"
#include "tests/Source/InteractiveObjects/WorldObjectsTestWorld.h"

namespace {

class CPlainWindow : public CAIWindow
{
public:
    // CAIDialog is named in this initializer list beside CAIWindow, so it is a virtual base, and
    // the most derived class must construct it from the same element.
    explicit CPlainWindow(const enXml& element) : CAIDialog(element), CAIWindow(element) {}
};

class InhabitantsTest : public WorldObjectsTest
{
protected:
    // Runs after the base set-up so that the level it prepared is the one whose path finder gets
    // its nodes.
    void SetUp() override
    {
        WorldObjectsTest::SetUp();
        Level().GetPathFinder().ReserveNodes();
    }
    void TearDown() override
    {
        // The base fixture's ClearBroker deletes only the Game, Mouse and ViewPort branches, so
        // the exclamation values under View and the info card flag under Dialog are removed here,
        // before the base tear-down.
        delete CBroker::Instance().FindNode("View", false);
        delete CBroker::Instance().FindNode("Dialog", false);
        WorldObjectsTest::TearDown();
    }
    static void Say(const char* npc, const char* value)
    {
        // Inhabitants read their value at the path built from their sID, so writing here is all it
        // takes to give a named inhabitant something to say, or, with "", nothing.
        CBroker::Instance().SetStringSubParameter(ExclamationPath(npc), value);
    }
    // The element comes back in a unique_ptr, so a call written as *Keys({...}) keeps it alive
    // until the end of that full expression, which covers the constructor that reads it.
    static std::unique_ptr<enXml> Keys(std::initializer_list<std::pair<const char*, const char*>> keys)
    {
        auto element = std::make_unique<enXml>("AI");
        for (const auto& key : keys) {
            element->SetStringSubParameter(key.first, key.second);
        }
        return element;
    }
    static std::string Cursor()
    {
        std::string cursor;
        // This is the broker value that hovering writes; the tests compare it after OnHover or a
        // frame.
        CBroker::Instance().GetStringSubParameter("Mouse\\sCursor", cursor);
        return cursor;
    }
    // The owner with its "Exclamations" child and the four marks.
    CEntity* WithMarks()
    {
        auto* owner = new CEntity();
        owner->SetVisible(true);
        // Child puts every mark under one "Exclamations" node, which is the node ShownMark looks
        // up by name.
        CEntity* marks = Child(owner, "Exclamations");
        for (const char* mark : {"Neutral", "Yellow", "Red", "Green"}) {
            Child(marks, mark);
        }
        // Runs after all children are attached, so their global visibility is computed before the
        // first tick.
        owner->UpdateGlobalVisibility();
        return owner;
    }
    // Gives "hidden" when the whole Exclamations node is invisible, and otherwise the names of the
    // visible marks joined together: "Red" when one is shown, "NeutralRed" if two were, "" if
    // none.
    static std::string ShownMark(const CEntity& owner)
    {
        const CEntity* marks = owner.GetChildByName("Exclamations");
        if (!marks->IsVisible()) {
            return "hidden";
        }
        std::string shown;
        for (const CEntity* mark = marks->GetFirstChild(); mark; mark = mark->GetNext()) {
            shown += mark->IsVisible() ? mark->GetName() : "";
        }
        return shown;
    }
};

TEST_F(InhabitantsTest, ATalkerIsClickableOnlyWhileHeHasSomethingToSay)
{
    auto* tobin = Make<CAINPC>(*Keys({{"sID", "Tobin"}, {"sMouseCursor", "Talk"}, {"sIdleMouseCursor", "Idle"}}));
    EXPECT_EQ(tobin->GetExclamationPath(), "View\\Exclamations\\Tobin");
    auto* gorm = Make<CAINPC>(*Keys({{"sID", "Gorm"}, {"sSpawnWindowEntityName", "Shop Window"}}));
    Frame(10);
    EXPECT_TRUE(tobin->IsDisabled()) << "never given a node: nothing to say";
    // Make gave him kMouseHitGroup, so this hitable-only mask shows that disabling also swaps his
    // hit group.
    EXPECT_EQ(tobin->GetOwner()->GetHitGroupMask(), CAIInteractiveObject::kHitableHitGroup);
    EXPECT_FALSE(gorm->IsDisabled()) << "a window entity keeps him clickable";

    Say("Tobin", "Yellow");
    // Counts the frames after the write until he is enabled, with -1 if it takes more than ten;
    // the expected 10 means a new value takes effect only on the tenth frame.
    const int enabledAfter = [&] {
        for (int tick = 1; tick <= 10; ++tick) {
            Frame();
            if (!tobin->IsDisabled()) {
                return tick;
            }
        }
        return -1;
    }();
    EXPECT_EQ(enabledAfter, 10);
    EXPECT_EQ(tobin->GetOwner()->GetHitGroupMask(), CAIInteractiveObject::kMouseHitGroup);
    tobin->OnHover();
    EXPECT_EQ(Cursor(), "Talk");

    // Clearing the value changes the hover cursor on the very next OnHover, while disabling still
    // waits for the ten frames below.
    Say("Tobin", "");
    tobin->OnHover();
    EXPECT_EQ(Cursor(), "Idle") << "the idle cursor at once";
    Frame(10);
    EXPECT_TRUE(tobin->IsDisabled());
    // Gorm has a window entity name, so even an empty value leaves him enabled.
    Say("Gorm", "");
    Frame(10);
    EXPECT_FALSE(gorm->IsDisabled());
}

TEST_F(InhabitantsTest, TalkingOpensTheWindowByIdentifierOrMakesItsEntity)
{
    // Only "Shop Window" can be made; Entities().asked counts every request, including those that
    // fail.
    Entities().makeable = {"Shop Window"};
    auto* window = new CEntity();
    // The window registers under "Windows\Shop", so FindWindow below finds it, and only that
    // identifier opens it.
    window->AppendSuffixAI(new CPlainWindow(*Keys({{"sID", "Windows\\Shop"}})));
    const struct
    {
        const char* name;
        const char* windowID;
        const char* entityName;
        bool        opens;
        int         made;
    } cases[] = {
        {"by identifier", "Windows\\Shop", "Shop Window", true, 0},
        {"by entity name", "Windows\\Unknown", "Shop Window", false, 1},
        {"by neither", "", "", false, 0},
        {"an entity name alone", "", "Shop Window", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* npc = Make<CAINPC>(
            *Keys({{"sID", "Gorm"}, {"sSpawnWindowID", c.windowID}, {"sSpawnWindowEntityName", c.entityName}}));
        // A snapshot of the request count, so each case checks only the requests it caused itself.
        const int made = Entities().asked["Shop Window"];
        npc->Interact();
        EXPECT_EQ(Entities().asked["Shop Window"], made + c.made);
        CAIWindow* shop = CWindowsManager::Instance().FindWindow(hashstring("Windows\\Shop"), true);
        EXPECT_EQ(shop->GetState() != Hidden, c.opens);
        if (c.opens) {
            // A second Interact while the window is open must ask for no entity; in this case
            // c.made is 0, so the count equals the snapshot.
            npc->Interact();
            EXPECT_EQ(Entities().asked["Shop Window"], made) << "open already: nothing made";
        }
        // Hiding the windows, killing the inhabitant and running one frame, in that order, lets
        // the entity manager delete this Gorm before the next case makes another.
        CWindowsManager::Instance().HideAllWindowsNow();
        npc->GetOwner()->Kill();
        Frame();
    }
}

TEST_F(InhabitantsTest, NewsAreToldBeforeTheWindowOpens)
{
    auto* window = new CEntity();
    window->AppendSuffixAI(new CPlainWindow(*Keys({{"sID", "Windows\\Shop"}})));
    auto* gorm = Make<CAINPC>(*Keys({{"sID", "Gorm"}, {"sSpawnWindowID", "Windows\\Shop"}}));
    CAIWindow* shop = CWindowsManager::Instance().FindWindow(hashstring("Windows\\Shop"), true);
    const struct
    {
        const char* mark;
        bool        opens;
    } cases[] = {{"Yellow", false}, {"Green", false}, {"Red", true}, {"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mark);
        Say("Gorm", c.mark);
        gorm->Interact();
        EXPECT_EQ(shop->GetState() != Hidden, c.opens);
        CWindowsManager::Instance().HideAllWindowsNow();
    }
}

TEST_F(InhabitantsTest, TheMarksFollowTheValueAndHideDuringMovies)
{
    CEntity* owner = WithMarks();
    // The broker path matches the one Say("Mara", ...) writes, so the manager reads this test's
    // values.
    owner->AppendSuffixAI(new CAIExclamationsManager(*Keys({{"sBrokerPath", "View\\Exclamations\\Mara"}})));
    Frame();
    // With no value written yet, the first tick shows the neutral mark.
    EXPECT_EQ(ShownMark(*owner), "Neutral") << "acts on its first tick";
    Say("Mara", "Red");
    // Ticks 2 to 5 leave the old mark; the change appears on tick 6, five ticks after the first
    // update.
    Frame(4);
    EXPECT_EQ(ShownMark(*owner), "Neutral") << "every fifth tick";
    Frame();
    EXPECT_EQ(ShownMark(*owner), "Red");

    EnterMovieMode();
    Frame(5);
    EXPECT_EQ(ShownMark(*owner), "hidden");
    // The forced-show flag overrides movie mode, and the next update brings back the last mark
    // instead of hiding it.
    CBroker::Instance().SetBoolSubParameter("View\\bForcedlyShowExclamations", true);
    Frame(5);
    EXPECT_EQ(ShownMark(*owner), "Red");
    LeaveMovieMode();

    // A hidden owner freezes the marks.
    owner->SetVisible(false);
    owner->UpdateGlobalVisibility();
    Say("Mara", "Green");
    Frame(10);
    owner->SetVisible(true);
    owner->UpdateGlobalVisibility();
    // The ten frames while hidden did not update the marks, so Red stays until the next fifth-tick
    // update shows Green.
    EXPECT_EQ(ShownMark(*owner), "Red");
    Frame(5);
    EXPECT_EQ(ShownMark(*owner), "Green");
}

TEST_F(InhabitantsTest, AMapMarkerSendsTheHeroToItsInhabitantAndClosesTheMap)
{
    CAIPlayerCharacter* hero = MakeHero(CLevel::CollisionCellToWorld({300, 300}));
    auto* bran = Make<CAINPC>(*Keys({{"sID", "Bran"}}), 200.0f, 200.0f);
    (void)bran;
    // The component finds its inhabitant by the marker entity's name, so this name must be "Bran";
    // renaming it below breaks the lookup.
    CEntity* marker = new CEntity();
    marker->SetName("Bran");
    marker->SetVisible(true);
    marker->UpdateGlobalVisibility();
    CEntity* pin = Child(marker, "Pin");
    CEntity* shine = Child(pin, "Shine");
    auto* component = new CAINPCMapMarker(*Keys({{"sMouseCursor", "Go"}}));
    marker->AppendSuffixAI(component);

    Point(pin);
    Frame(10);
    EXPECT_EQ(component->GetMarkerState(), CAINPCMapMarker::MARKER_INACTIVE) << "Bran has nothing to say";
    // Clearing the cursor first means the check below can only pass if the inactive marker wrote
    // nothing.
    CBroker::Instance().SetStringSubParameter("Mouse\\sCursor", "");
    Frame();
    EXPECT_EQ(Cursor(), "") << "an inactive marker shows no cursor";
    Say("Bran", "Green");
    Frame(10);
    EXPECT_EQ(component->GetMarkerState(), CAINPCMapMarker::MARKER_HOVERED) << "a child counts";
    EXPECT_EQ(Cursor(), "Go");
    Point(shine);
    Frame();
    EXPECT_EQ(component->GetMarkerState(), CAINPCMapMarker::MARKER_NORMAL) << "a grandchild does not";
    Point(pin);

    Button(true);
    Frame();
    // A press over a hovered marker starts the hero's walk and plays one click sound, which is
    // counted through the music manager's "failed to find" line.
    EXPECT_TRUE(hero->HasPendingWalk());
    EXPECT_EQ(Played("panel_click"), 1);
    Button(false);

    marker->SetName("Nobody");
    component->OnClick();
    EXPECT_EQ(m_log.Count("CAINPCMapMarker: Can't find NPC object by name \"Nobody\""), 1);

    // With bDeactivateOnNeutralState false, the marker stays active even though "Nobody" has no
    // value and no inhabitant.
    auto* always = new CAINPCMapMarker(*Keys({{"bDeactivateOnNeutralState", "false"}, {"sID", "Nobody"}}));
    Child(marker, "Other")->AppendSuffixAI(always);
    Frame(10);
    EXPECT_EQ(always->GetMarkerState(), CAINPCMapMarker::MARKER_NORMAL) << "active whatever the value";
}

TEST_F(InhabitantsTest, TheInfoCardRaisesItsFlagUntilProceedIsPressed)
{
    auto* card = new CAICharacterInfoCard(enXml("AI"));
    (new CEntity())->AppendSuffixAI(card);
    // Each fallback is the opposite of the expected value, so a flag that was never written fails
    // the check.
    EXPECT_TRUE(CBroker::Instance().GetBoolSubParameterRet("Dialog\\bShowInfoCard", false));
    EXPECT_FALSE(card->OnButtonPressed(hashstring("InfoCard\\Close")));
    EXPECT_TRUE(CBroker::Instance().GetBoolSubParameterRet("Dialog\\bShowInfoCard", false));

    CMessagesBroker::Instance().PostMessageText("ButtonPressed(InfoCard\\Proceed)", -1);
    // The posted message is handled through the messages broker during these frames, and the card
    // then lowers the flag.
    Frame(2);
    EXPECT_FALSE(CBroker::Instance().GetBoolSubParameterRet("Dialog\\bShowInfoCard", true));

    // Constructing a card raises the flag, even one that belongs to no entity.
    CAICharacterInfoCard second{enXml("AI")};
    EXPECT_TRUE(CBroker::Instance().GetBoolSubParameterRet("Dialog\\bShowInfoCard", false)) << "raised again";
}

TEST_F(InhabitantsTest, AnInhabitantRestoresHisStringsAndHisExclamationPath)
{
    auto* npc = Make<CAINPC>(*Keys({{"sID", "Elder"},
                                   {"sIdleMouseCursor", "Idle"},
                                   {"sSpawnWindowID", "Windows\\Map"},
                                   {"sSpawnWindowEntityName", "Map Window"}}));
    enXml saved("AI");
    ASSERT_TRUE(npc->SaveState(saved));
    // The component is built from its entity and then appended to it, so LoadState has to restore
    // everything that the element constructor would set.
    auto* restored = new CAINPC(*new CEntity());
    restored->GetOwner()->AppendSuffixAI(restored);
    ASSERT_TRUE(restored->LoadState(saved));
    EXPECT_EQ(restored->sIdleMouseCursor, "Idle");
    EXPECT_EQ(restored->sSpawnWindowID, "Windows\\Map");
    EXPECT_EQ(restored->sSpawnWindowEntityName, "Map Window");
    // The exclamation path is not among the checked strings, yet it is rebuilt from the restored
    // sID.
    EXPECT_EQ(restored->GetExclamationPath(), "View\\Exclamations\\Elder");
}

}  // namespace
