#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/log/CDebugLog.h"
#include "engine/platform/audio/CPlatformAudio.h"
#include "engine/platform/core/CPlatformClock.h"
#include "engine/sound/CMusicManager.h"
#include "engine/sound/SoundEnvironment.h"
#include "engine/sound/SoundTable.h"
#include "tests/engine/platform/audio/AudioFixtures.h"
#include "tests/support/CLogCapture.h"
#include "tests/support/CTempFolder.h"

// A program folder with "Sound" and "Music", an optional group file, the
// options, the message board's current list and the sound table as the test
// sets them, the silent audio output on a virtual clock in milliseconds.
class SoundTestWorld : public ::testing::Test
{
protected:
    static constexpr int kRate = 8000;

    CTempFolder                m_folder;
    int64_t                    m_iNowMs = 1000;
    tSoundOptions              m_options;
    tSoundTableDoc             m_table;
    bool                       m_bTableReadable = true;
    std::vector<tSoundMessage> m_messages;
    // Group-file members by their path below the program folder ("\Music\x.ogg").
    std::map<std::string, std::string> m_grouped;
    std::string                        m_sArchive;
    CLogCapture                        m_log;
    int                                m_iDebugLevel = 1;

    void SetUp() override;
    void TearDown() override;

    // The program folder in the engine's path form ("Z:\tmp\...\").
    std::string ProgramFolder() const;
    // A mono WAV tone of `seconds` in the folder (e.g. "Sound/a.wav").
    std::string WriteTone(const std::string& relative, double seconds, eToneFormat format = TONE_WAV);
    // Tone bytes for a group-file member.
    std::string ToneBytes(double seconds, eToneFormat format = TONE_WAV);
    // Writes the group file from m_grouped.
    void        BuildArchive();

    CMusicManager&  Manager() { return CMusicManager::Instance(); }
    // Destroys the manager (which closes the output) and opens a fresh
    // silent output for the next one, which reads the table again.
    void            RestartManager();
    CPlatformAudio& Audio()   { return *CSoundDevice::Get(); }
    void            Advance(int milliseconds) { m_iNowMs += milliseconds; }
    // One game tick: the clock moves 1/60 s, the manager updates.
    void            Tick(int count = 1);

    float Volume(tAudioHandle channel);
    float Seconds(tAudioHandle channel, uint64_t bytes) { return float(Audio().BytesToSeconds(channel, bytes)); }
    float LengthSeconds(tAudioHandle channel) { return Seconds(channel, Audio().GetLength(channel)); }
    float PositionSeconds(tAudioHandle channel) { return Seconds(channel, Audio().GetPosition(channel)); }

    // An event of the "SoundEvents" layout.
    static tSoundEventRecord Event(const std::string& name, const std::string& files);
    // The table with one category holding the events.
    void UseEvents(const std::vector<tSoundEventRecord>& events, int categoryVolume = 100, float categoryPitch = 0.0f,
                   const std::string& category = "Default");
};
