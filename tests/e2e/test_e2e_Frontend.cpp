// The frontend scene as a player uses it, headless on the GL device: the
// main dialog's tabs, check box, edit box and tooltips; the settings dialog's
// slider on the music volume (saved with the options) and the bar following
// it, the list of music tracks that plays the one picked, and the way back; and the Play button's way to the world. Screenshots of the last
// frames go to build-test/e2e-artifacts. The credits dialog rolls its text
// through a window with a dial following it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Source/Main/CMyD3DApplication.h"
#include "Source/Options/gaGlobalOptions.h"
#include "engine/broker/CBroker.h"
#include "engine/broker/CMessagesBroker.h"
#include "engine/entity/CEntity.h"
#include "engine/entity/EntityMath.h"
#include "engine/frontend/CAIDialog.h"
#include "engine/frontend/CAIListBox.h"
#include "engine/frontend/CAIToolTipManager.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/model/CModel.h"
#include "engine/platform/image/ImageReader.h"
#include "engine/sound/CMusicManager.h"
#include "tests/e2e/CGameHarness.h"

namespace {

const char* const kVolumePath = "View\\Settings\\fMusicVolume";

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

// The tooltip's cream background: red and green high, blue lower.
bool IsToolTipCream(uint32_t rgb)
{
    const uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    return r > 0xD0 && g > 0xC0 && b > 0x90 && b < r;
}

// The shown tooltip's text, or "" while none shows.
std::string ShownToolTip()
{
    const CAIToolTipManager* manager = CAIToolTipManager::GetLiveInstance();
    const CEntity* tip = manager ? manager->GetToolTipEntity() : nullptr;
    if (!tip || !tip->IsVisible()) {
        return "";
    }
    const CEntity* text = tip->GetChildByName("Text");
    return text ? text->GetText() : "";
}

// The volume bar's green fill.
bool IsVolumeBarGreen(uint32_t rgb)
{
    return (rgb >> 8 & 0xFF) > 0x60 && (rgb >> 16 & 0xFF) < (rgb >> 8 & 0xFF) / 2;
}

// The right end of the volume bar's fill (y 298 to 302, x 340 to 700) in a
// frame given by its RGB pixels, or -1.
template <typename Pixel>
int VolumeBarEnd(Pixel pixel)
{
    int end = -1;
    for (int x = 340; x < 700; ++x) {
        for (int y = 298; y < 302; ++y) {
            end = IsVolumeBarGreen(pixel(x, y) & 0xFFFFFFu) ? x : end;
        }
    }
    return end;
}

// Whether the "Tracks" list lights a row: its cursor's look shows.
bool TracksHighlightVisible()
{
    const CAIFrontendControl* list = CFrontendManager::Instance().FindControl(hashstring("Tracks"), true);
    const CEntity* cursor = list && list->GetOwner() ? list->GetOwner()->GetChildByName("Cursor") : nullptr;
    const CEntity* highlight = cursor ? cursor->GetChildByName("Highlight") : nullptr;
    return highlight && highlight->IsVisibleGlobal();
}

}  // namespace

