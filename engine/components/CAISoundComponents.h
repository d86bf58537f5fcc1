#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/broker/CBroker.h"
#include "engine/entity/C_AI.h"
#include "engine/sound/CSoundChannel.h"
#include "engine/sound/CSoundEvent.h"

class CAIBoot;

// Plays sound events of the sound table from a list, in order or at random,
// with a delay in ticks or after the previous one has ended, once or
// looping; can kill its owner after one pass. Without names it plays
// nothing.
class CAIPlaySound : public C_AI
{
public:
    explicit CAIPlaySound(const enXml& element);
    explicit CAIPlaySound(CEntity& owner) : C_AI(&owner) {}

    void Tick() override;
    // The playback is not saved: after a load no sound counts as playing.
    bool SaveState(enXml& element) const override;
    bool LoadState(const enXml& element) override;

    const std::vector<std::string>& GetSoundNames() const { return m_soundNames; }
    int32_t GetNumSoundsPlayed() const { return m_iNumSoundsPlayed; }

private:
    void StartNextSound();

    std::vector<std::string> m_soundNames;
    int32_t           m_iDelay = 0;           // ticks
    int32_t           m_iNumTicks = 0;
    bool              m_bRandomChoice = false;
    bool              m_bWaitForPrevFinish = false;
    int32_t           m_iNumSoundsPlayed = 0;
    bool              m_bLoop = false;
    bool              m_bDieOnFinish = false;
    tSoundPlaybackPtr m_playback;             // the last sound started one by one
    bool              m_bFirstTick = true;
};

// Plays one sound file as a stream, opened on the first tick and optionally
// faded in; afterwards it keeps the stream's volume in step with the options.
class CAIPlayStreamSound : public C_AI
{
public:
    explicit CAIPlayStreamSound(const enXml& element);
    explicit CAIPlayStreamSound(CEntity& owner) : C_AI(&owner) {}
    ~CAIPlayStreamSound() override;

    void Tick() override;

    const CSoundChannel& GetStream() const { return m_stream; }
    int32_t GetFadeInTime() const { return m_iFadeInTime; }

private:
    std::string   m_sFileName;
    int32_t       m_iVolume = 100;       // percent
    int32_t       m_iPan = 0;            // -100 .. 100
    float         m_fPitch = 0.0f;       // used only with the pitching option
    int32_t       m_iFadeInTime = 0;     // milliseconds
    bool          m_bLoop = false;
    bool          m_bDieOnFinish = false;
    CSoundChannel m_stream;
    bool          m_bFirstTick = true;
};

// A stream whose volume follows a broker flag, fading between two volumes;
// silent, it is paused (after a timeout stopped) or kills its owner. A file
// that cannot be opened is tried again only after the next silence.
class CAIPlayStreamSoundByBroker : public C_AI
{
public:
    explicit CAIPlayStreamSoundByBroker(const enXml& element);
    explicit CAIPlayStreamSoundByBroker(CEntity& owner) : C_AI(&owner) {}
    ~CAIPlayStreamSoundByBroker() override;

    void Tick() override;

    const CSoundChannel& GetStream() const { return m_stream; }
    float   GetCurrentVolume() const { return m_fCurrentVolume; }
    int32_t GetSilenceTimeout() const { return m_iSilenceTimeout; }

private:
    std::string   m_sFileName;
    std::string   m_sBrokerValue;
    bool          m_bDefaultValue = false;
    float         m_fVolumeOnTrue = 100.0f;    // percent
    float         m_fVolumeOnFalse = 0.0f;
    float         m_fStepToTrue = 0.0f;        // percent per tick; 0 jumps
    float         m_fStepToFalse = 0.0f;
    bool          m_bKillOnSilence = false;
    int32_t       m_iSilenceTimeout = 60;      // ticks; 0 or less: never stopped
    int32_t       m_iSilenceCountdown = 0;
    float         m_fCurrentVolume = 100.0f;
    int32_t       m_iPan = 0;
    float         m_fPitch = 0.0f;
    bool          m_bLoop = true;
    bool          m_bDieOnFinish = false;
    bool          m_bOpenFailed = false;       // no retry until the volume has been silent
    CBrokerPath   m_brokerPath;
    CSoundChannel m_stream;
};

// Registers "CAIPlaySound", "CAIPlayStreamSound" and
// "CAIPlayStreamSoundByBroker" with the component factory.
void RegisterSoundPlayerComponentClasses(CAIBoot& boot);
