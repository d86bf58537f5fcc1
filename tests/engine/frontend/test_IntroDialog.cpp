/*
 * Tests the intro dialogs: first the timing functions that turn a screen's elapsed ticks into a
 * level and a skip target, then CAIIntroDialog and CAIExternalIntroDialog running over entity
 * files in a temporary program folder. Each screen runs a blank delay at level 0, a fade-in, the
 * screen delay at 255 and a fade-out, and then ends. Input skips forward, and after the last
 * screen the dialog posts ResetScene() and LoadScene(...) and kills its own entity. The fixture's
 * Tick polls input and then updates the entity manager, so killed entities are deleted within that
 * tick; tests that call dialog->Tick() directly see them only as killed.
 */
#include <gtest/gtest.h>

#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/enEntityManager.h"
#include "engine/files/Paths.h"
#include "engine/frontend/CAIExternalIntroDialog.h"
#include "engine/frontend/CAIIntroDialog.h"
#include "engine/platform/core/CPlatformFolders.h"
#include "engine/platform/input/KeyCodes.h"
#include "tests/engine/frontend/EntityFileFixture.h"
#include "tests/engine/frontend/FrontendTestWorld.h"
#include "tests/support/CTempFolder.h"

TEST(IntroLevels, PhasesOfAScreen)
{
    // Blank 10, fade 10, delay 30.
    const struct { int32_t t; int32_t level; bool ended; } cases[] = {
        {0, 0, false},    {9, 0, false},    {10, 0, false},  {15, 127, false}, {19, 229, false},
        {20, 255, false}, {49, 255, false}, {50, 255, false}, {55, 127, false}, {59, 25, false},
        {60, 0, true},
    };
    // The fade-in level is 255·(t−10)/10 rounded down, so t=15 gives 127 and t=19 gives 229. The
    // fade-out mirrors this from t=50, so t=55 gives 127 and t=59 gives 25. At t=60, the sum of
    // all phases, the screen ends at level 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        bool ended = false;
        EXPECT_EQ(CAIIntroDialog::Level(c.t, 10, 10, 30, ended), c.level);
        EXPECT_EQ(ended, c.ended);
    }
}

TEST(IntroLevels, SkipJumpsToTheSameLevelOnTheWayOut)
{
    // At t=15 the screen is 5 ticks into its fade-in, so the skip lands 5 ticks before the end of
    // the fade-out, 60−5=55, where the level is the same.
    EXPECT_EQ(CAIIntroDialog::SkipTo(5, 10, 10, 30), 60);    // blank: the screen ends
    EXPECT_EQ(CAIIntroDialog::SkipTo(15, 10, 10, 30), 55);   // fade-in 127 -> fade-out 127
    EXPECT_EQ(CAIIntroDialog::SkipTo(30, 10, 10, 30), 50);   // shown: the fade-out starts
    EXPECT_EQ(CAIIntroDialog::SkipTo(57, 10, 10, 30), 57);   // fading out: unchanged
}

TEST(IntroLevels, NoFadeAtZeroOrBelow)
{
    // Without a fade the level jumps from 0 to 255 when the blank delay of 5 ends and drops back
    // to 0 at 5+10=15, which ends the screen. A skip while the screen is shown goes to the
    // fade-out start, and with no fade that start is the end, 15.
    for (const int32_t fade : {0, -3}) {
        SCOPED_TRACE(fade);
        bool ended = false;
        EXPECT_EQ(CAIIntroDialog::Level(4, 5, fade, 10, ended), 0);
        EXPECT_EQ(CAIIntroDialog::Level(5, 5, fade, 10, ended), 255);
        EXPECT_EQ(CAIIntroDialog::Level(14, 5, fade, 10, ended), 255);
        EXPECT_FALSE(ended);
        EXPECT_EQ(CAIIntroDialog::Level(15, 5, fade, 10, ended), 0);
        EXPECT_TRUE(ended);
        EXPECT_EQ(CAIIntroDialog::SkipTo(7, 5, fade, 10), 15);
    }
}

// Intro dialogs over screen files in the program folder's "Screens".
class IntroDialog : public FrontendWorld
{
protected:
    IntroDialog()
    {
        // Screen files are looked up under the program folder, so it is pointed at the temporary
        // folder; the placeholder makes sure Screens exists before the entity files are written
        // into it.
        CPlatformFolders::SetTestProgramFolder(m_folder.Path());
        m_folder.WriteFile("Screens/placeholder", "");
        for (const char* name : {"Logo", "Title"}) {
            EXPECT_TRUE(WriteLabelEntityFile(GetModuleDirectory() + "Screens\\" + name + ".xml", name));
        }
    }
    ~IntroDialog() override { CPlatformFolders::ResetTestFolders(); }

