/*
 * Sound events read from table records, and the playbacks they spawn. LoadFromRecord copies a
 * record, resets unknown settings with a warning and scales volume and pitch by the category.
 * CreatePlayback enforces the playback limit, adds a shared playback to the event's list and
 * starts it. UpdatePlaybacks then ticks each playback; once its channel stops sounding, the
 * playback picks the next file by the play mode and either plays it or stops. Stopping removes a
 * playback from the list, and file choice state lives either on each playback or, shared, on the
 * event.
 */
#include "engine/sound/CSoundEvent.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/base/CRandom.h"
#include "engine/base/MathTypes.h"
#include "engine/base/StringUtil.h"
#include "engine/log/CDebugLog.h"
#include "engine/sound/CMusicManager.h"
#include "engine/sound/SoundEnvironment.h"
#include "engine/sound/SoundTable.h"

namespace {

// rand() × count / 32768: an index 0..count-1 from the program's generator.
int RandomIndex(int count)
{
    // With count 4 and a draw of 20000: 80000 / 32768 gives index 2.
    return static_cast<int>(static_cast<int64_t>(CRandom::Next()) * count / 32768);
}

template <class T>
T Clamp(T value, T low, T high)
{
    return std::min(high, std::max(low, value));
}

// A setting outside 0..highest goes back to 0, with a warning naming it
// (`what`) and the event.
void ResetUnknown(int32_t& value, int32_t highest, const char* what, const char* eventName)
{
    if (value < 0 || value > highest) {
        CDebugLog::Instance().LogLevel(
            2, "CSoundEvent::LoadFromXml: Warning. Got unknown %s. Setting to default. (Event name is \"%s\").", what,
            eventName);
        value = 0;
    }
}

}  // namespace

CSoundEventPlayback::CSoundEventPlayback(CSoundEvent* event)
    : m_event(event), m_bValid(event && !event->m_files.empty())
{
}

void CSoundEventPlayback::Detach()
{
    m_event = nullptr;
    m_bValid = false;
}

bool CSoundEventPlayback::Start()
{
    if (!m_bValid) {
        return false;
    }
    if (m_bStarted) {
        return true;
    }
    m_bStarted = PlayFile(ChooseNextFile());
    if (!m_bStarted) {
        Stop();
    }
    return m_bStarted;
}

bool CSoundEventPlayback::Stop()
{
    // The event's reference may be the last one.
    const tSoundPlaybackPtr self = shared_from_this();
    const bool wasValid = m_bValid;
    if (wasValid && m_channel.IsValid() && m_channel.IsPlaying()) {
        m_channel.Stop();
    }
    m_bValid = false;
    if (m_event) {
        m_event->RemovePlayback(this);
    }
    return wasValid;
}

void CSoundEventPlayback::Update()
{
    // Held because Stop may drop the event's last reference while this call runs.
    const tSoundPlaybackPtr self = shared_from_this();
    if (!m_bValid) {
        Stop();   // only leaves the event's list
        return;
    }
    // There is nothing to do before Start or while the current file still sounds; once a file
    // ends, the code below moves the playback on.
    if (!m_bStarted || (m_channel.IsValid() && m_channel.IsPlaying())) {
        return;
    }
    const CSoundEvent& event = *m_event;
    const uint32_t count = static_cast<uint32_t>(event.m_files.size());
    if (event.bLoop) {
        // A looping single playback repeats the file at m_choiceState[0]: the last one chosen with
        // individual state, or the first one this playback chose with shared state. Other looping
        // events choose afresh each time.
        const int next = (event.iSinglePlaybackIs == 1 && !m_choiceState.empty()) ? m_choiceState[0] : ChooseNextFile();
        if (!PlayFile(next)) {
            Stop();
        }
        return;
    }
    // Without looping, a single playback ends after its first file, and any other playback after
    // as many files as the event has: with 3 files it plays 3, then stops.
    if (event.iSinglePlaybackIs == 1 || m_iPlayed >= count) {
        Stop();
        return;
    }
    if (!PlayFile(ChooseNextFile())) {
        Stop();
    }
}