TEST(EndToEnd, FrontendSettingsDragTheMusicVolumeAndSelectARow)
{
    CGameHarness game;
    game.m_bShowcaseGlue = true;
    game.m_bWindow       = true;
    game.m_iTicks        = 160;
    // The settings dialog open, before the volume changes.
    game.m_screenshotsAt = {{39, "frontend-settings-full-volume.png"}};
    game.m_sReplayScript = "wait 20\n"
                           "mouse to 512 610\nframe\nwait 2\n"
                           "mouse click left\nframe\nwait 30\n"
                           "mouse to 600 255\nframe\nwait 2\n"
                           "mouse down left\nframe\nwait 2\n"
                           "mouse to 520 255\nframe\nwait 2\n"
                           "mouse to 450 255\nframe\nwait 2\n"
                           "mouse up left\nframe\nwait 3\n"
                           "mouse to 512 440\nframe\nwait 2\n"
                           "mouse click left\nframe\nwait 3\n"
                           "mouse to 520 618\nframe\nwait 30\n";

    int32_t     rows = 0, selected = -1, selectedAtOpen = -1, option = -1;
    float       volume = -1.0f, thumbRightAtStart = -1.0f, thumbAfterScript = -1.0f, musicLevel = -1.0f;
    bool        settingsActive = false, mainAtEnd = false;
    std::string backTip;
    std::vector<std::string> titles, musicStarts;
    tAudioHandle introStream = 0, streamAtEnd = 0;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        const hashstring& active = CFrontendManager::Instance().GetActiveDialogID();
        auto* list = dynamic_cast<CAIListBox*>(CFrontendManager::Instance().FindControl(hashstring("Tracks"), true));
        if (list) {
            rows     = list->GetRowCount();
            selected = list->GetSelectedRow();
            if (!settingsActive && active == hashstring("Settings")) {
                selectedAtOpen = selected;
                titles.clear();
                for (int32_t row = 0; row < rows; ++row) {
                    const CEntity* cell = list->GetCell(row, 0);
                    titles.push_back(cell ? cell->GetText() : "");
                }
            }
        }
        settingsActive = settingsActive || active == hashstring("Settings");
        if (tick == 2) {
            // Music playing, as the intro leaves it.
            CMessagesBroker::Instance().PostMessageText("MusicStart(Intro.ogg,Instant)", -1);
        }
        for (const tMessage& message : CMessagesBroker::Instance().GetCurrentMessages()) {
            if (message.iID == MSG_MUSIC_START) {
                musicStarts.push_back(message.sArgument);
            }
        }
        CBroker::Instance().GetFloatSubParameter(kVolumePath, volume);
        option = gaGlobalOptions::Instance().iMusicVolume;
        const tMusicSlot& playing = CMusicManager::Instance().GetSlot(0);
        musicLevel = playing.stream ? playing.fVolume : -1.0f;
        introStream = tick == 20 ? playing.stream : introStream;
        streamAtEnd = playing.stream;
        CAIFrontendControl* slider = CFrontendManager::Instance().FindControl(hashstring("MusicVolume"), true);
        CEntity* thumb = slider && slider->GetOwner() ? slider->GetOwner()->GetChildByName("Thumb") : nullptr;
        if (tick == 40 && thumb) {
            thumbRightAtStart = thumb->GetWorldBB().vMax.x;
            // As a script would change it; the slider follows next tick.
            CBroker::Instance().SetFloatSubParameter(kVolumePath, 70.0f);
        }
        if (tick == 42 && thumb) {
            thumbAfterScript = GetTranslation(thumb->GetGlobalMatrix()).x;
        }
        if (tick == 130) {
            backTip = ShownToolTip();
        }
        mainAtEnd = active == hashstring("Main");
    };

    ASSERT_EQ(game.Run({"/scene", "Frontend.xml"}), 0);
    EXPECT_TRUE(settingsActive);
    // The slider showed the option's volume (100): its thumb ended where the track ends.
    EXPECT_NEAR(thumbRightAtStart, 662.0f, 1.0f);
    // A value set elsewhere moved it: 70% of the thumb's travel from x 370 to 654.
    EXPECT_NEAR(thumbAfterScript, 370.0f + 0.7f * 284.0f, 1.0f);
    // Dragged to x 450: (450 - 370) / 284 of the range, in whole steps.
    EXPECT_FLOAT_EQ(volume, 28.0f);
    EXPECT_EQ(option, 28);   // the option followed in the same tick ...
    EXPECT_FLOAT_EQ(musicLevel, 28.0f);   // ... and so did the music playing

    // The game listed the demo's music, the intro's track selected as the dialog opened.
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(titles, (std::vector<std::string>{"Theme", "Meadow", "Night", "Tavern"}));
    EXPECT_EQ(selectedAtOpen, 0);
    // The click landed on the third row, and its track took over the music.
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(musicStarts, (std::vector<std::string>{"Intro.ogg,Instant", "Night.ogg,CrossFade"}));
    EXPECT_NE(introStream, 0u);
    EXPECT_NE(streamAtEnd, 0u);
    EXPECT_NE(streamAtEnd, introStream);
    EXPECT_EQ(game.Log().Count("Failed to create music stream"), 0);
    EXPECT_EQ(backTip, "Return to the main menu");

    // The options file the program wrote as it ended holds the new volume.
    int32_t stored = -1;
    EXPECT_TRUE(game.ReadSavedInt("Options.lbm", "iMusicVolume", stored));
    EXPECT_EQ(stored, 28);

    ASSERT_EQ(game.m_iFrameWidth, 1024u);
    // The rows are drawn: white text in the list's rectangle.
    EXPECT_GT(CountPixels(game, 460, 380, 564, 492, [](uint32_t rgb) { return (rgb & 0xC0C0C0u) == 0xC0C0C0u; }), 200);
    // The highlight bar lies on the third row (y 436 to 464) and on no other.
    const auto gold = [](uint32_t rgb) {
        const uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
        return r > 0x50 && r > b + 0x30 && g > b + 0x10;
    };
    EXPECT_GT(CountPixels(game, 380, 440, 440, 460, gold), 900);
    EXPECT_EQ(CountPixels(game, 380, 384, 440, 432, gold), 0);
    EXPECT_EQ(CountPixels(game, 380, 468, 440, 488, gold), 0);
    // The volume bar is drawn from its left end (x 362) to 28% of its 300
    // pixels, and no further.
    EXPECT_NEAR(VolumeBarEnd([&](int x, int y) { return game.m_lastFrame[static_cast<size_t>(y) * 1024 + x]; }),
                362 + 0.28 * 300, 3);
    EXPECT_GT(CountPixels(game, 366, 296, 440, 304, IsVolumeBarGreen), 0.9 * 74 * 8);
    // At the full volume the dialog opened with, the bar ran the whole length.
    ASSERT_EQ(game.m_screenshotsWritten.size(), 1u);
    tImage opened;
    ASSERT_TRUE(ReadImageFile(game.m_screenshotsWritten[0], opened));
    ASSERT_EQ(opened.iWidth, 1024u);
    const tImageLevel& level = opened.levels[0];
    EXPECT_NEAR(VolumeBarEnd([&](int x, int y) {
                    const uint8_t* p = &level.bytes[static_cast<size_t>(y) * level.iPitch + static_cast<size_t>(x) * 4];
                    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
                }),
                662, 3);
    const std::string shot = game.WriteScreenshot("frontend-settings.png");
    ASSERT_FALSE(shot.empty());
    EXPECT_FALSE(mainAtEnd);   // the Back button has not been pressed yet
}

