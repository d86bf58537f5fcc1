#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/sound/CSoundChannel.h"
#include "engine/sound/CSoundEvent.h"

struct tSoundTableDoc;
struct tSoundMessage;

// One of the two music slots: the stream heard (slot 0) or the one coming
// in during a switch (slot 1), with its fade.
struct tMusicSlot
{
    tAudioHandle stream         = 0;
    float        fVolume        = 100.0f;   // 0..100, the level now applied
    float        fTarget        = 100.0f;   // the level the fade moves to
    float        fStep          = 0.0f;     // change per tick, signed
    bool         bFreeWhenSilent  = false;  // free the stream once the target is reached
    bool         bPlayWhenPromoted = false; // waits; starts when it moves to slot 0
};

// How a new piece of music replaces the one playing; how music stops.
enum eMusicSwitchType { MUSICSWITCH_INSTANT = 0, MUSICSWITCH_THROUGHSILENCE = 1, MUSICSWITCH_CROSSFADE = 2 };
enum eMusicStopType { MUSICSTOP_INSTANT = 0, MUSICSTOP_FADEOUT = 2 };

// "Instant", "ThroughSilence", "CrossFade" in any case; else `fallback`.
int ParseSwitchType(const std::string& text, int fallback);
// "Instant", "FadeOut" in any case; else `fallback`.
int ParseStopType(const std::string& text, int fallback);

// The process-wide sound service: sound events by name, the sample cache,
// sound streams, and background music in two slots switched by the messages
// "MusicStart" and "MusicStop". Ticked once per game tick.
class CMusicManager
{
public:
    // Created on first use; it reads the sound table then.
    static CMusicManager& Instance();
    static bool           HasInstance();
    // Stops the music, frees every sound and closes the output.
    static void           DestroyInstance();

    // Opens the output once at start-up (the default device, or a silent
    // one when there is none), unless one was installed already.
    void Init();
    // 0..1; scales every sample and stream (0 while the window is inactive).
    void SetGlobalVolume(float factor);
    // Completes a pending switch and applies the music volume option now.
    void UpdateMusicVolume(float factor);

    // Fills the event table from the parsed sound table (the table is read
    // once, at construction; this is also the entry for tests).
    void LoadSoundEvents(const tSoundTableDoc& doc);

    // The cached sample, loaded on first request; null for the empty name or
    // when it cannot be loaded (nothing is cached then).
    const CSoundSample* GetSoundByName(const std::string& name);
    tSoundPlaybackPtr   PlaySoundByName(const std::string& eventName);
    void                PlaySoundEvents(const std::vector<std::string>& eventNames);
    // Every event of the category; the empty name means every event.
    void                PrecacheAllSoundEvents(const std::string& category);

    // A stream of a sound file (named relative to the sound table's folder),
    // through a tempo effect when the pitch is not 0. Handle 0 on failure.
    CSoundChannel CreateSoundStream(const std::string& name, int volume, int pan, float pitch, bool loop,
                                    bool play);
    // False when the file cannot be opened; the slots are then unchanged.
    bool CreateMusicStream(const std::string& name, int switchType);
    void StopMusic(int stopType);

    void Update();
    void HandleMusicMessages(const std::vector<tSoundMessage>& messages);

    const tMusicSlot&  GetSlot(int index) const { return m_slots[index & 1]; }
    const CSoundEvent* FindEvent(const std::string& name) const;
    size_t             GetEventCount() const { return m_events.size(); }
    const std::string& GetTablePath() const { return m_sTablePath; }

    ~CMusicManager();

private:
    CMusicManager();
    CMusicManager(const CMusicManager&) = delete;
    CMusicManager& operator=(const CMusicManager&) = delete;

    const CSoundSample* LoadSample(const std::string& name);
    void                StepFade(tMusicSlot& slot);
    void                FreeSlotStream(tMusicSlot& slot);
    void                SetSlotAttribute(const tMusicSlot& slot, float volume);
    float               MusicLevel() const;
    void                HandleMusicStart(const std::string& argument);
    void                HandleMusicStop(const std::string& argument);

    std::map<std::string, CSoundEvent>                   m_events;
    std::map<std::string, std::unique_ptr<CSoundSample>> m_samples;   // never shrinks
    tMusicSlot                                           m_slots[2];
    std::string                                          m_sTablePath;
};