int CSoundEventPlayback::ChooseNextFile()
{
    CSoundEvent& event = *m_event;
    const int count = static_cast<int>(event.m_files.size());
    // Individual state belongs to this playback alone; otherwise every playback of the event
    // advances the same state.
    std::vector<int32_t>& state = event.bIndividualState ? m_choiceState : event.m_sharedChoice;
    const int previous = state.empty() ? -1 : state[0];
    int result = 0;
    switch (event.iPlayMode) {
    case 1:
        result = RandomIndex(count);
        state.assign(1, result);
        break;
    // Mode 2 draws again until the file differs from the previous one, unless there is only one
    // file.
    case 2:
        do {
            result = RandomIndex(count);
            state.assign(1, result);
        } while (result == previous && count > 1);
        break;
    // Mode 3: state holds the shuffled files left in the cycle, with the current one first. Each
    // call drops the front, so [2,0,1] yields 0, then 1. When one entry is left, a new cycle is
    // shuffled.
    case 3:
        if (state.size() > 1) {
            state.erase(state.begin());
            result = state[0];
            break;
        }
        state.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            state[static_cast<size_t>(i)] = i;
        }
        for (int i = 0; i < count; ++i) {
            const int j = RandomIndex(count);
            if (i != j) {
                std::swap(state[static_cast<size_t>(i)], state[static_cast<size_t>(j)]);
            }
        }
        // A new cycle never begins with the file that ended the last one.
        if (state[0] == previous) {
            std::swap(state[0], state[static_cast<size_t>(count - 1)]);
        }
        result = state[0];
        break;
    // Mode 0 plays the files in order, wrapping: with 3 files, file 0 comes after file 2.
    default:
        if (state.empty()) {
            state.assign(1, 0);
            result = 0;
        } else {
            result = state[0] + 1 >= count ? 0 : state[0] + 1;
            state[0] = result;
        }
        break;
    }
    // With shared state the playback still records its own first choice, which a looping single
    // playback repeats.
    if (!event.bIndividualState && m_choiceState.empty()) {
        m_choiceState.push_back(result);
    }
    return result;
}

bool CSoundEventPlayback::PlayFile(int index)
{
    const CSoundEvent& event = *m_event;
    const CSoundSample* sample = nullptr;
    // An out-of-range index leaves the sample null and fails like a file that cannot be loaded.
    if (index >= 0 && static_cast<size_t>(index) < event.m_files.size()) {
        sample = CMusicManager::Instance().GetSoundByName(event.m_files[static_cast<size_t>(index)]);
    }
    // A failed load invalidates the playback; Start and Update then stop it, which removes it from
    // the event.
    if (!sample) {
        CDebugLog::Instance().LogLevel(1, "\t(used in Sound Event \"%s\")", event.m_sName.c_str());
        m_bValid = false;
        return false;
    }
    const uint32_t count = static_cast<uint32_t>(event.m_files.size());
    // Mode 0 re-randomizes before every file. Mode 1 re-randomizes at the start of each round of
    // the event's files (with 3 files: before the 1st, 4th and 7th). Mode 2 re-randomizes only
    // before the first file.
    if (event.iApplyRandomizationMode == 0 || (event.iApplyRandomizationMode == 1 && m_iPlayed % count == 0) ||
        (event.iApplyRandomizationMode == 2 && m_iPlayed == 0)) {
        ApplyRandomization();
    }
    ++m_iPlayed;
    m_channel = sample->PlayOnChannel(m_iVolume, event.iPan, m_fPitch);
    // A voice that did not start, or a handle 0 channel, counts as failure.
    return m_channel.IsPlaying();
}

void CSoundEventPlayback::ApplyRandomization()
{
    const CSoundEvent& event = *m_event;
    m_iVolume = event.iVolume;
    if (event.iVolumeRandomization != 0) {
        // In 64 bits: a table may hold any 32-bit value.
        const int64_t volume = event.iVolume;
        const int64_t low = Clamp<int64_t>(volume - event.iVolumeRandomization, 0, 100);
        const int64_t high = Clamp<int64_t>(volume + event.iVolumeRandomization, 0, 100);
        // Volume 80 with randomization 30 gives low 50 and high 100 (110 clamped). The result is
        // 50 plus 51 times the draw over 32768, so 50..100.
        m_iVolume = static_cast<int32_t>(low + (std::llabs(high - low) + 1) * CRandom::Next() / 32768);
    }
    m_fPitch = event.fPitch;
    if (event.fPitchRandomization != 0.0f) {
        const float low = Clamp(event.fPitch - event.fPitchRandomization, -60.0f, 60.0f);
        const float high = Clamp(event.fPitch + event.fPitchRandomization, -60.0f, 60.0f);
        // The span is cut into 1000 steps: pitch 2 with randomization 1 spans 1..3, and step 500
        // gives 1 + 500 × 2 × 0.001 = 2.0.
        const int step = static_cast<int>(static_cast<int64_t>(CRandom::Next()) * 1001 / 32768);
        m_fPitch = low + step * std::fabs(high - low) * 0.001f;
    }
}

CSoundEvent::~CSoundEvent()
{
    // Callers may keep handles past the table's life; they turn inert.
    for (const tSoundPlaybackPtr& playback : m_playbacks) {
        playback->Detach();
    }
}

