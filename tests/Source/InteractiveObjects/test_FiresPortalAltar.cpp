// The fires opening the recipe windows, the portal and the altar carrying
// the hero under a fade with movie mode on only meanwhile, their refusals
// and unknown places, a save taken mid-way, and one destroyed mid-fade.
#include "Source/Informers/MovieMode.h"
#include "Source/InteractiveObjects/CAIPortal.h"
#include "Source/Scenario/CScenarioTopic.h"
#include "Source/Scenario/SAPlayers/CSAP_FadeScreen.h"
#include "Source/Windows/CAIWindow.h"
#include "Source/Windows/CWindowsManager.h"
#include "engine/xml/BinaryXml.h"
#include "tests/Source/Projectiles/HuntingTestWorld.h"

namespace {

class CPlainWindow : public CAIWindow
{
public:
    // CAIDialog can be named in this initializer list only because it is a virtual base above
    // CAIWindow, so the most derived class must construct it; both bases then read the same
    // element.
    explicit CPlainWindow(const enXml& element) : CAIDialog(element), CAIWindow(element) {}
};

// Tags "Landing" at (600, 300), "Slid" at (130, 100), "Rest" at (50, 400)
// and "Inside" at (100, 60) on the open level.
class FixturesTest : public HuntingTest
{
protected:
    // The order matters: the topic file must be written and the program folder pointed at the
    // temporary folder before LoadTopic reads Scenario/Topic1.lbm. The assert stops the test if
    // loading fails, because every destination below is looked up by tag name.
    void SetUp() override
    {
        HuntingTest::SetUp();
        // Only these names may be made by the fake factory. The fade screens are what the portal
        // and the altar spawn, and the flying text is how the locked portal's refusal is counted.
        Animals().makeable = {"FadeOut Screen", "FadeIn Screen", "Flying Text Message"};
        enXml topic("Topic");
        topic.AddChild("ScenarioTopicGraph");
        enXml* tags = topic.AddChild("Tags");
        // Each tag pairs a name with a p3Origin string of x,y,z. The positions asserted below,
        // such as (600, 300) for Landing, come straight from these strings.
        for (const auto& tag : {std::make_pair("Landing", "600,300,0"), std::make_pair("Slid", "130,100,0"),
                                std::make_pair("Rest", "50,400,0"), std::make_pair("Inside", "100,60,0")}) {
            enXml* t = tags->AddChild("Tag");
            t->SetStringAttribute("sName", tag.first);
            t->SetStringAttribute("p3Origin", tag.second);
        }
        std::vector<uint8_t> bytes;
        BinaryXmlWriteDocument(topic, bytes);
        m_topicFolder.WriteFile("Scenario/Topic1.lbm", std::string(bytes.begin(), bytes.end()));
        CPlatformFolders::SetTestProgramFolder(m_topicFolder.Path());
        ASSERT_TRUE(CScenarioTopic::Instance().LoadTopic(1, true));
        PrepareWorldObjectsProgram();
        CBroker::Instance().SetBoolSubParameter("ViewPort\\bAttachToPlayer", false);
        // The log is cleared last, so lines logged while loading the topic and preparing the world
        // do not count in the tests' log checks.
        m_log.Clear();
    }
    void TearDown() override
    {
        // The topic and movie mode are process-wide. Clearing them here keeps a test that fails
        // mid-fade from leaving movie mode on for the next test.
        CScenarioTopic::Instance().ClearTopic(true);
        LeaveMovieMode();
        HuntingTest::TearDown();
    }

    // Builds an AI element from the key pairs, puts a new entity at the ground point with height
    // 0.5, and attaches a T built from that element; the returned pointer is the test's only
    // handle. The altar test later checks that a slide keeps this 0.5 height.
    template <class T>
    T* Object(std::initializer_list<std::pair<const char*, const char*>> keys, const CVector2& at = CVector2())
    {
        enXml element("AI");
        for (const auto& key : keys) {
            element.SetStringSubParameter(key.first, key.second);
        }
        auto* entity = new CEntity();
        SetEntityPosition(*entity, CVector3(at.x, at.y, 0.5f));
        auto* object = new T(element);
        entity->AppendSuffixAI(object);
        return object;
    }
    // The fade entity of that name receives FadingFinished for next frame.
    static void FinishFade(const char* name)
    {
        // ASSERT_NE here returns only from this helper, not from the calling test. A missing fade
        // therefore shows as a failure naming the fade while the test runs on.
        CEntity* fade = gaEntityManager::Instance().GetEntityByName(name);
        ASSERT_NE(fade, nullptr) << name;
        tMessage finished;
        finished.iID = MSG_FADING_FINISHED;
        CMessagesBroker::Instance().PostMessage(finished, fade->GetID());
    }
    // The manager can still return an entity marked killed, so the kill flag is checked too. A
    // null result means no live fade of that name remains.
    static CEntity* LiveFade(const char* name)
    {
        CEntity* fade = gaEntityManager::Instance().GetEntityByName(name);
        return fade && !fade->IsKilled() ? fade : nullptr;
    }