TEST(EndToEnd, FrontendMainDialogAnswersTheMouseAndTheKeyboard)
{
    CGameHarness game;
    game.m_bShowcaseGlue = true;
    game.m_bWindow       = true;
    game.m_iTicks        = 120;
    game.m_sReplayScript = "wait 20\n"
                           "mouse to 607 280\nframe\nwait 2\n"
                           "mouse click left\nframe\nwait 3\n"
                           "mouse to 512 400\nframe\nwait 2\n"
                           "mouse click left\nframe\nwait 3\n"
                           "text Ostrel!\nframe\nwait 3\n"
                           "key tap Backspace\nframe\nwait 3\n"
                           "text abcdefgh\nframe\nwait 3\n"
                           "mouse to 520 218\nframe\nwait 40\n";

    bool        initialTab = false, pageA = true, pageB = false, soundOnAtStart = false, soundOn = true;
    std::string name, toolTipEarly, toolTipLate;
    int         shownTick = -1, restTick = -1;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        pageA = CAIDialog::IsControlVisible(hashstring("PageA"), true);
        pageB = CAIDialog::IsControlVisible(hashstring("PageB"), true);
        if (tick == 15) {
            // The main dialog is active on its first tab: the page shows and
            // the tab's own button hides.
            initialTab = CFrontendManager::Instance().GetActiveDialogID() == hashstring("Main") && pageA && !pageB &&
                         !CAIDialog::IsControlVisible(hashstring("TabA"), true) &&
                         CAIDialog::IsControlVisible(hashstring("TabB"), true);
        }
        soundOn = CAIDialog::IsCheckBoxChecked(hashstring("SoundOn"), false);
        if (tick == 15) {
            soundOnAtStart = soundOn;
        }
        CBroker::Instance().GetStringSubParameter("View\\Frontend\\sName", name);
        float x = 0.0f;
        CBroker::Instance().GetFloatSubParameter("Mouse\\fXPosition", x);
        if (restTick < 0 && x == 520.0f) {
            restTick = tick;
        }
        const std::string shown = ShownToolTip();
        if (shownTick < 0 && !shown.empty()) {
            shownTick = tick;
        }
        toolTipLate = shown;
    };

    ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);
    EXPECT_EQ(game.m_iTicksRun, 120);
    EXPECT_TRUE(initialTab);
    EXPECT_FALSE(pageA);             // the second tab's button switched the pages
    EXPECT_TRUE(pageB);
    // The check box showed the sound on and the click turned it off, into
    // the options.
    EXPECT_TRUE(soundOnAtStart);
    EXPECT_FALSE(soundOn);
    EXPECT_TRUE(gaGlobalOptions::Instance().bMute);
    EXPECT_EQ(name, "Ostrelabcdef"); // twelve code units at most; Backspace took the "!"
    // The tooltip of the Play button, after the rest and not before.
    EXPECT_EQ(toolTipLate, "Start the adventure");
    ASSERT_GE(restTick, 0);
    EXPECT_GE(shownTick - restTick, 20);
    EXPECT_LE(shownTick - restTick, 24);

    ASSERT_EQ(game.m_iFrameWidth, 1024u);
    // The hint in the image font is drawn, centred.
    EXPECT_GT(CountPixels(game, 380, 524, 644, 546, [](uint32_t rgb) { return (rgb & 0xFF) > 0x80; }), 100);
    // The tooltip's background is drawn right of and above the pointer.
    EXPECT_GT(CountPixels(game, 520, 190, 640, 216, IsToolTipCream), 1000);
    const std::string shot = game.WriteScreenshot("frontend-main.png");
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(std::filesystem::file_size(shot), 0u);
}

