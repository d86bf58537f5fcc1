// The settings demo as a player uses it, headless on the GL device: a dialog
// with a slider on the music volume, a bar following it and a list box that
// the test fills as a game window would; the last frame is kept.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "Source/Main/CMyD3DApplication.h"
#include "Source/Options/gaGlobalOptions.h"
#include "engine/broker/CBroker.h"
#include "engine/files/FileIO.h"
#include "engine/xml/BinaryXml.h"
#include "engine/entity/CEntity.h"
#include "engine/frontend/CAIListBox.h"
#include "engine/frontend/CFrontendManager.h"
#include "tests/e2e/CGameHarness.h"

namespace {

const char* const kVolumePath = "View\\Settings\\fMusicVolume";

// Fills the list on tick 10 and reports its rows and selection.
void WatchList(int tick, int32_t& rows, int32_t& selected)
{
    auto* list = dynamic_cast<CAIListBox*>(CFrontendManager::Instance().FindControl(hashstring("Tracks"), true));
    if (!list) {
        return;
    }
    if (tick == 10) {
        for (const char* name : {"Theme", "Forest", "Night", "Credits"}) {
            list->SetCellText(list->AddRow(), 0, name);
        }
    }
    rows     = list->GetRowCount();
    selected = list->GetSelectedRow();
}

}  // namespace

TEST(EndToEnd, SettingsDemoShowsItsDialogAndSelectsAListRow)
{
    CGameHarness game;
    game.m_bWindow       = true;
    game.m_iTicks        = 60;
    game.m_sReplayScript = "wait 20\n"
                           "mouse to 512 520\nframe\nwait 2\n"
                           "mouse click left\nframe\nwait 3\n";

    bool    sawActive = false;
    int32_t rows = 0, selected = -1;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        sawActive = sawActive || CFrontendManager::Instance().GetActiveDialogID() == hashstring("Settings");
        WatchList(tick, rows, selected);
    };

    ASSERT_EQ(game.Run({"/scene", "SettingsDemo.xml"}), 0);
    EXPECT_EQ(game.m_iTicksRun, 60);
    EXPECT_TRUE(sawActive);
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(selected, 2);   // the click landed on the third row

    const std::string shot = game.WriteScreenshot("settings-demo.png");
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(std::filesystem::file_size(shot), 0u);
}

// The thumb is a text label, so its size comes from the font, not from a box
// in its file; the scene needs a second hitable entity (the caption) before
// the hit manager picks anything with the mouse.
TEST(EndToEnd, SettingsDemoSliderFollowsTheBrokerAndTheDrag)
{
    CGameHarness game;
    game.m_bWindow       = true;
    game.m_iTicks        = 60;
    game.m_sReplayScript = "wait 20\n"
                           "mouse to 600 360\nframe\nwait 2\n"
                           "mouse down left\nframe\nwait 2\n"
                           "mouse to 560 360\nframe\nwait 2\n"
                           "mouse to 480 360\nframe\nwait 2\n"
                           "mouse up left\nframe\nwait 3\n";

    float thumbAtStart = -1.0f, volume = -1.0f;
    int32_t option = -1;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        if (tick == 5) {
            // The volume the game publishes before the player touches it.
            CBroker::Instance().SetFloatSubParameter(kVolumePath, 70.0f);
        }
        CBroker::Instance().GetFloatSubParameter(kVolumePath, volume);
        option = gaGlobalOptions::Instance().iMusicVolume;
        CAIFrontendControl* slider = CFrontendManager::Instance().FindControl(hashstring("MusicVolume"), true);
        CEntity* thumb = slider && slider->GetOwner() ? slider->GetOwner()->GetChildByName("Thumb") : nullptr;
        if (tick == 15 && thumb) {
            thumbAtStart = thumb->GetGlobalMatrix().m[3][0];
        }
    };

    ASSERT_EQ(game.Run({"/scene", "SettingsDemo.xml"}), 0);
    // The thumb followed the published value: 70% of the way along the track.
    EXPECT_GT(thumbAtStart, 540.0f);
    EXPECT_LT(thumbAtStart, 570.0f);
    EXPECT_GT(volume, 0.0f);   // dragged left, not to the end
    EXPECT_LT(volume, 60.0f);
    EXPECT_FLOAT_EQ(volume, std::round(volume));   // whole steps
    // The drag reached the music volume option in the same tick ...
    EXPECT_EQ(option, static_cast<int32_t>(volume));
    // ... and the options file the program wrote as it ended.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(game.UserFile("Options.lbm"), bytes));
    const std::unique_ptr<enXml> saved = BinaryXmlReadDocument(bytes.data(), bytes.size());
    ASSERT_TRUE(saved);
    int32_t stored = -1;
    EXPECT_TRUE(saved->GetIntSubParameter(hashstring("iMusicVolume"), stored));
    EXPECT_EQ(stored, static_cast<int32_t>(volume));
}
