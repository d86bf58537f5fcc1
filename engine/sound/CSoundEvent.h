#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/sound/CSoundChannel.h"

struct tSoundEventRecord;
class CSoundEvent;

// One request to play a sound event: it chooses the event's files, plays
// them as sample voices and follows them tick by tick until it ends. Shared
// by the caller and the event; the event's reference keeps it alive until it
// ends even when the caller dropped its own.
class CSoundEventPlayback : public std::enable_shared_from_this<CSoundEventPlayback>
{
public:
    // Null event: an inert playback, never valid, in no event's list.
    explicit CSoundEventPlayback(CSoundEvent* event);

    // Plays the first file. A start that does not sound (the file cannot be
    // loaded, or no voice is free) stops the playback, so it never lingers
    // in its event's list silent. False then, or when not valid.
    bool Start();
    // Stops the channel and leaves the event; false when it had stopped.
    bool Stop();
    bool IsActive() const { return m_bValid && m_bStarted; }
    // Once per tick, from the event.
    void Update();

    const CSoundChannel& GetChannel() const { return m_channel; }
    int   GetVolume() const { return m_iVolume; }
    float GetPitch() const  { return m_fPitch; }
    // The event goes away first (the music manager is destroyed).
    void  Detach();

private:
    friend class CSoundEvent;

    int  ChooseNextFile();
    bool PlayFile(int index);
    void ApplyRandomization();

    CSoundEvent*         m_event;
    bool                 m_bValid   = false;
    bool                 m_bStarted = false;
    std::vector<int32_t> m_choiceState;   // own choice state; with shared state, the first file chosen
    CSoundChannel        m_channel;
    uint32_t             m_iPlayed = 0;
    int32_t              m_iVolume = 100;
    float                m_fPitch  = 0.0f;
};

using tSoundPlaybackPtr = std::shared_ptr<CSoundEventPlayback>;

// A named entry of the sound table: its files and the rules for playing
// them. Owned by the music manager's table; never copied.
class CSoundEvent
{
public:
    CSoundEvent() = default;
    ~CSoundEvent();
    CSoundEvent(const CSoundEvent&) = delete;
    CSoundEvent& operator=(const CSoundEvent&) = delete;

    // Reads one event; `categoryVolume` and `categoryPitch` are those of the
    // enclosing category (100 and 0 when none). Bad values are logged and
    // replaced by defaults.
    void LoadFromRecord(const tSoundEventRecord& record, int categoryVolume, float categoryPitch);
    // Appends a file; an empty name is ignored.
    void AddFile(const std::string& name);

    // Applies the playback limit, registers and starts a new playback.
    tSoundPlaybackPtr CreatePlayback();
    void              RemovePlayback(CSoundEventPlayback* playback);
    void              UpdatePlaybacks();
    // Loads the samples of every file ahead of use.
    void              Precache();

    const std::string&              GetName() const     { return m_sName; }
    const std::string&              GetCategory() const { return m_sCategory; }
    void                            SetCategory(const std::string& category) { m_sCategory = category; }
    const std::vector<std::string>& GetFiles() const    { return m_files; }
    size_t                          GetPlaybackCount() const { return m_playbacks.size(); }

    int32_t iPlayMode               = 0;
    bool    bLoop                   = false;
    int32_t iSinglePlaybackIs       = 0;
    bool    bIndividualState        = false;
    int32_t iApplyRandomizationMode = 0;
    int32_t iVolume                 = 100;
    int32_t iVolumeRandomization    = 0;
    int32_t iPan                    = 0;
    float   fPitch                  = 0.0f;
    float   fPitchRandomization     = 0.0f;
    bool    bLimitPlayback          = false;
    int32_t iMaxPlaybacks           = 1;
    int32_t iSuppressMethod         = 0;
    int32_t iFadeIn                 = 0;   // kept; nothing depends on them
    int32_t iFadeOut                = 0;

private:
    friend class CSoundEventPlayback;

    std::string                  m_sName;
    std::string                  m_sCategory;
    std::vector<std::string>     m_files;
    std::list<tSoundPlaybackPtr> m_playbacks;     // oldest first
    std::vector<int32_t>         m_sharedChoice;  // the choice state shared by all playbacks
};