// The Settings button cross-fades to the settings dialog and Back returns.
TEST(EndToEnd, FrontendSettingsButtonCrossFadesToTheSettingsDialogAndBack)
{
    CGameHarness game;
    game.m_bShowcaseGlue = true;
    game.m_bWindow       = true;
    game.m_iTicks        = 100;
    game.m_sReplayScript = "wait 20\n"
                           "mouse to 512 610\nframe\nwait 2\n"
                           "mouse click left\nframe\nwait 20\n"
                           "mouse to 512 394\nframe\nwait 2\n"
                           "mouse click left\nframe\nwait 5\n"
                           "mouse to 500 600\nframe\nwait 2\n"
                           "mouse click left\nframe\nwait 30\n";

    const hashstring main("Main"), settings("Settings"), button("OpenSettings");
    int  firstActiveTick = -1, messageTick = -1, settingsActiveTick = -1;
    bool mainHadFocus = false, switchPendingAfterMessage = false, noneActiveDuringFade = true;
    bool sawBackMessage = false;
    hashstring activeAtEnd;
    uint32_t   speakerAlphaAtOpen = 0;
    bool       highlightAtOpen = true, highlightAfterPick = false;
    tAudioHandle streamAtEnd = 0;
    std::vector<std::string> musicStarts;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        CFrontendManager& manager = CFrontendManager::Instance();
        if (tick == 5) {
            CBroker::Instance().SetFloatSubParameter(kVolumePath, 30.0f);
        }
        const hashstring& active  = manager.GetActiveDialogID();
        if (firstActiveTick < 0 && active == main) {
            firstActiveTick = tick;
        }
        for (const tMessage& message : CMessagesBroker::Instance().GetCurrentMessages()) {
            if (messageTick < 0 && message.iID == MSG_FRONTEND_SWITCH_DIALOG && message.sArgument == "Settings") {
                messageTick = tick;
                // The click came from the main dialog, active and focused on the button.
                mainHadFocus = active == main && manager.GetFocusedControlID() == button;
            }
            sawBackMessage = sawBackMessage ||
                             (message.iID == MSG_FRONTEND_SWITCH_DIALOG && message.sArgument == "Main");
        }
        if (messageTick >= 0 && tick > messageTick && settingsActiveTick < 0) {
            switchPendingAfterMessage = switchPendingAfterMessage || manager.IsSwitchPending();
            if (active == settings) {
                settingsActiveTick = tick;
                const CAIFrontendControl* speaker = manager.FindControl(hashstring("VolumeSpeaker"), true);
                speakerAlphaAtOpen = speaker && speaker->GetOwner() ? speaker->GetOwner()->GetAlpha() : 0u;
                highlightAtOpen = TracksHighlightVisible();
            } else if (!active.empty()) {
                noneActiveDuringFade = false;
            }
        }
        for (const tMessage& message : CMessagesBroker::Instance().GetCurrentMessages()) {
            if (message.iID == MSG_MUSIC_START) {
                musicStarts.push_back(message.sArgument);
            }
        }
        if (active == settings) {
            highlightAfterPick = TracksHighlightVisible();
        }
        streamAtEnd = CMusicManager::Instance().GetSlot(0).stream;
        activeAtEnd = active;
    };

    ASSERT_EQ(game.Run({"/scene", "Frontend.xml"}), 0);
    EXPECT_GE(firstActiveTick, 0);
    ASSERT_GE(messageTick, 0);   // the button posted the switch on the click
    EXPECT_GT(messageTick, firstActiveTick);
    EXPECT_TRUE(mainHadFocus);
    EXPECT_TRUE(switchPendingAfterMessage);
    EXPECT_TRUE(noneActiveDuringFade);
    // The manager acts on the message in the next tick's update and takes ten
    // steps; the tenth makes the settings dialog active.
    ASSERT_GE(settingsActiveTick, 0);
    EXPECT_EQ(settingsActiveTick - messageTick, 10);
    // The fade-in left the dialog opaque; the speaker went back to the
    // volume's alpha as the dialog opened: 48 + 30% of the way to 255.
    EXPECT_EQ(speakerAlphaAtOpen, 110u);
    // No music played, so no row was lit; a click on the first row started
    // its track, though the list had it selected all along, and lit it.
    EXPECT_FALSE(highlightAtOpen);
    EXPECT_EQ(musicStarts, std::vector<std::string>{"Intro.ogg,CrossFade"});
    EXPECT_TRUE(highlightAfterPick);
    EXPECT_NE(streamAtEnd, 0u);
    EXPECT_TRUE(sawBackMessage);
    EXPECT_EQ(activeAtEnd, main);
    // The buttons click as they act: every event they name is in the sound table.
    EXPECT_EQ(game.Log().Count("failed to find event"), 0);

    ASSERT_EQ(game.m_iFrameWidth, 1024u);
    // Back on the main dialog: its green tab page shows, the settings' bar is gone.
    const int green = CountPixels(game, 420, 330, 604, 354, [](uint32_t rgb) {
        return (rgb >> 8 & 0xFF) > 0xB0 && (rgb >> 16 & 0xFF) < 0xB0;
    });
    const int bar = CountPixels(game, 470, 292, 554, 312, [](uint32_t rgb) {
        return (rgb >> 8 & 0xFF) > 0x30 && (rgb >> 16 & 0xFF) < 0x30 && (rgb & 0xFF) < 0x30;
    });
    EXPECT_GT(green, 20);
    EXPECT_EQ(bar, 0);
    const std::string shot = game.WriteScreenshot("frontend-back.png");
    ASSERT_FALSE(shot.empty());
}