    CAIIntroDialog* Make(const std::vector<std::pair<const char*, std::string>>& keys,
                         const std::vector<std::string>& screens)
    {
        std::unique_ptr<enXml> element = MakeElement(keys);
        // The element's file name puts it in Screens, beside the screen files named by sScreen.
        element->SetFileName(hashstring_filename(GetModuleDirectory() + "Screens\\Intro.xml"));
        for (const std::string& screen : screens) {
            element->AddChild(hashstring("sScreen"))->SetStringAttribute(hashstring("Value"), screen);
        }
        // The dialog is attached to a fresh Intro entity, which the tests read back through owner.
        owner = MakeEntity("Intro");
        CAIIntroDialog* dialog = new CAIIntroDialog(*element);
        owner->AppendSuffixAI(dialog);
        return dialog;
    }

    // One game tick: input, then the entity update, which ticks the dialog
    // and deletes what was killed.
    void Tick(CAIIntroDialog* /*dialog*/)
    {
        m_input.Devices().Poll();
        enEntityManager::Instance().Update();
    }

    std::vector<std::string> Posted()
    {
        std::vector<std::string> texts;
        CMessagesBroker& board = CMessagesBroker::Instance();
        // Loops until nothing is pending, and each broker Update delivers messages that are then
        // formatted as text.
        while (board.GetPendingCount() > 0) {
            board.Update();
            for (const tMessage& message : board.GetCurrentMessages()) {
                texts.push_back(CMessagesBroker::FormatMessage(message));
            }
        }
        return texts;
    }

    CTempFolder m_folder;
    CEntity*    owner = nullptr;
};

TEST_F(IntroDialog, ScreensFadeInAndOutThenTheSceneStarts)
{
    CAIIntroDialog* dialog = Make({{"iBlankDelay", "10"}, {"iFadeTime", "10"}, {"iScreenDelay", "30"},
                                   {"sSceneToStart", "Scenes\\Menu.xml"}},
                                  {"Logo.xml", "Missing.xml", "Title.xml"});
    // The missing screen still counts in the list; it is skipped only when its turn comes.
    ASSERT_EQ(dialog->GetScreens().size(), 3u);
    Tick(dialog);
    CEntity* logo = dialog->GetScreenEntity();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->GetName(), "Logo");
    EXPECT_TRUE(logo->IsVisible());
    // levels[i] is the alpha at t=i, since the first tick created the screen at t=0: 0 in the
    // blank, 127 halfway through the fade-in, 255 once shown, and 25 at t=59.
    std::vector<uint32_t> levels{logo->GetAlpha()};
    for (int i = 0; i < 59; ++i) {
        Tick(dialog);
        levels.push_back(logo->GetAlpha());
    }
    EXPECT_EQ(levels[9], 0u);
    EXPECT_EQ(levels[15], 127u);
    EXPECT_EQ(levels[20], 255u);
    EXPECT_EQ(levels[59], 25u);
    const int32_t logoID = logo->GetID();
    Tick(dialog);   // tick 60: the screen ends and is killed
    EXPECT_EQ(dialog->GetScreenEntity(), nullptr);
    EXPECT_FALSE(enEntityManager::Instance().IsValidEntityID(logoID));
    Tick(dialog);   // the missing screen is skipped
    ASSERT_NE(dialog->GetScreenEntity(), nullptr);
    EXPECT_EQ(dialog->GetScreenEntity()->GetName(), "Title");
    // Nothing is posted while screens remain.
    EXPECT_TRUE(Posted().empty());
    const int32_t ownerID = owner->GetID();
    // Title runs its 60 ticks and ends; only the following tick, finding no screen left, posts the
    // scene.
    for (int i = 0; i < 60; ++i) {
        Tick(dialog);
    }
    EXPECT_TRUE(Posted().empty());
    Tick(dialog);   // the end: the scene is posted and the dialog's entity goes
    // The dialog's own entity has been deleted, so owner is no longer used; only its saved ID is
    // checked.
    EXPECT_FALSE(enEntityManager::Instance().IsValidEntityID(ownerID));
    EXPECT_EQ(Posted(), (std::vector<std::string>{"ResetScene()", "LoadScene(Scenes\\Menu.xml)"}));
}

TEST_F(IntroDialog, AnyInputSkipsButAltDoesNot)
{
    CAIIntroDialog* dialog = Make({{"iBlankDelay", "10"}, {"iFadeTime", "10"}, {"iScreenDelay", "30"}},
                                  {"Logo.xml", "Title.xml"});
    for (int i = 0; i < 15; ++i) {
        Tick(dialog);   // up to t = 14, fading in
    }
    EXPECT_EQ(dialog->GetElapsed(), 14);
    // A click at t=15, where the fade-in level is 127, jumps the clock to t=55 on the way out,
    // where the level is 127 again.
    m_input.Replay().MouseButton(0, true);
    Tick(dialog);
    m_input.Replay().MouseButton(0, false);
    EXPECT_EQ(dialog->GetElapsed(), 55);   // the click at t = 15: the same level, on the way out
    EXPECT_EQ(dialog->GetScreenEntity()->GetAlpha(), 127u);
    for (int i = 0; i < 6; ++i) {
        Tick(dialog);   // 56 .. 60, then the next screen
    }
    ASSERT_NE(dialog->GetScreenEntity(), nullptr);
    EXPECT_EQ(dialog->GetScreenEntity()->GetName(), "Title");
    // Alt held while a key goes down (switching windows) skips nothing.
    Tick(dialog);
    // Alt alone, and then Tab with Alt held, leave the clock running: three ticks after Title
    // appeared, elapsed is 3.
    m_input.Replay().KeyDown(KEY_LEFTALT);
    Tick(dialog);
    m_input.Replay().KeyDown(KEY_TAB);
    Tick(dialog);
    EXPECT_EQ(dialog->GetElapsed(), 3);
}

