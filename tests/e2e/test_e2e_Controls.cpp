// The controls demo as a player uses it, headless on the GL device: a dialog
// with a button, two tabs, a check box and an edit box under scripted mouse
// and keyboard, and a screenshot of the last frame.
#include <gtest/gtest.h>

#include <filesystem>

#include "Source/Main/CMyD3DApplication.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/frontend/CAIDialog.h"
#include "engine/frontend/CFrontendManager.h"
#include "tests/e2e/CGameHarness.h"

TEST(EndToEnd, ControlsDemoAnswersTheMouseAndTheKeyboard)
{
    CGameHarness game;
    game.m_bWindow       = true;
    game.m_iTicks        = 120;
    game.m_sReplayScript = "wait 20\n"
                           "mouse to 512 200\nframe\nwait 2\n"
                           "mouse click left\nframe\nwait 3\n"
                           "mouse to 624 300\nframe\nwait 2\n"
                           "mouse click left\nframe\nwait 3\n"
                           "mouse to 512 440\nframe\nwait 2\n"
                           "mouse click left\nframe\nwait 3\n"
                           "text Ostrel!\nframe\nwait 3\n"
                           "key tap Backspace\nframe\nwait 3\n"
                           "text abcdefgh\nframe\nwait 3\n";

    bool        sawActive = false, sawPlay = false, initialTab = false;
    std::string name;
    bool        pageA = true, pageB = false, music = false;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        sawActive = sawActive || CFrontendManager::Instance().GetActiveDialogID() == hashstring("Demo");
        for (const tMessage& message : CMessagesBroker::Instance().GetCurrentMessages()) {
            sawPlay = sawPlay || (message.iID == MSG_TEXT_MESSAGE && message.sArgument == "Play pressed");
        }
        CBroker::Instance().GetStringSubParameter("View\\Demo\\sName", name);
        pageA = CAIDialog::IsControlVisible(hashstring("PageA"), true);
        pageB = CAIDialog::IsControlVisible(hashstring("PageB"), true);
        if (tick == 15) {
            // The first tab is active: its page shows and its own button hides.
            initialTab = pageA && !pageB && !CAIDialog::IsControlVisible(hashstring("TabA"), true)
                         && CAIDialog::IsControlVisible(hashstring("TabB"), true);
        }
        music = CAIDialog::IsCheckBoxChecked(hashstring("Music"), false);
    };

    ASSERT_EQ(game.Run({"/scene", "ControlsDemo.xml", "/debuginfolevel", "2"}), 0);
    EXPECT_EQ(game.m_iTicksRun, 120);
    EXPECT_TRUE(sawActive);
    EXPECT_TRUE(initialTab);
    EXPECT_TRUE(sawPlay);             // the button's own message, after a click on it
    EXPECT_FALSE(pageA);              // the second tab's button switched the pages
    EXPECT_TRUE(pageB);
    EXPECT_TRUE(music);               // the check box flipped
    EXPECT_EQ(name, "Ostrelabcdef");  // twelve code units at most; Backspace took the "!"

    ASSERT_EQ(game.m_iFrameWidth, 1024u);
    // The title in the image font is drawn at the top, centred.
    int bright = 0;
    for (int y = 88; y < 116; ++y) {
        for (int x = 460; x < 564; ++x) {
            const uint32_t rgb = game.m_lastFrame[static_cast<size_t>(y) * 1024 + x] & 0xFFFFFFu;
            bright += (rgb & 0xFF) > 0xC0 && (rgb >> 8 & 0xFF) > 0xC0 ? 1 : 0;
        }
    }
    EXPECT_GT(bright, 40);
    const std::string shot = game.WriteScreenshot("controls-demo.png");
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(std::filesystem::file_size(shot), 0u);
}