TEST(EndToEnd, FrontendPlayResetsTheSceneAndLoadsTheWorld)
{
    CGameHarness game;
    game.m_bShowcaseGlue = true;
    game.m_bWindow       = true;
    game.m_iTicks        = 60;
    game.m_sReplayScript = "wait 20\n"
                           "mouse to 512 210\nframe\nwait 2\n"
                           "mouse click left\nframe\nwait 10\n";
    int resetTick = -1, loadTick = -1;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        for (const tMessage& message : CMessagesBroker::Instance().GetCurrentMessages()) {
            if (resetTick < 0 && message.iID == MSG_RESET_SCENE) {
                resetTick = tick;
            }
            if (loadTick < 0 && message.iID == MSG_LOAD_SCENE && message.sArgument == "World.xml") {
                loadTick = tick;
            }
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml", "/debuginfolevel", "2"}), 0);
    EXPECT_EQ(game.m_iTicksRun, 60);
    ASSERT_GE(resetTick, 0);
    EXPECT_GE(loadTick, resetTick);
    // The old scene goes before the world is asked for.
    const std::vector<std::string>& lines = game.Log().Lines();
    int reset = -1, load = -1;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        reset = reset < 0 && lines[i].find("Reset scene.") != std::string::npos ? i : reset;
        load  = load < 0 && lines[i].find("Load scene: World.xml.") != std::string::npos ? i : load;
    }
    ASSERT_GE(reset, 0);
    EXPECT_GT(load, reset);
    EXPECT_TRUE(game.Log().Contains("World: the scene is up."));
    // The frontend went with the scene.
    EXPECT_EQ(CFrontendManager::Instance().FindControl(hashstring("Play"), true), nullptr);
    const std::string shot = game.WriteScreenshot("frontend-play-world.png");
    ASSERT_FALSE(shot.empty());
}

