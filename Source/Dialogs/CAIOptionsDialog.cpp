/*
 * Keeps the options page and the global options in step. CanActivate copies the options into the
 * sliders and check boxes. Each Tick reads the sliders back, stores whole volumes in 0..100 when
 * they differ, refreshes the full-screen box and the dialogue-advance controls, and handles the
 * tick's first button press by flipping the matching option. The new sound volume is played only
 * once the mouse and joystick buttons are up, so dragging a slider plays the sample once at the
 * end, not on every tick.
 */
#include "Source/Dialogs/CAIOptionsDialog.h"

#include <cmath>
#include <limits>

#include "Source/Options/gaGlobalOptions.h"
#include "Source/Windows/WindowHelpers.h"
#include "engine/app/CD3DApplication.h"
#include "engine/frontend/CAISlider.h"
#include "engine/frontend/CFrontendManager.h"
#include "engine/input/CInputDevice.h"
#include "engine/input/CInputDeviceManager.h"
#include "engine/sound/CMusicManager.h"
#include "engine/xml/enXml.h"

namespace {

// The page's controls, interned once.
struct tOptionsControls
{
    hashstring music{"Options\\MusicVolume"};
    hashstring sound{"Options\\SoundVolume"};
    hashstring mute{"Options\\Mute"};
    hashstring fullScreen{"Options\\FullScreen"};
    hashstring autoSave{"Options\\AutoSave"};
    hashstring voiceover{"Options\\Voiceover"};
    hashstring dlgAutoswitch{"Options\\DlgAutoswitch"};
    hashstring dlgAutoswitchTxt{"Options\\DlgAutoswitchTxt"};
    hashstring dlgAutoswitchTxtGray{"Options\\DlgAutoswitchTxtGray"};
    hashstring credits{"Options\\Credits"};
};

const tOptionsControls& Ids()
{
    // Built on first use, so each name is hashed once rather than on every tick.
    static const tOptionsControls s_ids;
    return s_ids;
}

bool IsFullScreen()
{
    const CD3DApplication* app = CD3DApplication::GetLive();
    // When there is no live application, the page treats the display as windowed.
    return app && !app->IsWindowed();
}

// Slider values truncated towards zero into 0..100; a value that is no
// number keeps the option as it is.
bool TruncateVolume(float value, int32_t& volume)
{
    // NaN or infinity returns false and leaves volume as it was passed in.
    if (!std::isfinite(value)) {
        return false;
    }
    const float truncated = std::trunc(value);
    // Example: 57.9 gives 57; -3.2 truncates to -3 and gives 0; 140 gives 100.
    volume = truncated < 0.0f ? 0 : truncated > 100.0f ? 100 : static_cast<int32_t>(truncated);
    return true;
}

}  // namespace

CAIOptionsDialog::CAIOptionsDialog(const enXml& element) : CAIDialog(element)
{
    element.GetStringSubParameter(hashstring("sSoundVolumeEvent"), m_sSoundVolumeEvent);
}

void CAIOptionsDialog::RefreshVoiceover()
{
    const gaGlobalOptions& options = gaGlobalOptions::Instance();
    // With voice-over off, the gray caption shows and the auto-advance box is disabled, though its
    // check mark still mirrors the option.
    SetControlVisible(Ids().dlgAutoswitchTxt, options.bEnableVoiceover);
    SetControlVisible(Ids().dlgAutoswitchTxtGray, !options.bEnableVoiceover);
    EnableControl(Ids().dlgAutoswitch, options.bEnableVoiceover);
    SetCheckBoxChecked(Ids().dlgAutoswitch, options.bEnableDlgAutoswitch);
}