    // Holds the written topic file that SetUp points the program folder at.
    CTempFolder m_topicFolder;
};

TEST_F(FixturesTest, TheFiresAllowCookingAndOpenTheirWindowOnce)
{
    MakeHero(CVector2(0.0f, 0.0f));
    const struct
    {
        bool        magic;
        const char* window;
        const char* entity;
        const char* flag;
    } fires[] = {
        {false, "Windows\\RecipeList", "RecipeList Window", "Game\\Recipes\\bEnableCampFireCooking"},
        {true, "Windows\\MagicRecipeList", "MagicRecipeList Window", "Game\\Recipes\\bEnableMagicFireCooking"},
    };
    for (const auto& f : fires) {
        SCOPED_TRACE(f.window);
        const std::string windowID = f.window;
        // The maker captures its own copy of the window ID and builds a window whose sID matches,
        // so FindWindow with the same hashed ID finds what the fire asked for.
        Animals().makers[f.entity] = [windowID] {
            auto* entity = new CEntity();
            enXml element("AI");
            element.SetStringSubParameter("sID", windowID);
            entity->AppendSuffixAI(new CPlainWindow(element));
            return entity;
        };
        // Both kinds are driven through the base pointer, so the two cases differ only in the
        // class and in the camp fire's spawn key.
        CAIInteractiveObject* fire = f.magic ? static_cast<CAIInteractiveObject*>(Object<CAIMagicFire>({}))
                                             : Object<CAICampFire>({{"sOnInteractionSpawnEntity", "Smoke"}});
        fire->Interact();
        EXPECT_TRUE(CBroker::Instance().GetBoolSubParameterRet(f.flag, false));
        EXPECT_EQ(Animals().asked[f.entity], 1);
        CAIWindow* window = CWindowsManager::Instance().FindWindow(hashstring(f.window), true);
        ASSERT_NE(window, nullptr);
        EXPECT_NE(window->GetState(), Hidden) << "asked to open";

        // Resetting the flag shows that a second Interact sets it again, while the window count
        // stays at 1 because the window is already open.
        CBroker::Instance().SetBoolSubParameter(f.flag, false);
        fire->Interact();
        EXPECT_TRUE(CBroker::Instance().GetBoolSubParameterRet(f.flag, false)) << "the flag again";
        EXPECT_EQ(Animals().asked[f.entity], 1) << "the open window is not made twice";
        // Smoke is never asked for, which shows that the fire's interaction replaces the default
        // one that would spawn sOnInteractionSpawnEntity.
        EXPECT_EQ(Animals().asked["Smoke"], 0) << "no data-driven interaction";
        // The window is killed and a frame run, so the next case starts with no window left over
        // from this one.
        window->GetOwner()->Kill();
        Frame();
    }
}

TEST_F(FixturesTest, APortalCarriesTheHeroUnderAFadeWithMovieModeOnlyMeanwhile)
{
    CAIPlayerCharacter* hero = MakeHero(CVector2(0.0f, 0.0f));
    auto* portal = Object<CAIPortal>({{"sID", "Door"}, {"sDestination", "Landing"}});
    // The first Interact only starts the fade-out. Movie mode turns on within the next frames, and
    // the hero stays put until the fade-out finishes.
    portal->Interact();
    EXPECT_EQ(portal->ePortalState, CAIPortal::PORTAL_FADING_OUT);
    EXPECT_FALSE(IsMovieModeOn());
    portal->Interact();   // a second arrival starts nothing new
    Frame(3);
    EXPECT_TRUE(IsMovieModeOn());
    EXPECT_EQ(hero->GetGroundPosition(), CVector2(0.0f, 0.0f)) << "not while the screen darkens";

    // A save now restores an idle portal.
    enXml saved("AI");
    ASSERT_TRUE(portal->SaveState(saved));
    // A fresh portal on a fresh entity is attached and loaded from the save. It is killed right
    // after, so it takes no part in the frames that follow.
    auto* restored = new CAIPortal(*new CEntity());
    restored->GetOwner()->AppendSuffixAI(restored);
    ASSERT_TRUE(restored->LoadState(saved));
    EXPECT_EQ(restored->ePortalState, CAIPortal::PORTAL_IDLE);
    EXPECT_EQ(restored->GetDestination(), "Landing");
    restored->GetOwner()->Kill();

    // Posting FadingFinished to the fade-out entity is what lets the portal move the hero; the
    // move shows on the next frame.
    FinishFade("FadeOut Screen");
    Frame();
    EXPECT_EQ(hero->GetGroundPosition(), CVector2(600.0f, 300.0f)) << "moved in the dark";
    EXPECT_EQ(portal->ePortalState, CAIPortal::PORTAL_FADING_IN);
    // Movie mode stays on through the fade-in until that fade's own FadingFinished arrives.
    Frame(2);
    EXPECT_TRUE(IsMovieModeOn());
    FinishFade("FadeIn Screen");
    Frame();
    EXPECT_EQ(portal->ePortalState, CAIPortal::PORTAL_IDLE);
    EXPECT_FALSE(IsMovieModeOn());
    // One more frame is needed before the fade-out entity counts as gone.
    Frame();
    EXPECT_EQ(LiveFade("FadeOut Screen"), nullptr) << "the black screen is gone";
}

TEST_F(FixturesTest, UnknownPlacesAMissingToolOrNoHeroStartNothing)
{
    // Without a hero the portal stays idle and logs nothing.
    auto* lonely = Object<CAIPortal>({{"sDestination", "Landing"}});
    lonely->Interact();
    EXPECT_EQ(lonely->ePortalState, CAIPortal::PORTAL_IDLE) << "no hero";
    EXPECT_FALSE(m_log.Contains("CAIPortal"));

    MakeHero(CVector2(0.0f, 0.0f));
    // Atlantis is not among the tags, so the portal logs the missing destination exactly once and
    // stays idle.
    auto* nowhere = Object<CAIPortal>({{"sDestination", "Atlantis"}});
    nowhere->Interact();
    EXPECT_EQ(m_log.Count("CAIPortal: Destination object does not exist: \"Atlantis\""), 1);
    EXPECT_EQ(nowhere->ePortalState, CAIPortal::PORTAL_IDLE);

    // The first unknown place is named, in this order.
    const struct
    {
        const char* destination;
        const char* pos1;
        const char* pos2;
        const char* line;
    } altars[] = {
        {"Atlantis", "Atlantis", "Atlantis", "CAIAltar: sDestination object does not exist: \"Atlantis\""},
        {"Landing", "Atlantis", "Atlantis", "CAIAltar: sSlidingPos1 object does not exist: \"Atlantis\""},
        {"Landing", "Rest", "Atlantis", "CAIAltar: sSlidingPos2 object does not exist: \"Atlantis\""},
    };
    // Each row makes the earlier keys valid, so the next key is the first unknown one. The count
    // of 1 on the bare CAIAltar prefix shows that only that first missing key is logged.
    for (const auto& a : altars) {
        SCOPED_TRACE(a.line);
        m_log.Clear();
        auto* altar = Object<CAIAltar>(
            {{"sDestination", a.destination}, {"sSlidingPos1", a.pos1}, {"sSlidingPos2", a.pos2}});
        altar->Interact();
        EXPECT_EQ(m_log.Count(a.line), 1);
        EXPECT_EQ(m_log.Count("CAIAltar:"), 1);
        EXPECT_EQ(altar->eAltarState, CAIAltar::ALTAR_IDLE);
    }

    // The number of texts asked for so far is kept, so the check below counts only the refusal.
    const int texts = Animals().asked["Flying Text Message"];
    auto* locked = Object<CAIPortal>(
        {{"sDestination", "Landing"}, {"sRequiresTool", "Axe"}, {"sOnInteractionSpawnText", "pop_locked"}});
    // The hero holds no Axe, so the portal refuses: it stays idle, spawns one flying text, and two
    // frames later movie mode is still off.
    locked->Interact();
    EXPECT_EQ(locked->ePortalState, CAIPortal::PORTAL_IDLE);
    EXPECT_EQ(Animals().asked["Flying Text Message"], texts + 1) << "the refusal above the hero";
    Frame(2);
    EXPECT_FALSE(IsMovieModeOn());
}

TEST_F(FixturesTest, TheAltarSlidesLetsTheHeroInAndBothLandOnTheirTags)
{
    CAIPlayerCharacter* hero = MakeHero(CVector2(100.0f, 200.0f));
    auto* altar = Object<CAIAltar>({{"sID", "Altar"},
                                    {"sDestination", "Landing"},
                                    {"sSlidingPos1", "Rest"},
                                    {"sSlidingPos2", "Slid"},
                                    {"fSlideSpeed", "600"},
                                    {"sWalkDestination", "Inside"},
                                    {"sOnInteractionPlaySound", "stone_slide"}},
                                   CVector2(100.0f, 100.0f));
    // The loaded 600 becomes 10 per tick, 600 divided by 60 ticks a second. From (100, 100) to
    // Slid at (130, 100) is 30 units over three ticks: 120 after two frames and 130 after the
    // third.
    EXPECT_FLOAT_EQ(altar->fSlideSpeed, 10.0f);
    altar->Interact();
    EXPECT_EQ(Played("stone_slide"), 1);
    Frame(2);
    EXPECT_EQ(Ground(*altar->GetOwner()), CVector2(120.0f, 100.0f));
    EXPECT_FALSE(IsMovieModeOn()) << "the slide is played in the open";
    Frame();
    EXPECT_EQ(Ground(*altar->GetOwner()), CVector2(130.0f, 100.0f));
    EXPECT_EQ(GetEntityPosition(*altar->GetOwner()).z, 0.5f);
    // Arriving at Slid switches the altar to walking in. Two frames later the fade-out and movie
    // mode have started while the hero walks toward Inside.
    EXPECT_EQ(altar->eAltarState, CAIAltar::ALTAR_WALKING_IN);
    Frame(2);
    EXPECT_TRUE(IsMovieModeOn());
    EXPECT_TRUE(hero->IsMoving()) << "walking into the opening";
    FinishFade("FadeOut Screen");
    // The hero lands on Landing at (600, 300), and his destination is reset to where he stands.
    Frame();
    EXPECT_EQ(hero->GetGroundPosition(), CVector2(600.0f, 300.0f));
    EXPECT_EQ(hero->GetDestination(), hero->GetGroundPosition()) << "his walk in stopped";
    EXPECT_EQ(altar->eAltarState, CAIAltar::ALTAR_FADING_IN);
    Frame();
    FinishFade("FadeIn Screen");
    Frame(2);
    EXPECT_EQ(altar->eAltarState, CAIAltar::ALTAR_IDLE);
    EXPECT_FALSE(IsMovieModeOn());

    // A slide faster than the distance arrives on its first tick.
    altar->fSlideSpeed = 1000.0f;
    // The altar is put back at the origin. Slid at (130, 100) is about 164 units away, under the
    // 1000 per tick set directly on the field, so one frame brings it there.
    SetEntityPosition(*altar->GetOwner(), CVector3(0.0f, 0.0f, 0.5f));
    altar->Interact();
    Frame();
    EXPECT_EQ(Ground(*altar->GetOwner()), CVector2(130.0f, 100.0f));
    EXPECT_EQ(altar->eAltarState, CAIAltar::ALTAR_WALKING_IN);
}

TEST_F(FixturesTest, APortalOrAltarDestroyedMidFadeLeavesNeitherMovieModeNorTheBlackScreen)
{
    MakeHero(CVector2(0.0f, 0.0f));
    for (bool altar : {false, true}) {
        SCOPED_TRACE(altar ? "altar" : "portal");
        // The altar's 100000 a second is far above the distance to Slid, so its slide ends on the
        // first tick and four frames reach the fade for both kinds.
        CAIInteractiveObject* object =
            altar ? static_cast<CAIInteractiveObject*>(Object<CAIAltar>({{"sDestination", "Landing"},
                                                                        {"sSlidingPos1", "Rest"},
                                                                        {"sSlidingPos2", "Slid"},
                                                                        {"fSlideSpeed", "100000"},
                                                                        {"sWalkDestination", "Inside"}}))
                  : Object<CAIPortal>({{"sDestination", "Landing"}});
        object->Interact();
        Frame(4);
        ASSERT_TRUE(IsMovieModeOn());
        ASSERT_NE(LiveFade("FadeOut Screen"), nullptr);
        // Killing the owner mid-fade must, by the next frame, turn movie mode off, kill the
        // fade-out entity and reset the stored fade-out ID to -1.
        object->GetOwner()->Kill();
        Frame();
        EXPECT_FALSE(IsMovieModeOn());
        EXPECT_EQ(LiveFade("FadeOut Screen"), nullptr);
        EXPECT_EQ(CSAP_FadeScreen::GetFadeOutEntityID(), -1);
        // An extra frame lets the killed entities go before the next kind starts.
        Frame();
    }
}

}  // namespace