namespace {

// A row of the credits as a tick saw it: its height on the screen (the
// dialog lies at the screen's origin) and its alpha.
struct tCreditsRow
{
    float    fY;
    uint32_t iAlpha;
    std::string sText;
};

std::vector<tCreditsRow> CreditsRows()
{
    std::vector<tCreditsRow> rows;
    CAIDialog* credits = CFrontendManager::Instance().FindDialog(hashstring("Credits"));
    const CEntity* dialog = credits ? credits->GetOwner() : nullptr;
    const CEntity* text = dialog ? dialog->GetChildByName("CreditsText") : nullptr;
    for (const CEntity* row = text ? text->GetFirstChild() : nullptr; row; row = row->GetNext()) {
        rows.push_back({GetTranslation(row->GetGlobalMatrix()).y, row->GetAlpha(), row->GetText()});
    }
    return rows;
}

// The brightest channel of the pixels in a band of an image's rows across
// the credits' window.
template <typename Pixel>
uint32_t BrightestInBand(Pixel pixel, int y0, int y1)
{
    uint32_t brightest = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = 330; x < 694; ++x) {
            const uint32_t rgb = pixel(x, y);
            brightest = std::max({brightest, rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF});
        }
    }
    return brightest;
}

}  // namespace

// The Credits button (with its tooltip) cross-fades to the credits: they
// roll up through the window, fading at its edges, the dial follows how far
// they have rolled, Back returns to the main dialog and the credits start
// from the top when the dialog opens again.
TEST(EndToEnd, FrontendCreditsRollUpFadingAtTheEdgesAndTheDialFollows)
{
    CGameHarness game;
    game.m_bShowcaseGlue = true;
    game.m_bWindow       = true;
    game.m_iTicks        = 450;
    game.m_screenshotsAt = {{300, "frontend-credits-a.png"}, {340, "frontend-credits-b.png"}};
    game.m_sReplayScript = "wait 10\n"
                           "mouse to 512 680\nframe\nwait 30\n"
                           "mouse click left\nframe\nwait 2\n"
                           "mouse to 900 700\nframe\nwait 310\n"
                           "mouse to 512 640\nframe\nwait 2\n"
                           "mouse click left\nframe\nwait 30\n"
                           "mouse to 512 680\nframe\nwait 2\n"
                           "mouse click left\nframe\nwait 40\n";
    const hashstring main("Main"), credits("Credits");
    std::map<int, std::vector<tCreditsRow>> rowsAt;
    std::map<int, float> progressAt;
    std::map<int, CPlane> dialPlaneAt;
    std::map<int, hashstring> activeAt;
    std::string tip;
    int openedTick = -1, fadingRows = 0, rowsOverPanel = 0;
    game.m_onTick = [&](CMyD3DApplication&, int tick) {
        activeAt[tick] = CFrontendManager::Instance().GetActiveDialogID();
        if (openedTick < 0 && activeAt[tick] == credits) {
            openedTick = tick;
        }
        if (tick == 38) {
            tip = ShownToolTip();
        }
        rowsAt[tick] = CreditsRows();
        // While the dialog fades, no row shows more opaque than its panel.
        CAIDialog* dialog = CFrontendManager::Instance().FindDialog(credits);
        const CEntity* panel = dialog ? dialog->GetOwner()->GetChildByName("Panel") : nullptr;
        if (panel && panel->IsVisibleGlobal() && panel->GetAlpha() < 255u) {
            for (const tCreditsRow& row : rowsAt[tick]) {
                fadingRows += 1;
                rowsOverPanel += row.iAlpha > panel->GetAlpha() ? 1 : 0;
            }
        }
        float progress = -1.0f;
        CBroker::Instance().GetFloatSubParameter("View\\Credits\\fProgress", progress);
        progressAt[tick] = progress;
        const CAIFrontendControl* dial = CFrontendManager::Instance().FindControl(hashstring("CreditsProgress"), true);
        const CModel* model = dial && dial->GetOwner() ? dial->GetOwner()->GetModel() : nullptr;
        if (model && !model->clipPlanes.empty()) {
            dialPlaneAt[tick] = model->clipPlanes[0];
        }
    };
    ASSERT_EQ(game.Run({"/scene", "Frontend.xml"}), 0);
    EXPECT_EQ(tip, "Who made this demo");
    ASSERT_GT(openedTick, 40);
    // The buttons click as they act: every event they name is in the sound table.
    EXPECT_EQ(game.Log().Count("failed to find event"), 0);

    // The text rolls up one pixel a tick through the window: a row seen in
    // both screenshots is 40 pixels higher in the second.
    const auto rowNamed = [&](int tick, const std::string& text) -> const tCreditsRow* {
        for (const tCreditsRow& row : rowsAt[tick]) {
            if (row.sText == text) {
                return &row;
            }
        }
        return nullptr;
    };
    const tCreditsRow* demoA = rowNamed(300, "A demo by Quarel Games");
    const tCreditsRow* demoB = rowNamed(340, "A demo by Quarel Games");
    ASSERT_TRUE(demoA && demoB);
    EXPECT_FLOAT_EQ(demoA->fY - demoB->fY, 40.0f);

    ASSERT_EQ(game.m_screenshotsWritten.size(), 2u);
    std::vector<tImage> shots(2);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(ReadImageFile(game.m_screenshotsWritten[i], shots[i]));
        ASSERT_EQ(shots[i].iWidth, 1024u);
    }
    const auto pixelOf = [&](size_t shot) {
        return [&, shot](int x, int y) {
            const tImageLevel& level = shots[shot].levels[0];
            const uint8_t* p = &level.bytes[static_cast<size_t>(y) * level.iPitch + static_cast<size_t>(x) * 4];
            return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
        };
    };
    // In each screenshot the rows are drawn where they are, opaque in the
    // window's middle, dimmed near its edges (bottom 500, top 190, fades of
    // 70) with their alpha: pixels of the rows in the state of that tick.
    int fadedBottom = 0, fadedTop = 0;
    for (size_t i = 0; i < 2; ++i) {
        const int tick = i == 0 ? 300 : 340;
        SCOPED_TRACE(tick);
        for (const tCreditsRow& row : rowsAt[tick]) {
            if (row.sText.empty() || row.fY < 200.0f || row.fY > 490.0f) {
                continue;
            }
            const int y = static_cast<int>(row.fY);
            const uint32_t brightest = BrightestInBand(pixelOf(i), y - 8, y + 8);
            if (row.iAlpha == 255u) {
                EXPECT_GT(brightest, 0xC0u) << row.sText;
            } else if (row.iAlpha < 160u) {
                EXPECT_LT(brightest, 0xB0u) << row.sText;
                EXPECT_GT(brightest, 0x10u) << row.sText;
                (row.fY > 345.0f ? fadedBottom : fadedTop) += 1;
            }
        }
    }
    EXPECT_GT(fadedBottom, 0);
    EXPECT_GT(fadedTop, 0);

    // The dial follows the share of the credits rolled, without going back
    // while the dialog is open, and its clip plane turns with it: from the
    // ring's left end (180 degrees) towards its right end (0 degrees).
    for (int tick = openedTick + 1; tick < 350; ++tick) {
        EXPECT_GE(progressAt[tick], progressAt[tick - 1]) << tick;
    }
    const float rolled = progressAt[340];
    EXPECT_GT(rolled, 10.0f);
    EXPECT_LT(rolled, 50.0f);
    const float angle = 3.14159265f * (1.0f - rolled / 100.0f);
    EXPECT_NEAR(dialPlaneAt[341].a, -std::sin(angle), 1e-4f);
    EXPECT_NEAR(dialPlaneAt[341].c, std::cos(angle), 1e-4f);
    // On the screen: the ring's left end (centre 512,592, radius 34 to 54)
    // is golden, its right end still dark.
    const auto gold = [](uint32_t rgb) {
        const uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
        return r > 0xA0 && g > 0x78 && b < r * 3 / 4;
    };
    int goldLeft = 0, goldRight = 0;
    for (int y = 582; y < 590; ++y) {
        for (int x = 460; x < 476; ++x) {
            goldLeft += gold(pixelOf(1)(x, y)) ? 1 : 0;
            goldRight += gold(pixelOf(1)(1024 - x, y)) ? 1 : 0;
        }
    }
    EXPECT_GT(goldLeft, 60);
    EXPECT_EQ(goldRight, 0);

    // Back returned to the main dialog and the credits went with their
    // dialog; opened again, they start from their first line.
    int mainAgainTick = -1;
    for (int tick = 350; tick < 400 && mainAgainTick < 0; ++tick) {
        mainAgainTick = activeAt[tick] == main ? tick : -1;
    }
    ASSERT_GT(mainAgainTick, 0);
    EXPECT_TRUE(rowsAt[mainAgainTick + 2].empty());
    EXPECT_GT(fadingRows, 0);   // rows were there as Back faded the dialog out ...
    EXPECT_EQ(rowsOverPanel, 0);   // ... and faded with it
    EXPECT_EQ(progressAt[mainAgainTick + 2], 0.0f);
    EXPECT_EQ(activeAt[449], credits);
    ASSERT_FALSE(rowsAt[449].empty());
    EXPECT_EQ(rowsAt[449].front().sText, "Ostrel 2");
    EXPECT_LT(progressAt[449], 10.0f);
    const std::string shot = game.WriteScreenshot("frontend-credits-again.png");
    ASSERT_FALSE(shot.empty());
}