bool CAIOptionsDialog::CanActivate()
{
    const gaGlobalOptions& options = gaGlobalOptions::Instance();
    // Seeded from the options, so the first Tick after activation finds the sliders equal to the
    // stored volumes and changes nothing.
    m_fMusicVolume = float(options.iMusicVolume);
    m_fSoundVolume = float(options.iSoundVolume);
    CAISlider::SetSliderValue(Ids().music, m_fMusicVolume);
    CAISlider::SetSliderValue(Ids().sound, m_fSoundVolume);
    SetCheckBoxChecked(Ids().mute, options.bMute);
    SetCheckBoxChecked(Ids().fullScreen, IsFullScreen());
    SetCheckBoxChecked(Ids().autoSave, options.bEnableAutoSave);
    SetCheckBoxChecked(Ids().voiceover, options.bEnableVoiceover);
    SetCheckBoxChecked(Ids().dlgAutoswitch, options.bEnableDlgAutoswitch);
    SetCheckBoxChecked(Ids().fullScreen, IsFullScreen());
    RefreshVoiceover();
    return true;
}

void CAIOptionsDialog::OnButton(const std::string& pressed)
{
    gaGlobalOptions& options = gaGlobalOptions::Instance();
    // The pressed text is hashed once and compared with the interned control names.
    const hashstring id(pressed);
    if (id == Ids().fullScreen) {
        if (CD3DApplication* app = CD3DApplication::GetLive()) {
            app->ToggleFullscreen();
        }
    } else if (id == Ids().mute) {
        // The flag flips, and the music manager is asked to update its volume so the change is
        // heard at once.
        options.bMute = !options.bMute;
        CMusicManager::Instance().UpdateMusicVolume(1.0f);
    } else if (id == Ids().autoSave) {
        options.bEnableAutoSave = !options.bEnableAutoSave;
    } else if (id == Ids().voiceover) {
        options.bEnableVoiceover = !options.bEnableVoiceover;
        SetCheckBoxChecked(Ids().fullScreen, IsFullScreen());
        RefreshVoiceover();
    } else if (id == Ids().dlgAutoswitch) {
        options.bEnableDlgAutoswitch = !options.bEnableDlgAutoswitch;
    } else if (id == Ids().credits) {
        // The credits alone: the finish scene's words and fireworks are the
        // victory's, which the player may not have won yet.
        CFrontendManager::Instance().SetRunning(false);
        PostMessageTexts({"ResetScene", "ClearLevel", "LoadScene(Credits.xml)"});
    }
}

void CAIOptionsDialog::Tick()
{
    CAIDialog::Tick();
    // An inactive page leaves the options alone even while it ticks.
    if (!IsActive()) {
        return;
    }
    gaGlobalOptions& options = gaGlobalOptions::Instance();
    m_fMusicVolume = CAISlider::GetSliderValue(Ids().music, m_fMusicVolume);
    m_fSoundVolume = CAISlider::GetSliderValue(Ids().sound, m_fSoundVolume);
    int32_t volume = 0;
    // A volume is written only when it differs, so the music is updated only on a real change.
    if (TruncateVolume(m_fMusicVolume, volume) && volume != options.iMusicVolume) {
        options.iMusicVolume = volume;
        CMusicManager::Instance().UpdateMusicVolume(1.0f);
    }
    if (TruncateVolume(m_fSoundVolume, volume) && volume != options.iSoundVolume) {
        options.iSoundVolume  = volume;
        m_bSoundVolumeChanged = true;
    }
    // The flag survives across ticks: a change made while a button is held waits for the release
    // before the sample plays.
    if (m_bSoundVolumeChanged) {
        const CInputDeviceManager& devices  = CInputDeviceManager::Instance();
        const bool                 mouseDown = devices.GetMouse() && devices.GetMouse()->IsButtonDown(0);
        const bool                 stickDown = devices.GetJoystick() && devices.GetJoystick()->IsButtonDown(0);
        if (!mouseDown && !stickDown) {
            CMusicManager::Instance().PlaySoundByName(m_sSoundVolumeEvent);
            m_bSoundVolumeChanged = false;
        }
    }
    // Kept in step with the application on every tick, not only when the box is pressed.
    SetCheckBoxChecked(Ids().fullScreen, IsFullScreen());
    RefreshVoiceover();
    std::string pressed;
    if (FirstButtonPress(pressed)) {
        OnButton(pressed);
    }
}