void CSoundEvent::LoadFromRecord(const tSoundEventRecord& record, int categoryVolume, float categoryPitch)
{
    CDebugLog& log = CDebugLog::Instance();
    m_sName = record.sName;
    m_files.clear();
    // The list is cleared first, so loading again replaces the files rather than appending them.
    SplitString(record.sFilesList, ";", m_files, false);
    if (m_files.empty()) {
        log.LogLevel(2, "CSoundEvent::LoadFromXml: Warning. Got event with empty files list. (Event name is \"%s\").",
                     m_sName.c_str());
    }
    iPlayMode = record.iPlayMode;
    bLoop = record.bLoop;
    iSinglePlaybackIs = record.iSinglePlaybackIs;
    bIndividualState = record.iPlaybackParametersAre != 0;
    iApplyRandomizationMode = record.iApplyRandomizationMode;
    iVolume = record.iVolume;
    iVolumeRandomization = record.iVolumeRandomization;
    iPan = record.iPan;
    fPitch = 0.0f;
    fPitchRandomization = 0.0f;
    if (record.iPitch) {
        fPitch = static_cast<float>(*record.iPitch);
    }
    // A float pitch wins over an integer one when a record has both; the same holds for the
    // randomization.
    if (record.fPitch) {
        fPitch = *record.fPitch;
    }
    if (record.iPitchRandomization) {
        fPitchRandomization = static_cast<float>(*record.iPitchRandomization);
    }
    if (record.fPitchRandomization) {
        fPitchRandomization = *record.fPitchRandomization;
    }
    bLimitPlayback = record.bLimitPlayback;
    iMaxPlaybacks = record.iMaxPlaybacks;
    iSuppressMethod = record.iSuppressMethod;
    iFadeIn = record.iFadeIn;
    iFadeOut = record.iFadeOut;

    const char* name = m_sName.c_str();
    // Valid ranges: play mode 0..3, single playback 0..1, randomization mode 0..2, suppress method
    // 0..1.
    ResetUnknown(iPlayMode, 3, "play mode", name);
    ResetUnknown(iSinglePlaybackIs, 1, "\"iSinglePlaybackIs\" value", name);
    ResetUnknown(iApplyRandomizationMode, 2, "\"iApplyRandomizationMode\" value", name);
    ResetUnknown(iSuppressMethod, 1, "suppress method", name);
    if (bLimitPlayback && iMaxPlaybacks <= 0) {
        log.LogLevel(2, "CSoundEvent::LoadFromXml: Warning. Got invalid m_iMaxPlaybacks parameter value. Setting "
                        "to default (1). (Event name is \"%s\").", name);
        iMaxPlaybacks = 1;
    }

    // 64-bit products, kept within 32 bits: absurd table values must not
    // overflow.
    const int64_t category = std::llabs(static_cast<int64_t>(categoryVolume));
    const auto scale = [category](int32_t value) {
        // Negative values turn positive. Volume 80 in a category of 50 gives 40, and a huge
        // product stops at INT32_MAX.
        return static_cast<int32_t>(std::min<int64_t>(std::llabs(static_cast<int64_t>(value)) * category / 100, INT32_MAX));
    };
    iVolume = scale(iVolume);
    iVolumeRandomization = scale(iVolumeRandomization);
    // The category pitch shifts the event's pitch, and the sum is kept within -60..60 semitones.
    fPitch = Clamp(fPitch + categoryPitch, -60.0f, 60.0f);
    fPitchRandomization = std::fabs(fPitchRandomization);
}

void CSoundEvent::AddFile(const std::string& name)
{
    if (!name.empty()) {
        m_files.push_back(name);
    }
}

tSoundPlaybackPtr CSoundEvent::CreatePlayback()
{
    // Suppress method 1 refuses a new playback at the limit. It returns an inert playback rather
    // than null, so callers need no check.
    if (bLimitPlayback && iSuppressMethod == 1 && static_cast<int64_t>(m_playbacks.size()) >= iMaxPlaybacks) {
        return std::make_shared<CSoundEventPlayback>(nullptr);
    }
    const tSoundPlaybackPtr playback = std::make_shared<CSoundEventPlayback>(this);
    m_playbacks.push_back(playback);
    // Otherwise the newcomer is added and the oldest is stopped, which removes it from the list:
    // with a limit of 2 and two playing, a third stops the first.
    if (bLimitPlayback && static_cast<int64_t>(m_playbacks.size()) > iMaxPlaybacks) {
        const tSoundPlaybackPtr oldest = m_playbacks.front();
        oldest->Stop();
    }
    // The playback is started only after it is registered, because a failed start calls Stop,
    // which takes it out of the list again.
    playback->Start();
    return playback;
}

void CSoundEvent::RemovePlayback(CSoundEventPlayback* playback)
{
    // Compares raw pointers and removes the first match; a playback not in the list is ignored.
    for (auto it = m_playbacks.begin(); it != m_playbacks.end(); ++it) {
        if (it->get() == playback) {
            m_playbacks.erase(it);
            return;
        }
    }
}

void CSoundEvent::UpdatePlaybacks()
{
    // Playbacks leave the list while it is walked.
    const std::vector<tSoundPlaybackPtr> playbacks(m_playbacks.begin(), m_playbacks.end());
    for (const tSoundPlaybackPtr& playback : playbacks) {
        playback->Update();
    }
}

void CSoundEvent::Precache()
{
    if (SoundOptions().bEnableSoundPitching &&
        (std::fabs(fPitch) > kFloatEpsilon || std::fabs(fPitchRandomization) > kFloatEpsilon)) {
        return;   // such events play as streams
    }
    // Loads through the manager's cache; a file that fails to load is not cached, and is tried
    // again when used.
    for (const std::string& file : m_files) {
        CMusicManager::Instance().GetSoundByName(file);
    }
}