TEST_F(IntroDialog, NoScreensAndNoSceneEndsSilently)
{
    CAIIntroDialog* dialog = Make({}, {"Missing.xml"});
    m_input.Devices().Poll();
    // Called directly, so the entity is only marked killed; with no screen to load and no
    // sSceneToStart, nothing is posted.
    dialog->Tick();
    EXPECT_TRUE(owner->IsKilled());
    EXPECT_TRUE(Posted().empty());
}

TEST_F(IntroDialog, ImageListStopsAtTheFirstMissingKey)
{
    // Image1 is absent, so reading stops there and Image2 is never taken. Names are resolved
    // against the ini file's folder.
    m_folder.WriteFile("Intro/Intro.ini", "[Images]\r\nImage0=Logo.png\r\nImage2=Late.png\r\n");
    const std::vector<std::string> images =
        CAIExternalIntroDialog::ReadImageList(GetModuleDirectory() + "Intro\\Intro.ini");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0], GetModuleDirectory() + "Intro\\Logo.png");
}

TEST_F(IntroDialog, ExternalIntroWithoutImagesStartsTheSceneAtOnce)
{
    // Both an empty ini path and a missing file give no images; the first tick then posts the
    // default StartUp.xml scene and kills the entity.
    for (const char* ini : {"", "Missing.ini"}) {
        SCOPED_TRACE(ini);
        std::unique_ptr<enXml> element = MakeElement({{"iBlankDelay", "5"}, {"sIniPath", ini}});
        element->SetFileName(hashstring_filename(GetModuleDirectory() + "Intro\\External.xml"));
        CEntity* entity = MakeEntity("External intro");
        CAIExternalIntroDialog* dialog = new CAIExternalIntroDialog(*element);
        entity->AppendSuffixAI(dialog);
        EXPECT_TRUE(dialog->GetImages().empty());
        m_input.Devices().Poll();
        dialog->Tick();
        EXPECT_TRUE(entity->IsKilled());
        EXPECT_EQ(Posted(), (std::vector<std::string>{"ResetScene()", "LoadScene(StartUp.xml)"}));
        // Deletes the killed entity before the next case makes another one.
        enEntityManager::Instance().Update();
    }
}

TEST_F(IntroDialog, AScreenDestroyedElsewhereMovesOnAndAZeroFadeShowsAtOnce)
{
    // There is no iBlankDelay key and the fade is zero, so the screen stands at 255 from its first
    // tick.
    CAIIntroDialog* dialog = Make({{"iFadeTime", "0"}, {"iScreenDelay", "3"}}, {"Logo.xml", "Title.xml"});
    Tick(dialog);
    CEntity* logo = dialog->GetScreenEntity();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->GetAlpha(), 255u);   // no blank delay, no fade
    // The screen is killed from outside the dialog; the dialog moves on only after the entity
    // manager has deleted it.
    logo->Kill();
    Tick(dialog);   // deleted by the manager after this update
    Tick(dialog);   // the dialog notices and moves on
    Tick(dialog);
    ASSERT_NE(dialog->GetScreenEntity(), nullptr);
    EXPECT_EQ(dialog->GetScreenEntity()->GetName(), "Title");
}

TEST_F(IntroDialog, SmartHideMouseAfterTheRestShowsAgainOnAMove)
{
    CEntity* cursor = MakeEntity("Mouse Cursor");
    // The dialog reads the mouse position from these broker parameters.
    CBroker::Instance().SetFloatSubParameter("Mouse\\fXPosition", 10.0f);
    CBroker::Instance().SetFloatSubParameter("Mouse\\fYPosition", 20.0f);
    CAIIntroDialog* dialog = Make({{"iScreenDelay", "1000"}, {"bSmartHideMouse", "true"}, {"fSmartHideMouseTime", "0.5"}},
                                  {"Logo.xml"});
    Tick(dialog);   // the screen appears; the first look at the mouse sees it move
    for (int i = 0; i < 29; ++i) {
        Tick(dialog);
    }
    EXPECT_TRUE(cursor->IsVisible());
    // These expectations tie 0.5 seconds of rest to 30 ticks: the cursor is still visible after 29
    // quiet ticks and hidden after the 30th.
    Tick(dialog);   // 30 ticks of rest
    EXPECT_FALSE(cursor->IsVisible());
    // A change in X alone counts as movement and shows the cursor again.
    CBroker::Instance().SetFloatSubParameter("Mouse\\fXPosition", 11.0f);
    Tick(dialog);
    EXPECT_TRUE(cursor->IsVisible());
}
