#pragma once
#include <string>

#include "engine/frontend/CAIDialog.h"

// The options page: music and sound volumes, mute, full screen, autosave,
// voice-over and the automatic advance of dialogue lines. Every change goes
// at once into the options (and the music); the options file is written
// when the program ends. Leaving the page is the opener's business.
class CAIOptionsDialog : public CAIDialog
{
public:
    explicit CAIOptionsDialog(CEntity& owner) : CAIDialog(owner) {}
    // "sSoundVolumeEvent": the sound played to let the player hear a new
    // sound volume.
    explicit CAIOptionsDialog(const enXml& element);

    void Tick() override;
    // Fills the controls from the options; always true.
    bool CanActivate() override;

private:
    void RefreshVoiceover();
    void OnButton(const std::string& pressed);

    float       m_fMusicVolume = 0.0f;
    float       m_fSoundVolume = 0.0f;
    std::string m_sSoundVolumeEvent;
    bool        m_bSoundVolumeChanged = false;
};
