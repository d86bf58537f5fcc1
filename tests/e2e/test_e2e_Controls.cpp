// The controls demo, headless on the GL device: a dialog with a button, two
// tabs, a check box and an edit box starts, lays out its first tab and takes
// scripted typing; a screenshot of the last frame is left behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "Source/Main/CMyD3DApplication.h"
#include "engine/broker/CBroker.h"
#include "engine/frontend/CAIDialog.h"
#include "engine/frontend/CFrontendManager.h"
#include "tests/e2e/CGameHarness.h"

TEST(EndToEnd, ControlsDemoStartsLaysOutItsTabsAndTakesTyping)
{
    CGameHarness game;
    game.m_bWindow       = true;
    game.m_iTicks        = 80;
    game.m_sReplayScript = "wait 20\n"
                           "text Ostrel!\nframe\nwait 3\n"
                           "key tap Backspace\nframe\nwait 3\n"
                           "text abcdefgh\nframe\nwait 3\n";

    bool        sawActive = false;
    std::string name;
    bool        pageA = false, pageB = true, tabA = true, tabB = false, music = true;
    game.m_onTick = [&](CMyD3DApplication&, int) {
        sawActive = sawActive || CFrontendManager::Instance().GetActiveDialogID() == hashstring("Demo");
        CBroker::Instance().GetStringSubParameter("View\\Demo\\sName", name);
        pageA = CAIDialog::IsControlVisible(hashstring("PageA"), true);
        pageB = CAIDialog::IsControlVisible(hashstring("PageB"), true);
        tabA = CAIDialog::IsControlVisible(hashstring("TabA"), true);
        tabB = CAIDialog::IsControlVisible(hashstring("TabB"), true);
        music = CAIDialog::IsCheckBoxChecked(hashstring("Music"), true);
    };

    ASSERT_EQ(game.Run({"/scene", "ControlsDemo.xml", "/debuginfolevel", "2"}), 0);
    EXPECT_EQ(game.m_iTicksRun, 80);
    EXPECT_TRUE(sawActive);
    // The first tab is active: its page shows and its own button hides.
    EXPECT_TRUE(pageA);
    EXPECT_FALSE(pageB);
    EXPECT_FALSE(tabA);
    EXPECT_TRUE(tabB);
    EXPECT_FALSE(music);
    // Twelve code units at most; Backspace took the "!".
    EXPECT_EQ(name, "Ostrelabcdef");

    ASSERT_EQ(game.m_iFrameWidth, 1024u);
    const std::string shot = game.WriteScreenshot("controls-demo.png");
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(std::filesystem::file_size(shot), 0u);
}
