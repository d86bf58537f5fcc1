// The controls demo as a player uses it, headless on the GL device: a dialog
// with a button, two tabs, a check box and an edit box under scripted mouse
// and keyboard, its "Next" button cross-fading to a second dialog, and
// screenshots of the last frames.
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

namespace
{
// Pixels of the last frame inside the box for which the test holds.
int CountPixels(const CGameHarness& game, int x0, int y0, int x1, int y1, bool (*test)(uint32_t rgb))
{
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            count += test(game.m_lastFrame[static_cast<size_t>(y) * game.m_iFrameWidth + x] & 0xFFFFFFu) ? 1 : 0;
        }
    }
    return count;
}
}  // namespace

TEST(EndToEnd, ControlsDemoNextButtonCrossFadesToTheSecondDialog)
{
    CGameHarness game;
    game.m_bWindow       = true;
    game.m_iTicks        = 60;
    game.m_sReplayScript = "wait 20\n"
                           "mouse to 512 620\nframe\nwait 2\n"
                           "mouse click left\nframe\nwait 30\n";

    const hashstring demo("Demo"), second("Second"), next("Next");
    int  firstActiveTick = -1, messageTick = -1, secondActiveTick = -1;
    bool demoHadFocus = false, switchPendingAfterMessage = false, noneActiveDuringFade = true;
    hashstring activeAtEnd;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        CFrontendManager& manager = CFrontendManager::Instance();
        const hashstring& active  = manager.GetActiveDialogID();
        if (firstActiveTick < 0 && active == demo) {
            firstActiveTick = tick;
        }
        for (const tMessage& message : CMessagesBroker::Instance().GetCurrentMessages()) {
            if (messageTick < 0 && message.iID == MSG_FRONTEND_SWITCH_DIALOG && message.sArgument == "Second") {
                messageTick = tick;
                // The click came from the first dialog, active and focused on the button.
                demoHadFocus = active == demo && manager.GetFocusedControlID() == next
                               && CAIDialog::IsControlVisible(hashstring("Play"), true);
            }
        }
        if (messageTick >= 0 && tick > messageTick && secondActiveTick < 0) {
            switchPendingAfterMessage = switchPendingAfterMessage || manager.IsSwitchPending();
            if (active == second) {
                secondActiveTick = tick;
            } else if (!active.empty()) {
                noneActiveDuringFade = false;
            }
        }
        activeAtEnd = active;
    };

    ASSERT_EQ(game.Run({"/scene", "ControlsDemo.xml", "/debuginfolevel", "2"}), 0);
    EXPECT_EQ(game.m_iTicksRun, 60);
    EXPECT_GE(firstActiveTick, 0);
    ASSERT_GE(messageTick, 0);  // the button posted the switch on the click
    EXPECT_GT(messageTick, firstActiveTick);
    EXPECT_TRUE(demoHadFocus);
    EXPECT_TRUE(switchPendingAfterMessage);
    EXPECT_TRUE(noneActiveDuringFade);
    // The manager acts on the message in the next tick's update and takes ten
    // steps; the tenth makes the second dialog active.
    ASSERT_GE(secondActiveTick, 0);
    EXPECT_EQ(secondActiveTick - messageTick, 10);
    EXPECT_EQ(activeAtEnd, second);

    ASSERT_EQ(game.m_iFrameWidth, 1024u);
    // The second dialog's blue text shows; the first dialog's grey "Play" is gone.
    const int blue = CountPixels(game, 420, 288, 604, 312, [](uint32_t rgb) {
        return (rgb & 0xFF) > 0xC0 && (rgb >> 16 & 0xFF) < 0xA0;
    });
    const int grey = CountPixels(game, 470, 188, 554, 212, [](uint32_t rgb) {
        return (rgb & 0xFF) > 0x80 && (rgb >> 8 & 0xFF) > 0x80 && (rgb >> 16 & 0xFF) > 0x80;
    });
    EXPECT_GT(blue, 20);
    EXPECT_EQ(grey, 0);
    const std::string shot = game.WriteScreenshot("controls-demo-second.png");
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(std::filesystem::file_size(shot), 0u);
}
